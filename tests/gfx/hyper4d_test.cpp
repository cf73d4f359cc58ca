// Five-by-five transforms, hyperbolic distance and the 4-D camera's
// geodesic moves.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/hyper4d.h"

using namespace tovu::gfx;

TEST(Hyper4d, Mat5) {
  const Mat5 t = mat5_translation(1, 2, 3, 4);
  EXPECT_EQ(mat5_transform(t, {0, 0, 0, 0, 1}), (Vec4H{1, 2, 3, 4, 1}));
  EXPECT_EQ(mat5_transform(t, {5, 6, 7, 8, 0}), (Vec4H{5, 6, 7, 8, 0}));  // a direction does not move
  EXPECT_EQ(mat5_transform(t, {0, 0, 0, 0, 2}), (Vec4H{2, 4, 6, 8, 2}));
  EXPECT_EQ(mat5_mul(t, mat5_identity()), t);
  EXPECT_EQ(mat5_mul(t, mat5_translation(-1, -2, -3, -4)), mat5_identity());
  const Mat5 tt = mat5_transpose(t);
  EXPECT_EQ(tt.v[20], 1.0f);  // the translation moved to row 4
  EXPECT_EQ(tt.v[4], 0.0f);
  EXPECT_EQ(mat5_transpose(tt), t);
  // Row by column: a x b applies b first.
  Mat5 swap_xy = mat5_identity();
  swap_xy.v[0] = 0, swap_xy.v[1] = 1, swap_xy.v[5] = 1, swap_xy.v[6] = 0;
  EXPECT_EQ(mat5_transform(mat5_mul(swap_xy, t), {0, 0, 0, 0, 1}), (Vec4H{2, 1, 3, 4, 1}));
}

TEST(Hyper4d, Distance) {
  const HyperPoint4D o;
  EXPECT_EQ(hyper_distance(o, o), 0.0f);
  EXPECT_NEAR(hyper_distance(o, {std::cosh(1.0f), std::sinh(1.0f), 0, 0, 0}), 1.0f, 1e-3f);
  EXPECT_EQ(hyper_distance(o, {0.5f, 0, 0, 0, 0}), 0.0f);  // a product below 1
}

TEST(Hyper4d, CameraTranslate) {
  const Camera4D def = camera4d_default();
  EXPECT_TRUE(std::holds_alternative<PoincareBall>(def.model));
  EXPECT_EQ(def.position, HyperPoint4D{});
  EXPECT_EQ(def.orientation, mat5_identity());
  const auto& p = std::get<PerspectiveProjection>(def.camera.projection);
  EXPECT_FLOAT_EQ(p.fov_y, 1.0471976f);
  EXPECT_FLOAT_EQ(def.camera.aspect, 16.0f / 9.0f);
  Camera4D c = camera4d_new(CrossSection{0.25f});
  EXPECT_EQ(std::get<CrossSection>(c.model).slice, 0.25f);
  camera4d_translate(c, 2, 0, 0, 0, 0.8f);
  EXPECT_NEAR(c.position.t, std::cosh(0.8f), 1e-5f);
  EXPECT_NEAR(c.position.x, std::sinh(0.8f), 1e-5f);
  EXPECT_NEAR(hyper_distance(HyperPoint4D{}, c.position), 0.8f, 2e-3f);
  camera4d_translate(c, 1, 0, 0, 0, -0.8f);  // backwards, home again
  EXPECT_NEAR(c.position.t, 1.0f, 1e-5f);
  EXPECT_NEAR(c.position.x, 0.0f, 1e-5f);
  const HyperPoint4D before = c.position;
  camera4d_translate(c, 0, 0, 0, 0, 3);
  camera4d_translate(c, 0, 1e-9f, 0, 0, 3);
  EXPECT_EQ(c.position, before);
  // Only a short direction is passed over: a NaN one moves the camera to NaN.
  Camera4D lost = c;
  camera4d_translate(lost, 0, NAN, 0, 0, 3);
  EXPECT_TRUE(std::isnan(lost.position.t));
  EXPECT_TRUE(std::isnan(lost.position.y));
  // Moves in two directions stay on the hyperboloid.
  camera4d_translate(c, 0, 1, 0, 0, 1.2f);
  camera4d_translate(c, 0, 0, 1, 1, 0.7f);
  const HyperPoint4D& q = c.position;
  EXPECT_NEAR(q.t * q.t - q.x * q.x - q.y * q.y - q.z * q.z - q.w * q.w, 1.0f, 1e-4f);
  EXPECT_GT(q.t, 0.0f);
}
