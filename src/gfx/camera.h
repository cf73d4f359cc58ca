#pragma once
// The 3-D view camera and its projection: a world point is optionally pulled
// by the lens warp, then seen from the camera's yaw, pitch and roll and
// divided by its depth in front of the eye. Single precision throughout, so
// projected frames do not change with the caller's arithmetic.
#include <array>
#include <cstddef>
#include <cstdint>

namespace tovu::gfx {

struct DrawList;

struct ViewCamera {
  float yaw_cos = 1.0f, yaw_sin = 0.0f;
  float pitch_cos = 1.0f, pitch_sin = 0.0f;
  float centre_x = 960.0f, centre_y = 540.0f;
  float focal = 1080.0f;
  float depth_offset = 5.0f;  // the camera distance; also the perspective-correct depth offset of the flush
  float pos_x = 0.0f, pos_y = 0.0f, pos_z = 0.0f;
  float roll_cos = 1.0f, roll_sin = 0.0f;
  float warp_radius = 0.0f, warp_bend = 0.0f;  // lens warp off while the radius is 0
  float warp_cx = 0.0f, warp_cy = 0.0f, warp_cz = 0.0f;
  // Centre, focal scale and depth offset for a canvas of w x h pixels.
  void fit_canvas(size_t w, size_t h) {
    centre_x = static_cast<float>(w) / 2.0f;
    centre_y = static_cast<float>(h) / 2.0f;
    focal = static_cast<float>(h);
    depth_offset = 5.0f;
  }
};

using Point3 = std::array<float, 3>;

// The point after the lens warp (unchanged while the warp radius is 0 or
// less, and faded out near the eye and far from the view axis).
Point3 camera_warp_point(const ViewCamera& cam, float x, float y, float z);

// Depth of the warped point along the view axis, relative to the camera
// position: the eye sits at minus the camera distance.
float camera_view_depth(const ViewCamera& cam, float x, float y, float z);

// (canvas x, canvas y, relative depth) of the warped point. The caller makes
// sure the point lies in front of the near depth.
Point3 camera_screen_point(const ViewCamera& cam, float x, float y, float z);

// Relative depth of the near plane: a true depth of 0.05 in front of the eye.
inline float camera_near_depth(const ViewCamera& cam) { return 0.05f - cam.depth_offset; }

// Clips a world segment to the near plane (an end behind it moves along the
// segment to the crossing), projects both ends and queues the segment at the
// mean of their depths less `depth_bias` (a positive bias sorts the segment
// in front of a surface at the same depth). False when the whole segment
// lies behind.
bool queue_world_segment(DrawList& list, const ViewCamera& cam, uint32_t colour, Point3 a, Point3 b,
                         float depth_bias = 0.0f);

}  // namespace tovu::gfx
