#pragma once
// Our DirectDraw 7, Direct3D 7 and DirectX7 utility object: a windowed software pipeline that
// draws into 32-bit off-screen surfaces and presents through the platform's windows.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dx7/clipping.h"
#include "dx7/corners.h"
#include "dx7/fault.h"
#include "dx7/lighting.h"
#include "dx7/maths.h"
#include "dx7/segments.h"
#include "dx7/target.h"
#include "dx7/types.h"
#include "dx7/window_presenter.h"
#include "platform/api/backend.h"
#include "platform/api/types.h"
#include "runtime/error.h"

namespace dx7 {

class DirectDraw7;
class DirectDrawSurface7;
class DirectDrawClipper;
class Direct3D7;
class Direct3DDevice7;

// An object variable used before anything was assigned to it fails as the run time does.
template <typename T>
T& Use(const std::shared_ptr<T>& p) {
  if (!p) vb::Raise(vb::kObjectNotSet);
  return *p;
}

using OptionsPtr = std::shared_ptr<DirectDrawOptions>;

// Every object below shares the options of the object that made it; one made directly has its
// own.
class DirectX7 {
 public:
  explicit DirectX7(OptionsPtr options = std::make_shared<DirectDrawOptions>())
      : options_(std::move(options)) {}
  DirectDrawOptions& Options() { return *options_; }
  std::shared_ptr<DirectDraw7> DirectDrawCreate(const std::string& guid);
  void GetWindowRect(plat::Hwnd w, plat::Rect& r);
  void IdentityMatrix(D3DMATRIX& m);
  void ViewMatrix(D3DMATRIX& m, const D3DVECTOR& eye, const D3DVECTOR& at, const D3DVECTOR& up,
                  float roll);
  void ProjectionMatrix(D3DMATRIX& m, float nearPlane, float farPlane, float fov);
  void RotateYMatrix(D3DMATRIX& m, float angle);
  void RotateZMatrix(D3DMATRIX& m, float angle);
  void MatrixMultiply(D3DMATRIX& dest, const D3DMATRIX& a, const D3DMATRIX& b);

 private:
  OptionsPtr options_;
};

class DirectDrawClipper {
 public:
  explicit DirectDrawClipper(OptionsPtr options = std::make_shared<DirectDrawOptions>())
      : options_(std::move(options)) {}
  void SetHWnd(int32_t flags, plat::Hwnd w);
  plat::Hwnd GetHWnd() const { return hwnd_; }

 private:
  OptionsPtr options_;
  plat::Hwnd hwnd_ = 0;
};

// The window a primary surface's copies went to, and how many times what they left on it was
// lost since (the backend replaced its client image, or someone painted it all again): a copy
// may build on the last one only while that count stands.
class WindowWatch : public plat::ClientListener {
 public:
  WindowWatch() = default;
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;
  ~WindowWatch() { Follow(nullptr); }
  // Watches w from now on; a window other than the last counts as a loss.
  void Follow(plat::NativeWindow* w);
  uint64_t Losses() const { return losses_; }

 private:
  void ClientReplaced() override { ++losses_; }
  void WindowGone() override { window_ = nullptr, ++losses_; }

  plat::NativeWindow* window_ = nullptr;
  uint64_t losses_ = 0;
};

class DirectDrawSurface7 {
 public:
  DirectDrawSurface7(bool primary, int32_t w, int32_t h, uint32_t caps,
                     OptionsPtr options = std::make_shared<DirectDrawOptions>());
  bool IsPrimary() const { return primary_; }
  uint32_t Caps() const { return caps_; }
  void SetClipper(const std::shared_ptr<DirectDrawClipper>& c);
  // Copies srcRect of src onto this surface's dest rectangle; returns the result code.
  int32_t Blt(const plat::Rect& dest, DirectDrawSurface7* src, const plat::Rect& srcRect,
              uint32_t flags);
  // The surface's pixels, up to date: a back buffer presented in place draws its picture
  // there first, and is then copied out the plain way.
  plat::Image& Pixels() { return target_.Pixels(); }
  // The pixels for the device to draw on (presented in place, only remembered until the copy).
  Target& Draw() { return target_; }
  // Whether the copies onto the screen paint this surface's picture straight on the window.
  bool PresentsInPlace() const { return target_.Bound(); }
  const OptionsPtr& Options() const { return options_; }

 private:
  int32_t BltToWindow(const plat::Rect& dest, DirectDrawSurface7& src, const plat::Rect& srcRect);
  // The three ways of copying onto the window; each returns the client rectangles it changed.
  struct Copy {
    plat::Image& out;
    plat::Point origin;  // the client area's top-left on the screen
    plat::Rect visible;  // the part of dest on the window's client area, screen pixels
    Target& in;
    plat::Rect dest, srcRect;
  };
  static void CopyFull(const Copy& c, std::vector<plat::Rect>& changed);
  static void CopyTracked(const Copy& c, std::vector<plat::Rect>& changed);
  static void CopyStretched(const Copy& c, std::vector<plat::Rect>& changed);

