/*
 * Runs the full-screen window: it takes the size of the screen, sets up the DirectDraw surfaces
 * and the Direct3D device, then draws a turning wireframe wave until it is stopped. Form_Load
 * stays inside the RenderIt loop while the picture runs, so input, resize and unload are handled
 * from the DoEvents call in each pass. Handlers and loop share scene_, whose StopFlag, device and
 * sizes may therefore differ after that call. DirectDrawInit must come before Direct3DInit, which
 * uses its back buffer and window rectangle.
 */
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

// The argument is moved from before the body runs, so the body reads start_ and not start.
Velmora_S::Velmora_S(StartUp start) : start_(std::move(start)) {
  scene_.CursorCount = start_.cursorCount;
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
  scene_.DDraw = scene_.DX().DirectDrawCreate("");
  Use(scene_.DDraw).SetCooperativeLevel(hWnd(), dx7::DDSCL_NORMAL);
  // DirectDraw reads just the fields named in dwFlags. The primary surface takes its size from the
  // screen and needs the caps alone; the back buffer below reuses the same record with width and
  // height added.
  scene_.SurfDesc.dwFlags = dx7::DDSD_CAPS;
  scene_.SurfDesc.ddsCaps.dwCaps = dx7::DDSCAPS_PRIMARYSURFACE;
  scene_.Primary = Use(scene_.DDraw).CreateSurface(scene_.SurfDesc);
  scene_.SurfDesc.dwFlags = dx7::DDSD_CAPS | dx7::DDSD_HEIGHT | dx7::DDSD_WIDTH;
  scene_.SurfDesc.ddsCaps.dwCaps = dx7::DDSCAPS_OFFSCREENPLAIN | dx7::DDSCAPS_3DDEVICE;
  scene_.DX().GetWindowRect(hWnd(), scene_.WindowRect);
  scene_.SurfDesc.dwWidth =
      static_cast<uint32_t>(vb::SubLng(scene_.WindowRect.right, scene_.WindowRect.left));
  scene_.SurfDesc.dwHeight =
      static_cast<uint32_t>(vb::SubLng(scene_.WindowRect.bottom, scene_.WindowRect.top));
  scene_.BackBuffer = Use(scene_.DDraw).CreateSurface(scene_.SurfDesc);
  scene_.SrcRect = {0, 0, static_cast<int32_t>(scene_.SurfDesc.dwWidth),
                    static_cast<int32_t>(scene_.SurfDesc.dwHeight)};
  // The primary surface is the whole screen. The clipper tied to this window keeps each Blt within
  // the window's visible part.
  scene_.Clipper = Use(scene_.DDraw).CreateClipper(0);
  Use(scene_.Clipper).SetHWnd(0, hWnd());
  Use(scene_.Primary).SetClipper(scene_.Clipper);
}

