#pragma once
// The full-screen saver window: it covers the screen, runs the wave's frame loop inside its
// load handler, and ends the program on a key, a mouse button or a qualifying mouse movement.
#include <cstdint>

#include "dx7/types.h"
#include "platform/toolkit/form.h"
#include "runtime/number.h"
#include "runtime/truth.h"
#include "saver/wave_mesh.h"

namespace saver {

// Where a pass spends its time; filled only when a benchmark asks for it.
struct PassTiming {
  double meshUs = 0, drawUs = 0, presentUs = 0, totalUs = 0;
  int64_t passes = 0;
};

class Velmora_S : public vbt::Form {
 public:
  Velmora_S();

  void DirectDrawInit();
  void Direct3DInit();
  void RenderIt();

  void Form_Load() override;
  void Form_Unload(int16_t& cancel) override;
  void Form_KeyDown(int16_t& keyCode, int16_t& shift) override;
  void Form_MouseDown(int16_t& button, int16_t& shift, float& x, float& y) override;
  void Form_MouseMove(int16_t& button, int16_t& shift, float& x, float& y) override;

  vbt::PictureBox Pic_IME;

  dx7::D3DMATRIX matWorld, matView, matProj;
  dx7::D3DMATRIX matRotY, matRotZ;
  int32_t FrameNo = 0;
  vb::Bool StopFlag = vb::kFalse;
  float WaveStep = 0;
  vb::Number WaveHeight;
  vb::Number WaveFreq;
  WaveMesh Mesh;  // VertexList and VertexCount
  struct {
    float X = 0, Y = 0;
    vb::Bool Seen = vb::kFalse;
  } LastMouse;

  PassTiming* timing = nullptr;

 private:
  void EndScreenSaver();
};

}  // namespace saver
