#pragma once
// The process-wide rendering backend (the processor, named "CPU") with its
// depth-tested flat triangle rasteriser, and the process-wide collector of
// triangles that program-side meshes hand to it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gfx/pixels.h"

namespace tovu::gfx {

struct ViewCamera;

struct RasterJob {
  const float* triangles = nullptr;  // nine floats a triangle: x, y, z of each corner (larger z is nearer)
  size_t triangle_floats = 0;
  const uint32_t* colours = nullptr;  // 0xRRGGBB, one a triangle
  size_t colour_count = 0;
  size_t width = 0, height = 0;
  float origin_x = 0, origin_y = 0;  // subtracted from every corner
};

// Clears width x height pixels to 0 and draws the triangles, keeping the
// nearest; a drawn pixel is its colour with the top byte 0xFF.
void raster_triangles(const RasterJob& job, std::vector<uint32_t>& pixels);

// The first eleven values of the graphics context's camera, in its order.
struct GpuCamera {
  float cos_yaw = 1, sin_yaw = 0, cos_pitch = 1, sin_pitch = 0;
  float centre_x = 0, centre_y = 0, scale = 1, depth_offset = 0;
  float eye_x = 0, eye_y = 0, eye_z = 0;
};
GpuCamera gpu_camera_of(const ViewCamera& cam);

// Bulk work a backend does for the whole process. Every operation only reads
// the backend and writes the caller's buffers, so any thread may call it.
class GpuBackend {
 public:
  virtual ~GpuBackend() = default;
  virtual std::string_view name() const = 0;
  virtual bool is_gpu() const = 0;
  virtual uint32_t second_flag() const = 0;
  // Softened gravity of n = masses.size() bodies (x, y, z each in positions)
  // into out[3i..3i+2]; each body's sum runs over the others in ascending
  // order, so the result does not depend on the worker count. The caller
  // gives at least 3n floats in positions and out; no masses leaves out as
  // it was.
  virtual void gravity_accelerations(std::span<const float> positions, std::span<const float> masses, float g,
                                     float softening, std::span<float> out) const = 0;
  // Screen x, y and view depth (without the offset) of each point into out,
  // three floats a point; out.size() / 3 points, points holds at least as
  // many floats. No clipping: callers filter by depth.
  virtual void project_points(std::span<const float> points, const GpuCamera& cam, std::span<float> out) const = 0;
  virtual void raster_triangles(const RasterJob& job, std::vector<uint32_t>& pixels) const = 0;
};

// The process-wide backend (the processor's, named "CPU"), made on the first
// call from any thread and never released.
const GpuBackend& gpu_backend();
std::string_view gpu_name();
bool gpu_active();
uint32_t gpu_second_flag();

// The collector: empties it; adds a polygon as a fan of one colour (x, y
// pairs with one depth per vertex); draws what it holds into the canvas
// rectangle [x, x + w) x [y, y + h) cut to the canvas and the clip, copying
// covered pixels. Answers how many triangles were drawn (0 when none).
// A call that fails part-way (an exception under the collector's lock)
// leaves the collector unusable for good: later draws answer 0 and draw
// nothing, and neither clearing nor adding changes it.
void collector_clear();
void collector_add_fan(const std::vector<float>& xy, const std::vector<float>& depth, uint32_t colour);
size_t collector_draw(const PixelWindow& canvas, int64_t x, int64_t y, int64_t w, int64_t h,
                      int64_t clip_x0, int64_t clip_y0, int64_t clip_x1, int64_t clip_y1);

}  // namespace tovu::gfx
