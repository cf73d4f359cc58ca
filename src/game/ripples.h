// Expanding rings of waves on the world's x-z plane. A ripple ages with the
// monotonic clock; drawing turns the live ones into the rasteriser's ripple
// entries for one instant.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/textured.h"

namespace tovu::game {

struct GameRipple {
    std::int64_t born_ns = 0;
    float x = 0, z = 0;
    float amplitude = 1, speed = 60, wavelength = 5, life = 1.8f;
};

class RippleSet {
public:
    static constexpr std::size_t kMaxRipples = 12;

    // Clamps the numbers (amplitude 0..3, speed >= 1, wavelength >= 0.5,
    // life >= 0.05) and drops the oldest ripple when 12 are held.
    void add(std::int64_t now_ns, float x, float z, float amplitude, float speed, float wavelength, float life);
    void clear() { ripples_.clear(); }
    // Removes the ripples whose life is over at `now_ns` (order kept) and
    // answers the entries of the rest at that instant.
    std::vector<gfx::Ripple> age_and_collect(std::int64_t now_ns);
    const std::vector<GameRipple>& ripples() const { return ripples_; }

private:
    std::vector<GameRipple> ripples_;
};

}  // namespace tovu::game
