#pragma once
// Types of four-dimensional and hyperbolic scenes: homogeneous 5x5
// transforms of 4-space, homogeneous 4-vectors, points of hyperbolic
// 4-space on the hyperboloid t^2 - x^2 - y^2 - z^2 - w^2 = 1 (t > 0), and a
// 4-D camera that carries a 3-D camera and the way the scene is shown.
#include <array>
#include <variant>

#include "gfx/camera3d.h"

namespace tovu::gfx {

// Row-major: element (r, c) is v[r * 5 + c]; acts on column vectors, the
// translation of a point in column 4.
struct Mat5 {
  std::array<float, 25> v{};
  bool operator==(const Mat5&) const = default;
};

struct Vec4H {
  float x = 0, y = 0, z = 0, w = 0, h = 1;  // h scales the translation column
  bool operator==(const Vec4H&) const = default;
};

struct HyperPoint4D {
  float t = 1, x = 0, y = 0, z = 0, w = 0;  // the origin by default
  bool operator==(const HyperPoint4D&) const = default;
};

// How the hyperbolic scene is shown: the Poincare ball (conformal), the
// Klein ball (straight geodesics), or the 3-space cut at w = slice.
struct PoincareBall {};
struct KleinBall {};
struct CrossSection {
  float slice = 0;
};
using HyperModel = std::variant<PoincareBall, KleinBall, CrossSection>;

struct Camera4D {
  Camera3D camera;
  HyperModel model;
  HyperPoint4D position;
  Mat5 orientation;
};

// Axis-aligned box of 3-space.
struct Aabb {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
};

Mat5 mat5_identity();
Mat5 mat5_translation(float x, float y, float z, float w);
Mat5 mat5_mul(const Mat5& a, const Mat5& b);
Vec4H mat5_transform(const Mat5& m, const Vec4H& v);
Mat5 mat5_transpose(const Mat5& m);

// acosh of the Minkowski product, which is held at 1 or more (so points off
// the hyperboloid by rounding give 0, not NaN).
float hyper_distance(const HyperPoint4D& a, const HyperPoint4D& b);

Camera4D camera4d_default();
Camera4D camera4d_new(HyperModel model);
// Along the geodesic leaving the position in the direction (x, y, z, w),
// renormalised onto the hyperboloid; a direction shorter than 1e-8 does
// nothing, a negative distance moves backwards.
void camera4d_translate(Camera4D& c, float x, float y, float z, float w, float distance);

}  // namespace tovu::gfx
