/*
 * Builds glowing shapes from triangles whose corner colours fade towards black, and a round
 * falloff image. Beams and pools first fade their intensity by fog, then switch the draw list to
 * additive blending and send their triangles through draw_gradient_triangle_3d, which clips,
 * projects and queues them. Black adds nothing under additive blending, so the outer edges melt
 * into the scene. The falloff image is built separately, once, and shared by its callers.
 */
#include "gfx/light_shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/camera.h"
#include "gfx/draw_list.h"
#include "gfx/shape_mesh.h"

namespace tovu::gfx {
namespace {

constexpr float kTwoPi = 6.2831855f;

uint32_t pack_unit(float r, float g, float b) {
  auto ch = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return rgb(ch(r), ch(g), ch(b));
}

// The intensity faded by the fog distance of the point; unchanged without fog.
float faded(const GfxContext& ctx, const std::array<float, 3>& p, float intensity) {
  // With fog from 10 to 30, a point at depth 15 is a quarter of the way in and keeps 0.75 of its
  // intensity. An empty or reversed range counts as no fog, which also avoids dividing by zero.
  const float s = ctx.fog_start, e = ctx.fog_end;
  if (!(e > 0.0f) || !(e - s > 0.0f)) return intensity;
  const float d = camera_view_depth(ctx.camera, p[0], p[1], p[2]);
  return intensity * (1.0f - std::clamp((d - s) / (e - s), 0.0f, 1.0f));
}

// Additive and opaque while the shape is queued; the user's settings after.
class AdditiveQueue {
 public:
  // The guard must be a named local that outlives the queueing calls; its destructor puts the
  // user's blend and opacity back on every way out of the scope.
  explicit AdditiveQueue(GfxContext& ctx) : ctx_(ctx) { set_draw_opacity(ctx.draw_list, kBlendAdd, 1.0f); }
  ~AdditiveQueue() { set_draw_opacity(ctx_.draw_list, ctx_.user_blend, ctx_.user_opacity); }
  AdditiveQueue(const AdditiveQueue&) = delete;
  AdditiveQueue& operator=(const AdditiveQueue&) = delete;

