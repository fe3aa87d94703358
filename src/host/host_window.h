#pragma once
// The saver window as a host's guest: the same light, sweep and frame pass, in a scene of its
// own, drawn into the window the host gives. The host owns that window and all input, so this
// window neither places nor shows itself, and ignores keys and the mouse.
#include <cstdint>
#include <optional>

#include "saver/saver_window.h"

namespace host {

class FrameRate;

class HostWindow : public saver::Velmora_S {
 public:
  // No start-up: a guest neither hides and shows itself nor ends on input. `seed`: the second
  // of the day whose light every scene takes (--seed), or the time of day.
  explicit HostWindow(std::optional<int32_t> seed = std::nullopt);
  // The scene for the window as the host made it; the loop is the caller's (RunHost).
  void Form_Load() override { StartScene(); }
  // Begins again as a new start would: the scene state of a program's start, then the scene
  // for the window as it is now (with a new light).
  void Restart();
  void Form_KeyDown(int16_t&, int16_t&) override {}
  void Form_MouseDown(int16_t&, int16_t&, float&, float&) override {}
  void Form_MouseMove(int16_t&, int16_t&, float&, float&) override {}
};

// What the host's side reports between passes.
struct HostEvents {
  virtual ~HostEvents() = default;
  virtual bool ShouldStop() = 0;   // a signal came, or the window is gone
  virtual bool TakeResize() = 0;   // the window changed size since the last call
  virtual bool TakeRestart() = 0;  // the host asked for a fresh start since the last call
};

// Loads the window, then runs the saver's pass until the host side says stop, making the scene
// again after each resize and afresh when asked, with the frame rate over each frame when
// `rate` is given. Returns false when a pass failed or memory ran out (the message is on
// stderr).
bool RunHost(HostWindow& window, HostEvents& events, FrameRate* rate = nullptr);

// "velmora-xss: Run-time error '7': Out of memory" on stderr.
void ReportOutOfMemory();

}  // namespace host
