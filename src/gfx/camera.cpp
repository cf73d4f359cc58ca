/*
 * Projects world points to the canvas and queues near-clipped line segments. Each point goes
 * through camera_warp_point, then view_frame, and camera_screen_point finally applies roll and the
 * perspective divide. Depths passed around are relative to the camera position; adding
 * depth_offset gives the distance from the eye.
 */
#include "gfx/camera.h"

#include <algorithm>
#include <cmath>

#include "gfx/draw_list.h"

namespace tovu::gfx {
namespace {

struct ViewFrame {
  float side, up, depth;
};

// Turns by yaw, then pitch. Roll is left to camera_screen_point because it does not change depth.
ViewFrame view_frame(const ViewCamera& c, float x, float y, float z) {
  const float dx = x - c.pos_x, dy = y - c.pos_y, dz = z - c.pos_z;
  const float forward = c.yaw_cos * dz + c.yaw_sin * dx;
  const float side = c.yaw_cos * dx - c.yaw_sin * dz;
  const float up = c.pitch_cos * dy - c.pitch_sin * forward;
  const float depth = c.pitch_cos * forward + c.pitch_sin * dy;
  return {side, up, depth};
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

Point3 camera_warp_point(const ViewCamera& c, float x, float y, float z) {
  const float radius = c.warp_radius;
  if (!(radius > 0.0f)) return {x, y, z};
  const ViewFrame f = view_frame(c, x, y, z);
  const float t = f.depth + c.depth_offset;
  // v is the blend weight of the warp: 0 up to 1 unit from the eye, 0.5 at 4 and full from 7.
  float v = clamp01((t - 1.0f) / 6.0f);
  // Written negated so that a NaN weight also returns the point unchanged.
  if (!(v > 0.0f)) return {x, y, z};
  const float half_width = std::max(c.centre_x / std::max(c.focal, 1.0f), 0.05f);
  // Distance from the view axis in half canvas widths: rho 1 lies level with the left or right
  // edge. The weight below is full up to 1.2 and gone at 1.8.
  const float rho = std::sqrt(f.side * f.side + f.up * f.up) / (std::max(t, 0.1f) * half_width);
  v *= clamp01((1.8f - rho) / 0.6f);
  if (!(v > 0.0f)) return {x, y, z};
  float ox = x - c.warp_cx, oz = z - c.warp_cz;
  const float e = std::sqrt(ox * ox + oz * oz);
  if (e > 0.0001f) {
    // Squeezes the horizontal distance to stay within the radius: with radius 10, a point 10 away
    // lands at 7.6, while near points hardly move.
    const float s = radius * std::tanh(e / radius) / e;
    ox *= s;
    oz *= s;
  }
  const float along = c.yaw_cos * oz + c.yaw_sin * ox;
  const float across = c.yaw_cos * ox - c.yaw_sin * oz;
  const float q = c.warp_bend * (along * along - across * across) / radius;
  const float j = std::clamp((y - c.warp_cy) / 12.0f, -1.0f, 1.0f);
  // Height bends by at most 9 units, up along one horizontal axis and down along the other. The
  // factor j is 0 at warp_cy and reverses the bend below it.
  return {x + v * (c.warp_cx + ox - x), y + v * 9.0f * std::tanh(q / 9.0f) * j, z + v * (c.warp_cz + oz - z)};
}

float camera_view_depth(const ViewCamera& c, float x, float y, float z) {
  const Point3 w = camera_warp_point(c, x, y, z);
  return view_frame(c, w[0], w[1], w[2]).depth;
}

Point3 camera_screen_point(const ViewCamera& c, float x, float y, float z) {
  const Point3 w = camera_warp_point(c, x, y, z);
  const ViewFrame f = view_frame(c, w[0], w[1], w[2]);
  const float rx = f.side * c.roll_cos - f.up * c.roll_sin;
  const float ry = f.side * c.roll_sin + f.up * c.roll_cos;
  const float true_depth = f.depth + c.depth_offset;
  return {c.centre_x + c.focal * rx / true_depth, c.centre_y + c.focal * ry / true_depth, f.depth};
}

bool queue_world_segment(DrawList& list, const ViewCamera& cam, uint32_t colour, Point3 a, Point3 b,
                         float depth_bias) {
  const float near = camera_near_depth(cam);
  const float da = camera_view_depth(cam, a[0], a[1], a[2]);
  const float db = camera_view_depth(cam, b[0], b[1], b[2]);
  if (da <= near && db <= near) return false;
  // A NaN depth compares false both ways: such an end is not moved.
  auto move_to_near = [near](Point3& p, const Point3& other, float dp, float dother) {
    // With near -4.95 and depths -6.95 and 3.05, t is 2 / 10, so the end moves a fifth of the way.
    const float t = (near - dp) / (dother - dp);
    for (int k = 0; k < 3; ++k) p[k] += t * (other[k] - p[k]);
  };
  // At most one end moves, since both lying behind has already returned.
  if (da <= near) move_to_near(a, b, da, db);
  else if (db <= near) move_to_near(b, a, db, da);
  const Point3 pa = camera_screen_point(cam, a[0], a[1], a[2]);
  const Point3 pb = camera_screen_point(cam, b[0], b[1], b[2]);
  queue_depth_segment(list, (pa[2] + pb[2]) / 2.0f - depth_bias, colour, pa[0], pa[1], pb[0], pb[1]);
  return true;
}

}  // namespace tovu::gfx
