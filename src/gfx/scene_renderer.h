#pragma once
// The scene library's software renderer: an RGBA byte framebuffer with a
// depth buffer, a scanline triangle renderer that draws a mesh with a
// transform, a material and a camera under one directional light, a scene
// walk, and a terminal "window" that prints the frame as ASCII art.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/camera3d.h"
#include "gfx/float_colour.h"
#include "gfx/geometry_mesh.h"
#include "gfx/material.h"
#include "gfx/scene_graph.h"

namespace tovu::gfx {

// Four bytes a pixel (r, g, b, a), row-major; depth +inf where empty.
struct Framebuffer {
  std::vector<uint8_t> color;
  std::vector<float> depth;
  uint32_t width = 0, height = 0;
};

struct Renderer {
  Framebuffer framebuffer;
  Vec3 light_direction{0.408248276f, -0.816496551f, -0.408248276f};  // the way the light travels
  float ambient = 0.2f;
};

struct RenderConfig {
  Color clear_color{0, 0, 0, 1};
  uint32_t width = 640, height = 480;
};

struct Window {
  Renderer renderer;
  RenderConfig config;
  size_t columns = 100, rows = 40;  // the terminal picture in characters, never below 10
};

struct ScreenVertex {
  bool visible = false;
  float sx = 0, sy = 0;  // pixels, y downward
  float z = 0;           // clip z / clip w
  float inv_w = 0;
  float u_over_w = 0, v_over_w = 0;
};

Framebuffer framebuffer_new(uint32_t width, uint32_t height);
void framebuffer_clear(Framebuffer& fb, const Color& c);
// Depth-tested: nothing happens outside the frame or when depth is at or
// beyond the stored one (a NaN depth compares as neither, so it is drawn).
void framebuffer_put_pixel(Framebuffer& fb, uint32_t x, uint32_t y, const Color& c, float depth);
// Source-over onto the stored pixel; the depth is stored only for alpha >= 1.
void framebuffer_blend_pixel(Framebuffer& fb, uint32_t x, uint32_t y, const Color& c, float depth);

Renderer renderer_new();
// A new framebuffer when the size changes, then cleared.
void renderer_begin_frame(Renderer& r, uint32_t width, uint32_t height, const Color& clear);

// Invisible when |clip w| < 1e-6 or |z| > 1; a NaN coordinate passes both
// tests and reaches the screen position, where no pixel is inside it.
ScreenVertex project_vertex(uint32_t width, uint32_t height, const Mat4& mvp, const GeometryVertex& v);
// Whole triangles only (no clipping), both windings, no culling. A trailing
// group of fewer than three indices and triangles naming a missing vertex
// are passed over.
void render_mesh(Renderer& r, const GeometryMesh& mesh, const Transform& t, const Material& m, const Camera3D& cam);
// The same with the model matrix given.
void render_mesh_with_matrix(Renderer& r, const GeometryMesh& mesh, const Mat4& model, const Material& m,
                             const Camera3D& cam);
// Begins a frame of the window's size and clear colour and draws the nodes
// with both a mesh and a material under visible ancestors, each with its
// world matrix; a copy of the frame.
Framebuffer render_scene(Window& w, const Scene& scene, const Camera3D& cam);

Window window_new(RenderConfig config);
Window window_with_terminal_size(Window w, size_t columns, size_t rows);
// The terminal text of a frame: clear screen and cursor home, then one line
// of ramp characters (" .:-=+*#%@" by luminance) per sampled pixel row.
std::string ascii_picture(const Window& w, const Framebuffer& fb);
// ascii_picture written to standard output in one piece.
void ascii_present(const Window& w, const Framebuffer& fb);
void window_present(const Window& w);

}  // namespace tovu::gfx
