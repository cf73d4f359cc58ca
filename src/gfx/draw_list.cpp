/*
 * Turns projected triangles and line segments into commands at the end of a DrawList, without
 * drawing anything. The public functions go through one helper that stamps the list's current
 * opacity and blend on the new command, so those must be set before the primitive is queued. Each
 * command also gets a sort depth, separate from its corner depths, which can be shifted afterwards
 * for the latest commands. The line hue cycle is the only state kept outside the list; it sits in
 * atomics shared by the whole process.
 */
#include "gfx/draw_list.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/clock.h"

namespace tovu::gfx {
namespace {

std::atomic<double> g_hue_rate{0.0};
std::atomic<double> g_hue_start{0.0};

// The returned reference points into the vector, so it is valid only until the next command is
// appended; callers fill it in at once.
DrawCmd& push(DrawList& list, uint8_t kind) {
  DrawCmd& c = list.commands.emplace_back();
  c.kind = kind;
  c.opacity = list.opacity;
  c.blend = list.blend;
  return c;
}

void set_xyz(DrawCmd& c, int i, float x, float y, float z) {
  c.x[i] = x;
  c.y[i] = y;
  c.z[i] = z;
}

// The sort depth is passed in rather than derived, because single-depth callers give their depth
// unchanged while the others give the mean of the three corners. The command's plain colour is
// that of the first corner.
void colour_triangle(DrawList& list, const QueuedColourVertex& a, const QueuedColourVertex& b,
                     const QueuedColourVertex& c, uint32_t bands, float softness, uint8_t mark, float sort) {
  DrawCmd& cmd = push(list, kColourTriangle);
  const QueuedColourVertex* v[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    set_xyz(cmd, i, v[i]->x, v[i]->y, v[i]->z);
    cmd.vertex_colour[i] = v[i]->colour;
  }
  cmd.bands = bands;
  cmd.band_softness = softness;
  cmd.mark = mark;
  cmd.sort_depth = sort;
  cmd.colour = a.colour;
}

void image_triangle(DrawList& list, const TexturedVertex& a, const TexturedVertex& b, const TexturedVertex& c,
                    std::shared_ptr<const SampledImage> image, uint32_t tint, const SeeThroughHole& hole,
                    uint8_t depth_write, std::shared_ptr<const SceneEnvironment> env) {
  DrawCmd& cmd = push(list, kImageTriangle);
  const TexturedVertex* v[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    cmd.tex[i] = *v[i];
    set_xyz(cmd, i, v[i]->x, v[i]->y, v[i]->z);
  }
  cmd.depth_write = depth_write;
  cmd.image = std::move(image);
  cmd.environment = std::move(env);
  cmd.colour = tint;
  cmd.hole = hole;
  cmd.mark = 1;
  float sort = mean_depth(a.z, b.z, c.z);
  // Commands that do not write depth are moved into a sort range of their own: a mean depth of 12
  // becomes -999988. The corner depths keep their real values.
  if (depth_write == 0) sort -= 1000000.0f;
  cmd.sort_depth = sort;
}

}  // namespace

void depth_triangle(DrawList& list, float depth, uint32_t colour, float x0, float y0, float x1, float y1, float x2,
                    float y2) {
  DrawCmd& c = push(list, kFlatTriangle);
  set_xyz(c, 0, x0, y0, depth);
  set_xyz(c, 1, x1, y1, depth);
  set_xyz(c, 2, x2, y2, depth);
  c.sort_depth = depth;
  c.colour = colour;
}

// Unlike depth_triangle, each corner has its own depth, and the sort depth is their mean: 1, 2 and
// 6 give 3.
void queue_depth_triangle(DrawList& list, uint32_t colour, float x0, float y0, float z0, float x1, float y1, float z1,
                          float x2, float y2, float z2) {
  DrawCmd& c = push(list, kFlatTriangle);
  set_xyz(c, 0, x0, y0, z0);
  set_xyz(c, 1, x1, y1, z1);
  set_xyz(c, 2, x2, y2, z2);
  c.sort_depth = mean_depth(z0, z1, z2);
  c.colour = colour;
}

void queue_gouraud_triangle(DrawList& list, float depth, float x0, float y0, uint32_t c0, float x1, float y1,
                            uint32_t c1, float x2, float y2, uint32_t c2, uint32_t bands, uint8_t mark) {
  colour_triangle(list, {x0, y0, depth, c0}, {x1, y1, depth, c1}, {x2, y2, depth, c2}, bands, 0.0f, mark, depth);
}

void queue_gouraud_triangle_depths(DrawList& list, const QueuedColourVertex& a, const QueuedColourVertex& b,
                                   const QueuedColourVertex& c, uint32_t bands, uint8_t mark) {
  colour_triangle(list, a, b, c, bands, 0.0f, mark, mean_depth(a.z, b.z, c.z));
}

void queue_gouraud_triangle_soft(DrawList& list, const QueuedColourVertex& a, const QueuedColourVertex& b,
                                 const QueuedColourVertex& c, uint32_t bands, float band_softness, uint8_t mark) {
  colour_triangle(list, a, b, c, bands, band_softness, mark, mean_depth(a.z, b.z, c.z));
}

void queue_image_triangle(DrawList& list, const TexturedVertex& a, const TexturedVertex& b, const TexturedVertex& c,
                          std::shared_ptr<const SampledImage> image, uint32_t tint, const SeeThroughHole& hole,
                          uint8_t depth_write) {
  image_triangle(list, a, b, c, std::move(image), tint, hole, depth_write, nullptr);
}

void queue_image_triangle_with(DrawList& list, const TexturedVertex& a, const TexturedVertex& b,
                               const TexturedVertex& c, std::shared_ptr<const SampledImage> image, uint32_t tint,
                               const SeeThroughHole& hole, uint8_t depth_write,
                               std::shared_ptr<const SceneEnvironment> environment) {
  image_triangle(list, a, b, c, std::move(image), tint, hole, depth_write, std::move(environment));
}

void queue_depth_segment(DrawList& list, float depth, uint32_t colour, float x0, float y0, float x1, float y1) {
  const double rate = g_hue_rate.load(std::memory_order_relaxed);
  // While the cycle runs, the caller's colour is replaced here, at queueing time, so a segment
  // keeps the hue of the moment it was queued. Only its first end point enters the phase.
  if (rate > 0) {
    colour = line_hue_colour(x0, y0, platform::system_clock().wall_seconds(),
                             g_hue_start.load(std::memory_order_relaxed), rate);
  }
  DrawCmd& c = push(list, kSegment);
  set_xyz(c, 0, x0, y0, depth);
  set_xyz(c, 1, x1, y1, depth);
  c.sort_depth = depth;
  c.colour = colour;
}

void set_draw_opacity(DrawList& list, uint8_t blend, float opacity) {
  list.blend = blend;
  // NaN needs its own case because clamp would let it through, and is_translucent would then treat
  // the command as opaque. It becomes 0 instead.
  list.opacity = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
}

void bias_recent_depths(DrawList& list, size_t n, float bias) {
  // Limiting n to the list's size keeps the start index from wrapping below zero; a larger n
  // shifts every command. Only the sort depth changes, not the corner depths.
  const size_t k = std::min(n, list.commands.size());
  for (size_t i = list.commands.size() - k; i < list.commands.size(); ++i) list.commands[i].sort_depth -= bias;
}

void set_line_hue_cycle(double rate, double start_seconds) {
  g_hue_rate.store(rate, std::memory_order_relaxed);
  g_hue_start.store(start_seconds, std::memory_order_relaxed);
}

uint32_t line_hue_colour(float x0, float y0, double now, double start, double rate) {
  // The sum is formed in double so that a large clock value keeps its fraction until the final
  // narrowing to float.
  const float h = static_cast<float>(static_cast<double>(x0 + y0) * 0.006 + (now - start) * rate);
  auto ch = [](float s) {
    float v = (s * 0.5f + 0.5f) * 255.0f;
    // The negated test sends NaN to 0 as well, before the cast to an integer.
    if (!(v > 0)) return 0u;
    return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
  };
  // The three channels follow the same sine a third of a turn apart. At h = 0 the sines are 0,
  // 0.866 and -0.866, which give 127, 237 and 17, or 0x7FED11.
  return (ch(std::sin(h)) << 16) | (ch(std::sin(h + 2.0943999f)) << 8) | ch(std::sin(h + 4.1887999f));
}

}  // namespace tovu::gfx
