// The software RGB device: transforms, per-vertex lighting in camera space, clipping against
// the near and far planes and the viewport, flat shading, and point, wire or solid triangles.
#include <algorithm>
#include <cmath>

#include "dx7/dx7.h"
#include "dx7/fault.h"

namespace dx7 {
namespace {

struct Vec4 {
  float x, y, z, w;
};
struct Color3 {
  float r, g, b;
};

Vec4 Transform(const D3DMATRIX& m, float x, float y, float z, float w) {
  return {
      x * m._11 + y * m._21 + z * m._31 + w * m._41, x * m._12 + y * m._22 + z * m._32 + w * m._42,
      x * m._13 + y * m._23 + z * m._33 + w * m._43, x * m._14 + y * m._24 + z * m._34 + w * m._44};
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m()[i * 4 + k] * b.m()[k * 4 + j];
      r.m()[i * 4 + j] = s;
    }
  }
  return r;
}

uint32_t ToPixel(const Color3& c) {
  auto ch = [](float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

D3DMATRIX Identity() {
  D3DMATRIX m;
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

// A light ready for one draw: its position and direction in camera space.
struct PreparedLight {
  const D3DLIGHT7* light;
  float px, py, pz;  // position
  float dx, dy, dz;  // direction, normalised
};

// Clips the segment a-b (clip space) against 0 <= z <= w; false when nothing is left.
bool ClipDepth(Vec4& a, Vec4& b) {
  auto clipPlane = [&](float da, float db) {  // keeps d >= 0
    if (da < 0 && db < 0) return false;
    if (da < 0 || db < 0) {
      const float t = da / (da - db);
      Vec4 p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z),
             a.w + t * (b.w - a.w)};
      (da < 0 ? a : b) = p;
    }
    return true;
  };
  if (!clipPlane(a.z, b.z)) return false;
  return clipPlane(a.w - a.z, b.w - b.z);
}

}  // namespace

