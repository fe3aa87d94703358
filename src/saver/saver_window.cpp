#include "saver/saver_window.h"

#include <cmath>

#include "platform/api/calls.h"
#include "runtime/convert.h"
#include "runtime/random.h"
#include "runtime/resume.h"
#include "saver/scene.h"
#include "startup/startup.h"

namespace saver {

using namespace Velmora_B1;
using dx7::Use;

Velmora_S::Velmora_S() {
  Caption = "Velmora_Main";
  BorderStyle = 0;
  TakesOverInput = true;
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
  DDraw = DX().DirectDrawCreate("");
  Use(DDraw).SetCooperativeLevel(hWnd(), dx7::DDSCL_NORMAL);
  SurfDesc.dwFlags = dx7::DDSD_CAPS;
  SurfDesc.ddsCaps.dwCaps = dx7::DDSCAPS_PRIMARYSURFACE;
  Primary = Use(DDraw).CreateSurface(SurfDesc);
  SurfDesc.dwFlags = dx7::DDSD_CAPS | dx7::DDSD_HEIGHT | dx7::DDSD_WIDTH;
  SurfDesc.ddsCaps.dwCaps = dx7::DDSCAPS_OFFSCREENPLAIN | dx7::DDSCAPS_3DDEVICE;
  DX().GetWindowRect(hWnd(), WindowRect);
  SurfDesc.dwWidth = static_cast<uint32_t>(vb::SubLng(WindowRect.right, WindowRect.left));
  SurfDesc.dwHeight = static_cast<uint32_t>(vb::SubLng(WindowRect.bottom, WindowRect.top));
  BackBuffer = Use(DDraw).CreateSurface(SurfDesc);
  SrcRect = {0, 0, static_cast<int32_t>(SurfDesc.dwWidth), static_cast<int32_t>(SurfDesc.dwHeight)};
  Clipper = Use(DDraw).CreateClipper(0);
  Use(Clipper).SetHWnd(0, hWnd());
  Use(Primary).SetClipper(Clipper);
}

void Velmora_S::Direct3DInit() {
  D3D = Use(DDraw).GetDirect3D();
  Device = Use(D3D).CreateDevice("IID_IDirect3DRGBDevice", BackBuffer);
  Viewport.dvMinZ = 0.0f;
  Viewport.dwWidth = vb::SubLng(WindowRect.right, WindowRect.left);
  Viewport.dwHeight = vb::SubLng(WindowRect.bottom, WindowRect.top);
  Viewport.dvMaxZ = 1.0f;
  Use(Device).SetViewport(Viewport);
  ClearRect[0] = {0, 0, Viewport.dwWidth, Viewport.dwHeight};
  Use(Device).SetRenderState(dx7::D3DRENDERSTATE_CULLMODE, dx7::D3DCULL_NONE);
  Use(Device).SetRenderState(dx7::D3DRENDERSTATE_FILLMODE, dx7::D3DFILL_WIREFRAME);
  Use(Device).SetRenderState(dx7::D3DRENDERSTATE_SHADEMODE, dx7::D3DSHADE_FLAT);
  Material.ambient.r = 1.0f;
  Material.ambient.g = 1.0f;
  Material.ambient.b = 1.0f;
  Use(Device).SetMaterial(Material);

  DX().IdentityMatrix(matWorld);
  Use(Device).SetTransform(dx7::D3DTRANSFORMSTATE_WORLD, matWorld);

  DX().IdentityMatrix(matView);
  const dx7::D3DVECTOR eye = MakeVector(0, 0, -5);
  const dx7::D3DVECTOR target = MakeVector(0, 0, 0);
  const dx7::D3DVECTOR up = MakeVector(0, 1, 0);
  DX().ViewMatrix(matView, eye, target, up, 0);
  Use(Device).SetTransform(dx7::D3DTRANSFORMSTATE_VIEW, matView);

  DX().IdentityMatrix(matProj);
  const float fov =
      static_cast<float>(3.14 / 2);  // 1.57 in double, passed as the single 1.57000005
  DX().ProjectionMatrix(matProj, 1, 1000, fov);
  Use(Device).SetTransform(dx7::D3DTRANSFORMSTATE_PROJECTION, matProj);

  vb::Randomize(vb::SecondsSinceMidnight());
  const float u1 = vb::Rnd(), u2 = vb::Rnd(), u3 = vb::Rnd();
  const dx7::D3DCOLORVALUE lightColor = MakeColorValue(
      10, static_cast<float>(std::floor(u1 * 20.0)), static_cast<float>(std::floor(u2 * 200.0)),
      static_cast<float>(std::floor(u3 * 20.0)));
  const dx7::D3DLIGHT7 light =
      MakeLight(dx7::D3DLIGHT_POINT, lightColor, lightColor, lightColor, MakeVector(10, 0, 5),
                MakeVector(0, 0, 0), 0, 1, 0, 0, 0, 0, 1000);
  AddLight(light, "Sun", vb::kTrue);
}

void Velmora_S::ResizeScene() {
  const std::shared_ptr<dx7::Direct3DDevice7> old = Device;
  DX().GetWindowRect(hWnd(), WindowRect);
  const int32_t w = vb::SubLng(WindowRect.right, WindowRect.left);
  const int32_t h = vb::SubLng(WindowRect.bottom, WindowRect.top);
  if (w <= 0 || h <= 0) return;  // nothing to draw into; keep the old size until it has area
  SurfDesc.dwFlags = dx7::DDSD_CAPS | dx7::DDSD_HEIGHT | dx7::DDSD_WIDTH;
  SurfDesc.ddsCaps.dwCaps = dx7::DDSCAPS_OFFSCREENPLAIN | dx7::DDSCAPS_3DDEVICE;
  SurfDesc.dwWidth = static_cast<uint32_t>(w);
  SurfDesc.dwHeight = static_cast<uint32_t>(h);
  BackBuffer = Use(DDraw).CreateSurface(SurfDesc);
  SrcRect = {0, 0, w, h};
  Device = Use(D3D).CreateDevice("IID_IDirect3DRGBDevice", BackBuffer);
  Viewport.dwWidth = w;
  Viewport.dwHeight = h;
  Use(Device).SetViewport(Viewport);
  ClearRect[0] = {0, 0, w, h};
  Use(Device).SetRenderState(dx7::D3DRENDERSTATE_CULLMODE, dx7::D3DCULL_NONE);
  Use(Device).SetRenderState(dx7::D3DRENDERSTATE_FILLMODE, dx7::D3DFILL_WIREFRAME);
  Use(Device).SetRenderState(dx7::D3DRENDERSTATE_SHADEMODE, dx7::D3DSHADE_FLAT);
  Use(Device).SetMaterial(Material);
  // The world the next frame is drawn with: the last turn, or none before the first pass.
  Use(Device).SetTransform(dx7::D3DTRANSFORMSTATE_WORLD, FrameNo > 0 ? matRotZ : matWorld);
  Use(Device).SetTransform(dx7::D3DTRANSFORMSTATE_VIEW, matView);
  Use(Device).SetTransform(dx7::D3DTRANSFORMSTATE_PROJECTION, matProj);
  const int32_t upper = LightList.Dimensioned() ? LightList.UBound() : -1;
  for (int32_t i = 0; i <= upper; ++i) {
    Use(Device).SetLight(i, LightList(i).light);
    Use(Device).LightEnable(i, !old || old->GetLightEnable(i));
  }
}

void Velmora_S::RenderIt() {
  while (!vb::IsTrue(StopFlag)) RenderPass();
}

void Velmora_S::RenderPass() {
  BuildFrame();
  DrawFrame();
  TurnWorld();
  PresentFrame();
  vbt::DoEvents();
  StepSweep();
  kernel32::Sleep(1);
}

void Velmora_S::BuildFrame() {
  FrameNo = vb::AddLng(FrameNo, 1);
  BuildWaveMesh(Mesh, 1.0f, FrameNo, WaveFreq.value(), WaveHeight.value());
}

void Velmora_S::DrawFrame() {
  Use(Device).Clear(1, ClearRect, dx7::D3DCLEAR_TARGET, 0, 0.0f, 0);
  Use(Device).BeginScene();
  Use(Device).DrawPrimitive(dx7::D3DPT_TRIANGLELIST, dx7::D3DFVF_VERTEX, Mesh.VertexList.data(),
                            vb::CLng(Mesh.VertexCount), 0);
  Use(Device).EndScene();
}

void Velmora_S::TurnWorld() {
  const float theta = vb::CheckSingle(static_cast<double>(FrameNo) / 60.0);
  DX().RotateYMatrix(matRotY, theta);
  DX().RotateZMatrix(matRotZ, theta);
  DX().MatrixMultiply(matRotZ, matRotZ, matRotY);
  Use(Device).SetTransform(dx7::D3DTRANSFORMSTATE_WORLD, matRotZ);
}

void Velmora_S::PresentFrame() {
  DX().GetWindowRect(hWnd(), WindowRect);
  Use(Primary).Blt(WindowRect, BackBuffer.get(), SrcRect, dx7::DDBLT_WAIT);
}

void Velmora_S::StepSweep() {
  if (WaveStep > 0) {
    if (WaveHeight.value() > 0.8) WaveStep = -WaveStep;
  } else {
    if (WaveHeight.value() < 0) WaveStep = -WaveStep;
  }
  WaveHeight = WaveHeight + vb::Number::Single(WaveStep);
  WaveFreq = WaveFreq + vb::Number::Single(WaveStep);
}

void Velmora_S::Form_Load() {
  vb::Try([&] {
    SetWidth(vbt::ScreenWidth());
    SetHeight(vbt::ScreenHeight());
  });
  if (!Velmora_B2::IsWindowsNT()) {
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
  WaveStep = 0.0005f;
  WaveHeight = vb::Number::Double(0.1);
  WaveFreq = vb::Number::Integer(1);
  vb::Try([&] { DirectDrawInit(); });
  vb::Try([&] { Direct3DInit(); });
}

void Velmora_S::Form_Unload(int16_t&) {
  StopFlag = vb::kTrue;
}

void Velmora_S::Form_KeyDown(int16_t&, int16_t&) {
  EndScreenSaver();
}

void Velmora_S::Form_MouseDown(int16_t&, int16_t&, float&, float&) {
  EndScreenSaver();
}

void Velmora_S::Form_MouseMove(int16_t&, int16_t&, float& x, float& y) {
  if (vbt::Command().empty()) return;
  if (!vb::IsTrue(LastMouse.Seen)) {
    LastMouse.X = x;
    LastMouse.Y = y;
    LastMouse.Seen = vb::kTrue;
    return;
  }
  if (x == LastMouse.X || y == LastMouse.Y) return;
  EndScreenSaver();
  LastMouse.Seen = vb::kFalse;  // the password check failed: record a new position next time
}

void Velmora_S::EndScreenSaver() {
  using Velmora_B2::CursorCount;
  auto count = [] { return vb::CLng(CursorCount.value_or(0)); };
  if (Velmora_B2::ModeLetter() == "S" && !Velmora_B2::IsWindowsNT()) {
    vb::Try([&] { CursorCount = user32::ShowCursor(count()); });
    bool passed = false;
    vb::Try([&] { passed = password_cpl::VerifyScreenSavePwd(hWnd()) != 0; });
    if (!passed) {
      vb::Try([&] { CursorCount = user32::ShowCursor(0); });
      return;
    }
  }
  if (Velmora_B2::ModeLetter() == "S") {
    vb::Try([&] { Velmora_B2::EnableSystemKeys(vb::kTrue); });
    vb::Try([&] { CursorCount = user32::ShowCursor(count()); });
  }
  vb::Try([&] { user32::SystemParametersInfoA(plat::SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0); });
  vb::Try([&] { vbt::Unload(*this); });
  vbt::End();
}

}  // namespace saver
