/*
 * Fills DirectX value structures from plain arguments and registers lights with a scene. A light's
 * index in the scene's list is also its index on the device, so entries must keep their places for
 * a rebuilt device to receive the same lights. AddLight guards its steps separately, so a device
 * that refuses the light still leaves it in the list.
 */
#include "saver/scene.h"

#include "runtime/convert.h"
#include "runtime/resume.h"

namespace Velmora_B1 {

dx7::D3DVECTOR MakeVector(const float& x, const float& y, const float& z) {
  return {x, y, z};
}

// Alpha is the first argument but the last field: (10, 3, 100, 7) gives r 3, g 100, b 7, a 10.
dx7::D3DCOLORVALUE MakeColorValue(const float& a, const float& r, const float& g, const float& b) {
  return {r, g, b, a};
}

dx7::D3DLIGHT7 MakeLight(const int32_t& type, const dx7::D3DCOLORVALUE& ambient,
                         const dx7::D3DCOLORVALUE& diffuse, const dx7::D3DCOLORVALUE& specular,
                         const dx7::D3DVECTOR& position, const dx7::D3DVECTOR& direction,
                         const float& attenuation0, const float& attenuation1,
                         const float& attenuation2, const float& falloff, const float& phi,
                         const float& theta, const float& range) {
  dx7::D3DLIGHT7 l{};
  l.dltType = type;
  l.dcvAmbient = ambient;
  l.dcvDiffuse = diffuse;
  l.dcvSpecular = specular;
  l.dvPosition = position;
  l.dvDirection = direction;
  l.dvAttenuation0 = attenuation0;
  l.dvAttenuation1 = attenuation1;
  l.dvAttenuation2 = attenuation2;
  l.dvFalloff = falloff;
  l.dvPhi = phi;
  l.dvTheta = theta;
  l.dvRange = range;
  return l;
}

// The new index is the old upper bound plus one: an empty list gives 0, an upper bound of 0 gives
// 1. Growing the list preserves the earlier entries.
void AddLight(saver::SceneState& scene, const dx7::D3DLIGHT7& light, const std::string& name,
              const vb::Bool& enable) {
  vb::Array<LightEntry>& LightList = scene.LightList;
  int32_t i = 0;
  // Before the first entry the list has no bounds: the step fails and i stays 0.
  vb::Try([&] { i = vb::AddLng(LightList.UBound(), 1); });
  vb::Try([&] { LightList.ReDimPreserve(i); });
  vb::Try([&] {
    LightList(i).light = light;
    LightList(i).name = name;
  });
  vb::Try([&] { dx7::Use(scene.Device).SetLight(i, LightList(i).light); });
  vb::Try([&] { dx7::Use(scene.Device).LightEnable(i, vb::IsTrue(enable)); });
}

}  // namespace Velmora_B1
