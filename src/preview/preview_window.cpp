#include "preview/preview_window.h"

#include <string>

#include "platform/api/calls.h"
#include "resources/resources.h"
#include "runtime/convert.h"
#include "runtime/error.h"

namespace preview {

Velmora_R::Velmora_R() {
  Caption = "Preview Window";
  BorderStyle = 0;
  ShowInTaskbar = false;
  BackColor = 0x00000000;
  Scale = vbt::ScaleMode::kPixels;
  Move(5190, 3525, 2520, 1920);
  Img_Prev.Picture = &resources::PreviewPicture();
  Img_Prev.Move(0, 0);
  Img_Prev.Width = 152;
  Img_Prev.Height = 112;
  AddControl(&Img_Prev);
}

void Velmora_R::Form_Unload(int16_t&) {
  user32::PostMessageA(hWnd(), plat::WM_CLOSE, 0, 0);
}

void PreviewSetUp(Velmora_R& w, int32_t parent) {
  plat::Rect r{0, 0, 0, 0};
  // A preview with no window to show in would run unseen for ever: that is an error, as a host
  // that cannot hold it is. (A host that goes after this ends the preview as usual.)
  if (!user32::GetWindowRect(parent, &r)) {
    vb::Raise(vb::kInvalidCall,
              "there is no window " + std::to_string(parent) + " to show the preview in");
  }
  const int16_t width =
      vb::CInt(static_cast<double>(vbt::TwipsPerPixelX()) * vb::SubLng(r.right, r.left));
  const int16_t height =
      vb::CInt(static_cast<double>(vbt::TwipsPerPixelY()) * vb::SubLng(r.bottom, r.top));
  vbt::Load(w);
  const int32_t style = user32::GetWindowLongA(w.hWnd(), plat::GWL_STYLE);
  user32::SetWindowLongA(w.hWnd(), plat::GWL_STYLE, style | plat::WS_CHILD);
  user32::SetParent(w.hWnd(), parent);
  w.Move(0, 0, width, height);
  w.Img_Prev.Width = static_cast<float>(width / vbt::TwipsPerPixelX());
  w.Img_Prev.Height = static_cast<float>(height / vbt::TwipsPerPixelY());
  w.Img_Prev.Move(0, 0);
  w.Show();
  // The preview's one picture, as the frame report names it once it is on the screen.
  if (plat::NativeWindow* shown = w.Native()) shown->LabelFrame(1);
  w.Refresh();
}

}  // namespace preview
