/*
 * Walks outward from the held start, testing neighbouring mono samples for a change of side, and
 * stops at the first one it finds.
 */
#include "daw/dsp/zero_crossing.h"

namespace tovu::daw {

std::uint32_t nearest_zero_crossing(std::uint32_t frame, std::span<const float> x) {
    const std::size_t frames = x.size() / 2;
    if (frames < 2) return frame;
    auto mono = [&](std::size_t k) { return (x[2 * k] + x[2 * k + 1]) * 0.5f; };
    auto crosses = [&](std::size_t k) {
        // Zero counts with the negatives: 0 then 0.5 crosses, -0.5 then 0 does not.
        return k >= 1 && k < frames && ((mono(k - 1) <= 0.0f) != (mono(k) <= 0.0f));
    };
    const std::size_t s = frame < frames - 1 ? frame : frames - 1;
    for (std::size_t d = 0; d <= 64; ++d) {
        const std::size_t first = d <= s ? s - d : s + d;
        if (crosses(first)) return static_cast<std::uint32_t>(first);
        if (d <= s && s > 0 && crosses(s + d)) return static_cast<std::uint32_t>(s + d);
    }
    return static_cast<std::uint32_t>(s);
}

}  // namespace tovu::daw
