// Whole 3-D frames: bit-identical results whatever the number of row
// workers, and the golden picture of a lit, textured, toon-shaded scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "gfx/face_light.h"
#include "gfx/flush.h"
#include "gfx/image.h"
#include "gfx/shape_draw.h"
#include "gfx/span.h"
#include "gfx/textured.h"
#include "gfx/toon_pass.h"

using namespace tovu::gfx;

namespace {

// Runs every task on the calling thread but claims `n` workers, so the
// flush cuts the frame into as many bands as a pool of that size would.
class SceneSerialPool : public WorkerPool {
 public:
  explicit SceneSerialPool(size_t n) : n_(n) {}
  size_t worker_count() const override { return n_; }
  void run(size_t tasks, const std::function<void(size_t)>& task) override {
    // Bands run one after another in index order, so a difference between worker counts comes from
    // where the frame is cut and not from thread timing.
    for (size_t i = 0; i < tasks; ++i) task(i);
  }

 private:
  size_t n_;
};

std::shared_ptr<SampledImage> checker_image() {
  auto img = std::make_shared<SampledImage>();
  img->width = img->height = 8;
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) img->pixels.push_back(((x ^ y) & 1) ? 0xFFF0C040u : 0xFF3060D0u);
  return img;
}

// A perspective-correct vertex of a textured floor quad.
TexturedVertex floor_vertex(const ViewCamera& cam, float x, float y, float z, float u, float v) {
  const Point3 s = camera_screen_point(cam, x, y, z);
  // 1/depth, u/depth and v/depth change linearly across the screen, while u and v themselves do
  // not. The vertex therefore carries each value times q, world position included, and dividing by
  // the interpolated q gives it back per pixel.
  const float q = 1.0f / (s[2] + cam.depth_offset);
  return {s[0], s[1], s[2], q, u * q, v * q, x * q, y * q, z * q};
}

// A lit, textured, toon-shaded scene on a canvas of w x h.
GfxContext build_scene(size_t w, size_t h) {
  GfxContext c = gfx_context_new();
  c.canvas.width = w;
  c.canvas.height = h;
  c.canvas.pixels.assign(w * h, 0x101820);
  // The floor corners are projected while the scene is built, so the camera has to be complete
  // before floor_vertex is called.
  c.camera.fit_canvas(w, h);
  c.camera.pitch_cos = 0.95f;
  // The pair must stay a cosine and sine of one angle (0.9025 + 0.0975 = 1), or the pitch would
  // also scale the scene.
  c.camera.pitch_sin = 0.31224990f;
  c.camera.pos_y = -0.6f;
  c.depth_test = true;
  PointLight key;
  key.x = -3;
  key.y = -4;
  key.z = -3;
  key.red = 1.0f;
  key.green = 0.95f;
  key.blue = 0.85f;
  PointLight fill;
  fill.x = 4;
  fill.y = -1;
  fill.z = 1;
  fill.red = 0.3f;
  fill.green = 0.4f;
  fill.blue = 1.0f;
  fill.intensity = 0.6f;
  c.lights = {key, fill};
  c.ambient = 0.25f;
  c.shading.rim_strength = 0.2f;
  // The floor: an image-sampled quad lit by the same lights.
  auto env = std::make_shared<SceneEnvironment>();
  env->lights = {key, fill};
  // The environment holds copies of the lights, so this range applies to the floor and leaves
  // c.lights as they were.
  for (PointLight& l : env->lights) l.range = 9.0f;
  env->ambient = 0.45f;
  env->lighting = 1;
  env->fog_start = 3.0f;
  env->fog_end = 9.0f;
  // The fog has the colour of the cleared canvas, so the distant floor fades into the background.
  env->fog_colour = 0x101820;
  auto img = checker_image();
  const TexturedVertex a = floor_vertex(c.camera, -4, 1, -2, 0, 0);
  const TexturedVertex b = floor_vertex(c.camera, 4, 1, -2, 4, 0);
  const TexturedVertex d = floor_vertex(c.camera, 4, 1, 6, 4, 4);
  const TexturedVertex e = floor_vertex(c.camera, -4, 1, 6, 0, 4);
  // The quad is split along the diagonal a to d; both halves share one image and one environment.
  queue_image_triangle_with(c.draw_list, a, b, d, img, 0xFFFFFF, {}, 1, env);
  queue_image_triangle_with(c.draw_list, a, d, e, img, 0xFFFFFF, {}, 1, env);
  // Toon-shaded shapes.
  c.colour = 0xE04030;
  draw_shape_mesh(c, *shape_mesh_from_name("torus", {-1.3f, 0.3f, 1.0f, 0.8f, 0.8f, 0.8f, 0.9f, 0.3f, 0}, 0, 0, 0),
                  2);
  c.colour = 0x40C070;
  draw_shape_mesh(c, *shape_mesh_from_name("sphere", {1.2f, 0.2f, 1.5f, 0.8f, 0.8f, 0.8f, 0, 0, 0}, 0, 0, 0), 0);
  c.colour = 0xF0D060;
  draw_shape_mesh(c, *shape_mesh_from_name("cube", {0, 0.4f, 3.0f, 0.6f, 0.6f, 0.6f, 0.4f, 0.7f, 0}, 0, 0, 0), 0);
  // A lit triangle through the point-light pipeline.
  c.colour = 0xA0A0FF;
  draw_triangle3d(c, {-0.5f, -1.6f, 0.5f}, {0.6f, -1.2f, 0.8f}, {-0.2f, -0.6f, 0.2f});
  return c;
}

