/*
 * Lights vertices in camera space for one draw. The constructor moves the enabled lights into
 * camera space once, and Shade then adds up their contributions for each vertex. The sums may
 * exceed 1; ToPixel clamps them when a colour is packed.
 */
#include "dx7/lighting.h"

#include <algorithm>
#include <cmath>

namespace dx7 {

uint32_t ToPixel(const Color3& c) {
  // lround of a value in [0, 255] without a library call: its whole part, one more from a half
  // up (the fraction is exact). Not a number gives 0, as lround's out-of-range result does.
  auto ch = [](float v) {
    // A channel of 0.5 becomes 127.5 and rounds up to 128.
    const float x = std::clamp(v, 0.0f, 1.0f) * 255.0f;
    if (!(x >= 0.0f)) return 0u;
    const auto i = static_cast<uint32_t>(x);
    return x - static_cast<float>(i) >= 0.5f ? i + 1 : i;
  };
  return (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

Lighting::Lighting(const std::vector<Light>& lights, const D3DMATRIX& view,
                   const D3DMATRIX& worldView, const D3DMATERIAL7& material, uint32_t ambient,
                   bool enabled, std::vector<Prepared>& storage)
    : lights_(storage),
      worldView_(worldView),
      mat_(material),
      ambient_{((ambient >> 16) & 0xFF) / 255.0f, ((ambient >> 8) & 0xFF) / 255.0f,
               (ambient & 0xFF) / 255.0f},
      enabled_(enabled) {
  // The storage is shared, so preparing another draw with it replaces the lights an earlier
  // Lighting would read.
  lights_.clear();
  for (const Light& slot : lights) {
    if (!slot.enabled) continue;
    const D3DLIGHT7& L = *slot.light;
    const Vec4 p = Transform(view, L.dvPosition.x, L.dvPosition.y, L.dvPosition.z, 1);
    // With w at 0 the view's translation leaves directions alone; positions take w = 1 and do
    // move.
    Vec4 d = Transform(view, L.dvDirection.x, L.dvDirection.y, L.dvDirection.z, 0);
    const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (dl > 0) d = {d.x / dl, d.y / dl, d.z / dl, 0};
    lights_.push_back({&L, p.x, p.y, p.z, d.x, d.y, d.z});
  }
}

Color3 Lighting::Shade(const D3DVERTEX& vx, const Vec4& pc) const {
  if (!enabled_) return {1, 1, 1};
  const D3DMATERIAL7& mat = mat_;
  Color3 c{mat.emissive.r + mat.ambient.r * ambient_.r, mat.emissive.g + mat.ambient.g * ambient_.g,
           mat.emissive.b + mat.ambient.b * ambient_.b};
  Vec4 n = Transform(worldView_, vx.nx, vx.ny, vx.nz, 0);
  const float nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // Renormalising keeps a uniformly scaled world matrix from changing the brightness; a zero
  // normal stays zero and gets no diffuse light.
  if (nl > 0) n = {n.x / nl, n.y / nl, n.z / nl, 0};
  for (const Prepared& pl : lights_) {
    const D3DLIGHT7& L = *pl.light;
    float att = 1, lx, ly, lz;
    if (L.dltType == D3DLIGHT_DIRECTIONAL) {
      lx = -pl.dx, ly = -pl.dy, lz = -pl.dz;
    } else {
      lx = pl.px - pc.x, ly = pl.py - pc.y, lz = pl.pz - pc.z;
      const float d = std::sqrt(lx * lx + ly * ly + lz * lz);
      if (d > L.dvRange) continue;
      const float denom = L.dvAttenuation0 + L.dvAttenuation1 * d + L.dvAttenuation2 * d * d;
      // Attenuations 0, 0.5, 0 at distance 4 give 1 / 2 = 0.5; a sum of zero or less leaves the
      // light at full strength.
      att = denom > 0 ? 1.0f / denom : 1.0f;
      if (d > 0) lx /= d, ly /= d, lz /= d;
      if (L.dltType == D3DLIGHT_SPOT) {
        const float rho = -(lx * pl.dx + ly * pl.dy + lz * pl.dz);
        const float cosTheta = std::cos(L.dvTheta / 2), cosPhi = std::cos(L.dvPhi / 2);
        if (rho <= cosPhi) continue;
        // Between the cones the light fades linearly: with cosPhi 0.5 and cosTheta 0.9, rho 0.7
        // gives half. The second test keeps the divisor above zero.
        if (rho < cosTheta && cosTheta > cosPhi) att *= (rho - cosPhi) / (cosTheta - cosPhi);
      }
    }
    const float ndotl = std::max(0.0f, n.x * lx + n.y * ly + n.z * lz);
    c.r += att * (mat.ambient.r * L.dcvAmbient.r + mat.diffuse.r * L.dcvDiffuse.r * ndotl);
    c.g += att * (mat.ambient.g * L.dcvAmbient.g + mat.diffuse.g * L.dcvDiffuse.g * ndotl);
    c.b += att * (mat.ambient.b * L.dcvAmbient.b + mat.diffuse.b * L.dcvDiffuse.b * ndotl);
  }
  return c;
}

}  // namespace dx7
