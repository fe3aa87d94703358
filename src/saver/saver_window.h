#pragma once
// The full-screen saver window: it covers the screen, runs the wave's frame loop inside its
// load handler, and ends the program on a key, a mouse button or a qualifying mouse movement.
#include <cstdint>
#include <optional>

#include "dx7/types.h"
#include "platform/api/frame_report.h"
#include "platform/toolkit/form.h"
#include "runtime/number.h"
#include "runtime/truth.h"
#include "saver/scene_state.h"
#include "saver/start_up.h"
#include "saver/wave_mesh.h"

namespace saver {

class Velmora_S : public vbt::Form {
 public:
  // start: what the program's start-up knows (the mode, the system's kind, the cursor count,
  // the light's seed). A window made without it (a host's guest) asks the system nothing, takes
  // it as NT, ends as one started without arguments does, and is lit by the time of day.
  explicit Velmora_S(StartUp start = {});

  // The sweep's start, then the surfaces, the device and the light for the window as it is.
  void StartScene();
  void DirectDrawInit();
  void Direct3DInit();
  // The frame loop: one pass after another until StopFlag is set.
  void RenderIt();
  // One pass of the loop: build, draw, turn, copy to the window, run waiting messages, move the
  // sweep, yield. Its stages are callable on their own for whoever times them.
  void RenderPass();
  void BuildFrame();              // the next frame number and its mesh
  void DrawFrame();               // clear and draw the mesh into the back buffer
  void TurnWorld();               // the world rotation the next frame is drawn with
  void TurnWorld(int32_t frame);  // the one the frame after `frame` is drawn with
  void PresentFrame();            // the back buffer onto the window
  void StepSweep();               // the wave's height and frequency, turning at their limits
  // After the window changed size: surfaces, device and viewport made again at the new size,
  // with the same light, transforms and sweep.
  void ResizeScene();

  void Form_Load() override;
  void Form_Unload(int16_t& cancel) override;
  void Form_KeyDown(int16_t& keyCode, int16_t& shift) override;
  void Form_MouseDown(int16_t& button, int16_t& shift, float& x, float& y) override;
  void Form_MouseMove(int16_t& button, int16_t& shift, float& x, float& y) override;
  // The screen it covers grew (an output added): the scene follows.
  void Form_Resize() override;

  vbt::PictureBox Pic_IME;

  // This window's scene (saver/scene_state.h): its DirectX objects, transforms, counters and
  // sweep, for whoever looks at what the window holds.
  const SceneState& Scene() const { return scene_; }
  // The options every DirectX object of the scene shares (a failure plan, the fast paths).
  dx7::DirectDrawOptions& DXOptions() { return scene_.DX().Options(); }
  // Whether the frame loop ends after the pass it runs (kTrue, as unloading sets it) or runs
  // on, for whoever runs the passes itself (support::SaverSession).
  void SetStopFlag(vb::Bool stop) { scene_.StopFlag = stop; }

 protected:
  // The scene itself, for a window that is a kind of this one (a host's guest starts it afresh).
  SceneState& MutableScene() { return scene_; }

 private:
  SceneState scene_;
  void EndScreenSaver();
  vb::Bool IsWindowsNT() const;
  StartUp start_;
  // A frame to stay at, for a test that compares what a display shows (frame_report.h).
  std::optional<int32_t> hold_ = plat::HoldFrame();
  std::optional<plat::Rect> heldRect_;  // the size the held frame was drawn at
  void HoldPass();
};

}  // namespace saver
