#include "support/dialog_recorder.h"

namespace support {

void RecordedDialog::AnimationFrame() {
  // The stages of Velmora_P::AnimationFrame, in its order.
  FrameRecord& r = record_;
  r.wavePhase = WavePhase;
  r.gain = ColorGain;
  TurnGrid();
  r.angleX = AngleX, r.angleZ = AngleZ, r.angleY = AngleY;
  for (int a = 1; a <= 19; ++a) r.colors[static_cast<size_t>(a - 1)] = QuadColour(a);
  PaintFrame();
  r.rot = &RotGrid;
  if (onFrame) onFrame(r);
  ++r.frame;
  StepWave();
}

}  // namespace support
