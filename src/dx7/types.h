/*
 * Plain records and constants shared by the drawing code. The records own nothing, and a fresh one
 * is all zero except for the dwSize fields, which start at their record's size in bytes. Changing
 * a field's width or adding one breaks the size asserts below.
 */
#pragma once
// The DirectX 7 records, with the SDK's field orders and sizes.
#include <cstdint>

namespace dx7 {

struct D3DVECTOR {
  float x = 0, y = 0, z = 0;
};
struct D3DCOLORVALUE {
  float r = 0, g = 0, b = 0, a = 0;
};
struct D3DVERTEX {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float tu = 0, tv = 0;
};
// Starts all zero, not as the identity, so it must be filled before use. Points are row vectors
// multiplied from the left, which puts the translation in _41 to _43.
struct D3DMATRIX {
  float _11 = 0, _12 = 0, _13 = 0, _14 = 0;
  float _21 = 0, _22 = 0, _23 = 0, _24 = 0;
  float _31 = 0, _32 = 0, _33 = 0, _34 = 0;
  float _41 = 0, _42 = 0, _43 = 0, _44 = 0;
  // Views the fields as sixteen floats, row by row: row i, column j, counted from 0, is at i * 4 +
  // j, so _23 is m()[6]. This needs the fields in this order with no padding.
  float* m() { return &_11; }
  const float* m() const { return &_11; }
};
struct D3DLIGHT7 {
  int32_t dltType = 0;
  D3DCOLORVALUE dcvDiffuse, dcvSpecular, dcvAmbient;
  D3DVECTOR dvPosition, dvDirection;
  float dvRange = 0, dvFalloff = 0, dvAttenuation0 = 0, dvAttenuation1 = 0, dvAttenuation2 = 0;
  // Whole cone angles in radians, inner then outer; Shade halves them before taking the cosines.
  float dvTheta = 0, dvPhi = 0;
};
struct D3DMATERIAL7 {
  D3DCOLORVALUE diffuse, ambient, specular, emissive;
  float power = 0;
};
struct D3DVIEWPORT7 {
  int32_t dwX = 0, dwY = 0, dwWidth = 0, dwHeight = 0;
  float dvMinZ = 0, dvMaxZ = 0;
};
struct D3DRECT {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct DDCOLORKEY {
  uint32_t low = 0, high = 0;
};
struct DDPIXELFORMAT {
  uint32_t dwSize = 32, dwFlags = 0, dwFourCC = 0, dwRGBBitCount = 0;
  uint32_t dwRBitMask = 0, dwGBitMask = 0, dwBBitMask = 0, dwRGBAlphaBitMask = 0;
};
struct DDSCAPS2 {
  uint32_t dwCaps = 0, dwCaps2 = 0, dwCaps3 = 0, dwCaps4 = 0;
};
// The 32-bit layout: the surface pointer is a 32-bit field, as the system's programs see it.
struct DDSURFACEDESC2 {
  // The fields before the colour keys take 40 bytes, the keys 32, the pixel format 32, the caps 16
  // and the last field 4: 124 in all.
  uint32_t dwSize = 124, dwFlags = 0, dwHeight = 0, dwWidth = 0;
  int32_t lPitch = 0;
  uint32_t dwBackBufferCount = 0, dwMipMapCount = 0, dwAlphaBitDepth = 0, dwReserved = 0;
  uint32_t lpSurface = 0;
  DDCOLORKEY ddckCKDestOverlay, ddckCKDestBlt, ddckCKSrcOverlay, ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
  uint32_t dwTextureStage = 0;
};

static_assert(sizeof(D3DVECTOR) == 12);
static_assert(sizeof(D3DCOLORVALUE) == 16);
static_assert(sizeof(D3DVERTEX) == 32);
static_assert(sizeof(D3DMATRIX) == 64);
static_assert(sizeof(D3DLIGHT7) == 104);
static_assert(sizeof(D3DMATERIAL7) == 68);
static_assert(sizeof(D3DVIEWPORT7) == 24);
static_assert(sizeof(D3DRECT) == 16);
static_assert(sizeof(DDSURFACEDESC2) == 124);

// Constants the saver uses.
inline constexpr uint32_t DDSD_CAPS = 1, DDSD_HEIGHT = 2, DDSD_WIDTH = 4;
inline constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 64, DDSCAPS_PRIMARYSURFACE = 512,
                          DDSCAPS_3DDEVICE = 8192;
inline constexpr uint32_t DDSCL_NORMAL = 8;
inline constexpr uint32_t DDBLT_WAIT = 16777216;
inline constexpr int32_t D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3;
inline constexpr int32_t D3DRENDERSTATE_FILLMODE = 8, D3DRENDERSTATE_SHADEMODE = 9,
                         D3DRENDERSTATE_CULLMODE = 22, D3DRENDERSTATE_LIGHTING = 137,
                         D3DRENDERSTATE_AMBIENT = 139;
inline constexpr int32_t D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3;
inline constexpr int32_t D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3;
inline constexpr int32_t D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2;
inline constexpr int32_t D3DTRANSFORMSTATE_WORLD = 1, D3DTRANSFORMSTATE_VIEW = 2,
                         D3DTRANSFORMSTATE_PROJECTION = 3;
inline constexpr uint32_t D3DCLEAR_TARGET = 1;
inline constexpr int32_t D3DPT_TRIANGLELIST = 4;
// 2 + 16 + 256: position, normal and one pair of texture coordinates, the layout of D3DVERTEX.
inline constexpr uint32_t D3DFVF_VERTEX = 274;

}  // namespace dx7
