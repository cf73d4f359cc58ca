/*
 * Linear searches that measure each candidate and keep the closest so far. The first three update
 * a caller's record of distance and value together, so its distance must be seeded large: at the
 * default 0 no candidate could be strictly nearer. The octave search instead derives its starting
 * distance from the seed frequency.
 */
#include "seqhelp/nearest.h"

#include <cmath>
#include <cstdlib>

namespace tovu::seqhelp {

void key_nearest_register_middle(std::span<const std::uint8_t> keys, std::uint8_t lowest, std::uint8_t highest,
                                 NearestKey& best) {
    // A register of 48 to 71 has its middle at 119 / 2 = 59.
    const std::int32_t middle = (std::int32_t{lowest} + std::int32_t{highest}) / 2;
    for (std::uint8_t k : keys) {
        const std::int32_t d = std::abs(std::int32_t{k} - middle);
        if (d < best.distance) best = {d, k};
    }
}

void value_nearest_target(std::span<const std::int32_t> values, const std::int32_t& target, NearestValue& best) {
    for (std::int32_t v : values) {
        const std::int64_t d = std::llabs(std::int64_t{v} - std::int64_t{target});
        if (d < best.distance) best = {d, v};
    }
}

void nearest_position_in_window(std::span<const std::uint64_t> positions, std::uint64_t target,
                                const std::uint64_t& low, std::uint64_t limit, NearestPosition& best) {
    for (std::uint64_t p : positions) {
        if (p < low || p >= limit) continue;
        // The unsigned difference may wrap, but the signed cast recovers it: 5 - 8 becomes -3,
        // distance 3.
        const std::int64_t d = std::llabs(static_cast<std::int64_t>(p - target));
        if (d < best.distance) best = {d, p};
    }
}

float octave_nearest_frequency(std::int32_t first, std::int32_t end, const float& target, std::uint8_t base_key,
                               float running) {
    // Log distance treats equal ratios alike, so 100 and 400 are equally far from 200. `running`
    // and `target` must be positive for it to be finite.
    float best_distance = std::fabs(std::log(running / target));
    for (std::int32_t k = first; k < end; ++k) {
        // k may be negative: base key 69 with k = -1 gives key 57 and 220 Hz, which beats a
        // running 440 for target 200.
        const float key = static_cast<float>(std::int32_t{base_key} + 12 * k);
        const float f = 440.0f * std::exp2((key - 69.0f) / 12.0f);
        const float d = std::fabs(std::log(f / target));
        if (d < best_distance) {
            best_distance = d;
            running = f;
        }
    }
    return running;
}

}  // namespace tovu::seqhelp
