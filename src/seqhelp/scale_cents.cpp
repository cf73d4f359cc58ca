/*
 * Appends step offsets for several tunings to the caller's list without clearing it, so successive
 * ranges can be gathered in one vector. An empty or reversed range adds nothing.
 */
#include "seqhelp/scale_cents.h"

#include <cmath>

namespace tovu::seqhelp {

void equal_period_step_cents(std::uint64_t first, std::uint64_t end, std::uint64_t n, float period,
                             std::vector<float>& out) {
    const float steps = static_cast<float>(n);
    // Multiplying first keeps whole results exact: step 7 of 12 over 1200 is 8400 / 12 = 700. The
    // step count n must not be 0.
    for (std::uint64_t i = first; i < end; ++i) out.push_back(static_cast<float>(i) * period / steps);
}

void edo_step_cents(std::uint64_t first, std::uint64_t end, std::uint64_t n, std::vector<float>& out) {
    equal_period_step_cents(first, end, n, kOctaveCents, out);
}

void five_edo_step_cents(std::int32_t first, std::int32_t end, std::vector<float>& out) {
    for (std::int32_t i = first; i < end; ++i) out.push_back(static_cast<float>(i) * 240.0f);
}

void whole_tone_step_cents(std::int32_t first, std::int32_t end, std::vector<float>& out) {
    for (std::int32_t i = first; i < end; ++i) out.push_back(static_cast<float>(i) * 200.0f);
}

void bohlen_pierce_step_cents(std::int32_t first, std::int32_t end, std::vector<float>& out) {
    for (std::int32_t i = first; i < end; ++i) out.push_back(static_cast<float>(i) * kTritaveCents / 13.0f);
}

void harmonic_step_cents(std::int32_t first, std::int32_t end, std::vector<float>& out) {
    // Index 8 gives 0, 12 gives about 702 and 16 gives 1200; the index must be positive for the
    // logarithm to be finite.
    for (std::int32_t i = first; i < end; ++i) out.push_back(1200.0f * std::log2(static_cast<float>(i) * 0.125f));
}

}  // namespace tovu::seqhelp