 private:
  static constexpr uint8_t kBlendAdd = 1;
  GfxContext& ctx_;
};

}  // namespace

void draw_gradient_triangle_3d(GfxContext& ctx, const GradientVertex& a, const GradientVertex& b,
                               const GradientVertex& c) {
  const ViewCamera& cam = ctx.camera;
  const float near = camera_near_depth(cam);
  // Each corner is x, y, z, red, green, blue and view depth, so colour goes through the clipping
  // together with position.
  std::vector<std::array<float, 7>> poly;
  bool any = false;
  for (const GradientVertex* v : {&a, &b, &c}) {
    const float d = camera_view_depth(cam, v->x, v->y, v->z);
    any = any || d > near;
    poly.push_back({v->x, v->y, v->z, v->r, v->g, v->b, d});
  }
  // With no corner beyond the near depth there is nothing to draw, and clipping is skipped.
  if (!any) return;
  const auto clipped = clip_polygon_near(poly, near);
  if (clipped.size() < 3) return;
  std::vector<QueuedColourVertex> proj;
  proj.reserve(clipped.size());
  for (const auto& v : clipped) {
    const Point3 s = camera_screen_point(cam, v[0], v[1], v[2]);
    proj.push_back({s[0], s[1], s[2], pack_unit(v[3], v[4], v[5])});
  }
  // The clipped outline may have more than three corners, so it is drawn as a fan around the
  // first: four corners give triangles 0-1-2 and 0-2-3.
  for (size_t j = 2; j < proj.size(); ++j) queue_gouraud_triangle_depths(ctx.draw_list, proj[0], proj[j - 1], proj[j], 0, 0);
}

// Draws two nested 14-sided cones from the apex. The outer one fades to black at `radius`; the
// inner one ends at 0.45 of it with a fifth of the core colour, which makes the middle brighter
// where the two add up.
void light_beam(GfxContext& ctx, const std::array<float, 3>& apex, float base_y, float radius,
                const std::array<float, 3>& colour, float intensity) {
  intensity = faded(ctx, apex, intensity);
  // Tiny or faint beams are dropped before the blend mode is touched; the negated tests drop NaN
  // too.
  if (!(radius > 0.01f) || !(intensity > 0.004f)) return;
  std::array<float, 3> core, rim;
  for (int k = 0; k < 3; ++k) {
    // Capped before the rim is derived, so however strong the light, the rim stays at or below 0.2
    // per channel.
    core[k] = std::min(colour[k] * intensity * 0.85f, 1.0f);
    rim[k] = core[k] * 0.2f;
  }
  const float inner = 0.45f * radius, yb = base_y - 0.2f;
  const AdditiveQueue additive(ctx);
  const GradientVertex top{apex[0], apex[1], apex[2], core[0], core[1], core[2]};
  for (int i = 0; i < 14; ++i) {
    const float a0 = kTwoPi * static_cast<float>(i) / 14.0f, a1 = kTwoPi * static_cast<float>(i + 1) / 14.0f;
    auto at = [&](float r, float a, const std::array<float, 3>& c) {
      return GradientVertex{apex[0] + r * std::cos(a), yb, apex[2] + r * std::sin(a), c[0], c[1], c[2]};
    };
    const std::array<float, 3> black{0, 0, 0};
    draw_gradient_triangle_3d(ctx, top, at(radius, a0, black), at(radius, a1, black));
    draw_gradient_triangle_3d(ctx, top, at(inner, a0, rim), at(inner, a1, rim));
  }
}

// A flat disc at one height, in 20 sectors: an inner fan fades from the core colour to 0.35 of it
// at half the radius, and a ring fades from there to black.
void light_pool(GfxContext& ctx, const std::array<float, 3>& centre, float radius, const std::array<float, 3>& colour,
                float intensity) {
  intensity = faded(ctx, centre, intensity);
  if (!(radius > 0.01f) || !(intensity > 0.004f)) return;
  std::array<float, 3> core, rim;
  for (int k = 0; k < 3; ++k) {
    core[k] = std::min(colour[k] * intensity, 1.0f);
    rim[k] = core[k] * 0.35f;
  }
  const float inner = 0.5f * radius, yp = centre[1] - 0.22f;
  const AdditiveQueue additive(ctx);
  const GradientVertex mid{centre[0], yp, centre[2], core[0], core[1], core[2]};
  auto at = [&](float r, float a, const std::array<float, 3>& c) {
    return GradientVertex{centre[0] + r * std::cos(a), yp, centre[2] + r * std::sin(a), c[0], c[1], c[2]};
  };
  const std::array<float, 3> black{0, 0, 0};
  for (int i = 0; i < 20; ++i) {
    const float a0 = kTwoPi * static_cast<float>(i) / 20.0f, a1 = kTwoPi * static_cast<float>(i + 1) / 20.0f;
    const GradientVertex i0 = at(inner, a0, rim), i1 = at(inner, a1, rim);
    const GradientVertex o0 = at(radius, a0, black), o1 = at(radius, a1, black);
    draw_gradient_triangle_3d(ctx, mid, i0, i1);
    // Each ring section has four corners and is split along the line from i0 to o1. Both halves
    // share their corner colours, so the shading meets without a step.
    draw_gradient_triangle_3d(ctx, i0, o0, o1);
    draw_gradient_triangle_3d(ctx, i0, o1, i1);
  }
}

std::shared_ptr<const SampledImage> sprite_falloff_table() {
  // Built on the first call; initialisation of a local static is thread-safe, and later calls
  // share the same image.
  static const std::shared_ptr<const SampledImage> image = [] {
    auto img = std::make_shared<SampledImage>();
    img->width = img->height = 64;
    img->pixels.reserve(64 * 64);
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; c < 64; ++c) {
        // Samples pixel centres, so columns 0 and 63 map to -0.984375 and 0.984375 and the spot is
        // symmetrical.
        const float u = 2.0f * (static_cast<float>(c) + 0.5f) / 64.0f - 1.0f;
        const float v = 2.0f * (static_cast<float>(r) + 0.5f) / 64.0f - 1.0f;
        const float d = std::sqrt(u * u + v * v);
        const float f = std::clamp(1.0f - d, 0.0f, 1.0f), e = std::clamp(1.0f - d / 0.35f, 0.0f, 1.0f);
        // A wide cubic glow plus a tight highlight that ends at 0.35 of the radius. At distance
        // 0.5 only the glow is left: 0.55 * 0.125 = 0.06875, an alpha of 17. Near the centre the
        // sum exceeds 1 and is capped, and beyond distance 1 it is 0.
        const float a = std::clamp(0.55f * f * f * f + 0.9f * e * e, 0.0f, 1.0f);
        img->pixels.push_back((static_cast<uint32_t>(a * 255.0f) << 24) | 0xFFFFFFu);
      }
    }
    return std::shared_ptr<const SampledImage>(std::move(img));
  }();
  return image;
}

}  // namespace tovu::gfx
