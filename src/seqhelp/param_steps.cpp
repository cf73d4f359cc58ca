/*
 * Nudges parameter values toward targets or by a fixed offset, holding results within limits.
 */
#include "seqhelp/param_steps.h"

namespace tovu::seqhelp {

void expression_toward_targets(std::span<const float> values, std::span<const float> targets, bool relative,
                               float reference, float amount, std::vector<float>& out) {
    const std::size_t n = std::min(values.size(), targets.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float x = values[i];
        // With x 0.5, target 0.8, reference 0.6 and amount 0.5, relative gives 0.65 and the other
        // case 0.6.
        const float base = relative ? x : reference;
        out.push_back(std::clamp(x + (targets[i] - base) * amount, 0.02f, 1.0f));
    }
}

float variation_offset(std::uint64_t position) {
    static constexpr float kOffsets[] = {0.18f, -0.15f, 0.22f, -0.12f, 0.14f, -0.20f};
    return kOffsets[position % 6];
}

float varied_parameter(float value, std::uint64_t position) {
    const float o = variation_offset(position);
    float w = std::clamp(value + o, 0.0f, 1.0f);
    // A value of 1 at position 0 clamps back to 1, so the offset is subtracted instead, giving
    // 0.82.
    if (w == value) w = std::clamp(value - o, 0.0f, 1.0f);
    return w;
}

}  // namespace tovu::seqhelp
