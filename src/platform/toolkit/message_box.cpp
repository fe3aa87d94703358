#include "platform/toolkit/message_box.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "runtime/error.h"

namespace vbt {
namespace {

// The system's message font as the dialog uses it.
plat::FontSpec BoxFont() {
  return {"ＭＳ Ｐゴシック", 9.75f, false, false};
}

constexpr int32_t kMargin = 12;     // around the text and below the button
constexpr int32_t kTextGap = 18;    // between the text and the button
constexpr int32_t kMaxText = 560;   // a longer line wraps at a word
constexpr int32_t kMinWidth = 160;  // client pixels
constexpr int32_t kButtonW = 75, kButtonH = 23;

// Breaks the text into lines no wider than kMaxText, at spaces where there are any.
std::vector<std::string> Wrap(const plat::Font* font, const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string para = text.substr(start, nl - start);
    while (font && font->Measure(para).x > kMaxText) {
      size_t cut = para.rfind(' ');
      while (cut != std::string::npos && cut > 0 && font->Measure(para.substr(0, cut)).x > kMaxText)
        cut = para.rfind(' ', cut - 1);
      if (cut == std::string::npos || cut == 0) break;  // one long word: it is clipped
      out.push_back(para.substr(0, cut));
      para = para.substr(cut + 1);
    }
    out.push_back(para);
    start = nl + 1;
  }
  return out;
}

}  // namespace

MessageForm::MessageForm(const std::string& title, const std::string& text) {
  Caption = title;
  BorderStyle = 1;
  ShowInTaskbar = true;
  CenterOnShow = true;
  Scale = ScaleMode::kPixels;
  BackColor = 0x8000000F;
  const float tppX = TwipsPerPixelX(), tppY = TwipsPerPixelY();
  const auto font = plat::OpenFont(BoxFont(), 1440.0f / tppX);
  int32_t textW = 0, y = kMargin + 4;
  for (const std::string& line : Wrap(font.get(), text)) {
    auto lbl = std::make_unique<Label>();
    lbl->Caption = line;
    lbl->Font = BoxFont();
    lbl->BackStyle = 0;
    lbl->ForeColor = 0x80000012;
    lbl->AutoSize = true;
    AddControl(lbl.get());
    lbl->Fit();
    const int32_t h = font ? std::max(font->Measure(line.empty() ? " " : line).y, 1) : 13;
    lbl->Move(static_cast<float>(kMargin), static_cast<float>(y), lbl->Width,
              static_cast<float>(h));
    textW = std::max(textW, static_cast<int32_t>(lbl->Width));
    y += h;
    lines_.push_back(std::move(lbl));
  }
  const int32_t clientW = std::max({textW + 2 * kMargin, kButtonW + 2 * kMargin, kMinWidth});
  const int32_t buttonTop = y + kTextGap;
  const int32_t clientH = buttonTop + kButtonH + kMargin;
  ok_.Caption = "OK";
  ok_.Font = BoxFont();
  ok_.Cancel = true;
  ok_.Move(static_cast<float>((clientW - kButtonW) / 2), static_cast<float>(buttonTop),
           static_cast<float>(kButtonW), static_cast<float>(kButtonH));
  ok_.Click = [this] { Unload(*this); };
  AddControl(&ok_);
  Move(0, 0, static_cast<float>(clientW + FrameWidthPx()) * tppX,
       static_cast<float>(clientH + FrameHeightPx()) * tppY);
}

bool ShowMessageBox(const std::string& title, const std::string& text, bool above) {
  try {
    MessageForm box(title, text);
    box.Show();
    if (!box.Loaded()) return false;
    if (box.Native()) {
      if (above) box.Native()->SetTopmost();
      box.Native()->Focus();
    }
    auto& backend = plat::Current();
    // Only messages: the program's timers wait until the box is gone.
    while (box.Loaded()) {
      DoEvents();
      if (!box.Loaded() || !backend.WaitForMessage(-1)) break;
    }
    Unload(box);
    return true;
  } catch (const vb::Error&) {
    return false;
  } catch (const std::bad_alloc&) {
    // Too little memory even for the box, often what it was to report: it cannot be shown.
    return false;
  }
}

void ShowMessageOrPrint(const std::string& title, const std::string& text) {
  if (!ShowMessageBox(title, text)) std::fprintf(stderr, "velmora: %s\n", text.c_str());
}

}  // namespace vbt
