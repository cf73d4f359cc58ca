// 100,000 small triangles at 1920 x 1080, side by side in one run: image-
// sampled triangles lit by two point lights from a scene environment and
// flushed with the depth test; the same triangles untextured (lit in world
// space through the triangle pipeline); a plain flat fill of exactly the
// same screen triangles; each on one row worker and on all of them. Then
// the scene library's scanline renderer drawing the same count as one
// textured, lit mesh (it runs on the calling thread). Reports triangles
// per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "gfx/camera.h"
#include "gfx/face_light.h"
#include "gfx/flush.h"
#include "gfx/scene_renderer.h"
#include "gfx/span.h"
#include "gfx/textured.h"

namespace {

using namespace tovu::gfx;

class SingleRowWorker : public WorkerPool {
 public:
  size_t worker_count() const override { return 1; }
  void run(size_t tasks, const std::function<void(size_t)>& task) override {
    for (size_t i = 0; i < tasks; ++i) task(i);
  }
};

constexpr int kTriangles = 100000;

struct WorldTriangle {
  Point3 a, b, c;
  uint32_t colour;
};

// About 16 x 14 pixels each, spread over the frame at depths 0..8.
const std::vector<WorldTriangle>& world_triangles() {
  static const std::vector<WorldTriangle> tris = [] {
    std::vector<WorldTriangle> out;
    uint32_t seed = 12345;
    auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < kTriangles; ++i) {
      const float z = next() * 8.0f, t = z + 5.0f;
      const float x = (next() - 0.5f) * 1900.0f * t / 1080.0f, y = (next() - 0.5f) * 1060.0f * t / 1080.0f;
      const float s = t / 1080.0f;
      const uint32_t colour = static_cast<uint32_t>(next() * 16777215.0f);
      out.push_back({{x, y, z}, {x + 16 * s, y + 3 * s, z + 0.01f}, {x + 5 * s, y + 14 * s, z - 0.01f}, colour});
    }
    return out;
  }();
  return tris;
}

std::vector<PointLight> two_lights() {
  PointLight a, b;
  a.x = -4;
  a.y = -5;
  a.z = -2;
  b.x = 5;
  b.y = -1;
  b.z = 1;
  b.blue = 0.6f;
  b.intensity = 0.7f;
  return {a, b};
}

GfxContext frame_context() {
  GfxContext c = gfx_context_new();
  c.canvas.width = 1920;
  c.canvas.height = 1080;
  c.canvas.pixels.assign(1920 * 1080, 0);
  c.camera.fit_canvas(1920, 1080);
  c.depth_test = true;
  c.lights = two_lights();
  return c;
}

std::shared_ptr<const SampledImage> checker_image() {
  auto img = std::make_shared<SampledImage>();
  img->width = img->height = 64;
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) img->pixels.push_back(((x / 8 + y / 8) % 2) ? 0xFFE0D0B0u : 0xFF304060u);
  return img;
}

TexturedVertex textured_corner(const ViewCamera& cam, const Point3& p, float u, float v) {
  const Point3 s = camera_screen_point(cam, p[0], p[1], p[2]);
  const float q = 1.0f / (s[2] + cam.depth_offset);
  return {s[0], s[1], s[2], q, u * q, v * q, p[0] * q, p[1] * q, p[2] * q};
}

WorkerPool& pool_for(int64_t workers) {
  static SingleRowWorker one;
  return workers == 1 ? static_cast<WorkerPool&>(one) : shared_pool();
}

