// The toolkit's controls: picture boxes with their device contexts, labels, buttons, images.
#include <algorithm>
#include <cmath>

#include "platform/toolkit/form.h"

namespace vbt {
namespace {

// Divides by the units per pixel and rounds to the nearest pixel: at 15 twips a pixel, 100 twips
// are 6.67 and give 7.
int32_t Px(float v, float scale) {
  return static_cast<int32_t>(std::lround(v / scale));
}

using toolkit::FillRect;

// Light above and left, dark below and right (raised); swapped for sunken.
void Bevel(plat::Image& t, const plat::Rect& r, uint32_t topLeft, uint32_t bottomRight) {
  // The order decides the corners: the bottom and right fills come last, so the top-right and
  // bottom-left pixels take the bottomRight colour.
  FillRect(t, {r.left, r.top, r.right, r.top + 1}, topLeft);
  FillRect(t, {r.left, r.top, r.left + 1, r.bottom}, topLeft);
  FillRect(t, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  FillRect(t, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

float TwipsPerPixel() {
  return TwipsPerPixelX();
}

}  // namespace

// The container's scale wins over the form's; a control with neither counts as measured in twips.
// The horizontal twips factor serves both axes.
float Control::ParentScale() const {
  const ScaleMode mode = container ? container->Scale : (form ? form->Scale : ScaleMode::kTwips);
  return mode == ScaleMode::kTwips ? TwipsPerPixel() : 1.0f;
}

// Recurses outward through the container's ClientBounds, so nested boxes add up to form pixels.
// The size is rounded apart from the position and stays the same wherever the control moves: at 15
// twips a pixel, Left 100 and Width 100 give 7 to 14, although 200 twips alone would round to 13.
plat::Rect Control::Bounds() const {
  const float s = ParentScale();
  int32_t ox = 0, oy = 0;
  if (container) {
    const plat::Rect c = container->ClientBounds();
    ox = c.left, oy = c.top;
  }
  const int32_t x = ox + Px(Left, s), y = oy + Px(Top, s);
  return {x, y, x + Px(Width, s), y + Px(Height, s)};
}

PictureBox::PictureBox() {
  persistent_.image = &image_;
  // Drawing into the persistent image only queues the control for the form's next RepaintInvalid;
  // drawing on the window is presented at once, and just the changed rectangle.
  persistent_.changed = [this](const plat::Rect&) {
    if (form) form->Invalidate(this);
  };
  window_.changed = [this](const plat::Rect& r) {
    if (form && form->Native()) form->Native()->Present({r}, false);
  };
  // The handles are registered with the addresses of these two members, so the destructor has to
  // unregister them before the members go.
  persistentDC_ = toolkit::RegisterDC(&persistent_);
  windowDC_ = toolkit::RegisterDC(&window_);
}

PictureBox::~PictureBox() {
  toolkit::UnregisterDC(persistentDC_);
  toolkit::UnregisterDC(windowDC_);
}

plat::Rect PictureBox::ClientBounds() const {
  plat::Rect r = Bounds();
  // The maximum keeps a box smaller than its borders from turning inside out: 3 pixels wide from
  // 10, it gives 12 to 12, an empty area.
  const int32_t b = BorderPx();
  return {r.left + b, r.top + b, std::max(r.left + b, r.right - b),
          std::max(r.top + b, r.bottom - b)};
}

void PictureBox::SetPicture(const plat::Image* picture) {
  // Only the pointer is kept, so the picture has to outlive its use here.
  picture_ = picture;
  if (AutoSize && picture) {
    const float s = ParentScale();
    // Goes from pixels back to the parent's units: a 100 pixel picture with a border, at 15 twips
    // a pixel, gives (100 + 4) * 15 = 1560.
    Width = static_cast<float>(picture->width + 2 * BorderPx()) * s;
    Height = static_cast<float>(picture->height + 2 * BorderPx()) * s;
  }
  // Makes Sync lay down the background and the new picture again, which discards earlier drawing
  // in the persistent image.
  painted_ = false;
  Sync();
}

// Runs at the start of each drawing call and of Paint, because size, colours and AutoRedraw are
// plain fields that change without notice.
void PictureBox::Sync() {
  const plat::Rect c = ClientBounds();
  const int32_t w = c.right - c.left, h = c.bottom - c.top;
  if (w != image_.width || h != image_.height) {
    // Where the system draws, the persistent image lives in memory with a device context of its
    // own.
    std::unique_ptr<plat::DrawingSurface> surface;
    if (AutoRedraw && w > 0 && h > 0 && plat::CurrentNativeGdi())
      surface = plat::CurrentNativeGdi()->CreateSurface(w, h);
    plat::Image next = surface ? surface->Pixels() : plat::Image(w, h);
    next.Fill(ResolveColor(BackColor));
    // A resize keeps what was drawn where it still fits.
    for (int32_t y = 0; y < std::min(h, image_.height); ++y) {
      std::copy_n(image_.Row(y), std::min(w, image_.width), next.Row(y));
    }
    // The image is replaced before the surface: the old surface holds the old image's memory and
    // must last until the copy above is done.
    image_ = std::move(next);
    surface_ = std::move(surface);
    persistent_.native = surface_ ? surface_->NativeDC() : 0;
  }
  // True on the first pass and after SetPicture. A mere resize leaves painted_ set, so the drawing
  // copied above survives.
  if (!painted_) {
    image_.Fill(ResolveColor(BackColor));
    if (picture_) {
      for (int32_t y = 0; y < std::min(h, picture_->height); ++y) {
        std::copy_n(picture_->Row(y), std::min(w, picture_->width), image_.Row(y));
      }
    }
    painted_ = true;
  }
  for (plat::DeviceContext* dc : {&persistent_, &window_}) {
    dc->brush = ResolveColor(FillColor);
    dc->hollowBrush = FillStyle != 0;
    dc->pen = ResolveColor(ForeColor);
  }
  persistent_.area = {0, 0, w, h};
  // Without a native window both contexts draw into image_, with the area counted from its own
  // corner.
  window_.image = form && form->Native() ? &form->Native()->Client() : &image_;
  window_.area = form && form->Native() ? c : plat::Rect{0, 0, w, h};
  if (form && form->Native()) {
    // The window's part of the picture box lies within the form's client image.
    plat::Rect& a = window_.area;
    // A box reaching from 300 to 400 in a client 320 wide keeps 300 to 320; one wholly outside
    // ends up with an empty area.
    a.left = std::clamp(a.left, 0, window_.image->width),
    a.right = std::clamp(a.right, 0, window_.image->width);
    a.top = std::clamp(a.top, 0, window_.image->height),
    a.bottom = std::clamp(a.bottom, 0, window_.image->height);
  }
}

// The two handles stay the same for the object's life, but their size and colours are those of the
// last Sync. Fetch the handle again after changing such a property.
gdi32::HDC PictureBox::hDC() {
  Sync();
  return AutoRedraw ? persistentDC_ : windowDC_;
}

void PictureBox::Cls() {
  Sync();
  if (AutoRedraw) {
    FillRect(image_, {0, 0, image_.width, image_.height}, ResolveColor(BackColor));
    if (persistent_.changed) persistent_.changed({0, 0, image_.width, image_.height});
  } else if (form && form->Native()) {
    FillRect(*window_.image, window_.area, ResolveColor(BackColor));
    window_.changed(window_.area);
  }
}

// The end points are passed on as given, without conversion from the box's Scale.
void PictureBox::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
  Sync();
  toolkit::DrawLine(AutoRedraw ? persistent_ : window_, x1, y1, x2, y2, ResolveColor(color));
}

void PictureBox::Paint(plat::Image& target, const plat::Rect& px) {
  Sync();
  if (BorderStyle != 0) {
    // The default single border: a sunken 3D edge two pixels wide.
    Bevel(target, px, 0x808080, 0xFFFFFF);
    // The second ring lies one pixel further in; together they fill the two pixels BorderPx
    // reserves.
    Bevel(target, {px.left + 1, px.top + 1, px.right - 1, px.bottom - 1}, 0x000000, 0xC0C0C0);
  }
  const plat::Rect c = ClientBounds();
  if (AutoRedraw) {
    // Clips to the target by hand, as the rows are copied raw. With c.left at -5, x0 is 0 and
    // copying starts at column 5 of the image.
    for (int32_t y = std::max(c.top, 0); y < std::min(c.bottom, target.height); ++y) {
      const int32_t x0 = std::max(c.left, 0), x1 = std::min(c.right, target.width);
      if (x0 < x1) std::copy_n(image_.Row(y - c.top) + (x0 - c.left), x1 - x0, target.Row(y) + x0);
    }
  } else {
    FillRect(target, c, ResolveColor(BackColor));
    if (picture_) {
      // A temporary ImageBox does the clipped copy; its Paint uses only the picture and the
      // rectangle, so it needs no form.
      ImageBox img;
      img.Picture = picture_;
      img.Paint(target, c);
    }
  }
}

// Setting AutoSize or Caption changes no size until this is called. The font is opened at 1440
// twips an inch over twips per pixel, so 15 gives 96 dots an inch, and the measured pixels are
// turned back into the parent's units.
void Label::Fit() {
  if (!AutoSize) return;
  const auto font = plat::OpenFont(Font, 1440.0f / TwipsPerPixel());
  if (!font) return;
  const plat::Point size = font->Measure(Caption);
  const float s = ParentScale();
  Width = static_cast<float>(size.x) * s;
  Height = static_cast<float>(size.y) * s;
}

void Label::Paint(plat::Image& target, const plat::Rect& px) {
  if (BackStyle != 0) FillRect(target, px, ResolveColor(BackColor));
  const auto font = plat::OpenFont(Font, 1440.0f / TwipsPerPixel());
  if (font) font->Draw(target, px.left, px.top, Caption, ResolveColor(ForeColor), px);
}

void Label::MouseUp(bool inside) {
  if (inside && Click) Click();
}

// Creates the platform's button on the first paint in a window, since the control may be set up
// before its form has one. nativeOwner_ records the attempt even when no button came back, so it
// is not repeated at each paint; a different window after reloading gets a new button.
void CommandButton::Paint(plat::Image& target, const plat::Rect& px) {
  if (form && form->Native() && form->Native() != nativeOwner_) {
    nativeOwner_ = form->Native();
    native_ = form->Native()->CreateButton(Caption, Font, MouseIcon, [this] {
      if (Click) Click();
    });
    // Focus given before the native button existed is handed on to it now.
    if (native_ && Focused()) native_->Focus();
  }
  if (native_) {
    native_->Place(px);
    return;
  }
  PaintFace(target, px);
}

void CommandButton::PaintFace(plat::Image& target, const plat::Rect& outer) {
  FillRect(target, outer, ResolveColor(0x8000000F));
  const bool focused = Focused();
  plat::Rect px = outer;
  if (focused) {
    // The default button's black frame, the bevel inside it.
    Bevel(target, px, 0x000000, 0x000000);
    px = {px.left + 1, px.top + 1, px.right - 1, px.bottom - 1};
  }
  // Pressed with the focus, the button shows a flat grey line inside the black frame instead of
  // the sunken bevel.
  if (pressed_ && focused) {
    Bevel(target, px, 0x808080, 0x808080);
  } else if (pressed_) {
    Bevel(target, px, 0x000000, 0xFFFFFF);
    Bevel(target, {px.left + 1, px.top + 1, px.right - 1, px.bottom - 1}, 0x808080, 0xC0C0C0);
  } else {
    Bevel(target, px, 0xFFFFFF, 0x000000);
    Bevel(target, {px.left + 1, px.top + 1, px.right - 1, px.bottom - 1}, 0xC0C0C0, 0x808080);
  }
  if (focused) {
    // The dotted focus rectangle, every other pixel inverted, four pixels inside the edge.
    const plat::Rect f{outer.left + 4, outer.top + 4, outer.right - 4, outer.bottom - 4};
    auto dot = [&](int32_t x, int32_t y) {
      // Pixels whose x + y is odd are skipped, which makes the dots; the bounds test keeps a
      // button partly outside the target from writing past it.
      if (x < 0 || y < 0 || x >= target.width || y >= target.height || ((x + y) & 1)) return;
      target.Row(y)[x] ^= 0xFFFFFF;
    };
    if (f.left < f.right && f.top < f.bottom) {
      for (int32_t x = f.left; x < f.right; ++x) dot(x, f.top), dot(x, f.bottom - 1);
      // The columns leave out the corner rows, because inverting a corner twice would restore it.
      for (int32_t y = f.top + 1; y < f.bottom - 1; ++y) dot(f.left, y), dot(f.right - 1, y);
    }
  }
  const auto font = plat::OpenFont(Font, 1440.0f / TwipsPerPixel());
  if (!font) return;
  const plat::Point size = font->Measure(Caption);
  const int32_t shift = pressed_ ? 1 : 0;
  // Centres the caption in the outer rectangle, so the focus frame does not move it; only pressing
  // shifts it, by one pixel.
  const int32_t x = outer.left + (outer.right - outer.left - size.x) / 2 + shift;
  const int32_t y = outer.top + (outer.bottom - outer.top - size.y) / 2 + shift;
  font->Draw(target, x, y, Caption, 0x000000,
             {outer.left + 2, outer.top + 2, outer.right - 2, outer.bottom - 2});
}

void CommandButton::SetFocus() {
  Control::SetFocus();
  if (native_) native_->Focus();
}

void CommandButton::Press() {
  if (Click) Click();
}

void CommandButton::MouseDown(int32_t, int32_t) {
  pressed_ = true;
  if (form) {
    SetFocus();
    // Needed besides SetFocus, which repaints nothing when the button already had the focus.
    form->Refresh();
  }
}

void CommandButton::MouseDrag(bool inside) {
  // Repaints only as the pointer crosses the button's edge, not on each move.
  if (pressed_ != inside) {
    pressed_ = inside;
    if (form) form->Refresh();
  }
}

void CommandButton::MouseUp(bool inside) {
  pressed_ = false;
  if (form) form->Refresh();
  // Comes last, after the button is drawn released: the handler may unload the form, and no member
  // is touched afterwards.
  if (inside) Press();
}

bool CommandButton::KeyDown(int16_t keyCode) {
  constexpr int16_t kEnter = 13, kSpace = 32;
  if (keyCode == kEnter) {
    Press();
    return true;
  }
  if (keyCode != kSpace) return false;
  // Space pushes the button in; it is pressed as the key comes up.
  spaceHeld_ = true;
  // A repeated key press while Space is held finds the button already pressed and repaints
  // nothing.
  if (!pressed_) {
    pressed_ = true;
    if (form) form->Refresh();
  }
  return true;
}

void CommandButton::KeyUp(int16_t keyCode) {
  // A Space release counts only if its press came to this button, so one begun in another control
  // does not click here.
  if (keyCode != 32 || !spaceHeld_) return;
  spaceHeld_ = false;
  pressed_ = false;
  if (form) form->Refresh();
  Press();
}

void ImageBox::Paint(plat::Image& target, const plat::Rect& px) {
  if (!Picture) return;
  // The smallest limit wins: a box from 10 to 50, a picture 24 wide and a target 30 wide give
  // min(50, 34, 30) = 30.
  const int32_t x1 = std::min({px.right, px.left + Picture->width, target.width});
  const int32_t y1 = std::min({px.bottom, px.top + Picture->height, target.height});
  for (int32_t y = std::max(px.top, 0); y < y1; ++y) {
    for (int32_t x = std::max(px.left, 0); x < x1; ++x)
      target.Row(y)[x] = Picture->At(x - px.left, y - px.top);
  }
}

}  // namespace vbt
