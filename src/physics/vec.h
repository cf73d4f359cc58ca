// Single-precision vectors, quaternions and column-major 4 x 4 matrices
// shared by the physics library and offered to its callers. Pure functions:
// nothing allocates and nothing fails (a zero vector divides to NaN where a
// function says it has no guard).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tovu::physics {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
// Lengths, distances and dot products run over all four components, so a
// point or direction keeps w at 0.
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};
// Four columns of four; a point p maps to col0 p.x + col1 p.y + col2 p.z + col3.
using Mat4 = std::array<float, 16>;

inline constexpr Mat4 kMat4Identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vec3 v);
bool finite(Vec3 v);

inline Vec4 operator+(Vec4 a, Vec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vec4 operator-(Vec4 a, Vec4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vec4 operator*(Vec4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Vec4 operator/(Vec4 a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }

Vec4 vec_project(Vec4 a, Vec4 b);
Vec4 vec_reject(Vec4 a, Vec4 b);
Vec4 vec_reflect(Vec4 v, Vec4 n);
float vec_distance(Vec4 a, Vec4 b);
float vec_distance_squared(Vec4 a, Vec4 b);
float vec_length(Vec4 v);
Vec4 vec_normalize(Vec4 v);
float vec_dot(Vec4 a, Vec4 b);
Vec4 vec_lerp(Vec4 a, Vec4 b, float t);
Vec4 vec_smooth_lerp(Vec4 a, Vec4 b, float t);
Vec4 vec_clamp_length(Vec4 v, float max);
float vec_angle(Vec4 a, Vec4 b);
float vec3_angle(Vec3 a, Vec3 b);
Vec3 vec3_rotate_axis_angle(Vec3 v, Vec3 axis, float angle);

Vec3 mat4_transform_vector(const Mat4& m, Vec3 v);
Vec3 mat4_transform_point(const Mat4& m, Vec3 p);  // with the translation, w taken as 1
Vec3 mat4_project_point(const Mat4& m, Vec3 p);
Mat4 mat4_from_axis_angle(Vec3 axis, float angle);
Mat4 mat4_mul(const Mat4& a, const Mat4& b);  // a x b: b applied first
Mat4 mat4_translation(Vec3 t);
// The rotation matrix of a unit quaternion.
Mat4 mat4_from_quat(Quat q);
// T x R x S.
Mat4 mat4_compose(Vec3 t, Quat r, Vec3 s);
// The unit quaternion of the rotation in columns 0 to 2 (scale removed).
Quat quat_from_mat4(const Mat4& m);

Quat quat_mul(Quat a, Quat b);
Quat quat_from_euler_xyz(float a, float b, float c);

// The number of leading entries of an ascending list that are <= x.
std::size_t upper_bound(const std::vector<float>& sorted, float x);

}  // namespace tovu::physics
