#pragma once
// The locker's window: the saver's scene and pass on every lock surface (the same light, sweep
// and frame loop as the full-screen saver), with input handed to the locker instead of ending
// the program. Keys reach the locker through the backend's keymap, not through this window.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "saver/saver_window.h"
#include "startup/startup.h"

namespace lock {

// What the locker does between the window's passes and with its pointer's input.
struct LockEvents {
  virtual ~LockEvents() = default;
  virtual bool Done() = 0;  // the loop ends (the program is about to end)
  virtual void AfterPass() = 0;
  virtual void Button() = 0;
  virtual void Motion(int32_t x, int32_t y) = 0;
};

class LockWindow : public saver::Velmora_S {
 public:
  explicit LockWindow(LockEvents& events)
      : saver::Velmora_S(Velmora_B2::LockStartUp()), events_(events) {}
  // Covers the screen, makes the scene and runs the passes until the locker is done.
  void Form_Load() override;
  void Form_KeyDown(int16_t&, int16_t&) override {}
  void Form_MouseDown(int16_t&, int16_t&, float&, float&) override { events_.Button(); }
  void Form_MouseMove(int16_t&, int16_t&, float& x, float& y) override;
  void Form_Resize() override;

 private:
  // Runs a statement of the loop; a failure (a run-time error, memory refused) is said on stderr
  // and the loop goes on.
  template <typename F>
  bool Guarded(F&& statement);
  void Failed(int32_t number, const char* what);
  static constexpr uint32_t kFailedPassPauseMs = 16;
  static constexpr size_t kSaidKinds = 8;
  LockEvents& events_;
  std::vector<int32_t> said_;  // the failures said
};

}  // namespace lock