// Render states, transforms and lights belong to the device, and ResizeScene makes a new one. A
// state added here has to be set there as well, or it is gone after the first change of size.
void Velmora_S::Direct3DInit() {
  scene_.D3D = Use(scene_.DDraw).GetDirect3D();
  scene_.Device = Use(scene_.D3D).CreateDevice("IID_IDirect3DRGBDevice", scene_.BackBuffer);
  scene_.Viewport.dvMinZ = 0.0f;
  scene_.Viewport.dwWidth = vb::SubLng(scene_.WindowRect.right, scene_.WindowRect.left);
  scene_.Viewport.dwHeight = vb::SubLng(scene_.WindowRect.bottom, scene_.WindowRect.top);
  scene_.Viewport.dvMaxZ = 1.0f;
  Use(scene_.Device).SetViewport(scene_.Viewport);
  scene_.ClearRect[0] = {0, 0, scene_.Viewport.dwWidth, scene_.Viewport.dwHeight};
  // Without culling, the lines of triangles that face away stay visible through the wireframe.
  Use(scene_.Device).SetRenderState(dx7::D3DRENDERSTATE_CULLMODE, dx7::D3DCULL_NONE);
  Use(scene_.Device).SetRenderState(dx7::D3DRENDERSTATE_FILLMODE, dx7::D3DFILL_WIREFRAME);
  Use(scene_.Device).SetRenderState(dx7::D3DRENDERSTATE_SHADEMODE, dx7::D3DSHADE_FLAT);
  scene_.Material.ambient.r = 1.0f;
  scene_.Material.ambient.g = 1.0f;
  scene_.Material.ambient.b = 1.0f;
  Use(scene_.Device).SetMaterial(scene_.Material);

  scene_.DX().IdentityMatrix(scene_.matWorld);
  Use(scene_.Device).SetTransform(dx7::D3DTRANSFORMSTATE_WORLD, scene_.matWorld);

  scene_.DX().IdentityMatrix(scene_.matView);
  // The eye stands five units before the origin, about which the mesh turns. The near plane of 1
  // and far plane of 1000 below are distances from this eye.
  const dx7::D3DVECTOR eye = MakeVector(0, 0, -5);
  const dx7::D3DVECTOR target = MakeVector(0, 0, 0);
  const dx7::D3DVECTOR up = MakeVector(0, 1, 0);
  scene_.DX().ViewMatrix(scene_.matView, eye, target, up, 0);
  Use(scene_.Device).SetTransform(dx7::D3DTRANSFORMSTATE_VIEW, scene_.matView);

  scene_.DX().IdentityMatrix(scene_.matProj);
  const float fov =
      static_cast<float>(3.14 / 2);  // 1.57 in double, passed as the single 1.57000005
  scene_.DX().ProjectionMatrix(scene_.matProj, 1, 1000, fov);
  Use(scene_.Device).SetTransform(dx7::D3DTRANSFORMSTATE_PROJECTION, scene_.matProj);

  // A chosen second: the light of a program started then, whatever this run drew before.
  if (start_.seed) vb::ResetRnd();
  // Randomize keeps the low byte of the old state, so the seed alone decides the draws only after
  // ResetRnd.
  vb::Randomize(start_.seed ? static_cast<double>(*start_.seed) : vb::SecondsSinceMidnight());
  // Separate declarations fix the order of the three draws; as arguments of one call they could be
  // evaluated in any order. A draw is below 1, so u1 and u3 give whole numbers from 0 to 19 and u2
  // from 0 to 199: 0.7055 becomes 14 or 141.
  const float u1 = vb::Rnd(), u2 = vb::Rnd(), u3 = vb::Rnd();
  const dx7::D3DCOLORVALUE lightColor = MakeColorValue(
      10, static_cast<float>(std::floor(u1 * 20.0)), static_cast<float>(std::floor(u2 * 200.0)),
      static_cast<float>(std::floor(u3 * 20.0)));
  plat::ReportLight(u1, u2, u3);
  const dx7::D3DLIGHT7 light =
      MakeLight(dx7::D3DLIGHT_POINT, lightColor, lightColor, lightColor, MakeVector(10, 0, 5),
                MakeVector(0, 0, 0), 0, 1, 0, 0, 0, 0, 1000);
  Velmora_B1::AddLight(scene_, light, "Sun", vb::kTrue);
}

void Velmora_S::ResizeScene() {
  // Holds the earlier device until the end of the method, because its light switches are read
  // after scene_.Device has been replaced.
  const std::shared_ptr<dx7::Direct3DDevice7> old = scene_.Device;
  scene_.DX().GetWindowRect(hWnd(), scene_.WindowRect);
  const int32_t w = vb::SubLng(scene_.WindowRect.right, scene_.WindowRect.left);
  const int32_t h = vb::SubLng(scene_.WindowRect.bottom, scene_.WindowRect.top);
  if (w <= 0 || h <= 0) return;  // nothing to draw into; keep the old size until it has area
  scene_.SurfDesc.dwFlags = dx7::DDSD_CAPS | dx7::DDSD_HEIGHT | dx7::DDSD_WIDTH;
  scene_.SurfDesc.ddsCaps.dwCaps = dx7::DDSCAPS_OFFSCREENPLAIN | dx7::DDSCAPS_3DDEVICE;
  scene_.SurfDesc.dwWidth = static_cast<uint32_t>(w);
  scene_.SurfDesc.dwHeight = static_cast<uint32_t>(h);
  scene_.BackBuffer = Use(scene_.DDraw).CreateSurface(scene_.SurfDesc);
  scene_.SrcRect = {0, 0, w, h};
  // A device draws into the surface it was created for, so a new back buffer needs a new device.
  // The viewport's depth range is not set again, since scene_.Viewport still has it.
  scene_.Device = Use(scene_.D3D).CreateDevice("IID_IDirect3DRGBDevice", scene_.BackBuffer);
  scene_.Viewport.dwWidth = w;
  scene_.Viewport.dwHeight = h;
  Use(scene_.Device).SetViewport(scene_.Viewport);
  scene_.ClearRect[0] = {0, 0, w, h};
  Use(scene_.Device).SetRenderState(dx7::D3DRENDERSTATE_CULLMODE, dx7::D3DCULL_NONE);
  Use(scene_.Device).SetRenderState(dx7::D3DRENDERSTATE_FILLMODE, dx7::D3DFILL_WIREFRAME);
  Use(scene_.Device).SetRenderState(dx7::D3DRENDERSTATE_SHADEMODE, dx7::D3DSHADE_FLAT);
  Use(scene_.Device).SetMaterial(scene_.Material);
  // The world the next frame is drawn with: the last turn, or none before the first pass.
  Use(scene_.Device)
      .SetTransform(dx7::D3DTRANSFORMSTATE_WORLD,
                    scene_.FrameNo > 0 ? scene_.matRotZ : scene_.matWorld);
  Use(scene_.Device).SetTransform(dx7::D3DTRANSFORMSTATE_VIEW, scene_.matView);
  Use(scene_.Device).SetTransform(dx7::D3DTRANSFORMSTATE_PROJECTION, scene_.matProj);
  // UBound fails on a list that was never dimensioned; -1 makes the loop below run zero times
  // instead.
  const int32_t upper = scene_.LightList.Dimensioned() ? scene_.LightList.UBound() : -1;
  for (int32_t i = 0; i <= upper; ++i) {
    Use(scene_.Device).SetLight(i, scene_.LightList(i).light);
    // A light that was switched off stays off on the new device. With no earlier device, each
    // light is switched on.
    Use(scene_.Device).LightEnable(i, !old || old->GetLightEnable(i));
  }
}

