#pragma once
// Per-vertex lighting in camera space: the material's emissive and ambient parts, then each
// enabled light's ambient and diffuse parts, attenuated by distance and, for spots, by cone.
#include <cstdint>
#include <map>
#include <vector>

#include "dx7/maths.h"
#include "dx7/types.h"

namespace dx7 {

struct Color3 {
  float r, g, b;
};

// A colour clamped to 0..1 and rounded to an 8-bit-a-channel pixel.
uint32_t ToPixel(const Color3& c);

class Lighting {
 public:
  struct Light {
    const D3DLIGHT7* light;
    bool enabled;
  };
  // A light ready for one draw: its position and direction in camera space.
  struct Prepared {
    const D3DLIGHT7* light;
    float px, py, pz;  // position
    float dx, dy, dz;  // direction, normalised
  };
  // The lights (in index order) and the state of one draw; the lights stay owned by the caller,
  // and so does the storage for them ready (kept from draw to draw, so a draw allocates nothing).
  Lighting(const std::vector<Light>& lights, const D3DMATRIX& view, const D3DMATRIX& worldView,
           const D3DMATERIAL7& material, uint32_t ambient, bool enabled,
           std::vector<Prepared>& storage);
  // The colour of a vertex with this model-space normal at this camera-space position.
  Color3 Shade(const D3DVERTEX& v, const Vec4& camera) const;

 private:
  std::vector<Prepared>& lights_;
  const D3DMATRIX& worldView_;
  const D3DMATERIAL7& mat_;
  Color3 ambient_;
  bool enabled_;
};

}  // namespace dx7
