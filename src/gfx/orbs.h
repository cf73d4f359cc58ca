#pragma once
// Two procedural orbs queued as depth segments: a shell of spiral curves
// from pole to pole, and a turning cloud of dots.
#include <array>
#include <cstdint>

#include "gfx/context.h"

namespace tovu::gfx {

struct OrbPlacement {
  float cx = 0, cy = 0, cz = 0, radius = 1;
};

// meridians 1..48; colour channels 0..255.
void orb_shell(GfxContext& ctx, const OrbPlacement& at, float turn, float tilt, int32_t meridians,
               const std::array<float, 3>& colour);
// count 1..4000; colour channels 0..255.
void orb_particles(GfxContext& ctx, const OrbPlacement& at, int32_t count, float time,
                   const std::array<float, 3>& colour);

}  // namespace tovu::gfx
