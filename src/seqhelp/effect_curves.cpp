/*
 * Samples a looping gain shape at 64 points per cycle and expands a bit set into 0 or 1 floats,
 * appending to the caller's list.
 */
#include "seqhelp/effect_curves.h"

#include "platform/number_cast.h"

namespace tovu::seqhelp {

void shaper_gain_curve(std::int32_t first, std::int32_t end, std::span<const float, 257> table, const float& phase,
                       const float& depth, std::vector<float>& out) {
    for (std::int32_t k = first; k < end; ++k) {
        const float x = static_cast<float>(k) / 64.0f + phase;
        // Subtracting the floor wraps negative positions too: x = -0.25 becomes 0.75, so z = 192.
        const float z = 256.0f * (x - std::floor(x));
        // A tiny negative x can round z up to 256; the cap then gives i = 255 and f = 1, which
        // reads the last entry and stays inside the table.
        const std::uint32_t i = std::min(platform::saturate_u32(z), 255u);
        const float f = z - static_cast<float>(i);
        out.push_back(1.0f - (1.0f - (table[i] * (1.0f - f) + table[i + 1] * f)) * depth);
    }
}

void pitch_class_flags(std::uint8_t first, std::uint8_t end, const std::uint16_t& set, std::vector<float>& out) {
    for (unsigned a = first; a < end; ++a) out.push_back((set >> (a % 16)) & 1u ? 1.0f : 0.0f);
}

}  // namespace tovu::seqhelp
