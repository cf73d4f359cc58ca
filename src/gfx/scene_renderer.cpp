/*
 * Software rasteriser: it projects mesh vertices to the screen, fills triangles pixel by pixel
 * against a depth buffer, and can print the result as text. A frame starts with
 * renderer_begin_frame, which sizes and clears the buffer; mesh calls then accumulate into it in
 * call order. render_scene does both for a whole node graph and returns a copy of the buffer,
 * while the window's renderer keeps its own for window_present. Colour and depth share one
 * row-major pixel index, y * width + x, with four colour bytes for each depth value.
 */
#include "gfx/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/number_cast.h"

namespace tovu::gfx {
namespace {

// Infinity marks a pixel nothing has covered, so any finite depth is nearer.
constexpr float kEmptyDepth = std::numeric_limits<float>::infinity();

// The index counts pixels, not bytes, and is not checked here; callers must keep it below width *
// height.
void store_bytes(Framebuffer& fb, size_t i, const Color& c) {
  uint8_t* p = fb.color.data() + i * 4;
  p[0] = colour_byte(c.r);
  p[1] = colour_byte(c.g);
  p[2] = colour_byte(c.b);
  p[3] = colour_byte(c.a);
}


}  // namespace

Framebuffer framebuffer_new(uint32_t width, uint32_t height) {
  // Widened before multiplying, so the product is not formed in 32 bits.
  const size_t n = static_cast<size_t>(width) * height;
  return {std::vector<uint8_t>(n * 4, 0), std::vector<float>(n, kEmptyDepth), width, height};
}

void framebuffer_clear(Framebuffer& fb, const Color& c) {
  const size_t n = static_cast<size_t>(fb.width) * fb.height;
  for (size_t i = 0; i < n; ++i) store_bytes(fb, i, c);
  std::fill(fb.depth.begin(), fb.depth.end(), kEmptyDepth);
}

void framebuffer_put_pixel(Framebuffer& fb, uint32_t x, uint32_t y, const Color& c, float depth) {
  if (x >= fb.width || y >= fb.height) return;
  const size_t i = static_cast<size_t>(y) * fb.width + x;
  // Smaller is nearer, and a tie keeps what was drawn first. NaN is not >= anything and gets past
  // this line, which is why render_mesh_with_matrix makes its own test before an opaque write.
  if (depth >= fb.depth[i]) return;
  fb.depth[i] = depth;
  store_bytes(fb, i, c);
}

void framebuffer_blend_pixel(Framebuffer& fb, uint32_t x, uint32_t y, const Color& c, float depth) {
  if (x >= fb.width || y >= fb.height) return;
  const size_t i = static_cast<size_t>(y) * fb.width + x;
  if (depth >= fb.depth[i]) return;
  const uint8_t* p = fb.color.data() + i * 4;
  const Color below{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  store_bytes(fb, i, blend_colors(ColorBlendMode::Normal, c, below));
  // Only a fully opaque colour claims the depth. A translucent one leaves it alone, so a surface
  // drawn later and lying behind it still blends on top: the result depends on draw order.
  if (c.a >= 1.0f) fb.depth[i] = depth;
}

Renderer renderer_new() {
  Renderer r;
  r.framebuffer = framebuffer_new(1, 1);
  return r;
}

void renderer_begin_frame(Renderer& r, uint32_t width, uint32_t height, const Color& clear) {
  // The buffer is reallocated only when the size changes; the clear below runs every time and also
  // resets the depths.
  if (r.framebuffer.width != width || r.framebuffer.height != height) r.framebuffer = framebuffer_new(width, height);
  framebuffer_clear(r.framebuffer, clear);
}

ScreenVertex project_vertex(uint32_t width, uint32_t height, const Mat4& mvp, const GeometryVertex& v) {
  ScreenVertex s;
  const Vec4 clip = mat4_mul_vec4(mvp, {v.position[0], v.position[1], v.position[2], 1.0f});
  // The first test keeps the divisions by w away from zero, the second drops points beyond the
  // near or far limit. Points off to the sides pass, since the pixel bounds in
  // render_mesh_with_matrix cut those.
  if (std::fabs(clip[3]) < 1e-6f || std::fabs(clip[2] / clip[3]) > 1.0f) return s;
  s.visible = true;
  s.inv_w = 1.0f / clip[3];
  s.z = clip[2] * s.inv_w;
  // Maps -1..1 to pixels, with y flipped because row 0 is the top: at width 200 an x of 0 lands on
  // 100, and at height 100 a y of 0.5 lands on 25.
  s.sx = (clip[0] * s.inv_w + 1.0f) * 0.5f * static_cast<float>(width);
  s.sy = (1.0f - (clip[1] * s.inv_w + 1.0f) * 0.5f) * static_cast<float>(height);
  // Dividing by w makes the texture coordinates linear across the screen, so they can be
  // interpolated there and divided back for each pixel.
  s.u_over_w = v.uv[0] * s.inv_w;
  s.v_over_w = v.uv[1] * s.inv_w;
  return s;
}

void render_mesh(Renderer& r, const GeometryMesh& mesh, const Transform& t, const Material& m, const Camera3D& cam) {
  render_mesh_with_matrix(r, mesh, transform_matrix(t), m, cam);
}

void render_mesh_with_matrix(Renderer& r, const GeometryMesh& mesh, const Mat4& model, const Material& m,
                             const Camera3D& cam) {
  Framebuffer& fb = r.framebuffer;
  if (fb.width == 0 || fb.height == 0) return;
  const Mat4 mvp = mat4_mul(camera3d_view_projection(cam), model);
  std::vector<ScreenVertex> sv(mesh.vertices.size());
  // Each vertex is projected once and shared by the triangles that index it.
  for (size_t k = 0; k < sv.size(); ++k) sv[k] = project_vertex(fb.width, fb.height, mvp, mesh.vertices[k]);
  const Vec3& light = r.light_direction;
  const float ambient = r.ambient;
  const Color& factor = m.color_factor;
  const Color& emissive = m.emissive;
  const TextureData* texture = m.texture ? &*m.texture : nullptr;
  const auto& idx = mesh.indices;
  // One or two leftover indices at the end are ignored.
  for (size_t g = 0; g + 3 <= idx.size(); g += 3) {
    const uint32_t i0 = idx[g], i1 = idx[g + 1], i2 = idx[g + 2];
    if (i0 >= sv.size() || i1 >= sv.size() || i2 >= sv.size()) continue;
    const ScreenVertex &p0 = sv[i0], &p1 = sv[i1], &p2 = sv[i2];
    // Triangles are not clipped: one rejected corner drops the whole triangle.
    if (!p0.visible || !p1.visible || !p2.visible) continue;
    const float x0 = p0.sx, y0 = p0.sy, x1 = p1.sx, y1 = p1.sy, x2 = p2.sx, y2 = p2.sy;
    // Inclusive pixel bounds, cut to the framebuffer. A triangle wholly off one side ends up with
    // min above max and is skipped: at width 100, corners at x 120, 130 and 140 give 120 and 99.
    const int64_t min_x = std::max<int64_t>(std::min({platform::saturate_i32(x0), platform::saturate_i32(x1),
                                                      platform::saturate_i32(x2)}), 0);
    const int64_t max_x = std::min<int64_t>(std::max({platform::saturate_i32(x0), platform::saturate_i32(x1),
                                                      platform::saturate_i32(x2)}), int64_t{fb.width} - 1);
    const int64_t min_y = std::max<int64_t>(std::min({platform::saturate_i32(y0), platform::saturate_i32(y1),
                                                      platform::saturate_i32(y2)}), 0);
    const int64_t max_y = std::min<int64_t>(std::max({platform::saturate_i32(y0), platform::saturate_i32(y1),
                                                      platform::saturate_i32(y2)}), int64_t{fb.height} - 1);
    if (min_x > max_x || min_y > max_y) continue;
    const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    // area is twice the signed triangle area, so anything under half a pixel is dropped. Written
    // negated, the test also rejects NaN, and it keeps the divisions by area sound.
    if (!(std::fabs(area) >= 1.0f)) continue;
    const GeometryVertex &v0 = mesh.vertices[i0], &v1 = mesh.vertices[i1], &v2 = mesh.vertices[i2];
    for (int64_t py = min_y; py <= max_y; ++py) {
      const float Y = static_cast<float>(py) + 0.5f;
      for (int64_t px = min_x; px <= max_x; ++px) {
        const float X = static_cast<float>(px) + 0.5f;
        // Each edge value belongs to the corner opposite that edge, and the three add up to area.
        // For corners (0,0), (4,0), (0,4) area is 16, and the sample (0.5, 0.5) gives e0 = 12, e1
        // = 2, e2 = 2, so the weights are 0.75, 0.125 and 0.125.
        const float e2 = (x1 - x0) * (Y - y0) - (y1 - y0) * (X - x0);
        const float e0 = (x2 - x1) * (Y - y1) - (y2 - y1) * (X - x1);
        const float e1 = (x0 - x2) * (Y - y2) - (y0 - y2) * (X - x2);
        // Both windings are drawn, so back faces are not culled. A sample exactly on an edge
        // counts as inside.
        const bool inside = (e0 >= 0 && e1 >= 0 && e2 >= 0 && area > 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0 && area < 0);
        if (!inside) continue;
        const float b0 = e0 / area, b1 = e1 / area, b2 = e2 / area;
        const float d = b0 * p0.z + b1 * p1.z + b2 * p2.z;
        Color texel;
        if (texture) {
          // Undoes the division by w. Halfway between corners with w 1 and 4 and u 0 and 1, this
          // gives 0.125 / 0.625 = 0.2, not 0.5.
          const float w = b0 * p0.inv_w + b1 * p1.inv_w + b2 * p2.inv_w;
          const float u = (b0 * p0.u_over_w + b1 * p1.u_over_w + b2 * p2.u_over_w) / w;
          const float v = (b0 * p0.v_over_w + b1 * p1.v_over_w + b2 * p2.v_over_w) / w;
          texel = texture_sample(*texture, u, v);
        } else {
          texel = m.base_color;
        }
        const Vec3 blended{b0 * v0.normal[0] + b1 * v1.normal[0] + b2 * v2.normal[0],
                           b0 * v0.normal[1] + b1 * v1.normal[1] + b2 * v2.normal[1],
                           b0 * v0.normal[2] + b1 * v1.normal[2] + b2 * v2.normal[2]};
        // Only the upper 3x3 of the model matrix is applied, as a translation must not bend a
        // normal.
        const Vec3 n = vec3_normalise({model.at(0, 0) * blended[0] + model.at(0, 1) * blended[1] + model.at(0, 2) * blended[2],
                                       model.at(1, 0) * blended[0] + model.at(1, 1) * blended[1] + model.at(1, 2) * blended[2],
                                       model.at(2, 0) * blended[0] + model.at(2, 1) * blended[1] + model.at(2, 2) * blended[2]});
        // The minus sign means light_direction is the way the light travels. With ambient 0.2 and
        // a dot product of -0.5, lit is 0.5 * 0.8 + 0.2 = 0.6; faces turned away get ambient
        // alone.
        const float lit = std::min(std::max(-vec3_dot(n, light), 0.0f) * (1.0f - ambient) + ambient, 1.0f);
        // Emissive is added after lighting, so it shows in the dark too; alpha is not lit.
        const Color c = color_clamped({texel.r * factor.r * lit + emissive.r, texel.g * factor.g * lit + emissive.g,
                                       texel.b * factor.b * lit + emissive.b, texel.a * factor.a + emissive.a});
        const uint32_t ux = static_cast<uint32_t>(px), uy = static_cast<uint32_t>(py);
        switch (m.alpha_mode.kind) {
          case AlphaMode::Kind::Blend:
          case AlphaMode::Kind::Transparent:
            framebuffer_blend_pixel(fb, ux, uy, c, d);
            break;
          case AlphaMode::Kind::Mask:
            // With a cutoff of 0.5 an alpha of 0.5 stays. Samples that pass are written like
            // opaque ones, without blending.
            if (m.alpha_mode.cutoff > c.a) break;
            [[fallthrough]];
          case AlphaMode::Kind::Opaque:
            // The mesh draws a sample only when it is nearer: a NaN depth draws nothing.
            if (d < fb.depth[static_cast<size_t>(uy) * fb.width + ux]) framebuffer_put_pixel(fb, ux, uy, c, d);
            break;
        }
      }
    }
  }
}

// Nodes are drawn in walk order with no sorting by depth, which matters for blended materials.
Framebuffer render_scene(Window& w, const Scene& scene, const Camera3D& cam) {
  renderer_begin_frame(w.renderer, w.config.width, w.config.height, w.config.clear_color);
  // Depth first with an explicit stack; a node already on the current path
  // (children lists that loop) is not entered again.
  struct Frame {
    size_t node;
    size_t next_child;
  };
  std::vector<Frame> stack;
  std::vector<char> on_path(scene.nodes.size(), 0);
  auto enter = [&](size_t i) {
    if (i >= scene.nodes.size() || on_path[i]) return;
    const SceneNode& node = scene.nodes[i];
    if (!node.visible) return;
    // A node lacking a mesh or material draws nothing, but its children are still walked.
    if (node.mesh && node.material)
      render_mesh_with_matrix(w.renderer, *node.mesh, scene_world_matrix(scene, i), *node.material, cam);
    on_path[i] = 1;
    stack.push_back({i, 0});
  };
  for (size_t root : scene.roots) {
    enter(root);
    while (!stack.empty()) {
      Frame& top = stack.back();
      const auto& kids = scene.nodes[top.node].children;
      if (top.next_child < kids.size()) {
        // The counter moves on before enter runs, because its push may reallocate the stack and
        // invalidate top.
        enter(kids[top.next_child++]);
      } else {
        on_path[top.node] = 0;
        stack.pop_back();
      }
    }
  }
  return w.renderer.framebuffer;
}

Window window_new(RenderConfig config) {
  Window w;
  w.renderer = renderer_new();
  w.config = config;
  return w;
}

Window window_with_terminal_size(Window w, size_t columns, size_t rows) {
  w.columns = std::max<size_t>(columns, 10);
  w.rows = std::max<size_t>(rows, 10);
  return w;
}

std::string ascii_picture(const Window& w, const Framebuffer& fb) {
  static constexpr char kRamp[] = " .:-=+*#%@";
  const size_t width = fb.width, height = fb.height;
  // Guards the divisions below for a Window whose size was not set through
  // window_with_terminal_size.
  const size_t columns = std::max<size_t>(w.columns, 1), rows = std::max<size_t>(w.rows, 1);
  // Each character samples the top-left pixel of its cell: 160 pixels over 80 columns gives a step
  // of 2. An image smaller than the terminal uses step 1, one character per pixel.
  size_t step_x = width / columns, step_y = height / rows;
  if (step_x == 0) step_x = 1;
  if (step_y == 0) step_y = 1;
  const size_t lines = (height + step_y - 1) / step_y, chars = (width + step_x - 1) / step_x;
  // Terminal escapes that clear the screen and move the cursor home, so each picture replaces the
  // last.
  std::string text = "\x1b[2J\x1b[H";
  text.reserve(text.size() + lines * (chars + 1));
  for (size_t r = 0; r < lines; ++r) {
    for (size_t c = 0; c < chars; ++c) {
      const size_t i = (r * step_y * width + c * step_x) * 4;
      float lum = 0;
      // Samples beyond the colour data stay at 0 and print as a space.
      if (i + 2 < fb.color.size()) {
        const uint8_t* p = fb.color.data() + i;
        lum = (0.2126f * (p[0] / 255.0f) + 0.7152f * (p[1] / 255.0f)) + 0.0722f * (p[2] / 255.0f);
      }
      // Luminance 0 picks the space and 1 picks index 9, '@'; the cap keeps the index off the
      // string's terminating NUL.
      const size_t k = std::min<size_t>(platform::saturate_u64(std::min(lum, 1.0f) * 9.0f), 9);
      text.push_back(kRamp[k]);
    }
    text.push_back('\n');
  }
  return text;
}

void ascii_present(const Window& w, const Framebuffer& fb) {
  const std::string text = ascii_picture(w, fb);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed so that the picture does not wait in the stdio buffer.
  std::fflush(stdout);
}

void window_present(const Window& w) { ascii_present(w, w.renderer.framebuffer); }

}  // namespace tovu::gfx
