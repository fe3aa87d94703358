// The software RGB device: transforms, per-vertex lighting in camera space, clipping against
// the near and far planes and the viewport, flat shading, and point, wire or solid triangles.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dx7/clipping.h"
#include "dx7/corners.h"
#include "dx7/dx7.h"
#include "dx7/fault.h"
#include "dx7/lighting.h"
#include "dx7/maths.h"
#include "dx7/raster.h"

namespace dx7 {

// Keeps the state a caller sets (viewport, material, render states, transforms, lights) and turns
// triangle lists into pixels or wire segments on the target surface. The setters only store
// values; DrawPrimitive reads them afresh, so a change shows from the next draw on. Draws must lie
// between BeginScene and EndScene, while Clear needs no scene. Each triangle is transformed,
// culled, lit once and then filled or put into batch_, which is flushed before the draw returns. A
// wireframe draw that fits the corner cache goes through DrawWire instead.
Direct3DDevice7::Direct3DDevice7(std::shared_ptr<DirectDrawSurface7> target)
    : target_(std::move(target)), options_(target_->Options()) {
  const D3DMATRIX id = Identity();
  transforms_ = {id, id, id};
  viewport_ = {0, 0, target_->Draw().Width(), target_->Draw().Height(), 0.0f, 1.0f};
  // The defaults that matter: lighting on, ambient black, counter-clockwise culling, solid,
  // Gouraud shading.
  renderStates_ = {{D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
                   {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
                   {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
                   {D3DRENDERSTATE_LIGHTING, 1},
                   {D3DRENDERSTATE_AMBIENT, 0}};
}

void Direct3DDevice7::SetViewport(const D3DVIEWPORT7& vp) {
  options_->failures.Enter("SetViewport");
  const int32_t w = target_->Draw().Width(), h = target_->Draw().Height();
  // The sums are made in 64 bits so that a large offset plus a size cannot wrap round and pass. On
  // a target 640 wide, dwX 600 with dwWidth 40 is accepted and 41 is refused.
  if (vp.dwX < 0 || vp.dwY < 0 || vp.dwWidth <= 0 || vp.dwHeight <= 0 ||
      int64_t{vp.dwX} + vp.dwWidth > w || int64_t{vp.dwY} + vp.dwHeight > h) {
    RaiseResult(DDERR_INVALIDPARAMS, "SetViewport");
  }
  viewport_ = vp;
}

void Direct3DDevice7::SetMaterial(const D3DMATERIAL7& m) {
  options_->failures.Enter("SetMaterial");
  material_ = m;
}

void Direct3DDevice7::SetRenderState(int32_t state, int32_t value) {
  options_->failures.Enter("SetRenderState");
  renderStates_[state] = value;
}

int32_t Direct3DDevice7::GetRenderState(int32_t state) const {
  // A state that was never set reads as 0, and looking it up adds no entry.
  auto it = renderStates_.find(state);
  return it == renderStates_.end() ? 0 : it->second;
}

void Direct3DDevice7::SetTransform(int32_t type, const D3DMATRIX& m) {
  options_->failures.Enter("SetTransform");
  // Types 1, 2 and 3 land in slots 0, 1 and 2, which DrawPrimitive uses as world, view and
  // projection.
  if (type < 1 || type > 3) RaiseResult(DDERR_INVALIDPARAMS, "SetTransform");
  transforms_[static_cast<size_t>(type - 1)] = m;
}

const D3DMATRIX& Direct3DDevice7::GetTransform(int32_t type) const {
  return transforms_.at(static_cast<size_t>(type - 1));
}

void Direct3DDevice7::SetLight(int32_t index, const D3DLIGHT7& light) {
  options_->failures.Enter("SetLight");
  if (index < 0 || light.dltType < D3DLIGHT_POINT || light.dltType > D3DLIGHT_DIRECTIONAL) {
    RaiseResult(DDERR_INVALIDPARAMS, "SetLight");
  }
  // Only the light is replaced: a slot already enabled stays enabled, and a new slot starts
  // disabled.
  lights_[index].light = light;
}

void Direct3DDevice7::LightEnable(int32_t index, bool enable) {
  options_->failures.Enter("LightEnable");
  if (index < 0) RaiseResult(DDERR_INVALIDPARAMS, "LightEnable");
  lights_[index].enabled = enable;  // an unset light becomes the default one
  // SetLight refuses type 0, so a zero type marks a slot that no one has set. Disabling such a
  // slot fills in the default light too.
  if (lights_[index].light.dltType == 0) {
    lights_[index].light.dltType = D3DLIGHT_DIRECTIONAL;
    lights_[index].light.dcvDiffuse = {1, 1, 1, 0};
    lights_[index].light.dvDirection = {0, 0, 1};
  }
}

const D3DLIGHT7* Direct3DDevice7::GetLight(int32_t index) const {
  auto it = lights_.find(index);
  return it == lights_.end() ? nullptr : &it->second.light;
}

bool Direct3DDevice7::GetLightEnable(int32_t index) const {
  auto it = lights_.find(index);
  return it != lights_.end() && it->second.enabled;
}

void Direct3DDevice7::Clear(int32_t count, const D3DRECT* rects, uint32_t flags, uint32_t color,
                            float, int32_t) {
  options_->failures.Enter("Clear");
  if (count < 0 || (count > 0 && !rects)) RaiseResult(DDERR_INVALIDPARAMS, "Clear");
  // Only the colour target is cleared here; the depth and stencil arguments have no effect.
  if (!(flags & D3DCLEAR_TARGET)) return;
  Target& t = target_->Draw();
  const plat::Rect vp{viewport_.dwX, viewport_.dwY, viewport_.dwX + viewport_.dwWidth,
                      viewport_.dwY + viewport_.dwHeight};
  auto clearOne = [&](plat::Rect r) {
    // Rectangles are cut to the viewport: with a viewport from 0 to 640, one from 600 to 700
    // clears 600 to 640.
    r = plat::Intersect(r, vp);
    if (!plat::Empty(r)) t.Fill(r, color & 0xFFFFFF, options_->changeTracking);
  };
  if (count == 0) clearOne(vp);
  for (int32_t i = 0; i < count; ++i)
    clearOne({rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
}

void Direct3DDevice7::BeginScene() {
  options_->failures.Enter("BeginScene");
  if (inScene_) RaiseResult(D3DERR_SCENE_IN_SCENE, "BeginScene");
  inScene_ = true;
}

void Direct3DDevice7::EndScene() {
  options_->failures.Enter("EndScene");
  if (!inScene_) RaiseResult(D3DERR_SCENE_NOT_IN_SCENE, "EndScene");
  inScene_ = false;
}

void Direct3DDevice7::DrawPrimitive(int32_t primitive, uint32_t fvf, const void* vertices,
                                    int32_t count, uint32_t) {
  options_->failures.Enter("DrawPrimitive");
  if (!inScene_) RaiseResult(D3DERR_SCENE_NOT_IN_SCENE, "DrawPrimitive");
  // A null vertex pointer is accepted only with a count of 0, which then draws nothing.
  if (primitive != D3DPT_TRIANGLELIST || fvf != D3DFVF_VERTEX || count < 0 ||
      (count && !vertices)) {
    RaiseResult(DDERR_INVALIDPARAMS, "DrawPrimitive");
  }
  const auto* v = static_cast<const D3DVERTEX*>(vertices);
  // World comes first, then view, so a vertex times this product is in camera space, where the
  // lighting works.
  const D3DMATRIX worldView = Multiply(transforms_[0], transforms_[1]);
  const D3DMATRIX& proj = transforms_[2];

  // The map hands the lights over in index order, as Lighting expects. The pointers lead into
  // lights_, so it must not change during the draw.
  drawLights_.clear();
  for (const auto& [index, slot] : lights_) drawLights_.push_back({&slot.light, slot.enabled});
  // Lighting holds references to worldView, material_ and preparedLights_, so all three must
  // outlive it and stay unchanged until the draw ends.
  const Lighting lighting(drawLights_, transforms_[1], worldView, material_,
                          static_cast<uint32_t>(GetRenderState(D3DRENDERSTATE_AMBIENT)),
                          GetRenderState(D3DRENDERSTATE_LIGHTING) != 0, preparedLights_);

  Target& t = target_->Draw();
  const ScreenMap vp(viewport_);
  const int32_t fill = GetRenderState(D3DRENDERSTATE_FILLMODE);
  const int32_t cull = GetRenderState(D3DRENDERSTATE_CULLMODE);
  const bool sharing = options_->segmentSharing;
  if (sharing) batch_.BeginEdges();
  // A draw with more vertices than the corner cache takes falls through to the general loop, which
  // still shares edges, but by vertex instead of by corner number.
  if (sharing && fill == D3DFILL_WIREFRAME && count <= CornerCache::kMaxVertices) {
    DrawWire(vp, t, cull, v, count, worldView, proj, lighting);
    batch_.Flush(t, true);
    return;
  }
  // Leftover vertices are ignored: a count of 7 draws the triangles at 0 and 3 and skips vertex 6.
  for (int32_t i = 0; i + 2 < count; i += 3) {
    Vec4 cam[3], clip[3];
    for (int k = 0; k < 3; ++k) {
      const D3DVERTEX& q = v[i + k];
      cam[k] = Transform(worldView, q.x, q.y, q.z, 1);
      clip[k] = Transform(proj, cam[k].x, cam[k].y, cam[k].z, cam[k].w);
    }
    // Culling comes before shading, so a triangle turned away costs no lighting.
    if (Culled(vp, cull, clip)) continue;
    // Flat shading paints the triangle in its first vertex's colour. Gouraud is not
    // interpolated: the saver draws flat wire only.
    const uint32_t px = ToPixel(lighting.Shade(v[i], cam[0]));
    Emit(vp, t, fill, clip, px, sharing ? v + i : nullptr);
  }
  batch_.Flush(t, options_->segmentSharing);
}

void Direct3DDevice7::DrawWire(const ScreenMap& vp, Target& t, int32_t cull, const D3DVERTEX* v,
                               int32_t count, const D3DMATRIX& worldView, const D3DMATRIX& proj,
                               const Lighting& lighting) {
  // The same wire as the general loop draws, with each distinct corner transformed and shaded
  // once and each edge known by its corners' numbers.
  corners_.Begin(count);
  PrefetchLines(corners_.Slots().data(), corners_.Slots().size() * sizeof(uint32_t));
  batch_.Prefetch();
  for (int32_t i = 0; i + 2 < count; i += 3) {
    const uint32_t id[3] = {corners_.Find(v[i], worldView, proj, vp),
                            corners_.Find(v[i + 1], worldView, proj, vp),
                            corners_.Find(v[i + 2], worldView, proj, vp)};
    if (cull != D3DCULL_NONE) {
      const Vec4 clip[3] = {corners_[id[0]].clip, corners_[id[1]].clip, corners_[id[2]].clip};
      if (Culled(vp, cull, clip)) continue;
    }
    CornerCache::Corner& first = corners_[id[0]];
    uint32_t normal[3];
    std::memcpy(normal, &v[i].nx, sizeof normal);
    // The colour depends on the normal as well as the position, so a cached one is reused only
    // when the normal matches bit for bit. A mismatch, even 0 against -0, merely shades again and
    // replaces the cached colour.
    if (!first.shaded || std::memcmp(normal, first.normal, sizeof normal) != 0) {
      first.pixel = ToPixel(lighting.Shade(v[i], first.cam));
      std::memcpy(first.normal, normal, sizeof normal);
      first.shaded = true;
    }
    const uint32_t px = first.pixel;
    for (int k = 0; k < 3; ++k) {
      // The edges run 0-1, 1-2 and 2-0, the same order as in Emit.
      const uint32_t a = id[k], b = id[k == 2 ? 0 : k + 1];
      batch_.AddEdge(a, b, px, [&](Target::Segment& s) {
        const CornerCache::Corner& ca = corners_[a];
        const CornerCache::Corner& cb = corners_[b];
        if (!ca.front || !cb.front) return LineSegment(vp, t, ca.clip, cb.clip, px, s);
        // Nothing to clip in depth: the ends on the screen are the corners' own.
        float ax = ca.sx, ay = ca.sy, bx = cb.sx, by = cb.sy;
        // The clipping works on copies of the ends, because the cached corners serve other edges
        // too. Returning false means that nothing of the edge is left to draw.
        if (!ClipToViewport(vp, ax, ay, bx, by)) return false;
        s = t.Round(ax, ay, bx, by, px);
        return true;
      });
    }
  }
}

bool Direct3DDevice7::Culled(const ScreenMap& vp, int32_t cull, const Vec4 clip[3]) {
  // With a corner at or behind the eye (w not above 0) the projected winding cannot be relied on,
  // so the triangle is kept and left to clipping.
  if (cull == D3DCULL_NONE || !(clip[0].w > 0 && clip[1].w > 0 && clip[2].w > 0)) return false;
  float sx[3], sy[3];
  for (int k = 0; k < 3; ++k) vp.ToScreen(clip[k], sx[k], sy[k]);
  // This is twice the signed area. Corners (0,0), (10,0), (0,10) give 10 * 10 - 0 * 0 = 100, which
  // D3DCULL_CW turns away and D3DCULL_CCW keeps. An area of exactly 0 is kept in both modes.
  const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
  // Screen y grows downwards: a positive area is clockwise on the screen.
  return (cull == D3DCULL_CW && area > 0) || (cull == D3DCULL_CCW && area < 0);
}

void Direct3DDevice7::Emit(const ScreenMap& vp, Target& t, int32_t fill, const Vec4 clip[3],
                           uint32_t px, const D3DVERTEX* corners) {
  if (fill == D3DFILL_POINT) {
    // A point is a segment whose two ends coincide, so it takes the same clipping and batching as
    // wire.
    for (int k = 0; k < 3; ++k) EmitLine(vp, t, clip[k], clip[k], px, batch_);
    return;
  }
  bool inFront = true;
  // Only depth is tested, with both planes included: z may run from 0 to w. A triangle reaching
  // past the sides of the viewport still counts as in front.
  for (int k = 0; k < 3; ++k) inFront = inFront && clip[k].z >= 0 && clip[k].z <= clip[k].w;
  // Any fill mode other than point and wireframe is treated as solid. The fill paints straight on
  // the target, which keeps the order because a solid draw leaves no wire waiting in batch_.
  if (fill != D3DFILL_WIREFRAME && inFront) {
    FillTriangle(vp, t, clip, px);  // solid, wholly in front: scanlines between the edges
    return;
  }
  for (int k = 0; k < 3; ++k) {
    const int l = k == 2 ? 0 : k + 1;
    // DrawPrimitive passes no corners when segment sharing is off, and then each edge is emitted
    // on its own, repeats included.
    if (!corners) {
      EmitLine(vp, t, clip[k], clip[l], px, batch_);
      continue;
    }
    // Neighbouring triangles share edges: each is clipped and rounded once a draw.
    batch_.AddEdge(corners[k], corners[l], px,
                   [&](Target::Segment& s) { return LineSegment(vp, t, clip[k], clip[l], px, s); });
  }
  // A solid triangle that crosses a plane shows its clipped edges; solid triangles paint in
  // between, so its wire is drawn at once to keep the order exact.
  if (fill != D3DFILL_WIREFRAME) batch_.Flush(t, options_->segmentSharing);
}

}  // namespace dx7
