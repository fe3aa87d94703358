#pragma once
// The settings dialog with its animation's state recorded frame by frame, for the tools and
// tests that look at it: the real dialog, shown by the toolkit as always, whose frames run the
// dialog's own stages with a look at the state between them.
#include <array>
#include <cstdint>
#include <functional>

#include "settings/settings_dialog.h"

namespace support {

// What one frame of the animation used.
struct FrameRecord {
  int64_t frame = 0;
  double wavePhase = 0, angleX = 0, angleZ = 0, angleY = 0;
  float gain = 0;                       // ColorGain as the frame began
  std::array<int32_t, 19> colors{};     // the quads' colours, column by column
  const settings::Grid* rot = nullptr;  // the turned grid the frame was drawn from
};

class RecordedDialog : public settings::Velmora_P {
 public:
  // Called after each frame's copy onto the panel, before the next frame's state is worked out.
  std::function<void(const FrameRecord&)> onFrame;

  void AnimationFrame() override;

 private:
  FrameRecord record_;  // of the frame in progress; the first is frame 0
};

}  // namespace support
