// The view camera: depth and canvas position of world points, the lens
// warp, and world segments clipped at the near plane and queued.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/camera.h"
#include "gfx/draw_list.h"

namespace tovu::gfx {
namespace {

ViewCamera yawed(float angle) {
  ViewCamera c;
  c.yaw_cos = std::cos(angle);
  c.yaw_sin = std::sin(angle);
  return c;
}

TEST(Camera, DepthAndCanvasPosition) {
  struct Case {
    const char* what;
    ViewCamera cam;
    Point3 world;
    Point3 screen;  // canvas x, canvas y, relative depth
  };
  ViewCamera moved;
  moved.pos_x = 1;
  moved.pos_z = -2;
  ViewCamera rolled;
  rolled.roll_cos = 0;
  rolled.roll_sin = 1;
  ViewCamera pitched;  // looking 90 degrees down: world +y is ahead
  pitched.pitch_cos = 0;
  pitched.pitch_sin = 1;
  ViewCamera small;
  small.fit_canvas(200, 100);
  const Case cases[] = {
      {"at the camera position", ViewCamera{}, {0, 0, 0}, {960, 540, 0}},
      {"right and down", ViewCamera{}, {1, 2, 0}, {960 + 1080.0f / 5, 540 + 2 * 1080.0f / 5, 0}},
      {"farther", ViewCamera{}, {1, 0, 5}, {960 + 108, 540, 5}},
      {"nearer", ViewCamera{}, {1, 0, -3}, {960 + 540, 540, -3}},
      {"camera moved", moved, {2, 0, 0}, {960 + 1080.0f / 7, 540, 2}},
      {"yawed a quarter turn: +x ahead, +z to the left", yawed(std::acos(-1.0f) / 2), {5, 0, 1},
       {960 - 108, 540, 5}},
      {"rolled a quarter turn", rolled, {1, 0, 0}, {960, 540 + 216, 0}},
      {"pitched down", pitched, {0, 5, 1}, {960, 540 - 108, 5}},
      {"fitted to 200 x 100", small, {1, 0, 0}, {100 + 20, 50, 0}},
  };
  for (const Case& c : cases) {
    const Point3 s = camera_screen_point(c.cam, c.world[0], c.world[1], c.world[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[k], c.screen[k], 2e-4f) << c.what << " [" << k << "]";
    EXPECT_NEAR(camera_view_depth(c.cam, c.world[0], c.world[1], c.world[2]), c.screen[2], 1e-6f) << c.what;
  }
  EXPECT_FLOAT_EQ(camera_near_depth(ViewCamera{}), 0.05f - 5.0f);
}

TEST(Camera, LensWarp) {
  ViewCamera cam;
  cam.warp_radius = 2;
  const float pulled = 2 * std::tanh(5.0f);
  struct Case {
    const char* what;
    float bend;
    Point3 in, out;
  };
  const Case cases[] = {
      // Far ahead on the axis: fully warped, pulled inside the radius.
      {"far on the axis", 0, {0, 0, 10}, {0, 0, pulled}},
      // Near the eye (true depth below 1): untouched.
      {"near the eye", 0, {0, 0, -4.5f}, {0, 0, -4.5f}},
      // Far off the axis (more than 1.8 half-widths): untouched.
      {"off the axis", 0, {40, 0, 10}, {40, 0, 10}},
      // The saddle lifts a point above the centre by 9 tanh(Q / 9) J.
      {"saddle", 1, {0, 6, 10}, {0, 6 + 9 * std::tanh(pulled * pulled / 2 / 9) * 0.5f, pulled}},
  };
  for (const Case& c : cases) {
    cam.warp_bend = c.bend;
    const Point3 w = camera_warp_point(cam, c.in[0], c.in[1], c.in[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[k], c.out[k], 1e-5f) << c.what << " [" << k << "]";
  }
  cam.warp_bend = 0;
  // Depth and projection are taken on the warped point.
  EXPECT_NEAR(camera_view_depth(cam, 0, 0, 10), pulled, 1e-5f);
  EXPECT_NEAR(camera_screen_point(cam, 0, 1, 10)[2], pulled, 1e-3f);
  // Radius 0 or below: off.
  cam.warp_radius = -1;
  EXPECT_EQ(camera_warp_point(cam, 0, 0, 10), (Point3{0, 0, 10}));
}

TEST(Camera, WorldSegmentsAreClippedAtTheNearPlane) {
  const ViewCamera cam;  // near plane at z = -4.95
  struct Case {
    const char* what;
    Point3 a, b;
    bool queued;
    Point3 a_world, b_world;  // after clipping
  };
  const Case cases[] = {
      {"in front", {0, 0, 0}, {1, 0, 5}, true, {0, 0, 0}, {1, 0, 5}},
      {"both behind", {0, 0, -6}, {1, 1, -5}, false, {}, {}},
      {"both on the plane", {0, 0, -4.95f}, {1, 0, -4.95f}, false, {}, {}},
      {"first behind", {0, 0, -10}, {0, 2, 0}, true, {0, 2 * 5.05f / 10, -4.95f}, {0, 2, 0}},
      {"second behind", {2, 0, 5}, {2, 0, -15}, true, {2, 0, 5}, {2, 0, -4.95f}},
  };
  for (const Case& c : cases) {
    DrawList list;
    EXPECT_EQ(queue_world_segment(list, cam, 0x123456, c.a, c.b), c.queued) << c.what;
    ASSERT_EQ(list.commands.size(), c.queued ? 1u : 0u) << c.what;
    if (!c.queued) continue;
    const DrawCmd& cmd = list.commands[0];
    const Point3 pa = camera_screen_point(cam, c.a_world[0], c.a_world[1], c.a_world[2]);
    const Point3 pb = camera_screen_point(cam, c.b_world[0], c.b_world[1], c.b_world[2]);
    EXPECT_EQ(cmd.kind, kSegment);
    EXPECT_EQ(cmd.colour, 0x123456u);
    EXPECT_NEAR(cmd.x[0], pa[0], 0.02f) << c.what;
    EXPECT_NEAR(cmd.y[0], pa[1], 0.02f) << c.what;
    EXPECT_NEAR(cmd.x[1], pb[0], 0.02f) << c.what;
    EXPECT_NEAR(cmd.y[1], pb[1], 0.02f) << c.what;
    EXPECT_NEAR(cmd.sort_depth, (c.a_world[2] + c.b_world[2]) / 2, 1e-5f) << c.what;
  }
}

}  // namespace
}  // namespace tovu::gfx
