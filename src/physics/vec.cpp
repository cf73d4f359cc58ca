/*
 * Works out vector, quaternion and matrix results in single precision. Rotations go through
 * half-angle quaternions: mat4_from_quat turns one into a matrix, mat4_compose adds scale and
 * translation to that, and quat_from_mat4 leads back from a matrix. Matrix entries sit at column *
 * 4 + row, and angles are in radians.
 */
#include "physics/vec.h"

#include <algorithm>
#include <cmath>

namespace tovu::physics {

float length(Vec3 v) { return std::sqrt(dot(v, v)); }
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float vec_dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
float vec_length(Vec4 v) { return std::sqrt(vec_dot(v, v)); }
float vec_distance_squared(Vec4 a, Vec4 b) {
    const Vec4 d = a - b;
    return vec_dot(d, d);
}
float vec_distance(Vec4 a, Vec4 b) { return std::sqrt(vec_distance_squared(a, b)); }
Vec4 vec_normalize(Vec4 v) { return v / vec_length(v); }

// The part of a along b. The length of b does not matter, but a zero b gives NaN.
Vec4 vec_project(Vec4 a, Vec4 b) {
    const Vec4 n = vec_normalize(b);
    return n * vec_dot(a, n);
}

Vec4 vec_reject(Vec4 a, Vec4 b) { return a - vec_project(a, b); }
// n must have unit length, since its square scales the part taken away.
Vec4 vec_reflect(Vec4 v, Vec4 n) { return v - n * (2.0f * vec_dot(v, n)); }
Vec4 vec_lerp(Vec4 a, Vec4 b, float t) { return a * (1.0f - t) + b * t; }

Vec4 vec_smooth_lerp(Vec4 a, Vec4 b, float t) {
    // Eases in and out: t = 0.25 gives 0.0625 * 2.5 = 0.15625. t is not clamped, and past 1 the
    // curve turns back (1.5 gives 0).
    const float s = t * t * (3.0f - 2.0f * t);
    return vec_lerp(a, b, s);
}

Vec4 vec_clamp_length(Vec4 v, float max) {
    const float len = vec_length(v);
    return len > max ? v / len * max : v;
}

float vec_angle(Vec4 a, Vec4 b) {
    const float c = vec_dot(vec_normalize(a), vec_normalize(b));
    // Rounding can push the cosine of parallel vectors just past 1, where acos would answer NaN.
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

float vec3_angle(Vec3 a, Vec3 b) {
    const float c = dot(a, b) / (length(a) * length(b));
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

// Expands q v q* for the quaternion (u, w) without building a matrix. A quarter turn of (1, 0, 0)
// about z has u = (0, 0, 0.707) and w = 0.707; only the cross term is left, giving (0, 1, 0).
Vec3 vec3_rotate_axis_angle(Vec3 v, Vec3 axis, float angle) {
    const Vec3 u = axis / length(axis) * std::sin(angle / 2.0f);
    const float w = std::cos(angle / 2.0f);
    return v * (w * w - dot(u, u)) + u * (2.0f * dot(u, v)) + cross(u, v) * (2.0f * w);
}

Vec3 mat4_transform_vector(const Mat4& m, Vec3 v) {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Vec3 mat4_transform_point(const Mat4& m, Vec3 p) {
    const Vec3 r = mat4_transform_vector(m, p);
    return {r.x + m[12], r.y + m[13], r.z + m[14]};
}

Vec3 mat4_project_point(const Mat4& m, Vec3 p) {
    const Vec3 h = mat4_transform_point(m, p);
    // The bottom row, which mat4_transform_point leaves out. It is not checked for zero before the
    // divide.
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return {h.x / w, h.y / w, h.z / w};
}

Mat4 mat4_from_quat(Quat q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Each line of the initializer is one column, so the matrix reads transposed here.
    return {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),     0,
            2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),     0,
            2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y), 0,
            0,                       0,                       0,                       1};
}

Mat4 mat4_from_axis_angle(Vec3 axis, float angle) {
    const Vec3 u = axis / length(axis) * std::sin(angle / 2.0f);
    return mat4_from_quat({u.x, u.y, u.z, std::cos(angle / 2.0f)});
}

Mat4 mat4_mul(const Mat4& a, const Mat4& b) {
    Mat4 out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
    return out;
}

Mat4 mat4_translation(Vec3 t) {
    Mat4 m = kMat4Identity;
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
    return m;
}

Mat4 mat4_compose(Vec3 t, Quat r, Vec3 s) {
    Mat4 m = mat4_from_quat(r);
    // Scaling whole columns multiplies by S on the right, so scale acts along the object's own
    // axes before the rotation.
    for (int k = 0; k < 4; ++k) {
        m[k] *= s.x;
        m[4 + k] *= s.y;
        m[8 + k] *= s.z;
    }
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
    return m;
}

Quat quat_from_mat4(const Mat4& src) {
    Mat4 m = src;
    for (int c = 0; c < 3; ++c) {
        const float len = length({m[c * 4], m[c * 4 + 1], m[c * 4 + 2]});
        // A column scaled to zero stays zero instead of becoming NaN.
        if (len > 0)
            for (int r = 0; r < 3; ++r) m[c * 4 + r] /= len;
    }
    const float m00 = m[0], m11 = m[5], m22 = m[10];
    const float m10 = m[1], m20 = m[2], m01 = m[4], m21 = m[6], m02 = m[8], m12 = m[9];
    const float trace = m00 + m11 + m22;
    Quat q;
    // For a rotation the trace is 4w² - 1, so s is 1 / (4w). At or below zero w is too small to
    // divide by safely, and the branches below divide by the largest of x, y and z instead. A half
    // turn about x has diagonal 1, -1, -1: s = 4 and x = 1.
    if (trace > 0) {
        const float s = 0.5f / std::sqrt(trace + 1.0f);
        q = {(m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25f / s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = 2.0f * std::sqrt(std::max(1.0f + m00 - m11 - m22, 1e-12f));
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = 2.0f * std::sqrt(std::max(1.0f + m11 - m00 - m22, 1e-12f));
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = 2.0f * std::sqrt(std::max(1.0f + m22 - m00 - m11, 1e-12f));
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q;
}

Quat quat_mul(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat quat_from_euler_xyz(float a, float b, float c) {
    const Quat qx{std::sin(a / 2.0f), 0, 0, std::cos(a / 2.0f)};
    const Quat qy{0, std::sin(b / 2.0f), 0, std::cos(b / 2.0f)};
    const Quat qz{0, 0, std::sin(c / 2.0f), std::cos(c / 2.0f)};
    // As a product applies its right factor first, the turn about z comes first, then y, then x.
    return quat_mul(quat_mul(qx, qy), qz);
}

std::size_t upper_bound(const std::vector<float>& sorted, float x) {
    if (sorted.empty()) return 0;
    std::size_t b = 0, n = sorted.size();
    // The answer stays within b to b + n. For {1, 2, 2, 5} and x = 2, b moves to 2, 5 is rejected,
    // and the last test returns 3.
    while (n > 1) {
        const std::size_t half = n / 2;
        if (x >= sorted[b + half]) b += half;
        n -= half;
    }
    return x >= sorted[b] ? b + 1 : b;
}

}  // namespace tovu::physics
