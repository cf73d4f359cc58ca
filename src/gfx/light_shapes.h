#pragma once
// Additive light shapes queued on the draw list (a cone of light and a
// pool of light on the ground), the per-vertex-colour world triangle they
// are made of, and the soft round sprite image of the game runtime.
#include <array>
#include <cstdint>
#include <memory>

#include "gfx/context.h"
#include "gfx/textured.h"

namespace tovu::gfx {

// A world vertex with its colour, channels 0..1.
struct GradientVertex {
  float x, y, z, r, g, b;
};

// Clips the triangle at the near plane, projects it and queues a fan of
// per-vertex-colour commands (no bands, no mark).
void draw_gradient_triangle_3d(GfxContext& ctx, const GradientVertex& a, const GradientVertex& b,
                               const GradientVertex& c);

// Colours are 0..1 per channel.
void light_beam(GfxContext& ctx, const std::array<float, 3>& apex, float base_y, float radius,
                const std::array<float, 3>& colour, float intensity);
void light_pool(GfxContext& ctx, const std::array<float, 3>& centre, float radius, const std::array<float, 3>& colour,
                float intensity);

// The 64 x 64 white sprite with a soft round falloff in its alpha byte,
// built once and shared.
std::shared_ptr<const SampledImage> sprite_falloff_table();

}  // namespace tovu::gfx
