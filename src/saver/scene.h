#pragma once
// The saver's DirectX objects, its rectangles and its light list, and the routines that make
// vectors, colours and lights.
#include <memory>
#include <string>

#include "dx7/dx7.h"
#include "runtime/array.h"
#include "runtime/truth.h"
#include "saver/scene_state.h"

namespace Velmora_B1 {

using saver::LightEntry;

// The DirectX7 utility object, created on its first use. The names below refer into the
// program's scene state (saver/scene_state.h).
dx7::DirectX7& DX();
extern std::shared_ptr<dx7::DirectDraw7>& DDraw;
extern dx7::DDSURFACEDESC2& SurfDesc;
extern std::shared_ptr<dx7::DirectDrawSurface7>& Primary;
extern std::shared_ptr<dx7::DirectDrawSurface7>& BackBuffer;
extern std::shared_ptr<dx7::DirectDrawClipper>& Clipper;
extern plat::Rect& WindowRect;
extern plat::Rect& SrcRect;
extern std::shared_ptr<dx7::Direct3D7>& D3D;
extern std::shared_ptr<dx7::Direct3DDevice7>& Device;
extern dx7::D3DRECT (&ClearRect)[1];
extern dx7::D3DVIEWPORT7& Viewport;
extern dx7::D3DMATERIAL7& Material;
extern vb::Array<LightEntry>& LightList;

dx7::D3DVECTOR MakeVector(const float& x, const float& y, const float& z);
dx7::D3DCOLORVALUE MakeColorValue(const float& a, const float& r, const float& g, const float& b);
dx7::D3DLIGHT7 MakeLight(const int32_t& type, const dx7::D3DCOLORVALUE& ambient,
                         const dx7::D3DCOLORVALUE& diffuse, const dx7::D3DCOLORVALUE& specular,
                         const dx7::D3DVECTOR& position, const dx7::D3DVECTOR& direction,
                         const float& attenuation0, const float& attenuation1,
                         const float& attenuation2, const float& falloff, const float& phi,
                         const float& theta, const float& range);
void AddLight(const dx7::D3DLIGHT7& light, const std::string& name, const vb::Bool& enable);

}  // namespace Velmora_B1
