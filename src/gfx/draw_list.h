#pragma once
// The queue of deferred 3-D primitives. Built-ins project their geometry and
// append commands; nothing is rasterised until the list is flushed.
#include <cstdint>
#include <memory>
#include <vector>

namespace tovu::gfx {

// Opaque to the rasteriser core: the sampled image and the scene
// environment of image-sampled triangles, shared by reference count.
struct SampledImage;
struct SceneEnvironment;

enum DrawKind : uint8_t { kFlatTriangle = 0, kColourTriangle = 1, kSegment = 2, kImageTriangle = 3 };

// A vertex of an image-sampled triangle: position, perspective weight q,
// then u, v and the world position, each already multiplied by q.
struct TexturedVertex {
  float x = 0, y = 0, z = 0, q = 0, u = 0, v = 0, wx = 0, wy = 0, wz = 0;
};

// A see-through hole of an image-sampled triangle.
struct SeeThroughHole {
  float cx = 0, cy = 0, radius = 0, depth_limit = 0;
};

struct DrawCmd {
  uint8_t kind = kSegment;     // other values are treated as a segment
  uint8_t depth_write = 0;     // image triangles only
  float x[3] = {}, y[3] = {}, z[3] = {};
  uint32_t vertex_colour[3] = {};  // colour triangles
  uint32_t bands = 0;              // colour triangles: brightness bands (0 or 1: none)
  float band_softness = 0;
  TexturedVertex tex[3] = {};  // image triangles
  SeeThroughHole hole;
  std::shared_ptr<const SceneEnvironment> environment;
  std::shared_ptr<const SampledImage> image;
  float sort_depth = 0;
  uint32_t colour = 0;
  float opacity = 1.0f;
  uint8_t blend = 0;
  uint8_t mark = 0;
};

struct DrawList {
  std::vector<DrawCmd> commands;
  float opacity = 1.0f;
  uint8_t blend = 0;
};

// A command is drawn through the blend routines when its blend mode is not
// normal or its opacity is below 0.999 (NaN counts as opaque).
inline bool is_translucent(const DrawCmd& c) { return c.blend != 0 || c.opacity < 0.999f; }

// Mean of three depths, evaluated as ((a + b) + c) / 3.
inline float mean_depth(float a, float b, float c) { return ((a + b) + c) / 3.0f; }

void depth_triangle(DrawList& list, float depth, uint32_t colour, float x0, float y0, float x1, float y1, float x2,
                    float y2);
void queue_depth_triangle(DrawList& list, uint32_t colour, float x0, float y0, float z0, float x1, float y1, float z1,
                          float x2, float y2, float z2);

struct QueuedColourVertex {
  float x, y, z;
  uint32_t colour;
};
void queue_gouraud_triangle(DrawList& list, float depth, float x0, float y0, uint32_t c0, float x1, float y1,
                            uint32_t c1, float x2, float y2, uint32_t c2, uint32_t bands, uint8_t mark);
void queue_gouraud_triangle_depths(DrawList& list, const QueuedColourVertex& a, const QueuedColourVertex& b,
                                   const QueuedColourVertex& c, uint32_t bands, uint8_t mark);
void queue_gouraud_triangle_soft(DrawList& list, const QueuedColourVertex& a, const QueuedColourVertex& b,
                                 const QueuedColourVertex& c, uint32_t bands, float band_softness, uint8_t mark);
void queue_image_triangle(DrawList& list, const TexturedVertex& a, const TexturedVertex& b, const TexturedVertex& c,
                          std::shared_ptr<const SampledImage> image, uint32_t tint, const SeeThroughHole& hole,
                          uint8_t depth_write);
void queue_image_triangle_with(DrawList& list, const TexturedVertex& a, const TexturedVertex& b,
                               const TexturedVertex& c, std::shared_ptr<const SampledImage> image, uint32_t tint,
                               const SeeThroughHole& hole, uint8_t depth_write,
                               std::shared_ptr<const SceneEnvironment> environment);
void queue_depth_segment(DrawList& list, float depth, uint32_t colour, float x0, float y0, float x1, float y1);

void set_draw_opacity(DrawList& list, uint8_t blend, float opacity);
void bias_recent_depths(DrawList& list, size_t n, float bias);

// The line hue cycle: while its rate is above 0 every queued segment takes a
// colour cycling with time and position. Process-wide.
void set_line_hue_cycle(double rate, double start_seconds);
// The cycle colour of a segment starting at (x0, y0) at wall time `now`.
uint32_t line_hue_colour(float x0, float y0, double now, double start, double rate);

}  // namespace tovu::gfx
