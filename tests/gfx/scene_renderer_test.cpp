// The scene library's scanline renderer and terminal picture: pixel rules
// (edges, depth ties, whole-triangle drops, alpha modes), the scene walk,
// the ASCII ramp and steps, and a golden frame of a lit, textured scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gfx/geometry_shapes.h"
#include "gfx/image.h"
#include "gfx/scene_renderer.h"

using namespace tovu::gfx;

namespace {

// An orthographic camera whose view-projection keeps x and y and turns -z
// into the depth: dvert places a vertex at device x, y and that depth.
Camera3D device_camera() {
  Camera3D c;
  c.projection = OrthographicProjection{1, 0, 1};
  c.aspect = 1;
  return c;
}

GeometryVertex vert(float x, float y, float z, float u = 0, float v = 0) {
  GeometryVertex g;
  g.position = {x, y, z};
  g.uv = {u, v};
  g.normal = {0, 0, 1};
  return g;
}

GeometryVertex dvert(float x, float y, float depth) { return vert(x, y, -depth); }

// Pixel (px, py) of an 8 x 8 frame in device coordinates.
float dev_x(float px) { return px / 4.0f - 1.0f; }
float dev_y(float py) { return 1.0f - py / 4.0f; }

std::array<uint8_t, 4> pixel(const Framebuffer& fb, uint32_t x, uint32_t y) {
  const uint8_t* p = fb.color.data() + (static_cast<size_t>(y) * fb.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Material flat(const Color& c, AlphaMode mode = AlphaMode::opaque()) {
  Material m;
  m.base_color = c;
  m.emissive = {0, 0, 0, 0};
  m.alpha_mode = mode;
  return m;
}

Renderer frame(uint32_t w, uint32_t h) {
  Renderer r = renderer_new();
  r.ambient = 1.0f;  // unlit: the colours come through as given
  renderer_begin_frame(r, w, h, {0, 0, 0, 1});
  return r;
}

}  // namespace

TEST(SceneRenderer, FramebufferPixels) {
  Framebuffer fb = framebuffer_new(2, 1);
  EXPECT_EQ(fb.color, std::vector<uint8_t>(8, 0));
  EXPECT_TRUE(std::isinf(fb.depth[1]));
  framebuffer_put_pixel(fb, 0, 0, {1, 0, 0, 1}, 0.5f);
  framebuffer_put_pixel(fb, 0, 0, {0, 1, 0, 1}, 0.5f);  // not nearer: kept
  framebuffer_put_pixel(fb, 2, 0, {0, 1, 0, 1}, 0.1f);  // outside
  EXPECT_EQ(pixel(fb, 0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  framebuffer_blend_pixel(fb, 0, 0, {0, 0, 1, 0.5f}, 0.2f);
  EXPECT_EQ(pixel(fb, 0, 0), (std::array<uint8_t, 4>{127, 0, 127, 255}));
  EXPECT_EQ(fb.depth[0], 0.5f);  // translucent: depth kept
  framebuffer_blend_pixel(fb, 0, 0, {0, 1, 0, 1}, 0.3f);
  EXPECT_EQ(fb.depth[0], 0.3f);  // alpha 1 writes it
  framebuffer_clear(fb, {0.5f, 0.5f, 0.5f, 1});
  EXPECT_EQ(pixel(fb, 1, 0), (std::array<uint8_t, 4>{127, 127, 127, 255}));
  EXPECT_TRUE(std::isinf(fb.depth[0]));
  // Only a depth at or beyond the stored one is refused: a NaN depth is
  // neither, so it draws, and so does anything after it.
  framebuffer_put_pixel(fb, 0, 0, {1, 0, 0, 1}, NAN);
  EXPECT_EQ(pixel(fb, 0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_TRUE(std::isnan(fb.depth[0]));
  framebuffer_put_pixel(fb, 0, 0, {0, 1, 0, 1}, 50.0f);
  EXPECT_EQ(pixel(fb, 0, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  framebuffer_blend_pixel(fb, 1, 0, {0, 0, 1, 0.5f}, NAN);
  EXPECT_EQ(pixel(fb, 1, 0), (std::array<uint8_t, 4>{63, 63, 191, 255}));
  EXPECT_TRUE(std::isinf(fb.depth[1]));  // translucent: depth kept
  Renderer r = renderer_new();
  EXPECT_EQ(r.framebuffer.width, 1u);
  renderer_begin_frame(r, 4, 3, {1, 1, 1, 1});
  const uint8_t* data = r.framebuffer.color.data();
  renderer_begin_frame(r, 4, 3, {0, 0, 0, 1});
  EXPECT_EQ(r.framebuffer.color.data(), data);  // same size: the buffers stay
  EXPECT_EQ(pixel(r.framebuffer, 3, 2)[0], 0);
}

TEST(SceneRenderer, ProjectVertex) {
  const Mat4 id;
  const ScreenVertex s = project_vertex(8, 8, id, vert(0, 0.5f, 0.25f, 0.5f, 1));
  EXPECT_TRUE(s.visible);
  EXPECT_FLOAT_EQ(s.sx, 4.0f);
  EXPECT_FLOAT_EQ(s.sy, 2.0f);
  EXPECT_FLOAT_EQ(s.z, 0.25f);
  EXPECT_FLOAT_EQ(s.u_over_w, 0.5f);
  EXPECT_FALSE(project_vertex(8, 8, id, vert(0, 0, 1.5f)).visible);  // outside the depth range
  Mat4 no_w;
  no_w.m[15] = 0;
  EXPECT_FALSE(project_vertex(8, 8, no_w, vert(0, 0, 0)).visible);
  // A NaN coordinate passes both tests: the vertex is visible at a NaN
  // position, which no pixel lies inside.
  const ScreenVertex nan_x = project_vertex(8, 8, id, vert(NAN, 0, 0));
  EXPECT_TRUE(nan_x.visible);
  EXPECT_TRUE(std::isnan(nan_x.sx));
  // A default perspective camera: the vertex behind the eye is dropped.
  const Mat4 vp = camera3d_view_projection(Camera3D{});
  EXPECT_TRUE(project_vertex(8, 8, vp, vert(0, 0, -5)).visible);
  EXPECT_FALSE(project_vertex(8, 8, vp, vert(0, 0, 5)).visible);
}

TEST(SceneRenderer, TrianglePixelRules) {
  const Camera3D cam = device_camera();
  // Two triangles sharing the diagonal of a square: both draw pixel centres
  // on it and the first keeps them at equal depth.
  GeometryMesh quad = geometry_mesh_new({dvert(dev_x(0), dev_y(0), 0.5f), dvert(dev_x(8), dev_y(0), 0.5f),
                                         dvert(dev_x(8), dev_y(8), 0.5f), dvert(dev_x(0), dev_y(8), 0.5f)},
                                        {0, 1, 2, 0, 2, 3});
  Renderer r = frame(8, 8);
  render_mesh(r, quad, Transform{}, flat({1, 0, 0, 1}), cam);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(pixel(r.framebuffer, x, y)[0], 255) << x << "," << y;
  // The second triangle alone, drawn over the first at equal depth: its colour does not win.
  GeometryMesh lower = quad;
  lower.indices = {0, 2, 3};
  render_mesh(r, lower, Transform{}, flat({0, 1, 0, 1}), cam);
  EXPECT_EQ(pixel(r.framebuffer, 0, 7)[1], 0);
  // Nearer, it does; the centre (3.5, 3.5) lies on the diagonal and is drawn.
  lower.vertices = {dvert(dev_x(0), dev_y(0), 0.2f), dvert(dev_x(8), dev_y(0), 0.2f), dvert(dev_x(8), dev_y(8), 0.2f),
                    dvert(dev_x(0), dev_y(8), 0.2f)};
  render_mesh(r, lower, Transform{}, flat({0, 1, 0, 1}), cam);
  EXPECT_EQ(pixel(r.framebuffer, 3, 3)[1], 255);
  EXPECT_EQ(pixel(r.framebuffer, 4, 3)[1], 0);
  // Too small (area below one pixel), one vertex past the depth range, a
  // trailing pair, an index past the vertices and a NaN corner: nothing drawn.
  Renderer e = frame(8, 8);
  GeometryMesh tiny = geometry_mesh_new({dvert(dev_x(1), dev_y(1), 0), dvert(dev_x(1.9f), dev_y(1), 0),
                                         dvert(dev_x(1), dev_y(1.9f), 0)},
                                        {0, 1, 2, 0, 1});
  render_mesh(e, tiny, Transform{}, flat({1, 1, 1, 1}), cam);
  GeometryMesh half_out = quad;
  half_out.vertices[2].position[2] = -1.5f;
  half_out.indices = {0, 1, 2, 0, 2, 9};
  render_mesh(e, half_out, Transform{}, flat({1, 1, 1, 1}), cam);
  GeometryMesh nan_corner = quad;
  nan_corner.vertices[0].position[0] = NAN;
  for (const AlphaMode mode : {AlphaMode::opaque(), AlphaMode::blend()})
    render_mesh(e, nan_corner, Transform{}, flat({1, 1, 1, 1}, mode), cam);
  for (size_t i = 0; i < e.framebuffer.color.size(); ++i) {
    EXPECT_EQ(e.framebuffer.color[i], i % 4 == 3 ? 255 : 0) << i;
  }
  EXPECT_EQ(pixel(e.framebuffer, 6, 1)[0], 0);
}

TEST(SceneRenderer, AlphaModesAndLight) {
  const Camera3D cam = device_camera();
  auto full = [](float z) {
    return geometry_mesh_new({dvert(-1, 1, z), dvert(1, 1, z), dvert(1, -1, z), dvert(-1, -1, z)}, {0, 1, 2, 0, 2, 3});
  };
  Renderer r = frame(4, 4);
  // Translucent first: blended over the clear colour, depth left empty, so
  // a farther opaque surface drawn later still covers it.
  render_mesh(r, full(0.1f), Transform{}, flat({1, 1, 1, 0.5f}, AlphaMode::blend()), cam);
  EXPECT_EQ(pixel(r.framebuffer, 2, 1)[0], 127);
  EXPECT_EQ(pixel(r.framebuffer, 1, 1)[0], 191);  // the shared diagonal, blended by both halves
  render_mesh(r, full(0.9f), Transform{}, flat({0, 0, 1, 1}), cam);
  EXPECT_EQ(pixel(r.framebuffer, 2, 1), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  // Mask with cutoff 0.5: alpha exactly 0.5 is drawn, below it is not.
  render_mesh(r, full(0.5f), Transform{}, flat({0, 1, 0, 0.5f}, AlphaMode::mask(0.5f)), cam);
  EXPECT_EQ(pixel(r.framebuffer, 2, 2)[1], 255);
  render_mesh(r, full(0.4f), Transform{}, flat({1, 0, 0, 0.49f}, AlphaMode::mask(0.5f)), cam);
  EXPECT_EQ(pixel(r.framebuffer, 2, 2)[0], 0);
  // The light: a normal facing it is fully lit, one facing away keeps the ambient share.
  Renderer lit = renderer_new();
  renderer_begin_frame(lit, 4, 4, {0, 0, 0, 1});
  lit.light_direction = {0, 0, -1};
  GeometryMesh m = full(0.5f);
  render_mesh(lit, m, Transform{}, flat({1, 1, 1, 1}), cam);
  EXPECT_EQ(pixel(lit.framebuffer, 0, 0)[0], 255);
  for (auto& v : m.vertices) v.normal = {0, 0, -1};
  m.vertices[0].position[2] = m.vertices[1].position[2] = m.vertices[2].position[2] = m.vertices[3].position[2] = -0.3f;
  render_mesh(lit, m, Transform{}, flat({1, 1, 1, 1}), cam);
  EXPECT_EQ(pixel(lit.framebuffer, 0, 0)[0], 51);  // 0.2 x 255
  // Emissive is added after the light.
  Material glow = flat({1, 1, 1, 1});
  glow.emissive = {0, 0.5f, 0, 0};
  m.vertices[0].position[2] = m.vertices[1].position[2] = m.vertices[2].position[2] = m.vertices[3].position[2] = -0.1f;
  render_mesh(lit, m, Transform{}, glow, cam);
  EXPECT_EQ(pixel(lit.framebuffer, 0, 0)[1], 178);  // 0.2 + 0.5
}

TEST(SceneRenderer, SceneWalk) {
  Scene s;
  auto quad = std::make_shared<const GeometryMesh>(geometry_mesh_new(
      {dvert(-0.5f, 0.5f, 0), dvert(0.5f, 0.5f, 0), dvert(0.5f, -0.5f, 0), dvert(-0.5f, -0.5f, 0)}, {0, 1, 2, 0, 2, 3}));
  auto red = std::make_shared<const Material>(flat({1, 0, 0, 1}));
  SceneNode parent;
  parent.transform.translation = {-0.5f, 0, 0.5f};
  parent = node_with_material(node_with_mesh(std::move(parent), quad), red);
  SceneNode child;
  child.transform.translation = {1, 0, 0};
  child = node_with_material(node_with_mesh(std::move(child), quad), red);
  SceneNode mesh_only = node_with_mesh(SceneNode{}, quad);  // no material: not drawn
  const size_t p = scene_add_node(s, std::move(parent));
  const size_t c = scene_add_node(s, std::move(child));
  const size_t bare = scene_add_node(s, std::move(mesh_only));
  scene_add_child(s, p, c);
  scene_add_root(s, p);
  scene_add_root(s, bare);
  RenderConfig cfg;
  cfg.width = 8;
  cfg.height = 8;
  cfg.clear_color = {0, 0, 0.5f, 1};
  Window w = window_new(cfg);
  w.renderer.ambient = 1;
  const Framebuffer out = render_scene(w, s, device_camera());
  EXPECT_EQ(out.width, 8u);
  EXPECT_EQ(pixel(out, 1, 4)[0], 255);  // the parent, left of centre
  EXPECT_EQ(pixel(out, 5, 4)[0], 255);  // the child, moved right under it
  EXPECT_EQ(pixel(out, 5, 0), (std::array<uint8_t, 4>{0, 0, 127, 255}));
  s.nodes[p].visible = false;
  const Framebuffer hidden = render_scene(w, s, device_camera());
  EXPECT_EQ(pixel(hidden, 5, 4)[0], 0);  // the whole subtree
}

TEST(SceneRenderer, AsciiPicture) {
  Window w = window_new(RenderConfig{});
  EXPECT_EQ(w.columns, 100u);
  EXPECT_EQ(w.rows, 40u);
  const Window small = window_with_terminal_size(w, 4, 200);
  EXPECT_EQ(small.columns, 10u);
  EXPECT_EQ(small.rows, 200u);
  Framebuffer fb = framebuffer_new(640, 480);
  const std::string text = ascii_picture(w, fb);
  ASSERT_EQ(text.substr(0, 7), "\x1b[2J\x1b[H");
  std::istringstream lines(text.substr(7));
  std::string line;
  size_t count = 0;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.size(), 107u);  // ceil(640 / 6)
    ++count;
  }
  EXPECT_EQ(count, 40u);
  EXPECT_EQ(text.back(), '\n');
  // Ramp characters, and every pixel column of a frame narrower than the picture.
  Framebuffer row = framebuffer_new(5, 1);
  const Color colours[5] = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}, {0, 0, 1, 0}};
  for (uint32_t x = 0; x < 5; ++x) framebuffer_put_pixel(row, x, 0, colours[x], 0);
  EXPECT_EQ(ascii_picture(w, row), "\x1b[2J\x1b[H@ *= \n");
  EXPECT_EQ(ascii_picture(w, framebuffer_new(0, 3)), "\x1b[2J\x1b[H\n\n\n");
}

TEST(SceneRenderer, LitTexturedSceneMatchesItsGolden) {
  // A checkered floor, a lit sphere, a cube with a translucent glass and an
  // emissive ring under a perspective camera looking down at them.
  TextureData checker = texture_new(8, 8);
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 8; ++x)
      texture_set_pixel(checker, x, y, (x + y) % 2 ? Color{0.9f, 0.85f, 0.7f, 1} : Color{0.25f, 0.3f, 0.45f, 1});
  Scene s;
  auto add = [&](GeometryMesh mesh, Material mat, const Vec3& at, float scale = 1) {
    SceneNode n;
    n.transform.translation = at;
    n.transform.scale = {scale, scale, scale};
    n = node_with_material(node_with_mesh(std::move(n), std::make_shared<const GeometryMesh>(std::move(mesh))),
                           std::make_shared<const Material>(std::move(mat)));
    const size_t i = scene_add_node(s, std::move(n));
    scene_add_root(s, i);
    return i;
  };
  GeometryMesh floor = geometry_plane(3, 4);
  for (auto& v : floor.vertices) v.uv = {v.uv[0] * 3.999f, v.uv[1] * 3.999f};
  Material floor_mat;
  floor_mat.emissive = {0, 0, 0, 1};
  floor_mat = material_with_texture(std::move(floor_mat), checker);
  add(std::move(floor), std::move(floor_mat), {0, 0, 0});
  Material orange;
  orange.base_color = {1, 0.45f, 0.1f, 1};
  orange.emissive = {0, 0, 0, 1};
  add(geometry_icosphere(0.8f, 3), orange, {-0.9f, 0.8f, 0});
  Material teal;
  teal.base_color = {0.1f, 0.7f, 0.65f, 1};
  teal.emissive = {0, 0, 0, 1};
  const size_t cube = add(geometry_cube(0.5f), teal, {1.1f, 0.5f, -0.4f});
  s.nodes[cube].transform.rotation = {0, std::sin(0.4f), 0, std::cos(0.4f)};
  Material glass;
  glass.base_color = {0.6f, 0.8f, 1, 0.45f};
  glass.alpha_mode = AlphaMode::blend();
  add(geometry_cylinder(0.35f, 1.2f, 24), glass, {0.4f, 0.6f, 1.0f});
  Material ring;
  ring.base_color = {0.2f, 0.2f, 0.2f, 1};
  ring.emissive = {0.9f, 0.2f, 0.6f, 1};
  add(geometry_torus(0.5f, 0.08f, 32, 12), ring, {-0.9f, 0.08f, 1.3f});
  RenderConfig cfg;
  cfg.width = 320;
  cfg.height = 200;
  cfg.clear_color = {0.05f, 0.06f, 0.1f, 1};
  Window w = window_new(cfg);
  Camera3D cam;
  cam.aspect = 320.0f / 200.0f;
  cam.position = {0, 3, 5};
  camera3d_look_at(cam, {0, 0.4f, 0}, {0, 1, 0});
  const Framebuffer fb = render_scene(w, s, cam);
  Image img;
  img.width = fb.width;
  img.height = fb.height;
  img.rgba = fb.color;
  const std::string path = std::string(TOVU_TESTDATA_DIR) + "/gfx/golden/scene_renderer.png";
  if (std::getenv("TOVU_UPDATE_GOLDEN")) {
    const std::vector<uint8_t> bytes = encode_image_for_path(img, path);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream data;
  data << in.rdbuf();
  const std::string bytes = data.str();
  ASSERT_FALSE(bytes.empty()) << "missing " << path << " (TOVU_UPDATE_GOLDEN=1 writes it)";
  const ImageResult golden = decode_image(bytes);
  ASSERT_TRUE(golden.image) << golden.error;
  ASSERT_EQ(golden.image->width, 320u);
  ASSERT_EQ(golden.image->height, 200u);
  size_t differ = 0;
  for (size_t i = 0; i < img.rgba.size(); ++i) differ += golden.image->rgba[i] != img.rgba[i];
  EXPECT_EQ(differ, 0u);
}
