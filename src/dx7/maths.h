#pragma once
// Row-vector maths of the pipeline: a point times a matrix, and the one matrix product that the
// device and the utility object both use. Single precision, in this order of operations: the
// pictures are checked bit for bit.
#include "dx7/types.h"

namespace dx7 {

struct Vec4 {
  float x, y, z, w;
};

inline Vec4 Transform(const D3DMATRIX& m, float x, float y, float z, float w) {
  return {
      x * m._11 + y * m._21 + z * m._31 + w * m._41, x * m._12 + y * m._22 + z * m._32 + w * m._42,
      x * m._13 + y * m._23 + z * m._33 + w * m._43, x * m._14 + y * m._24 + z * m._34 + w * m._44};
}

// a then b: a point times the result is the point times a, then times b.
inline D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  const float* pa = a.m();
  const float* pb = b.m();
  float* pr = r.m();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += pa[i * 4 + k] * pb[k * 4 + j];
      pr[i * 4 + j] = s;
    }
  }
  return r;
}

inline D3DMATRIX Identity() {
  D3DMATRIX m;
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

}  // namespace dx7
