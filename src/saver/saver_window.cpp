#include "saver/saver_window.h"

#include <cmath>
#include <utility>

#include "platform/api/calls.h"
#include "platform/api/frame_report.h"
#include "runtime/convert.h"
#include "runtime/random.h"
#include "runtime/resume.h"
#include "saver/scene.h"

namespace saver {

using dx7::Use;
using Velmora_B1::MakeColorValue;
using Velmora_B1::MakeLight;
using Velmora_B1::MakeVector;

Velmora_S::Velmora_S(StartUp start) : start_(std::move(start)) {
  scene.CursorCount = start_.cursorCount;
  Caption = "Velmora_Main";
  BorderStyle = 0;
  TakesOverInput = true;
  OnePerSession = true;
  ShowInTaskbar = false;
  BackColor = 0x80000005;
  Scale = vbt::ScaleMode::kTwips;
  Move(0, 0, 5430, 3000);
  Pic_IME.Move(0, 0);
  Pic_IME.Width = 495;
  Pic_IME.Height = 435;
  Pic_IME.BorderStyle = 0;
  Pic_IME.BackColor = 0x00000000;
  Pic_IME.ForeColor = 0x80000008;
  AddControl(&Pic_IME);
}

void Velmora_S::DirectDrawInit() {
  scene.DDraw = scene.DX().DirectDrawCreate("");
  Use(scene.DDraw).SetCooperativeLevel(hWnd(), dx7::DDSCL_NORMAL);
  scene.SurfDesc.dwFlags = dx7::DDSD_CAPS;
  scene.SurfDesc.ddsCaps.dwCaps = dx7::DDSCAPS_PRIMARYSURFACE;
  scene.Primary = Use(scene.DDraw).CreateSurface(scene.SurfDesc);
  scene.SurfDesc.dwFlags = dx7::DDSD_CAPS | dx7::DDSD_HEIGHT | dx7::DDSD_WIDTH;
  scene.SurfDesc.ddsCaps.dwCaps = dx7::DDSCAPS_OFFSCREENPLAIN | dx7::DDSCAPS_3DDEVICE;
  scene.DX().GetWindowRect(hWnd(), scene.WindowRect);
  scene.SurfDesc.dwWidth =
      static_cast<uint32_t>(vb::SubLng(scene.WindowRect.right, scene.WindowRect.left));
  scene.SurfDesc.dwHeight =
      static_cast<uint32_t>(vb::SubLng(scene.WindowRect.bottom, scene.WindowRect.top));
  scene.BackBuffer = Use(scene.DDraw).CreateSurface(scene.SurfDesc);
  scene.SrcRect = {0, 0, static_cast<int32_t>(scene.SurfDesc.dwWidth),
                   static_cast<int32_t>(scene.SurfDesc.dwHeight)};
  scene.Clipper = Use(scene.DDraw).CreateClipper(0);
  Use(scene.Clipper).SetHWnd(0, hWnd());
  Use(scene.Primary).SetClipper(scene.Clipper);
}

void Velmora_S::Direct3DInit() {
  scene.D3D = Use(scene.DDraw).GetDirect3D();
  scene.Device = Use(scene.D3D).CreateDevice("IID_IDirect3DRGBDevice", scene.BackBuffer);
  scene.Viewport.dvMinZ = 0.0f;
  scene.Viewport.dwWidth = vb::SubLng(scene.WindowRect.right, scene.WindowRect.left);
  scene.Viewport.dwHeight = vb::SubLng(scene.WindowRect.bottom, scene.WindowRect.top);
  scene.Viewport.dvMaxZ = 1.0f;
  Use(scene.Device).SetViewport(scene.Viewport);
  scene.ClearRect[0] = {0, 0, scene.Viewport.dwWidth, scene.Viewport.dwHeight};
  Use(scene.Device).SetRenderState(dx7::D3DRENDERSTATE_CULLMODE, dx7::D3DCULL_NONE);
  Use(scene.Device).SetRenderState(dx7::D3DRENDERSTATE_FILLMODE, dx7::D3DFILL_WIREFRAME);
  Use(scene.Device).SetRenderState(dx7::D3DRENDERSTATE_SHADEMODE, dx7::D3DSHADE_FLAT);
  scene.Material.ambient.r = 1.0f;
  scene.Material.ambient.g = 1.0f;
  scene.Material.ambient.b = 1.0f;
  Use(scene.Device).SetMaterial(scene.Material);

  scene.DX().IdentityMatrix(scene.matWorld);
  Use(scene.Device).SetTransform(dx7::D3DTRANSFORMSTATE_WORLD, scene.matWorld);

  scene.DX().IdentityMatrix(scene.matView);
  const dx7::D3DVECTOR eye = MakeVector(0, 0, -5);
  const dx7::D3DVECTOR target = MakeVector(0, 0, 0);
  const dx7::D3DVECTOR up = MakeVector(0, 1, 0);
  scene.DX().ViewMatrix(scene.matView, eye, target, up, 0);
  Use(scene.Device).SetTransform(dx7::D3DTRANSFORMSTATE_VIEW, scene.matView);

  scene.DX().IdentityMatrix(scene.matProj);
  const float fov =
      static_cast<float>(3.14 / 2);  // 1.57 in double, passed as the single 1.57000005
  scene.DX().ProjectionMatrix(scene.matProj, 1, 1000, fov);
  Use(scene.Device).SetTransform(dx7::D3DTRANSFORMSTATE_PROJECTION, scene.matProj);

  // A chosen second: the light of a program started then, whatever this run drew before.
  if (start_.seed) vb::ResetRnd();
  vb::Randomize(start_.seed ? static_cast<double>(*start_.seed) : vb::SecondsSinceMidnight());
  const float u1 = vb::Rnd(), u2 = vb::Rnd(), u3 = vb::Rnd();
  const dx7::D3DCOLORVALUE lightColor = MakeColorValue(
      10, static_cast<float>(std::floor(u1 * 20.0)), static_cast<float>(std::floor(u2 * 200.0)),
      static_cast<float>(std::floor(u3 * 20.0)));
  plat::ReportLight(u1, u2, u3);
  const dx7::D3DLIGHT7 light =
      MakeLight(dx7::D3DLIGHT_POINT, lightColor, lightColor, lightColor, MakeVector(10, 0, 5),
                MakeVector(0, 0, 0), 0, 1, 0, 0, 0, 0, 1000);
  Velmora_B1::AddLight(scene, light, "Sun", vb::kTrue);
}

void Velmora_S::ResizeScene() {
  const std::shared_ptr<dx7::Direct3DDevice7> old = scene.Device;
  scene.DX().GetWindowRect(hWnd(), scene.WindowRect);
  const int32_t w = vb::SubLng(scene.WindowRect.right, scene.WindowRect.left);
  const int32_t h = vb::SubLng(scene.WindowRect.bottom, scene.WindowRect.top);
  if (w <= 0 || h <= 0) return;  // nothing to draw into; keep the old size until it has area
  scene.SurfDesc.dwFlags = dx7::DDSD_CAPS | dx7::DDSD_HEIGHT | dx7::DDSD_WIDTH;
  scene.SurfDesc.ddsCaps.dwCaps = dx7::DDSCAPS_OFFSCREENPLAIN | dx7::DDSCAPS_3DDEVICE;
  scene.SurfDesc.dwWidth = static_cast<uint32_t>(w);
  scene.SurfDesc.dwHeight = static_cast<uint32_t>(h);
  scene.BackBuffer = Use(scene.DDraw).CreateSurface(scene.SurfDesc);
  scene.SrcRect = {0, 0, w, h};
  scene.Device = Use(scene.D3D).CreateDevice("IID_IDirect3DRGBDevice", scene.BackBuffer);
  scene.Viewport.dwWidth = w;
  scene.Viewport.dwHeight = h;
  Use(scene.Device).SetViewport(scene.Viewport);
  scene.ClearRect[0] = {0, 0, w, h};
  Use(scene.Device).SetRenderState(dx7::D3DRENDERSTATE_CULLMODE, dx7::D3DCULL_NONE);
  Use(scene.Device).SetRenderState(dx7::D3DRENDERSTATE_FILLMODE, dx7::D3DFILL_WIREFRAME);
  Use(scene.Device).SetRenderState(dx7::D3DRENDERSTATE_SHADEMODE, dx7::D3DSHADE_FLAT);
  Use(scene.Device).SetMaterial(scene.Material);
  // The world the next frame is drawn with: the last turn, or none before the first pass.
  Use(scene.Device)
      .SetTransform(dx7::D3DTRANSFORMSTATE_WORLD,
                    scene.FrameNo > 0 ? scene.matRotZ : scene.matWorld);
  Use(scene.Device).SetTransform(dx7::D3DTRANSFORMSTATE_VIEW, scene.matView);
  Use(scene.Device).SetTransform(dx7::D3DTRANSFORMSTATE_PROJECTION, scene.matProj);
  const int32_t upper = scene.LightList.Dimensioned() ? scene.LightList.UBound() : -1;
  for (int32_t i = 0; i <= upper; ++i) {
    Use(scene.Device).SetLight(i, scene.LightList(i).light);
    Use(scene.Device).LightEnable(i, !old || old->GetLightEnable(i));
  }
}

void Velmora_S::RenderIt() {
  while (!vb::IsTrue(scene.StopFlag)) RenderPass();
}

void Velmora_S::RenderPass() {
  if (hold_ && scene.FrameNo >= *hold_) {
    HoldPass();
    return;
  }
  BuildFrame();
  DrawFrame();
  TurnWorld();
  PresentFrame();
  vbt::DoEvents();
  StepSweep();
  kernel32::Sleep(1);
}

void Velmora_S::BuildFrame() {
  scene.FrameNo = vb::AddLng(scene.FrameNo, 1);
  BuildWaveMesh(scene.Mesh, 1.0f, scene.FrameNo, scene.WaveFreq.value(), scene.WaveHeight.value());
}

void Velmora_S::DrawFrame() {
  Use(scene.Device).Clear(1, scene.ClearRect, dx7::D3DCLEAR_TARGET, 0, 0.0f, 0);
  Use(scene.Device).BeginScene();
  Use(scene.Device)
      .DrawPrimitive(dx7::D3DPT_TRIANGLELIST, dx7::D3DFVF_VERTEX, scene.Mesh.VertexList.data(),
                     vb::CLng(scene.Mesh.VertexCount), 0);
  Use(scene.Device).EndScene();
}

void Velmora_S::HoldPass() {
  // Held still for a test: the same frame shown again, the input still read. A new size (an
  // output added) gets the same frame drawn anew, with the turn it was drawn with.
  if (!heldRect_) heldRect_ = scene.SrcRect;
  if (scene.SrcRect != *heldRect_) {
    heldRect_ = scene.SrcRect;
    TurnWorld(scene.FrameNo - 1);
    DrawFrame();
    TurnWorld();
  }
  PresentFrame();
  vbt::DoEvents();
  kernel32::Sleep(1);
}

void Velmora_S::TurnWorld() {
  TurnWorld(scene.FrameNo);
}

void Velmora_S::TurnWorld(int32_t frame) {
  const float theta = vb::CheckSingle(static_cast<double>(frame) / 60.0);
  scene.DX().RotateYMatrix(scene.matRotY, theta);
  scene.DX().RotateZMatrix(scene.matRotZ, theta);
  scene.DX().MatrixMultiply(scene.matRotZ, scene.matRotZ, scene.matRotY);
  Use(scene.Device).SetTransform(dx7::D3DTRANSFORMSTATE_WORLD, scene.matRotZ);
}

void Velmora_S::PresentFrame() {
  scene.DX().GetWindowRect(hWnd(), scene.WindowRect);
  plat::ReportPicture(scene.SrcRect.right - scene.SrcRect.left,
                      scene.SrcRect.bottom - scene.SrcRect.top);
  if (plat::NativeWindow* shown = Native()) shown->LabelFrame(scene.FrameNo);
  Use(scene.Primary).Blt(scene.WindowRect, scene.BackBuffer.get(), scene.SrcRect, dx7::DDBLT_WAIT);
}

void Velmora_S::StepSweep() {
  if (scene.WaveStep > 0) {
    if (scene.WaveHeight.value() > 0.8) scene.WaveStep = -scene.WaveStep;
  } else {
    if (scene.WaveHeight.value() < 0) scene.WaveStep = -scene.WaveStep;
  }
  scene.WaveHeight = scene.WaveHeight + vb::Number::Single(scene.WaveStep);
  scene.WaveFreq = scene.WaveFreq + vb::Number::Single(scene.WaveStep);
}

void Velmora_S::Form_Load() {
  vb::Try([&] {
    SetWidth(vbt::ScreenWidth());
    SetHeight(vbt::ScreenHeight());
  });
  if (!IsWindowsNT()) {
    vb::Try([&] { Move(-Width(), 0); });
    vb::Try([&] { Show(); });
    vb::Try([&] { Pic_IME.Move(-Pic_IME.Width, 0); });
    vb::Try([&] { Pic_IME.SetFocus(); });
    vb::Try([&] { Hide(); });
  }
  vb::Try([&] { Move(0, 0); });
  vb::Try([&] { SetWindowState(vbt::WindowState::kNormal); });
  vb::Try([&] { Show(); });
  vb::Try([&] {
    user32::SetWindowPos(hWnd(), plat::HWND_TOPMOST, 0, 0, 0, 0,
                         plat::SWP_NOSIZE | plat::SWP_NOMOVE | plat::SWP_NOACTIVATE);
  });
  StartScene();
  vb::Try([&] { RenderIt(); });
}

void Velmora_S::StartScene() {
  scene.WaveStep = 0.0005f;
  scene.WaveHeight = vb::Number::Double(0.1);
  scene.WaveFreq = vb::Number::Integer(1);
  vb::Try([&] { DirectDrawInit(); });
  vb::Try([&] { Direct3DInit(); });
}

void Velmora_S::Form_Unload(int16_t&) {
  scene.StopFlag = vb::kTrue;
}

void Velmora_S::Form_Resize() {
  vb::Try([&] { ResizeScene(); });
}

void Velmora_S::Form_KeyDown(int16_t&, int16_t&) {
  EndScreenSaver();
}

void Velmora_S::Form_MouseDown(int16_t&, int16_t&, float&, float&) {
  EndScreenSaver();
}

void Velmora_S::Form_MouseMove(int16_t&, int16_t&, float& x, float& y) {
  if (start_.command.empty()) return;
  if (!vb::IsTrue(scene.LastMouse.Seen)) {
    scene.LastMouse.X = x;
    scene.LastMouse.Y = y;
    scene.LastMouse.Seen = vb::kTrue;
    return;
  }
  if (x == scene.LastMouse.X || y == scene.LastMouse.Y) return;
  EndScreenSaver();
  scene.LastMouse.Seen = vb::kFalse;  // the password check failed: record a new position next time
}

vb::Bool Velmora_S::IsWindowsNT() const {
  return start_.isWindowsNT ? start_.isWindowsNT() : vb::kTrue;
}

void Velmora_S::EndScreenSaver() {
  std::optional<int32_t>& CursorCount = scene.CursorCount;
  auto count = [&] { return vb::CLng(CursorCount.value_or(0)); };
  if (start_.mode == "S" && !IsWindowsNT()) {
    vb::Try([&] { CursorCount = user32::ShowCursor(count()); });
    bool passed = false;
    vb::Try([&] { passed = password_cpl::VerifyScreenSavePwd(hWnd()) != 0; });
    if (!passed) {
      vb::Try([&] { CursorCount = user32::ShowCursor(0); });
      return;
    }
  }
  if (start_.mode == "S") {
    vb::Try([&] {
      if (start_.enableSystemKeys) start_.enableSystemKeys(vb::kTrue);
    });
    vb::Try([&] { CursorCount = user32::ShowCursor(count()); });
  }
  vb::Try([&] { user32::SystemParametersInfoA(plat::SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0); });
  vb::Try([&] { vbt::Unload(*this); });
  vbt::End();
}

}  // namespace saver
