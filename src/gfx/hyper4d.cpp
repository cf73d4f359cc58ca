/*
 * Builds and applies 5x5 homogeneous transforms of 4-space, and measures and moves points of
 * hyperbolic 4-space. Vectors go through mat5_transform as columns, so in mat5_mul(a, b) the
 * transform b acts first. camera4d_new starts a camera at the origin with an identity orientation,
 * and camera4d_translate then changes the position alone.
 */
#include "gfx/hyper4d.h"

#include <algorithm>
#include <cmath>

namespace tovu::gfx {

Mat5 mat5_identity() {
  Mat5 m;
  for (size_t i = 0; i < 5; ++i) m.v[i * 6] = 1.0f;
  return m;
}

Mat5 mat5_translation(float x, float y, float z, float w) {
  Mat5 m = mat5_identity();
  m.v[4] = x;
  m.v[9] = y;
  m.v[14] = z;
  m.v[19] = w;
  return m;
}

Mat5 mat5_mul(const Mat5& a, const Mat5& b) {
  Mat5 r;
  for (size_t row = 0; row < 5; ++row)
    for (size_t col = 0; col < 5; ++col) {
      float s = 0;
      for (size_t k = 0; k < 5; ++k) s += a.v[row * 5 + k] * b.v[k * 5 + col];
      r.v[row * 5 + col] = s;
    }
  return r;
}

Vec4H mat5_transform(const Mat5& m, const Vec4H& v) {
  const float in[5] = {v.x, v.y, v.z, v.w, v.h};
  float out[5];
  for (size_t row = 0; row < 5; ++row) {
    float s = 0;
    for (size_t k = 0; k < 5; ++k) s += m.v[row * 5 + k] * in[k];
    out[row] = s;
  }
  return {out[0], out[1], out[2], out[3], out[4]};
}

Mat5 mat5_transpose(const Mat5& m) {
  Mat5 r;
  for (size_t row = 0; row < 5; ++row)
    for (size_t col = 0; col < 5; ++col) r.v[col * 5 + row] = m.v[row * 5 + col];
  return r;
}

float hyper_distance(const HyperPoint4D& a, const HyperPoint4D& b) {
  const float p = a.t * b.t - a.x * b.x - a.y * b.y - a.z * b.z - a.w * b.w;
  return std::acosh(std::fmax(p, 1.0f));
}

Camera4D camera4d_default() { return camera4d_new(PoincareBall{}); }

Camera4D camera4d_new(HyperModel model) {
  Camera4D c;
  c.model = model;
  c.orientation = mat5_identity();
  return c;
}

void camera4d_translate(Camera4D& c, float x, float y, float z, float w, float distance) {
  const float len = std::sqrt(x * x + y * y + z * z + w * w);
  if (len < 1e-8f) return;  // only a short direction stays put; a NaN one carries through
  const float n[4] = {x / len, y / len, z / len, w / len};
  const float ch = std::cosh(distance), sh = std::sinh(distance);
  HyperPoint4D& p = c.position;
  const float q[4] = {p.x, p.y, p.z, p.w};
  // qn is the part of the position along n. The step is a Lorentz boost that mixes only t and that
  // part, so components across n stay as they are. From the origin (t = 1, q = 0) it gives t =
  // cosh(distance) and r = sinh(distance) * n.
  const float qn = q[0] * n[0] + q[1] * n[1] + q[2] * n[2] + q[3] * n[3];
  const float t = ch * p.t + sh * qn;
  const float k = (ch - 1.0f) * qn + sh * p.t;
  float r[4];
  for (int i = 0; i < 4; ++i) r[i] = q[i] + k * n[i];
  // m is 1 in exact arithmetic; dividing by its root keeps rounding from building up over repeated
  // moves. Far out, t and the length of r nearly cancel and m can come out at 0 or below, so the
  // point is then stored undivided.
  const float m = t * t - (r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
  if (m > 0.0f) {
    const float s = std::sqrt(m);
    p = {t / s, r[0] / s, r[1] / s, r[2] / s, r[3] / s};
  } else {
    p = {t, r[0], r[1], r[2], r[3]};
  }
}

}  // namespace tovu::gfx