  // In place: when the whole of a back buffer is copied 1:1 onto the whole client area of a
  // window of its size, the back buffer only remembers what is drawn on it, and each copy
  // paints that on the window over what the last one painted. Any other use of the back
  // buffer gives it its pixels back.
  int32_t PresentInPlace(DirectDrawSurface7& src, plat::NativeWindow& win, int32_t slot);
  struct Binding {
    plat::Hwnd window = 0;
    const plat::NativeWindow* win = nullptr;  // compared only; looked up again by handle
    const DirectDrawSurface7* primary = nullptr;
    // What the window had lost (WindowWatch::Losses) when each of its buffers
    // (NativeWindow::BufferSlot) was last painted; 0: not since the binding.
    uint64_t serial[WindowPresenter::kSlots] = {};
  } binding_;

  OptionsPtr options_;
  bool primary_;
  uint32_t caps_;
  Target target_;
  WindowPresenter presenter_;        // paints target_'s picture on the window while it is bound
  std::vector<plat::Rect> changed_;  // a copy's changed rectangles, kept from copy to copy
  std::shared_ptr<DirectDrawClipper> clipper_;
  WindowWatch watch_;  // the window of the last copy
  // What the last copy onto the screen was, so an identical next one copies only the change.
  struct LastCopy {
    const DirectDrawSurface7* src = nullptr;
    plat::Hwnd window = 0;
    plat::Rect dest, srcRect;
    uint64_t serial = 0;
    int32_t slot = 0;  // the window buffer it went to
  } last_;
};

class DirectDraw7 {
 public:
  explicit DirectDraw7(OptionsPtr options = std::make_shared<DirectDrawOptions>())
      : options_(std::move(options)) {}
  DirectDrawOptions& Options() { return *options_; }
  void SetCooperativeLevel(plat::Hwnd w, uint32_t flags);
  std::shared_ptr<DirectDrawSurface7> CreateSurface(DDSURFACEDESC2& desc);
  std::shared_ptr<DirectDrawClipper> CreateClipper(int32_t flags);
  std::shared_ptr<Direct3D7> GetDirect3D();

 private:
  OptionsPtr options_;
  bool hasPrimary_ = false;
  uint32_t cooperativeLevel_ = 0;
};

class Direct3D7 {
 public:
  explicit Direct3D7(OptionsPtr options = std::make_shared<DirectDrawOptions>())
      : options_(std::move(options)) {}
  std::shared_ptr<Direct3DDevice7> CreateDevice(const std::string& guid,
                                                const std::shared_ptr<DirectDrawSurface7>& target);

 private:
  OptionsPtr options_;
};

class Direct3DDevice7 {
 public:
  explicit Direct3DDevice7(std::shared_ptr<DirectDrawSurface7> target);

  void SetViewport(const D3DVIEWPORT7& vp);
  void SetMaterial(const D3DMATERIAL7& m);
  void SetRenderState(int32_t state, int32_t value);
  void SetTransform(int32_t type, const D3DMATRIX& m);
  void SetLight(int32_t index, const D3DLIGHT7& light);
  void LightEnable(int32_t index, bool enable);
  void Clear(int32_t count, const D3DRECT* rects, uint32_t flags, uint32_t color, float z,
             int32_t stencil);
  void BeginScene();
  void EndScene();
  void DrawPrimitive(int32_t primitive, uint32_t fvf, const void* vertices, int32_t count,
                     uint32_t flags);

  // Read back, for inspection.
  const D3DVIEWPORT7& GetViewport() const { return viewport_; }
  const D3DMATERIAL7& GetMaterial() const { return material_; }
  int32_t GetRenderState(int32_t state) const;
  const D3DMATRIX& GetTransform(int32_t type) const;
  const D3DLIGHT7* GetLight(int32_t index) const;
  bool GetLightEnable(int32_t index) const;

 private:
  struct LightSlot {
    D3DLIGHT7 light;
    bool enabled = false;
  };
  // Whether the triangle is turned away under this cull mode (only when wholly in front of
  // the eye).
  static bool Culled(const ScreenMap& vp, int32_t cull, const Vec4 clip[3]);
  // The triangle's wire, points or fill, in the shaded colour. With its corners, edges met
  // before in this draw are not worked out again.
  void Emit(const ScreenMap& vp, Target& t, int32_t fill, const Vec4 clip[3], uint32_t px,
            const D3DVERTEX* corners);
  // A wireframe draw with its edges shared, through the corner cache.
  void DrawWire(const ScreenMap& vp, Target& t, int32_t cull, const D3DVERTEX* v, int32_t count,
                const D3DMATRIX& worldView, const D3DMATRIX& proj, const Lighting& lighting);

  std::shared_ptr<DirectDrawSurface7> target_;
  OptionsPtr options_;
  D3DVIEWPORT7 viewport_;
  D3DMATERIAL7 material_;
  std::map<int32_t, int32_t> renderStates_;
  std::array<D3DMATRIX, 3> transforms_;
  std::map<int32_t, LightSlot> lights_;
  bool inScene_ = false;
  SegmentBatch batch_;  // the wire of the current draw
  CornerCache corners_;
  // A draw's lights, kept so that a draw allocates nothing.
  std::vector<Lighting::Light> drawLights_;
  std::vector<Lighting::Prepared> preparedLights_;
};

}  // namespace dx7