// The flush, then (with `post`) the toon post pass: outlines at depth
// edges, the tone ramp and a little bloom.
std::vector<uint32_t> render(const GfxContext& c, size_t workers, bool post = false) {
  // The worker count passed here decides how the frame is cut, for the flush and the post pass
  // alike.
  SceneSerialPool pool(workers);
  // This is set outside the draw list, so it is set before every flush, to the same offset
  // floor_vertex used for q.
  set_perspective_depth_offset(c.camera.depth_offset);
  // Drawing goes to a copy of the canvas, so one scene can be rendered again and again from the
  // same background.
  std::vector<uint32_t> pixels = c.canvas.pixels;
  std::vector<float> depth;
  // The flush also fills `depth`, which the post pass reads to find outlines; it therefore has to
  // run first.
  flush_draw_list(c.draw_list.commands, pixels, &depth, true, c.canvas.width, c.canvas.height, false, pool);
  if (post) {
    PostPassSettings s;
    s.outline_thickness = 1.2f;
    s.outline_threshold = 0.3f;
    s.outline_colour = 0x080810;
    s.bloom_strength = 0.5f;
    toon_post_pass(s, pixels, depth, c.canvas.width, c.canvas.height, pool);
  }
  return pixels;
}

// A file that cannot be opened gives an empty string, which the golden test reports as missing.
std::string scene_read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace

TEST(SceneRender, BandedFlushIsBitIdentical) {
  // Large enough for the flush to cut the frame into bands.
  const GfxContext scene = build_scene(640, 512);
  // With a single band the comparisons below would set a picture against itself, so the scene must
  // be heavy enough to be cut.
  ASSERT_GT(flush_band_count(coverage_estimate(scene.draw_list.commands), 640, 512, 5), 1u);
  const std::vector<uint32_t> whole = render(scene, 1, true);
  // 2, 3 and 5 workers move the cuts to different rows, so a seam would show up as a differing
  // pixel.
  for (size_t workers : {2u, 3u, 5u}) EXPECT_EQ(render(scene, workers, true), whole) << workers;
}

TEST(SceneRender, BandedFlushOfManyOverlappingTriangles) {
  GfxContext c = gfx_context_new();
  c.canvas.width = 512;
  c.canvas.height = 512;
  c.canvas.pixels.assign(512 * 512, 0);
  uint32_t seed = 12345;
  auto next = [&seed] {
    // A fixed seed and wrapping 32-bit arithmetic give the same triangles in every run. Dropping
    // the low 8 bits leaves 24, which a float holds exactly, so the result lies in 0 up to but not
    // including 1.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 400; ++i) {
    // Starting points run from -40 to 560 on a 512-pixel canvas, so triangles can cross its edges
    // as well as the band cuts.
    const float x = next() * 600 - 40, y = next() * 600 - 40, s = 20 + next() * 200;
    // Braced initialisers are evaluated left to right, which fixes the order of the next() calls;
    // as plain function arguments their order would be up to the compiler.
    const QueuedColourVertex a{x, y, next() * 10, static_cast<uint32_t>(next() * 16777215)};
    const QueuedColourVertex b{x + s * next(), y + s * 0.37f, next() * 10, static_cast<uint32_t>(next() * 16777215)};
    const QueuedColourVertex d{x - s * 0.3f, y + s * next(), next() * 10, static_cast<uint32_t>(next() * 16777215)};
    queue_gouraud_triangle_depths(c.draw_list, a, b, d, 3, 0);
  }
  // Without the post pass this compares the flush alone, where overlapping triangles make the
  // result depend on draw order and depth.
  const std::vector<uint32_t> whole = render(c, 1);
  EXPECT_EQ(render(c, 4), whole);
  EXPECT_EQ(render(c, 5), whole);
}

TEST(SceneRender, LitTexturedToonSceneMatchesItsGolden) {
  const std::vector<uint32_t> px = render(build_scene(320, 240), 1, true);
  Image img;
  img.width = 320;
  img.height = 240;
  for (uint32_t p : px) {
    img.rgba.push_back(static_cast<uint8_t>(p >> 16));
    img.rgba.push_back(static_cast<uint8_t>(p >> 8));
    img.rgba.push_back(static_cast<uint8_t>(p));
    // The packed pixel's top byte is not used, so the image is written fully opaque.
    img.rgba.push_back(255);
  }
  const std::string path = std::string(TOVU_TESTDATA_DIR) + "/gfx/golden/lit_toon_scene.png";
  // With the variable set, the golden is rewritten and then read back below, so that run compares
  // the new picture with itself.
  if (std::getenv("TOVU_UPDATE_GOLDEN")) {
    const std::vector<uint8_t> bytes = encode_image_for_path(img, path);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  const std::string bytes = scene_read_file(path);
  ASSERT_FALSE(bytes.empty()) << "missing " << path << " (TOVU_UPDATE_GOLDEN=1 writes it)";
  const ImageResult golden = decode_image(bytes);
  ASSERT_TRUE(golden.image) << golden.error;
  // The loop below indexes the golden by this picture's size, so a golden of other dimensions has
  // to stop the test first.
  ASSERT_EQ(golden.image->width, 320u);
  ASSERT_EQ(golden.image->height, 240u);
  size_t differ = 0;
  // Counts differing channel bytes, not pixels; a single step in one channel is enough to fail.
  for (size_t i = 0; i < img.rgba.size(); ++i) differ += golden.image->rgba[i] != img.rgba[i];
  EXPECT_EQ(differ, 0u);
}
