/*
 * Implements the GpuBackend interface on the CPU and keeps one process-wide batch of triangles for
 * software drawing. A batch is started with collector_clear, filled by collector_add_fan and put
 * on the canvas by collector_draw, which rasterises into a private buffer and copies over the
 * covered pixels. Drawing leaves the batch in place, so the next one needs another clear. Access
 * to the batch goes through with_collector, which holds its lock.
 */
#include "gfx/cpu_backend.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "gfx/camera.h"
#include "gfx/worker_pool.h"

namespace tovu::gfx {
namespace {

struct Collector {
  std::mutex lock;
  // Set for good when a holder left by an exception: what the batch holds
  // may be half-written, so it is neither drawn nor emptied any more.
  bool failed = false;
  // Nine floats per triangle, x, y and depth for each corner, matched by position with one entry
  // in colours. Both vectors must grow together.
  std::vector<float> triangles;
  std::vector<uint32_t> colours;
};

Collector& collector() {
  static Collector c;
  return c;
}

// Runs `body` on the batch under its lock unless an earlier holder failed;
// a failure in `body` marks the batch failed and goes on to the caller.
template <class F>
auto with_collector(F body) -> decltype(body(std::declval<Collector&>())) {
  using Result = decltype(body(std::declval<Collector&>()));
  Collector& c = collector();
  // Held for the whole of body, so body must not call another collector function: std::mutex
  // cannot be locked twice by one thread.
  const std::lock_guard<std::mutex> hold(c.lock);
  if (c.failed) {
    if constexpr (std::is_void_v<Result>) return;
    else return Result{};
  }
  try {
    return body(c);
  } catch (...) {
    // Set while the lock is still held, so the next holder is sure to see it.
    c.failed = true;
    throw;
  }
}

// Minimum and maximum that ignore a NaN operand.
float min3(float a, float b, float c) { return std::fmin(std::fmin(a, b), c); }
float max3(float a, float b, float c) { return std::fmax(std::fmax(a, b), c); }

class CpuBackend final : public GpuBackend {
 public:
  std::string_view name() const override { return name_; }
  bool is_gpu() const override { return false; }
  uint32_t second_flag() const override { return 0; }

  void gravity_accelerations(std::span<const float> pos, std::span<const float> masses, float g, float softening,
                             std::span<float> out) const override {
    const size_t n = masses.size();
    // Spans too short for n bodies leave out untouched.
    if (n == 0 || pos.size() < 3 * n || out.size() < 3 * n) return;
    const float soft2 = softening * softening;
    // Each index writes its own three outputs while the others read pos, so out must not overlap
    // pos.
    shared_pool().run(n, [&](size_t i) {
      const float xi = pos[3 * i], yi = pos[3 * i + 1], zi = pos[3 * i + 2];
      float ax = 0, ay = 0, az = 0;
      for (size_t j = 0; j < n; ++j) {
        // Without softening, a body's distance to itself is zero and its term would be NaN.
        if (j == i) continue;
        const float dx = pos[3 * j] - xi, dy = pos[3 * j + 1] - yi, dz = pos[3 * j + 2] - zi;
        const float r2 = dz * dz + (dy * dy + dx * dx) + soft2;
        const float inv = 1.0f / std::sqrt(r2);
        // The cube covers both the inverse square law and the scaling of dx, dy, dz to unit
        // length. At distance 2 with g * mass = 8 and no softening, f is 1 and the acceleration is
        // 2, which is 8 / 4.
        const float f = (g * masses[j]) * (inv * inv * inv);
        ax += dx * f;
        ay += dy * f;
        az += dz * f;
      }
      out[3 * i] = ax;
      out[3 * i + 1] = ay;
      out[3 * i + 2] = az;
    });
  }

