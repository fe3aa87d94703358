#include "lock/prompt.h"

#include <sys/random.h>

#include <algorithm>
#include <utility>

#include "platform/api/font.h"
#include "platform/toolkit/gdi.h"

namespace lock {
namespace {

constexpr int32_t kBoxW = 280, kBoxH = 84;
constexpr int32_t kCellW = 20, kCellH = 12, kCellGap = 6;
// The settings dialog's face and colours.
const char* const kFace = "ＭＳ Ｐゴシック";
constexpr uint32_t kFaceColour = 0xC0C0C0, kLight = 0xFFFFFF, kShadow = 0x808080, kDark = 0x000000;
constexpr uint32_t kLit = 0x000080, kWrong = 0x800000;

// The bottom line's text from its top; the cells end at +58.
constexpr int32_t kBottomLine = 63;

const char* const kEllipsis = "\xE2\x80\xA6";  // …

// Back over the last UTF-8 sequence of text (its continuation bytes, then its first byte).
void PopCharacter(std::string& text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty()) text.pop_back();
}

// text, cut at a character's end with an ellipsis where it is wider than width. The box is
// drawn in every frame: the last answer is kept.
std::string Fit(const plat::Font& font, const std::string& text, int32_t width) {
  static std::string lastText, lastFit;
  static int32_t lastWidth = -1;
  if (text == lastText && width == lastWidth) return lastFit;
  std::string cut = text;
  if (font.Measure(cut).x > width) {
    do PopCharacter(cut);
    while (!cut.empty() && font.Measure(cut + kEllipsis).x > width);
    if (!cut.empty()) cut += kEllipsis;
  }
  lastText = text, lastWidth = width, lastFit = cut;
  return cut;
}

int32_t RandomCell(int32_t not_) {
  for (;;) {
    uint32_t r = 0;
    if (getrandom(&r, sizeof r, 0) != sizeof r) r = static_cast<uint32_t>(not_ + 1);
    const auto c = static_cast<int32_t>(r % Prompt::kCells);
    if (c != not_) return c;
  }
}

void Bevel(plat::Image& t, const plat::Rect& r, uint32_t topLeft, uint32_t bottomRight) {
  using toolkit::FillRect;
  FillRect(t, {r.left, r.top, r.right, r.top + 1}, topLeft);
  FillRect(t, {r.left, r.top, r.left + 1, r.bottom}, topLeft);
  FillRect(t, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  FillRect(t, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

}  // namespace

void Prompt::Show(State s, uint64_t nowMs) {
  state_ = s;
  last_ = nowMs;
  ++version_;
}

void Prompt::Input(uint64_t nowMs, bool empty) {
  if (state_ == State::kChecking) {
    // Typing ahead of the result: the cell moves, the text stays.
    lit_ = empty ? -1 : RandomCell(lit_);
    last_ = nowMs;
    ++version_;
    return;
  }
  lit_ = empty ? -1 : RandomCell(lit_);
  Show(State::kTyping, nowMs);
}

void Prompt::Touched(uint64_t nowMs) {
  if (state_ == State::kHidden) Show(State::kTyping, nowMs);
  last_ = nowMs;
}

void Prompt::Checking(uint64_t nowMs) {
  lit_ = -1;
  Show(State::kChecking, nowMs);
}

void Prompt::Failed(uint64_t nowMs) {
  // What was typed during the check stays lit.
  Show(State::kWrong, nowMs);
}

void Prompt::SetIndicators(bool capsLock, const std::string& layout) {
  // No layout's name is long; one that is goes no further than a box can show.
  std::string name = layout.substr(0, std::min<size_t>(layout.size(), kMaxLayoutBytes + 1));
  while (name.size() > kMaxLayoutBytes) PopCharacter(name);
  if (capsLock == capsLock_ && name == layout_) return;
  capsLock_ = capsLock;
  layout_ = std::move(name);
  ++version_;
}

bool Prompt::Tick(uint64_t nowMs) {
  if (state_ == State::kHidden || state_ == State::kChecking) return false;
  if (nowMs - last_ < kIdleMs) return false;
  state_ = State::kHidden;
  lit_ = -1;
  ++version_;
  return true;
}

std::string Prompt::Text() const {
  switch (state_) {
    case State::kChecking:
      return "Checking...";
    case State::kWrong:
      return "Wrong password";
    default:
      return "Password:";
  }
}

std::string PromptReport(const Prompt& prompt) {
  if (prompt.state() == Prompt::State::kHidden) return "indicators hidden";
  std::string layout = prompt.Layout();
  for (char& c : layout) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';  // one line, whatever it is
  }
  return std::string("indicators caps=") + (prompt.CapsLock() ? "1" : "0") + " layout=" + layout;
}

plat::Rect PromptBox(const plat::Rect& output) {
  const int32_t w = std::min(kBoxW, output.right - output.left);
  const int32_t h = std::min(kBoxH, output.bottom - output.top);
  const int32_t x = output.left + (output.right - output.left - w) / 2;
  const int32_t y = output.top + (output.bottom - output.top - h) / 2;
  return {x, y, x + w, y + h};
}

void PaintPrompt(const Prompt& prompt, plat::Image& picture, const plat::Rect& box) {
  using toolkit::FillRect;
  FillRect(picture, box, kFaceColour);
  // The raised frame of the dialog's window.
  Bevel(picture, box, kFaceColour, kDark);
  Bevel(picture, {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, kLight, kShadow);
  const plat::Rect inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
  // 9.75 points at 96 pixels an inch, as the dialog's labels.
  if (auto font = plat::OpenFont({kFace, 9.75f, false, false}, 96.0f)) {
    const std::string text = prompt.Text();
    const uint32_t colour = prompt.state() == Prompt::State::kWrong ? kWrong : kDark;
    font->Draw(picture, box.left + 16, box.top + 14, text, colour, inner);
    // The bottom line: Caps Lock at the left, the layout at the right, in the room beside it.
    int32_t left = box.left + 16;
    if (prompt.CapsLock()) {
      font->Draw(picture, left, box.top + kBottomLine, "Caps Lock", kDark, inner);
      left += font->Measure("Caps Lock").x + 12;
    }
    if (!prompt.Layout().empty()) {
      const std::string name = Fit(*font, prompt.Layout(), box.right - 16 - left);
      font->Draw(picture, box.right - 16 - font->Measure(name).x, box.top + kBottomLine, name,
                 kDark, inner);
    }
  }
  // The cells, sunken as the dialog's picture box; one lit while something is typed.
  const int32_t rowW = Prompt::kCells * kCellW + (Prompt::kCells - 1) * kCellGap;
  const int32_t x0 = box.left + (box.right - box.left - rowW) / 2, y0 = box.top + 46;
  for (int32_t i = 0; i < Prompt::kCells; ++i) {
    const plat::Rect c{x0 + i * (kCellW + kCellGap), y0, x0 + i * (kCellW + kCellGap) + kCellW,
                       y0 + kCellH};
    const plat::Rect clipped{std::max(c.left, inner.left), std::max(c.top, inner.top),
                             std::min(c.right, inner.right), std::min(c.bottom, inner.bottom)};
    if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) continue;
    Bevel(picture, clipped, kShadow, kLight);
    const bool lit = i == prompt.LitCell();
    const bool checking = prompt.state() == Prompt::State::kChecking;
    FillRect(picture, {clipped.left + 1, clipped.top + 1, clipped.right - 1, clipped.bottom - 1},
             lit        ? kLit
             : checking ? kShadow
                        : kLight);
  }
}

}  // namespace lock
