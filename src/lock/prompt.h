#pragma once
// The lock screen's prompt: hidden until the first key, then a small box in the settings
// dialog's style that shows that keys arrive (a lit cell that moves at random with each one)
// without showing how many, "Checking..." while the password is checked and "Wrong password"
// after a failure. The texts the check sends (PAM's errors and information: "touch the key",
// "the account is locked") show on that line instead, while it runs and after it failed, as
// does why a check got no answer. It goes after kIdleMs without input, leaving only the wave;
// never while a check runs. Its bottom line says what the keyboard is set to: "Caps Lock" while
// it is on, and the layout's name where the keymap has several.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/api/image.h"
#include "platform/api/types.h"

namespace lock {

class Prompt {
 public:
  enum class State { kHidden, kTyping, kChecking, kWrong };
  static constexpr uint64_t kIdleMs = 10000;
  static constexpr int32_t kCells = 8;
  static constexpr size_t kMaxLayoutBytes = 64;

  // A key changed the input (typed, deleted or cleared it); empty: nothing is typed now.
  void Input(uint64_t nowMs, bool empty);
  // A key that changed nothing (Enter on nothing, Backspace on nothing): the prompt shows.
  void Touched(uint64_t nowMs);
  void Checking(uint64_t nowMs);
  // A text the running check sent: shown (with the others of that check) while it runs and
  // after it failed.
  void Message(uint64_t nowMs, std::string_view text);
  // The check failed: "Wrong password", or what it said. why, when given, is shown instead: the
  // check got no answer, or could not be made.
  void Failed(uint64_t nowMs, std::string_view why = {});
  // Hides the prompt once idle; true when it changed: what was typed is then to be forgotten,
  // and the next key starts afresh.
  bool Tick(uint64_t nowMs);
  // What the bottom line shows (layout empty: none named). Not input: the idle time runs on.
  void SetIndicators(bool capsLock, const std::string& layout);

  State state() const { return state_; }
  // The lit cell (-1: none), and the text the box shows.
  int32_t LitCell() const { return lit_; }
  std::string Text() const;
  bool CapsLock() const { return capsLock_; }
  const std::string& Layout() const { return layout_; }
  // Counts every change of what the prompt shows: whoever draws it compares.
  uint32_t Version() const { return version_; }

 private:
  void Show(State s, uint64_t nowMs);
  void Changed();
  State state_ = State::kHidden;
  uint64_t last_ = 0;
  int32_t lit_ = -1;
  uint32_t version_ = 0;
  std::string said_;  // the check's texts, one line
  std::string why_;
  bool capsLock_ = false;
  std::string layout_;
};

// For the frame report only: what the prompt shows, one line a part (never anything of what was
// typed): "indicators hidden" and "shows hidden" while the prompt is, else "indicators caps=0|1
// layout=NAME" and "shows TEXT", its top line's text.
std::string PromptReport(const Prompt& prompt);
// Text from elsewhere (PAM's modules) made one line of valid UTF-8: control characters and runs
// of spaces become one space, bytes that are no UTF-8 a '?', and it is cut to at most maxBytes
// (at a character's end).
std::string OneLine(std::string_view text, size_t maxBytes);
// The text, or as much of it as fits into width followed by "...", by the widths measure gives.
std::string FitText(const std::string& text, int32_t width,
                    const std::function<int32_t(const std::string&)>& measure);

// Where the prompt's box lies on an output of that rectangle (centred), in the same pixels.
plat::Rect PromptBox(const plat::Rect& output);
// Draws the prompt's box at box into picture (clipped to it).
void PaintPrompt(const Prompt& prompt, plat::Image& picture, const plat::Rect& box);

}  // namespace lock