  void project_points(std::span<const float> points, const GpuCamera& c, std::span<float> out) const override {
    // Only whole points that fit both spans are handled; leftover floats in out keep their values.
    const size_t n = std::min(out.size() / 3, points.size() / 3);
    if (n == 0) return;
    shared_pool().run(n, [&](size_t k) {
      const float dx = points[3 * k] - c.eye_x, dy = points[3 * k + 1] - c.eye_y, dz = points[3 * k + 2] - c.eye_z;
      // Yaw is applied first, and its zr then feeds the pitch rotation for depth and yr.
      const float zr = dz * c.cos_yaw + dx * c.sin_yaw;
      const float xr = dx * c.cos_yaw - dz * c.sin_yaw;
      const float depth = c.cos_pitch * zr + dy * c.sin_pitch;
      const float yr = dy * c.cos_pitch - zr * c.sin_pitch;
      // The perspective divide includes depth_offset, but the depth written out does not.
      const float w = c.depth_offset + depth;
      out[3 * k] = xr * c.scale / w + c.centre_x;
      out[3 * k + 1] = yr * c.scale / w + c.centre_y;
      out[3 * k + 2] = depth;
    });
  }

  void raster_triangles(const RasterJob& job, std::vector<uint32_t>& pixels) const override {
    // The qualifier picks the free function; without it the name would find this member and call
    // itself without end.
    gfx::raster_triangles(job, pixels);
  }

