#pragma once
// The scene library's spatial arithmetic: 3-vectors, unit quaternions
// (x, y, z, w) and column-major 4x4 matrices acting on column vectors (so
// a x b applies b first), and the object Transform (rotation, translation,
// scale) built from them. Right-handed: forward is local -Z, right +X, up
// +Y. Single precision throughout.
#include <array>

namespace tovu::gfx {

using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const Quat&) const = default;
};

// m[c * 4 + r] is row r of column c.
struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
  bool operator==(const Mat4&) const = default;
};

Vec3 vec3_add(const Vec3& a, const Vec3& b);
Vec3 vec3_sub(const Vec3& a, const Vec3& b);
Vec3 vec3_scale(const Vec3& a, float s);
float vec3_dot(const Vec3& a, const Vec3& b);
Vec3 vec3_cross(const Vec3& a, const Vec3& b);
float vec3_length(const Vec3& a);
// a / |a|; a zero or non-finite length gives (0, 0, 0).
Vec3 vec3_normalise(const Vec3& a);

Quat quat_mul(const Quat& a, const Quat& b);  // a x b: b's turn first
Quat quat_normalise(const Quat& q);
Vec3 quat_rotate(const Quat& q, const Vec3& v);
// The rotation whose local axes (the matrix's columns) are x, y and z; they
// must be orthonormal and right-handed.
Quat quat_from_axes(const Vec3& x, const Vec3& y, const Vec3& z);
// Shortest-arc spherical interpolation: b is negated when the two point
// apart; nearly equal ones interpolate linearly and renormalise.
Quat quat_slerp(const Quat& a, const Quat& b, float t);

Mat4 mat4_mul(const Mat4& a, const Mat4& b);
Vec4 mat4_mul_vec4(const Mat4& m, const Vec4& v);
// The point (w = 1) through m, without the perspective division.
Vec3 mat4_transform_point(const Mat4& m, const Vec3& p);
// The general inverse; a singular matrix gives non-finite values.
Mat4 mat4_inverse(const Mat4& m);
// Rotation, then translation (no scale).
Mat4 mat4_from_rotation_translation(const Quat& q, const Vec3& t);

struct Transform {
  Quat rotation;
  Vec3 translation{0, 0, 0};
  Vec3 scale{1, 1, 1};
};

// Scale, then rotation, then translation.
Mat4 transform_matrix(const Transform& t);
Mat4 transform_matrix_under(const Transform& t, const Mat4& parent);
Vec3 transform_forward(const Transform& t);
Vec3 transform_right(const Transform& t);
Vec3 transform_up(const Transform& t);
// Slerped rotation; translation and scale linear. t is not clamped.
Transform transform_lerp(const Transform& a, const Transform& b, float t);
// Turns -Z toward the target (the position stays). A target at the eye
// leaves the rotation as it was; an up along the view gives no defined turn.
void transform_look_at(Transform& t, const Vec3& target, const Vec3& up);

// The rotation that looks from eye toward target with the given up, or
// none when the two are closer than 1e-4; shared by transforms and cameras.
bool look_rotation(const Vec3& eye, const Vec3& target, const Vec3& up, Quat& out);

}  // namespace tovu::gfx
