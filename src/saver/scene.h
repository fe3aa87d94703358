#pragma once
// The routines that make vectors, colours and lights, and the one that adds a light to a scene
// (saver/scene_state.h).
#include <memory>
#include <string>

#include "dx7/dx7.h"
#include "runtime/array.h"
#include "runtime/truth.h"
#include "saver/scene_state.h"

namespace Velmora_B1 {

using saver::LightEntry;

dx7::D3DVECTOR MakeVector(const float& x, const float& y, const float& z);
dx7::D3DCOLORVALUE MakeColorValue(const float& a, const float& r, const float& g, const float& b);
dx7::D3DLIGHT7 MakeLight(const int32_t& type, const dx7::D3DCOLORVALUE& ambient,
                         const dx7::D3DCOLORVALUE& diffuse, const dx7::D3DCOLORVALUE& specular,
                         const dx7::D3DVECTOR& position, const dx7::D3DVECTOR& direction,
                         const float& attenuation0, const float& attenuation1,
                         const float& attenuation2, const float& falloff, const float& phi,
                         const float& theta, const float& range);
// Appends the light to the scene's list and sets and enables it on the scene's device.
void AddLight(saver::SceneState& scene, const dx7::D3DLIGHT7& light, const std::string& name,
              const vb::Bool& enable);

}  // namespace Velmora_B1
