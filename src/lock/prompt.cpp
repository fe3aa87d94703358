#include "lock/prompt.h"

#include <sys/random.h>

#include <algorithm>
#include <utility>

#include "platform/api/font.h"
#include "platform/api/frame_report.h"
#include "platform/toolkit/gdi.h"

namespace lock {
namespace {

constexpr int32_t kBoxW = 280, kBoxH = 84;
constexpr int32_t kCellW = 20, kCellH = 12, kCellGap = 6;
// The settings dialog's face and colours.
const char* const kFace = "ＭＳ Ｐゴシック";
constexpr uint32_t kFaceColour = 0xC0C0C0, kLight = 0xFFFFFF, kShadow = 0x808080, kDark = 0x000000;
constexpr uint32_t kLit = 0x000080, kWrong = 0x800000;
// The check's texts kept: more than one line shows.
constexpr size_t kSaidMax = 300;
constexpr int32_t kTextLeft = 16;

// The bottom line's text from its top; the cells end at +58.
constexpr int32_t kBottomLine = 63;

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

void Prompt::Changed() {
  ++version_;
  // What the line says, for tests (VELMORA_FRAME_REPORT); never anything typed.
  plat::ReportText("prompt", state_ == State::kHidden ? "" : Text());
}

void Prompt::Show(State s, uint64_t nowMs) {
  state_ = s;
  last_ = nowMs;
  Changed();
}

void Prompt::Input(uint64_t nowMs, bool empty) {
  if (state_ == State::kChecking) {
    // Typing ahead of the result: the cell moves, the text stays.
    lit_ = empty ? -1 : RandomCell(lit_);
    last_ = nowMs;
    Changed();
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
  said_.clear();
  why_.clear();
  Show(State::kChecking, nowMs);
}

void Prompt::Message(uint64_t nowMs, std::string_view text) {
  if (state_ != State::kChecking) return;
  const std::string line = OneLine(text, kSaidMax);
  if (line.empty()) return;
  said_ = OneLine(said_.empty() ? line : said_ + " " + line, kSaidMax);
  last_ = nowMs;
  Changed();
}

void Prompt::Failed(uint64_t nowMs, std::string_view why) {
  // What was typed during the check stays lit.
  why_ = OneLine(why, kSaidMax);
  Show(State::kWrong, nowMs);
}

void Prompt::SetIndicators(bool capsLock, const std::string& layout) {
  // No layout's name is long; one that is goes no further than a box can show.
  std::string name = OneLine(layout, kMaxLayoutBytes);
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
  Changed();
  return true;
}

std::string Prompt::Text() const {
  switch (state_) {
    case State::kChecking:
      return said_.empty() ? "Checking..." : said_;
    case State::kWrong:
      return !why_.empty() ? why_ : !said_.empty() ? said_ : "Wrong password";
    default:
      return "Password:";
  }
}

std::string PromptReport(const Prompt& prompt) {
  if (prompt.state() == Prompt::State::kHidden) return "indicators hidden\nshows hidden";
  std::string layout = prompt.Layout();
  for (char& c : layout) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';  // one line, whatever it is
  }
  return std::string("indicators caps=") + (prompt.CapsLock() ? "1" : "0") + " layout=" + layout +
         "\nshows " + OneLine(prompt.Text(), 300);
}

std::string OneLine(std::string_view text, size_t maxBytes) {
  std::string out;
  bool space = false;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == ' ') {
      space = !out.empty();
      ++i;
      continue;
    }
    // One UTF-8 sequence: its length from the first byte, then continuation bytes only (no
    // overlong two-byte forms, nothing beyond U+10FFFF).
    size_t len = c < 0x80                ? 1
                 : c >= 0xC2 && c < 0xE0 ? 2
                 : c >= 0xE0 && c < 0xF0 ? 3
                 : c >= 0xF0 && c < 0xF5 ? 4
                                         : 0;
    for (size_t k = 1; k < len; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) len = 0;
    }
    const std::string_view ch = len ? text.substr(i, len) : std::string_view("?");
    if (out.size() + (space ? 1 : 0) + ch.size() > maxBytes) break;
    if (space) out += ' ';
    space = false;
    out += ch;
    i += len ? len : 1;
  }
  return out;
}

std::string FitText(const std::string& text, int32_t width,
                    const std::function<int32_t(const std::string&)>& measure) {
  if (measure(text) <= width) return text;
  std::string cut = text;
  while (!cut.empty()) {
    // Back by one character: its continuation bytes, then its first.
    while (!cut.empty()) {
      const auto b = static_cast<unsigned char>(cut.back());
      cut.pop_back();
      if ((b & 0xC0) != 0x80) break;
    }
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    if (measure(cut + "...") <= width) break;
  }
  return cut + "...";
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
    // One line, cut to the box.
    const std::string text = FitText(prompt.Text(), box.right - box.left - 2 * kTextLeft,
                                     [&font](const std::string& t) { return font->Measure(t).x; });
    const uint32_t colour = prompt.state() == Prompt::State::kWrong ? kWrong : kDark;
    font->Draw(picture, box.left + kTextLeft, box.top + 14, text, colour, inner);
    // The bottom line: Caps Lock at the left, the layout at the right, in the room beside it.
    int32_t left = box.left + kTextLeft;
    if (prompt.CapsLock()) {
      font->Draw(picture, left, box.top + kBottomLine, "Caps Lock", kDark, inner);
      left += font->Measure("Caps Lock").x + 12;
    }
    if (!prompt.Layout().empty()) {
      const std::string name =
          FitText(prompt.Layout(), box.right - kTextLeft - left,
                  [&font](const std::string& t) { return font->Measure(t).x; });
      font->Draw(picture, box.right - kTextLeft - font->Measure(name).x, box.top + kBottomLine,
                 name, kDark, inner);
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