 private:
  std::string name_ = "CPU";
};

}  // namespace

GpuCamera gpu_camera_of(const ViewCamera& v) {
  // Filled by position, so this order must follow the field order of GpuCamera, cosine before
  // sine.
  return {v.yaw_cos, v.yaw_sin, v.pitch_cos, v.pitch_sin, v.centre_x, v.centre_y,
          v.focal,   v.depth_offset, v.pos_x, v.pos_y, v.pos_z};
}

const GpuBackend& gpu_backend() {
  // A function-local static is initialised once, with concurrent first
  // callers waiting for it.
  static const GpuBackend* const backend = new CpuBackend();
  // The object is never deleted, so the reference stays valid until the program ends.
  return *backend;
}

std::string_view gpu_name() { return gpu_backend().name(); }
bool gpu_active() { return gpu_backend().is_gpu(); }
uint32_t gpu_second_flag() { return gpu_backend().second_flag(); }

void raster_triangles(const RasterJob& job, std::vector<uint32_t>& pixels) {
  if (job.width == 0 || job.height == 0) return;
  const size_t n = job.width * job.height;
  // A buffer that is too small is left as it was; otherwise its first n pixels are cleared, even
  // when there is nothing to draw.
  if (pixels.size() < n) return;
  // Larger z is nearer and 0 is the empty background, so only positive depths can be drawn.
  std::vector<float> depth(n, 0.0f);
  std::fill(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(n), 0u);
  // An incomplete last triangle, or one without a colour, is ignored.
  const size_t count = std::min(job.triangle_floats / 9, job.colour_count);
  for (size_t t = 0; t < count; ++t) {
    const float* p = job.triangles + 9 * t;
    const float ax = p[0] - job.origin_x, ay = p[1] - job.origin_y, az = p[2];
    const float bx = p[3] - job.origin_x, by = p[4] - job.origin_y, bz = p[5];
    const float cx = p[6] - job.origin_x, cy = p[7] - job.origin_y, cz = p[8];
    // Twice the signed area. Dividing by it makes the weights positive inside for either corner
    // order, so both facings are drawn. The negated test below also drops NaN.
    const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    if (!(std::fabs(area) >= 1e-12f)) continue;
    // Pixel centres sit at half coordinates, hence the 0.5. Corners spanning x 2.5 to 6.2 give
    // columns 2 to 6, and the weights then decide each pixel.
    const int64_t x_lo = std::max<int64_t>(platform::saturate_i64(std::floor(min3(ax, bx, cx) - 0.5f)), 0);
    const int64_t y_lo = std::max<int64_t>(platform::saturate_i64(std::floor(min3(ay, by, cy) - 0.5f)), 0);
    const int64_t x_hi = std::max<int64_t>(
        std::min<int64_t>(platform::saturate_i64(std::ceil(max3(ax, bx, cx) - 0.5f)), static_cast<int64_t>(job.width) - 1), -1);
    const int64_t y_hi = std::max<int64_t>(
        std::min<int64_t>(platform::saturate_i64(std::ceil(max3(ay, by, cy) - 0.5f)), static_cast<int64_t>(job.height) - 1), -1);
    if (y_lo > y_hi || x_lo > x_hi) continue;
    const float inv = 1.0f / area;
    // The top byte marks the pixel as covered, so collector_draw can tell a black triangle from an
    // untouched 0.
    const uint32_t colour = job.colours[t] | 0xFF000000u;
    for (int64_t y = y_lo; y <= y_hi; ++y) {
      const float py = static_cast<float>(y) + 0.5f;
      for (int64_t x = x_lo; x <= x_hi; ++x) {
        const float px = static_cast<float>(x) + 0.5f;
        const float wa = ((bx - px) * (cy - py) - (by - py) * (cx - px)) * inv;
        // The small tolerance lets triangles that share an edge both claim pixels on it, so
        // rounding leaves no cracks between them.
        if (wa < -1e-4f) continue;
        const float wb = ((cx - px) * (ay - py) - (ax - px) * (cy - py)) * inv;
        if (wb < -1e-4f) continue;
        const float wc = 1.0f - wa - wb;
        if (wc < -1e-4f) continue;
        const float z = wc * cz + (wb * bz + wa * az);
        if (!(z > 0.0f)) continue;
        const size_t i = static_cast<size_t>(y) * job.width + static_cast<size_t>(x);
        // At equal depth the later triangle wins.
        if (z < depth[i]) continue;
        depth[i] = z;
        pixels[i] = colour;
      }
    }
  }
}

void collector_clear() {
  with_collector([](Collector& c) {
    c.triangles.clear();
    c.colours.clear();
  });
}

void collector_add_fan(const std::vector<float>& xy, const std::vector<float>& depth, uint32_t colour) {
  const size_t n = std::min(xy.size() / 2, depth.size());
  if (n < 3) return;
  with_collector([&](Collector& c) {
    // Every triangle shares corner 0: five corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4). This
    // covers a convex outline.
    for (size_t i = 2; i < n; ++i) {
      for (size_t k : {size_t{0}, i - 1, i}) {
        c.triangles.push_back(xy[2 * k]);
        c.triangles.push_back(xy[2 * k + 1]);
        c.triangles.push_back(depth[k]);
      }
      c.colours.push_back(colour);
    }
  });
}

size_t collector_draw(const PixelWindow& canvas, int64_t x, int64_t y, int64_t w, int64_t h, int64_t clip_x0,
                      int64_t clip_y0, int64_t clip_x1, int64_t clip_y1) {
  // Intersects the requested rectangle, the canvas and the clip box, with right and bottom ends
  // exclusive. For x = -5, w = 20 and a clip of 0 to 10 on a wide canvas, columns 0 to 9 remain.
  const int64_t x0 = std::max({x, int64_t{0}, clip_x0}), y0 = std::max({y, int64_t{0}, clip_y0});
  const int64_t x1 = std::min({x + w, static_cast<int64_t>(canvas.width), clip_x1});
  const int64_t y1 = std::min({y + h, static_cast<int64_t>(canvas.height), clip_y1});
  if (x1 <= x0 || y1 <= y0) return 0;
  return with_collector([&](Collector& c) -> size_t {
    if (c.colours.empty()) return 0;
    const size_t bw = static_cast<size_t>(x1 - x0), bh = static_cast<size_t>(y1 - y0);
    std::vector<uint32_t> buffer(bw * bh, 0);
    // Triangles are in canvas coordinates; the origin shifts them so that (x0, y0) becomes the
    // buffer's first pixel.
    RasterJob job{c.triangles.data(), c.triangles.size(), c.colours.data(), c.colours.size(), bw, bh,
                  static_cast<float>(x0), static_cast<float>(y0)};
    raster_triangles(job, buffer);
    for (size_t r = 0; r < bh; ++r) {
      for (size_t k = 0; k < bw; ++k) {
        const uint32_t v = buffer[r * bw + k];
        // No triangle covered this pixel, so the canvas keeps what it had.
        if (v == 0) continue;
        const size_t i = (static_cast<size_t>(y0) + r) * canvas.width + static_cast<size_t>(x0) + k;
        if (i < canvas.count) canvas.pixels[i] = v & 0xFFFFFFu;
      }
    }
    // The size of the whole batch, including triangles that were hidden or fell outside the
    // rectangle.
    return c.colours.size();
  });
}

}  // namespace tovu::gfx