void report(benchmark::State& state, int64_t workers) {
  state.counters["triangles_per_second"] =
      benchmark::Counter(static_cast<double>(kTriangles) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["workers"] = static_cast<double>(pool_for(workers).worker_count());
}

void flush(GfxContext& c, std::vector<DrawCmd> commands, bool depth, WorkerPool& pool) {
  set_perspective_depth_offset(c.camera.depth_offset);
  flush_draw_list(std::move(commands), c.canvas.pixels, depth ? &c.depth : nullptr, depth, 1920, 1080, false, pool);
  benchmark::DoNotOptimize(c.canvas.pixels.data());
}

// Projection, queueing and the banded flush of image triangles lit by the
// environment's two point lights.
void BM_TexturedLitTriangles(benchmark::State& state) {
  GfxContext c = frame_context();
  const auto image = checker_image();
  auto env = std::make_shared<SceneEnvironment>();
  env->lights = two_lights();
  env->ambient = 0.25f;
  env->lighting = 1;
  WorkerPool& pool = pool_for(state.range(0));
  for (auto _ : state) {
    for (const WorldTriangle& t : world_triangles())
      queue_image_triangle_with(c.draw_list, textured_corner(c.camera, t.a, 0, 0), textured_corner(c.camera, t.b, 1, 0),
                                textured_corner(c.camera, t.c, 0, 1), image, 0xFFFFFF, {}, 1, env);
    flush(c, std::move(c.draw_list.commands), true, pool);
    c.draw_list.commands.clear();
  }
  report(state, state.range(0));
}
BENCHMARK(BM_TexturedLitTriangles)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// World lighting, clipping, projection and the banded flush, no texture.
void BM_LitTrianglesPipeline(benchmark::State& state) {
  GfxContext c = frame_context();
  WorkerPool& pool = pool_for(state.range(0));
  for (auto _ : state) {
    for (const WorldTriangle& t : world_triangles()) {
      c.colour = t.colour;
      draw_triangle3d(c, t.a, t.b, t.c);
    }
    flush(c, std::move(c.draw_list.commands), true, pool);
    c.draw_list.commands.clear();
  }
  report(state, state.range(0));
}
BENCHMARK(BM_LitTrianglesPipeline)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same screen triangles, one flat colour each, no depth.
void BM_FlatFillSameTriangles(benchmark::State& state) {
  GfxContext c = frame_context();
  std::vector<DrawCmd> flat;
  for (const WorldTriangle& t : world_triangles()) {
    const Point3 a = camera_screen_point(c.camera, t.a[0], t.a[1], t.a[2]);
    const Point3 b = camera_screen_point(c.camera, t.b[0], t.b[1], t.b[2]);
    const Point3 d = camera_screen_point(c.camera, t.c[0], t.c[1], t.c[2]);
    queue_depth_triangle(c.draw_list, t.colour, a[0], a[1], a[2], b[0], b[1], b[2], d[0], d[1], d[2]);
  }
  flat = c.draw_list.commands;
  WorkerPool& pool = pool_for(state.range(0));
  for (auto _ : state) flush(c, flat, false, pool);
  report(state, state.range(0));
}
BENCHMARK(BM_FlatFillSameTriangles)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// The scene library's renderer: the same triangles as one textured mesh
// under its directional light, through a camera matching the frame's.
void BM_SceneRendererTexturedMesh(benchmark::State& state) {
  GeometryBuilder b;
  for (const WorldTriangle& t : world_triangles()) {
    // The frame's camera looks along +z with y down; the library's along -z with y up.
    for (const auto& [p, uv] : {std::pair{t.a, std::array<float, 2>{0, 0}}, {t.b, {1, 0}}, {t.c, {0, 1}}}) {
      GeometryVertex v;
      v.position = {p[0], -p[1], -(p[2] + 5.0f)};
      v.uv = uv;
      v.normal = {0, 0, 1};
      geometry_builder_add_vertex(b, v);
    }
    const auto n = static_cast<uint32_t>(b.vertices.size());
    geometry_builder_add_triangle(b, n - 3, n - 2, n - 1);
  }
  const GeometryMesh mesh = geometry_builder_build(b);
  TextureData tex = texture_new(64, 64);
  for (size_t y = 0; y < 64; ++y)
    for (size_t x = 0; x < 64; ++x)
      texture_set_pixel(tex, x, y, ((x / 8 + y / 8) % 2) ? Color{0.9f, 0.8f, 0.7f, 1} : Color{0.2f, 0.25f, 0.4f, 1});
  const Material m = material_with_texture(Material{}, std::move(tex));
  Camera3D cam;
  cam.aspect = 1920.0f / 1080.0f;
  cam.projection = PerspectiveProjection{2.0f * std::atan(0.5f), 0.05f, 100.0f};
  Renderer r = renderer_new();
  for (auto _ : state) {
    renderer_begin_frame(r, 1920, 1080, {0, 0, 0, 1});
    render_mesh(r, mesh, Transform{}, m, cam);
    benchmark::DoNotOptimize(r.framebuffer.color.data());
  }
  report(state, 1);
}
BENCHMARK(BM_SceneRendererTexturedMesh)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