Direct3DDevice7::Direct3DDevice7(std::shared_ptr<DirectDrawSurface7> target)
    : target_(std::move(target)) {
  const D3DMATRIX id = Identity();
  transforms_ = {id, id, id};
  viewport_ = {0, 0, target_->Pixels().Width(), target_->Pixels().Height(), 0.0f, 1.0f};
  // The defaults that matter: lighting on, ambient black, counter-clockwise culling, solid,
  // Gouraud shading.
  renderStates_ = {{D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
                   {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
                   {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
                   {D3DRENDERSTATE_LIGHTING, 1},
                   {D3DRENDERSTATE_AMBIENT, 0}};
}

void Direct3DDevice7::SetViewport(const D3DVIEWPORT7& vp) {
  Enter("SetViewport");
  const int32_t w = target_->Pixels().Width(), h = target_->Pixels().Height();
  if (vp.dwX < 0 || vp.dwY < 0 || vp.dwWidth <= 0 || vp.dwHeight <= 0 ||
      int64_t{vp.dwX} + vp.dwWidth > w || int64_t{vp.dwY} + vp.dwHeight > h) {
    RaiseResult(DDERR_INVALIDPARAMS, "SetViewport");
  }
  viewport_ = vp;
}

void Direct3DDevice7::SetMaterial(const D3DMATERIAL7& m) {
  Enter("SetMaterial");
  material_ = m;
}

void Direct3DDevice7::SetRenderState(int32_t state, int32_t value) {
  Enter("SetRenderState");
  renderStates_[state] = value;
}

int32_t Direct3DDevice7::GetRenderState(int32_t state) const {
  auto it = renderStates_.find(state);
  return it == renderStates_.end() ? 0 : it->second;
}

void Direct3DDevice7::SetTransform(int32_t type, const D3DMATRIX& m) {
  Enter("SetTransform");
  if (type < 1 || type > 3) RaiseResult(DDERR_INVALIDPARAMS, "SetTransform");
  transforms_[static_cast<size_t>(type - 1)] = m;
}

const D3DMATRIX& Direct3DDevice7::GetTransform(int32_t type) const {
  return transforms_.at(static_cast<size_t>(type - 1));
}

void Direct3DDevice7::SetLight(int32_t index, const D3DLIGHT7& light) {
  Enter("SetLight");
  if (index < 0 || light.dltType < D3DLIGHT_POINT || light.dltType > D3DLIGHT_DIRECTIONAL) {
    RaiseResult(DDERR_INVALIDPARAMS, "SetLight");
  }
  lights_[index].light = light;
}

void Direct3DDevice7::LightEnable(int32_t index, bool enable) {
  Enter("LightEnable");
  if (index < 0) RaiseResult(DDERR_INVALIDPARAMS, "LightEnable");
  lights_[index].enabled = enable;  // an unset light becomes the default one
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
  Enter("Clear");
  if (count < 0 || (count > 0 && !rects)) RaiseResult(DDERR_INVALIDPARAMS, "Clear");
  if (!(flags & D3DCLEAR_TARGET)) return;
  Target& t = target_->Pixels();
  const plat::Rect vp{viewport_.dwX, viewport_.dwY, viewport_.dwX + viewport_.dwWidth,
                      viewport_.dwY + viewport_.dwHeight};
  auto clearOne = [&](plat::Rect r) {
    r.left = std::max(r.left, vp.left);
    r.top = std::max(r.top, vp.top);
    r.right = std::min(r.right, vp.right);
    r.bottom = std::min(r.bottom, vp.bottom);
    if (r.left < r.right && r.top < r.bottom) t.Fill(r, color & 0xFFFFFF);
  };
  if (count == 0) clearOne(vp);
  for (int32_t i = 0; i < count; ++i)
    clearOne({rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
}

void Direct3DDevice7::BeginScene() {
  Enter("BeginScene");
  if (inScene_) RaiseResult(D3DERR_SCENE_IN_SCENE, "BeginScene");
  inScene_ = true;
}

void Direct3DDevice7::EndScene() {
  Enter("EndScene");
  if (!inScene_) RaiseResult(D3DERR_SCENE_NOT_IN_SCENE, "EndScene");
  inScene_ = false;
}

void Direct3DDevice7::DrawPrimitive(int32_t primitive, uint32_t fvf, const void* vertices,
                                    int32_t count, uint32_t) {
  Enter("DrawPrimitive");
  if (!inScene_) RaiseResult(D3DERR_SCENE_NOT_IN_SCENE, "DrawPrimitive");
  if (primitive != D3DPT_TRIANGLELIST || fvf != D3DFVF_VERTEX || count < 0 ||
      (count && !vertices)) {
    RaiseResult(DDERR_INVALIDPARAMS, "DrawPrimitive");
  }
  const auto* v = static_cast<const D3DVERTEX*>(vertices);
  lastDrawWorld_ = transforms_[0];
  const D3DMATRIX worldView = Multiply(transforms_[0], transforms_[1]);
  const D3DMATRIX& proj = transforms_[2];
  const D3DMATRIX& view = transforms_[1];

  std::vector<PreparedLight> lit;
  for (const auto& [index, slot] : lights_) {
    if (!slot.enabled) continue;
    const D3DLIGHT7& L = slot.light;
    const Vec4 p = Transform(view, L.dvPosition.x, L.dvPosition.y, L.dvPosition.z, 1);
    Vec4 d = Transform(view, L.dvDirection.x, L.dvDirection.y, L.dvDirection.z, 0);
    const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (dl > 0) d = {d.x / dl, d.y / dl, d.z / dl, 0};
    lit.push_back({&L, p.x, p.y, p.z, d.x, d.y, d.z});
  }
  const bool lighting = GetRenderState(D3DRENDERSTATE_LIGHTING) != 0;
  const uint32_t ambientState = static_cast<uint32_t>(GetRenderState(D3DRENDERSTATE_AMBIENT));
  const Color3 ambient{((ambientState >> 16) & 0xFF) / 255.0f,
                       ((ambientState >> 8) & 0xFF) / 255.0f, (ambientState & 0xFF) / 255.0f};
  const D3DMATERIAL7& mat = material_;

  auto shade = [&](const D3DVERTEX& vx, const Vec4& pc) -> Color3 {
    if (!lighting) return {1, 1, 1};
    Color3 c{mat.emissive.r + mat.ambient.r * ambient.r, mat.emissive.g + mat.ambient.g * ambient.g,
             mat.emissive.b + mat.ambient.b * ambient.b};
    Vec4 n = Transform(worldView, vx.nx, vx.ny, vx.nz, 0);
    const float nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (nl > 0) n = {n.x / nl, n.y / nl, n.z / nl, 0};
    for (const PreparedLight& pl : lit) {
      const D3DLIGHT7& L = *pl.light;
      float att = 1, lx, ly, lz;
      if (L.dltType == D3DLIGHT_DIRECTIONAL) {
        lx = -pl.dx, ly = -pl.dy, lz = -pl.dz;
      } else {
        lx = pl.px - pc.x, ly = pl.py - pc.y, lz = pl.pz - pc.z;
        const float d = std::sqrt(lx * lx + ly * ly + lz * lz);
        if (d > L.dvRange) continue;
        const float denom = L.dvAttenuation0 + L.dvAttenuation1 * d + L.dvAttenuation2 * d * d;
        att = denom > 0 ? 1.0f / denom : 1.0f;
        if (d > 0) lx /= d, ly /= d, lz /= d;
        if (L.dltType == D3DLIGHT_SPOT) {
          const float rho = -(lx * pl.dx + ly * pl.dy + lz * pl.dz);
          const float cosTheta = std::cos(L.dvTheta / 2), cosPhi = std::cos(L.dvPhi / 2);
          if (rho <= cosPhi) continue;
          if (rho < cosTheta && cosTheta > cosPhi) att *= (rho - cosPhi) / (cosTheta - cosPhi);
        }
      }
      const float ndotl = std::max(0.0f, n.x * lx + n.y * ly + n.z * lz);
      c.r += att * (mat.ambient.r * L.dcvAmbient.r + mat.diffuse.r * L.dcvDiffuse.r * ndotl);
      c.g += att * (mat.ambient.g * L.dcvAmbient.g + mat.diffuse.g * L.dcvDiffuse.g * ndotl);
      c.b += att * (mat.ambient.b * L.dcvAmbient.b + mat.diffuse.b * L.dcvDiffuse.b * ndotl);
    }
    return c;
  };

  Target& t = target_->Pixels();
  const float X = static_cast<float>(viewport_.dwX), Y = static_cast<float>(viewport_.dwY);
  const float W = static_cast<float>(viewport_.dwWidth), H = static_cast<float>(viewport_.dwHeight);
  const int32_t vx0 = viewport_.dwX, vy0 = viewport_.dwY;
  const int32_t vx1 = viewport_.dwX + viewport_.dwWidth, vy1 = viewport_.dwY + viewport_.dwHeight;
  auto toScreen = [&](const Vec4& p, float& sx, float& sy) {
    sx = X + (1 + p.x / p.w) * W / 2;
    sy = Y + (1 - p.y / p.w) * H / 2;
  };
  auto plot = [&](int32_t x, int32_t y, uint32_t px) {
    if (x < vx0 || x >= vx1 || y < vy0 || y >= vy1) return;
    t.Plot(x, y, px);
  };

  auto line = [&](Vec4 a, Vec4 b, uint32_t px) {
    if (!ClipDepth(a, b)) return;
    float x0, y0, x1, y1;
    toScreen(a, x0, y0);
    toScreen(b, x1, y1);
    // Liang-Barsky against the viewport's pixel area.
    float t0 = 0, t1 = 1;
    const float ddx = x1 - x0, ddy = y1 - y0;
    const float lo[2] = {static_cast<float>(vx0), static_cast<float>(vy0)};
    const float hi[2] = {static_cast<float>(vx1) - 0.5f, static_cast<float>(vy1) - 0.5f};
    const float p0[2] = {x0, y0}, dd[2] = {ddx, ddy};
    for (int k = 0; k < 2; ++k) {
      for (int side = 0; side < 2; ++side) {
        const float p = side ? dd[k] : -dd[k];
        const float q = side ? hi[k] - p0[k] : p0[k] - lo[k];
        if (p == 0) {
          if (q < 0) return;
        } else {
          const float r = q / p;
          if (p < 0)
            t0 = std::max(t0, r);
          else
            t1 = std::min(t1, r);
        }
      }
    }
    if (t0 > t1) return;
    const float ax = x0 + t0 * ddx, ay = y0 + t0 * ddy, bx = x0 + t1 * ddx, by = y0 + t1 * ddy;
    segments_.push_back(t.Round(ax, ay, bx, by, px));
  };

  segments_.clear();
  const int32_t fill = GetRenderState(D3DRENDERSTATE_FILLMODE);
  const int32_t cull = GetRenderState(D3DRENDERSTATE_CULLMODE);
  for (int32_t i = 0; i + 2 < count; i += 3) {
    Vec4 cam[3], clip[3];
    for (int k = 0; k < 3; ++k) {
      const D3DVERTEX& q = v[i + k];
      cam[k] = Transform(worldView, q.x, q.y, q.z, 1);
      clip[k] = Transform(proj, cam[k].x, cam[k].y, cam[k].z, cam[k].w);
    }
    if (cull != D3DCULL_NONE && clip[0].w > 0 && clip[1].w > 0 && clip[2].w > 0) {
      float sx[3], sy[3];
      for (int k = 0; k < 3; ++k) toScreen(clip[k], sx[k], sy[k]);
      const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
      // Screen y grows downwards: a positive area is clockwise on the screen.
      if ((cull == D3DCULL_CW && area > 0) || (cull == D3DCULL_CCW && area < 0)) continue;
    }
    // Flat shading paints the triangle in its first vertex's colour. Gouraud is not
    // interpolated: the saver draws flat wire only.
    const uint32_t px = ToPixel(shade(v[i], cam[0]));
    if (fill == D3DFILL_POINT) {
      for (int k = 0; k < 3; ++k) line(clip[k], clip[k], px);
    } else if (fill == D3DFILL_WIREFRAME) {
      line(clip[0], clip[1], px);
      line(clip[1], clip[2], px);
      line(clip[2], clip[0], px);
    } else {
      // Solid: the triangle filled by scanlines between its edges, when wholly in front.
      if (!(clip[0].z >= 0 && clip[1].z >= 0 && clip[2].z >= 0 && clip[0].z <= clip[0].w &&
            clip[1].z <= clip[1].w && clip[2].z <= clip[2].w)) {
        line(clip[0], clip[1], px), line(clip[1], clip[2], px), line(clip[2], clip[0], px);
        DrawSegments();  // solid triangles paint in between: keep the order exact
        continue;
      }
      float sx[3], sy[3];
      for (int k = 0; k < 3; ++k) toScreen(clip[k], sx[k], sy[k]);
      const int32_t ya =
          std::max(vy0, static_cast<int32_t>(std::ceil(std::min({sy[0], sy[1], sy[2]}) - 0.5f)));
      const int32_t yb = std::min(
          vy1 - 1, static_cast<int32_t>(std::floor(std::max({sy[0], sy[1], sy[2]}) - 0.5f)));
      for (int32_t y = ya; y <= yb; ++y) {
        const float cy = static_cast<float>(y) + 0.5f;
        float xl = 1e30f, xr = -1e30f;
        for (int e = 0; e < 3; ++e) {
          const int f = (e + 1) % 3;
          if ((sy[e] <= cy && sy[f] > cy) || (sy[f] <= cy && sy[e] > cy)) {
            const float xx = sx[e] + (cy - sy[e]) * (sx[f] - sx[e]) / (sy[f] - sy[e]);
            xl = std::min(xl, xx), xr = std::max(xr, xx);
          }
        }
        for (int32_t x = std::max(vx0, static_cast<int32_t>(std::ceil(xl - 0.5f)));
             x <= std::min(vx1 - 1, static_cast<int32_t>(std::floor(xr - 0.5f))); ++x) {
          plot(x, y, px);
        }
      }
    }
  }
  DrawSegments();
}

void Direct3DDevice7::DrawSegments() {
  const size_t n = segments_.size();
  if (n == 0) return;
  Target& t = target_->Pixels();
  if (n < 16 || !SegmentSharing()) {
    for (const Target::Segment& s : segments_) t.Line(s);
    segments_.clear();
    return;
  }
  // Neighbouring triangles share edges, so most segments of a mesh come twice. Equal segments
  // draw the same pixels and the last one drawn decides their colour: drawing only each
  // segment's last occurrence, in order, leaves exactly the same picture.
  size_t cap = 16;
  while (cap < 2 * n) cap <<= 1;
  const int shift = 64 - __builtin_ctzll(cap);
  constexpr uint64_t kEmpty = ~uint64_t{0};
  seenKeys_.assign(cap, kEmpty);
  seenLast_.resize(cap);
  auto key = [](const Target::Segment& s) {
    return (uint64_t(uint16_t(s.x0)) << 48) | (uint64_t(uint16_t(s.y0)) << 32) |
           (uint64_t(uint16_t(s.x1)) << 16) | uint64_t(uint16_t(s.y1));
  };
  auto slot = [&](uint64_t k) {
    size_t i = static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> shift);
    while (seenKeys_[i] != kEmpty && seenKeys_[i] != k) i = (i + 1) & (cap - 1);
    return i;
  };
  for (size_t i = 0; i < n; ++i) {
    const uint64_t k = key(segments_[i]);
    const size_t at = slot(k);
    seenKeys_[at] = k;
    seenLast_[at] = static_cast<int32_t>(i);
  }
  for (size_t i = 0; i < n; ++i) {
    if (seenLast_[slot(key(segments_[i]))] == static_cast<int32_t>(i)) t.Line(segments_[i]);
  }
  segments_.clear();
}

}  // namespace dx7
