/*
 * Supplies the vector, quaternion and matrix arithmetic by which an object's Transform becomes a
 * matrix or is turned toward a target. The functions keep no state and return new values, apart
 * from the two look functions, which write through a reference. Rotations stay quaternions until
 * transform_matrix turns the three axes with quat_rotate; in the other direction look_rotation
 * builds axes and quat_from_axes makes a quaternion of them. Quaternions are expected to have unit
 * length, and the functions that rotate with them do not check it.
 */
#include "gfx/transform3d.h"

#include <cmath>

namespace tovu::gfx {

Vec3 vec3_add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 vec3_sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 vec3_scale(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float vec3_dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Right-handed: (1, 0, 0) x (0, 1, 0) = (0, 0, 1). Swapping the arguments flips the sign.
Vec3 vec3_cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float vec3_length(const Vec3& a) { return std::sqrt(vec3_dot(a, a)); }
Vec3 vec3_normalise(const Vec3& a) {
  const float len = vec3_length(a);
  // The negated comparison catches NaN as well as 0. Very small vectors also end here: the square
  // of 1e-30 underflows to 0.
  if (!(len > 0.0f) || !std::isfinite(len)) return {0, 0, 0};
  return vec3_scale(a, 1.0f / len);
}

// The result is not renormalised, so long chains of products drift from unit length through
// rounding. Two quarter turns about z, (0, 0, 0.707, 0.707) each, multiply to the half turn (0, 0,
// 1, 0).
Quat quat_mul(const Quat& a, const Quat& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The length must not be 0; unlike vec3_normalise there is no fallback value.
Quat quat_normalise(const Quat& q) {
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  const float inv = 1.0f / len;
  return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

Vec3 quat_rotate(const Quat& q, const Vec3& v) {
  // v + 2w (u x v) + 2 u x (u x v), u the vector part.
  const Vec3 u{q.x, q.y, q.z};
  // With t = 2 (u x v) the formula needs only two cross products. For a quarter turn about z and v
  // = (1, 0, 0), t is (0, 1.414, 0); w * t adds (0, 1, 0) and u x t adds (-1, 0, 0), giving (0, 1,
  // 0).
  const Vec3 t = vec3_scale(vec3_cross(u, v), 2.0f);
  return vec3_add(vec3_add(v, vec3_scale(t, q.w)), vec3_cross(u, t));
}

Quat quat_from_axes(const Vec3& x, const Vec3& y, const Vec3& z) {
  // Rotation matrix columns x, y, z; the largest of the four candidates
  // keeps the square root well conditioned.
  const float m00 = x[0], m10 = x[1], m20 = x[2];
  const float m01 = y[0], m11 = y[1], m21 = y[2];
  const float m02 = z[0], m12 = z[1], m22 = z[2];
  Quat q;
  // For a unit quaternion m22 = 1 - 2(x^2 + y^2), so its sign tells whether x, y or z, w hold the
  // larger share; d then picks the larger of that pair. The chosen square is at least 1/4, so s is
  // at least 1 and the division is well conditioned.
  if (m22 <= 0.0f) {
    const float d = m11 - m00, w = 1.0f - m22;
    if (d <= 0.0f) {
      const float s = w - d;  // 4x^2
      // s * inv is then half the root of s, the chosen component itself; the other entries are
      // sums or differences of matrix elements equal to four times a product with it. The other
      // branches work alike.
      const float inv = 0.5f / std::sqrt(s);
      q = {s * inv, (m10 + m01) * inv, (m02 + m20) * inv, (m21 - m12) * inv};
    } else {
      const float s = w + d;  // 4y^2
      const float inv = 0.5f / std::sqrt(s);
      q = {(m10 + m01) * inv, s * inv, (m21 + m12) * inv, (m02 - m20) * inv};
    }
  } else {
    const float d = m11 + m00, w = 1.0f + m22;
    if (d <= 0.0f) {
      const float s = w - d;  // 4z^2
      const float inv = 0.5f / std::sqrt(s);
      q = {(m02 + m20) * inv, (m21 + m12) * inv, s * inv, (m10 - m01) * inv};
    } else {
      const float s = w + d;  // 4w^2
      const float inv = 0.5f / std::sqrt(s);
      q = {(m21 - m12) * inv, (m02 - m20) * inv, (m10 - m01) * inv, s * inv};
    }
  }
  return q;
}

Quat quat_slerp(const Quat& a, const Quat& b_in, float t) {
  Quat b = b_in;
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation, so the flip changes only the path. At t = 1 the result may
  // therefore be -b.
  if (dot < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  // Here sin(theta) is too close to 0 to divide by. The branch also catches a dot product that
  // rounding pushed above 1, for which acos would give NaN.
  if (dot > 0.99999988f) {
    const float s = 1.0f - t;
    return quat_normalise({a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t, a.w * s + b.w * t});
  }
  const float theta = std::acos(dot);
  const float sa = std::sin((1.0f - t) * theta), sb = std::sin(t * theta), inv = 1.0f / std::sin(theta);
  return {(a.x * sa + b.x * sb) * inv, (a.y * sa + b.y * sb) * inv, (a.z * sa + b.z * sb) * inv,
          (a.w * sa + b.w * sb) * inv};
}

// Builds the product in a local matrix, so the caller may assign it back to a or b.
Mat4 mat4_mul(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
      r.m[static_cast<size_t>(c * 4 + row)] = s;
    }
  return r;
}

Vec4 mat4_mul_vec4(const Mat4& m, const Vec4& v) {
  Vec4 r{};
  for (int row = 0; row < 4; ++row)
    r[static_cast<size_t>(row)] = m.at(row, 0) * v[0] + m.at(row, 1) * v[1] + m.at(row, 2) * v[2] + m.at(row, 3) * v[3];
  return r;
}

Vec3 mat4_transform_point(const Mat4& m, const Vec3& p) {
  const Vec4 r = mat4_mul_vec4(m, {p[0], p[1], p[2], 1.0f});
  return {r[0], r[1], r[2]};
}

Mat4 mat4_inverse(const Mat4& in) {
  // Cofactor expansion by 2x2 sub-determinants.
  const auto& a = in.m;
  // s0 to s5 are the 2x2 determinants of the first two columns, c0 to c5 those of the last two,
  // both over the row pairs 01, 02, 03, 12, 13, 23. The determinant pairs each with the one for
  // the remaining rows.
  const float s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
  const float s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
  const float c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11], c3 = a[9] * a[14] - a[13] * a[10];
  const float c2 = a[8] * a[15] - a[12] * a[11], c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // For a diagonal of 2, 2, 2, 1 the determinant is 8, and b[0] becomes 2 * 2 / 8 = 0.5.
  const float inv = 1.0f / det;
  Mat4 r;
  auto& b = r.m;
  b[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv;
  b[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv;
  b[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv;
  b[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv;
  b[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv;
  b[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv;
  b[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv;
  b[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv;
  b[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv;
  b[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv;
  b[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv;
  b[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv;
  b[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv;
  b[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv;
  b[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv;
  b[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv;
  return r;
}

Mat4 mat4_from_rotation_translation(const Quat& q, const Vec3& t) {
  Transform tr;
  tr.rotation = q;
  tr.translation = t;
  return transform_matrix(tr);
}

Mat4 transform_matrix(const Transform& t) {
  // Each column is a rotated unit axis times its scale, so scale acts along the object's own axes
  // before it turns. With x scale 2, no rotation and translation (5, 0, 0), the point (1, 0, 0)
  // goes to (7, 0, 0).
  const Vec3 cx = vec3_scale(quat_rotate(t.rotation, {1, 0, 0}), t.scale[0]);
  const Vec3 cy = vec3_scale(quat_rotate(t.rotation, {0, 1, 0}), t.scale[1]);
  const Vec3 cz = vec3_scale(quat_rotate(t.rotation, {0, 0, 1}), t.scale[2]);
  Mat4 m;
  m.m = {cx[0], cx[1], cx[2], 0, cy[0], cy[1], cy[2], 0, cz[0], cz[1], cz[2], 0,
         t.translation[0], t.translation[1], t.translation[2], 1};
  return m;
}

// The parent stands on the left because the object's own transform has to act first.
Mat4 transform_matrix_under(const Transform& t, const Mat4& parent) { return mat4_mul(parent, transform_matrix(t)); }
Vec3 transform_forward(const Transform& t) { return quat_rotate(t.rotation, {0, 0, -1}); }
Vec3 transform_right(const Transform& t) { return quat_rotate(t.rotation, {1, 0, 0}); }
Vec3 transform_up(const Transform& t) { return quat_rotate(t.rotation, {0, 1, 0}); }

Transform transform_lerp(const Transform& a, const Transform& b, float t) {
  auto mix = [t](const Vec3& x, const Vec3& y) {
    // This form gives exactly x at t = 0 and y at t = 1 for finite values, which x + (y - x) * t
    // need not do after rounding.
    return Vec3{x[0] * (1.0f - t) + y[0] * t, x[1] * (1.0f - t) + y[1] * t, x[2] * (1.0f - t) + y[2] * t};
  };
  return {quat_slerp(a.rotation, b.rotation, t), mix(a.translation, b.translation), mix(a.scale, b.scale)};
}

bool look_rotation(const Vec3& eye, const Vec3& target, const Vec3& up, Quat& out) {
  const Vec3 d = vec3_sub(target, eye);
  const float len2 = vec3_dot(d, d);
  // Compares squared lengths, so 1e-8 stands for a distance of 1e-4. out is not written in this
  // case.
  if (len2 < 1e-8f) return false;
  const Vec3 f = vec3_scale(d, 1.0f / std::sqrt(len2));
  // up needs neither unit length nor a right angle to the view, since only its part across f
  // matters. Looking from the origin at (0, 0, -5) with up +Y gives s = (1, 0, 0) and u = (0, 1,
  // 0), the identity rotation.
  const Vec3 s = vec3_normalise(vec3_cross(f, up));
  const Vec3 u = vec3_cross(s, f);
  // Local -Z is the forward direction, so the z axis is the reversed view direction.
  out = quat_from_axes(s, u, vec3_scale(f, -1.0f));
  return true;
}

// The target must be in the same space as t.translation, which for an object under a parent is the
// parent's space.
void transform_look_at(Transform& t, const Vec3& target, const Vec3& up) {
  Quat q;
  if (look_rotation(t.translation, target, up, q)) t.rotation = q;
}

}  // namespace tovu::gfx
