#pragma once
// Everything one saver window's scene holds between passes, in one place: the DirectX objects
// and light list of the scene module, the window's transforms, counters and sweep, and the
// cursor count of the full-screen mode. Each saver window owns one (Velmora_S::Scene()), so two
// windows in one process never share a frame counter or a device.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dx7/dx7.h"
#include "runtime/array.h"
#include "runtime/number.h"
#include "runtime/truth.h"
#include "saver/wave_mesh.h"

namespace saver {

struct LightEntry {
  dx7::D3DLIGHT7 light;
  std::string name;
};

struct SceneState {
  // The DirectX7 utility object, created on its first use; what it makes shares its options
  // (the failure plan and the fast-path switches).
  dx7::DirectX7& DX() {
    if (!dx) dx = std::make_unique<dx7::DirectX7>();
    return *dx;
  }

  // The scene module (Velmora_B1).
  std::unique_ptr<dx7::DirectX7> dx;
  std::shared_ptr<dx7::DirectDraw7> DDraw;
  dx7::DDSURFACEDESC2 SurfDesc;
  std::shared_ptr<dx7::DirectDrawSurface7> Primary;
  std::shared_ptr<dx7::DirectDrawSurface7> BackBuffer;
  std::shared_ptr<dx7::DirectDrawClipper> Clipper;
  plat::Rect WindowRect;
  plat::Rect SrcRect;
  std::shared_ptr<dx7::Direct3D7> D3D;
  std::shared_ptr<dx7::Direct3DDevice7> Device;
  dx7::D3DRECT ClearRect[1];
  dx7::D3DVIEWPORT7 Viewport;
  dx7::D3DMATERIAL7 Material;
  vb::Array<LightEntry> LightList;

  // The saver window (Velmora_S).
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

  // The count the last ShowCursor of the full-screen mode returned: the start-up's, handed to
  // the window when it is made (saver/start_up.h), then the window's own; empty until set.
  std::optional<int32_t> CursorCount;
};

}  // namespace saver