void Velmora_S::RenderIt() {
  while (!vb::IsTrue(scene_.StopFlag)) RenderPass();
}

// The order matters: TurnWorld follows DrawFrame, so frame n is drawn with the turn of n - 1 and
// frame 1 with the plain world matrix. A resize handled in DoEvents then finds matRotZ already
// holding the next frame's turn.
void Velmora_S::RenderPass() {
  if (hold_ && scene_.FrameNo >= *hold_) {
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
  // The checked addition raises an overflow error at the end of the 32-bit range rather than
  // wrapping to a negative frame number.
  scene_.FrameNo = vb::AddLng(scene_.FrameNo, 1);
  BuildWaveMesh(scene_.Mesh, 1.0f, scene_.FrameNo, scene_.WaveFreq.value(),
                scene_.WaveHeight.value());
}

void Velmora_S::DrawFrame() {
  // Clears one rectangle, colour only, to black; no depth buffer is attached to the back buffer.
  Use(scene_.Device).Clear(1, scene_.ClearRect, dx7::D3DCLEAR_TARGET, 0, 0.0f, 0);
  Use(scene_.Device).BeginScene();
  // The vertices go over as a bare pointer without a bounds check, so VertexCount must not exceed
  // what VertexList holds.
  Use(scene_.Device)
      .DrawPrimitive(dx7::D3DPT_TRIANGLELIST, dx7::D3DFVF_VERTEX, scene_.Mesh.VertexList.data(),
                     vb::CLng(scene_.Mesh.VertexCount), 0);
  Use(scene_.Device).EndScene();
}

void Velmora_S::HoldPass() {
  // Held still for a test: the same frame shown again, the input still read. A new size (an
  // output added) gets the same frame drawn anew, with the turn it was drawn with.
  if (!heldRect_) heldRect_ = scene_.SrcRect;
  if (scene_.SrcRect != *heldRect_) {
    heldRect_ = scene_.SrcRect;
    // The held frame was drawn before its own TurnWorld call, hence FrameNo - 1. The mesh is still
    // the one BuildFrame left, and the second TurnWorld puts the device back to the turn it had.
    TurnWorld(scene_.FrameNo - 1);
    DrawFrame();
    TurnWorld();
  }
  PresentFrame();
  vbt::DoEvents();
  kernel32::Sleep(1);
}

void Velmora_S::TurnWorld() {
  TurnWorld(scene_.FrameNo);
}

// The angle is frame / 60 radians about both axes: frame 60 gives 1 radian, and a full turn takes
// about 377 frames. matRotZ is overwritten with the combined turn, which ResizeScene gives to a
// new device.
void Velmora_S::TurnWorld(int32_t frame) {
  const float theta = vb::CheckSingle(static_cast<double>(frame) / 60.0);
  scene_.DX().RotateYMatrix(scene_.matRotY, theta);
  scene_.DX().RotateZMatrix(scene_.matRotZ, theta);
  scene_.DX().MatrixMultiply(scene_.matRotZ, scene_.matRotZ, scene_.matRotY);
  Use(scene_.Device).SetTransform(dx7::D3DTRANSFORMSTATE_WORLD, scene_.matRotZ);
}

void Velmora_S::PresentFrame() {
  // Read anew for each picture because the window may have moved; the target rectangle is in
  // screen coordinates, while SrcRect is relative to the back buffer.
  scene_.DX().GetWindowRect(hWnd(), scene_.WindowRect);
  plat::ReportPicture(scene_.SrcRect.right - scene_.SrcRect.left,
                      scene_.SrcRect.bottom - scene_.SrcRect.top);
  if (plat::NativeWindow* shown = Native()) shown->LabelFrame(scene_.FrameNo);
  Use(scene_.Primary)
      .Blt(scene_.WindowRect, scene_.BackBuffer.get(), scene_.SrcRect, dx7::DDBLT_WAIT);
}

// Only the limit in the direction of travel is tested. A height just past 0.8 turns the step
// negative, and the next pass tests against 0, so the overshoot cannot flip it back. Height starts
// at 0.1 and frequency at 1 with the same step, so frequency swings between about 0.9 and 1.7.
void Velmora_S::StepSweep() {
  if (scene_.WaveStep > 0) {
    if (scene_.WaveHeight.value() > 0.8) scene_.WaveStep = -scene_.WaveStep;
  } else {
    if (scene_.WaveHeight.value() < 0) scene_.WaveStep = -scene_.WaveStep;
  }
  scene_.WaveHeight = scene_.WaveHeight + vb::Number::Single(scene_.WaveStep);
  scene_.WaveFreq = scene_.WaveFreq + vb::Number::Single(scene_.WaveStep);
}

// Each step has its own Try, so one that fails does not keep the later ones from running. Sizing
// comes before StartScene because the back buffer takes its size from the window.
void Velmora_S::Form_Load() {
  vb::Try([&] {
    SetWidth(vbt::ScreenWidth());
    SetHeight(vbt::ScreenHeight());
  });
  if (!IsWindowsNT()) {
    // Moved left by its own width, the window is off the screen while it is shown, given the focus
    // and hidden again.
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
  // Try surrounds the whole loop, not a single pass: a run-time error in any pass ends the
  // drawing.
  vb::Try([&] { RenderIt(); });
}

void Velmora_S::StartScene() {
  scene_.WaveStep = 0.0005f;
  scene_.WaveHeight = vb::Number::Double(0.1);
  scene_.WaveFreq = vb::Number::Integer(1);
  vb::Try([&] { DirectDrawInit(); });
  vb::Try([&] { Direct3DInit(); });
}

void Velmora_S::Form_Unload(int16_t&) {
  // RenderIt tests the flag between passes, so a pass already under way is not cut short by it.
  scene_.StopFlag = vb::kTrue;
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
  if (!vb::IsTrue(scene_.LastMouse.Seen)) {
    scene_.LastMouse.X = x;
    scene_.LastMouse.Y = y;
    scene_.LastMouse.Seen = vb::kTrue;
    return;
  }
  // Both coordinates must differ from the recorded position, which ignored moves do not update.
  // After (100, 50), a move to (140, 50) is ignored and one to (101, 51) ends the saver.
  if (x == scene_.LastMouse.X || y == scene_.LastMouse.Y) return;
  EndScreenSaver();
  scene_.LastMouse.Seen = vb::kFalse;  // the password check failed: record a new position next time
}

vb::Bool Velmora_S::IsWindowsNT() const {
  // Without a query function the answer is True, which skips the off-screen steps in Form_Load and
  // the password check in EndScreenSaver.
  return start_.isWindowsNT ? start_.isWindowsNT() : vb::kTrue;
}

void Velmora_S::EndScreenSaver() {
  std::optional<int32_t>& CursorCount = scene_.CursorCount;
  // Reads CursorCount at the time of the call, so a later ShowCursor passes on what an earlier one
  // returned; a missing count is taken as 0.
  auto count = [&] { return vb::CLng(CursorCount.value_or(0)); };
  if (start_.mode == "S" && !IsWindowsNT()) {
    vb::Try([&] { CursorCount = user32::ShowCursor(count()); });
    // Starts as false so that a check that fails with an error counts as a wrong password and the
    // saver stays up.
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
  // This and the steps below run in every mode. Each has its own Try, so a failure cannot stop the
  // program from reaching End.
  vb::Try([&] { user32::SystemParametersInfoA(plat::SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0); });
  vb::Try([&] { vbt::Unload(*this); });
  vbt::End();
}

}  // namespace saver
