// The DirectX7 utility object: matrices in the row-vector convention, window rectangles.
#include <cmath>

#include "dx7/dx7.h"
#include "dx7/fault.h"
#include "dx7/maths.h"
#include "platform/api/calls.h"

namespace dx7 {

// Each method here calls Enter before it checks an argument or writes a result, so calls that then
// fail pass through it too. Only an empty guid is accepted.
std::shared_ptr<DirectDraw7> DirectX7::DirectDrawCreate(const std::string& guid) {
  options_->failures.Enter("DirectDrawCreate");
  if (!guid.empty()) RaiseResult(DDERR_INVALIDPARAMS, "DirectDrawCreate");
  return std::make_shared<DirectDraw7>(options_);
}

void DirectX7::GetWindowRect(plat::Hwnd w, plat::Rect& r) {
  options_->failures.Enter("GetWindowRect");
  // The call reports failure as 0, which becomes a raised error here, so callers have no return
  // value to test.
  if (user32::GetWindowRect(w, &r) == 0) RaiseResult(DDERR_INVALIDPARAMS, "GetWindowRect");
}

void DirectX7::IdentityMatrix(D3DMATRIX& m) {
  options_->failures.Enter("IdentityMatrix");
  m = D3DMATRIX{};
  m._11 = m._22 = m._33 = m._44 = 1;
}

void DirectX7::ViewMatrix(D3DMATRIX& m, const D3DVECTOR& eye, const D3DVECTOR& at,
                          const D3DVECTOR& up, float roll) {
  options_->failures.Enter("ViewMatrix");
  // Left-handed look-at: z from the eye to the target, x = up x z, y = z x x.
  double zx = at.x - eye.x, zy = at.y - eye.y, zz = at.z - eye.z;
  // The lengths are taken in double, where the square of a float cannot overflow.
  const double zl = std::sqrt(zx * zx + zy * zy + zz * zz);
  // With the eye on the target there is no direction, and the division below would fill the matrix
  // with NaN. Both checks come before m is written.
  if (zl == 0) RaiseResult(DDERR_INVALIDPARAMS, "ViewMatrix");
  zx /= zl, zy /= zl, zz /= zl;
  double xx = up.y * zz - up.z * zy, xy = up.z * zx - up.x * zz, xz = up.x * zy - up.y * zx;
  const double xl = std::sqrt(xx * xx + xy * xy + xz * xz);
  // The cross product is zero when up is zero or parallel to the line of sight. With z = (0,0,1)
  // and up = (0,1,0), x comes out as (1,0,0) and y as (0,1,0).
  if (xl == 0) RaiseResult(DDERR_INVALIDPARAMS, "ViewMatrix");
  xx /= xl, xy /= xl, xz /= xl;
  // z and x are perpendicular unit vectors by now, so y has length 1 without a division.
  double yx = zy * xz - zz * xy, yy = zz * xx - zx * xz, yz = zx * xy - zy * xx;
  if (roll != 0) {  // turn the camera about its own z axis
    const double c = std::cos(roll), s = std::sin(roll);
    const double nxx = c * xx + s * yx, nxy = c * xy + s * yy, nxz = c * xz + s * yz;
    const double nyx = -s * xx + c * yx, nyy = -s * xy + c * yy, nyz = -s * xz + c * yz;
    // Both new axes are mixed from the old x and y, so the old values must last until all six
    // results are ready.
    xx = nxx, xy = nxy, xz = nxz, yx = nyx, yy = nyy, yz = nyz;
  }
  m = D3DMATRIX{};
  // The axes fill the columns: a row vector times m then gives its dot product with each axis.
  m._11 = static_cast<float>(xx), m._21 = static_cast<float>(xy), m._31 = static_cast<float>(xz);
  m._12 = static_cast<float>(yx), m._22 = static_cast<float>(yy), m._32 = static_cast<float>(yz);
  m._13 = static_cast<float>(zx), m._23 = static_cast<float>(zy), m._33 = static_cast<float>(zz);
  // The last row moves the eye to the origin. With the eye at (0,0,-5) looking along +z, _43 is 5,
  // so the world's origin lies at depth 5.
  m._41 = static_cast<float>(-(xx * eye.x + xy * eye.y + xz * eye.z));
  m._42 = static_cast<float>(-(yx * eye.x + yy * eye.y + yz * eye.z));
  m._43 = static_cast<float>(-(zx * eye.x + zy * eye.y + zz * eye.z));
  m._44 = 1;
}

void DirectX7::ProjectionMatrix(D3DMATRIX& m, float nearPlane, float farPlane, float fov) {
  options_->failures.Enter("ProjectionMatrix");
  if (farPlane - nearPlane == 0 || std::sin(fov / 2.0) == 0) {
    RaiseResult(DDERR_INVALIDPARAMS, "ProjectionMatrix");
  }
  // The cotangent of half the angle: a fov of 90 degrees gives 1. Both axes get the same scale, so
  // no aspect ratio enters here.
  const double w = std::cos(fov / 2.0) / std::sin(fov / 2.0);
  // Depth runs from 0 at the near plane to 1 at the far one, after the division by w, which _34
  // sets to the view z. With planes 1 and 2, q is 2 and _43 is -2: z = 1 gives 0/1, z = 2 gives
  // 2/2.
  const double q = static_cast<double>(farPlane) / (static_cast<double>(farPlane) - nearPlane);
  m = D3DMATRIX{};
  m._11 = static_cast<float>(w);
  m._22 = static_cast<float>(w);
  m._33 = static_cast<float>(q);
  m._34 = 1;
  m._43 = static_cast<float>(-q * nearPlane);
}

void DirectX7::RotateYMatrix(D3DMATRIX& m, float angle) {
  options_->failures.Enter("RotateYMatrix");
  const float c = std::cos(angle), s = std::sin(angle);
  m = D3DMATRIX{};
  // A quarter turn takes +z to +x and +x to -z.
  m._11 = c, m._13 = -s;
  m._22 = 1;
  m._31 = s, m._33 = c;
  m._44 = 1;
}

void DirectX7::RotateZMatrix(D3DMATRIX& m, float angle) {
  options_->failures.Enter("RotateZMatrix");
  const float c = std::cos(angle), s = std::sin(angle);
  m = D3DMATRIX{};
  // A quarter turn takes +x to +y.
  m._11 = c, m._12 = s;
  m._21 = -s, m._22 = c;
  m._33 = 1;
  m._44 = 1;
}

void DirectX7::MatrixMultiply(D3DMATRIX& dest, const D3DMATRIX& a, const D3DMATRIX& b) {
  options_->failures.Enter("MatrixMultiply");
  dest = Multiply(a, b);  // a temporary, so dest may be a or b
}

}  // namespace dx7
