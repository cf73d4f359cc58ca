/*
 * Maps 0..1 controls onto exponential curves, and fills vectors with a slice of a window or with
 * pseudo-random values. Only the random generator carries state, held by its caller, so successive
 * calls continue one sequence.
 */
#include "daw/dsp/curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::daw {
namespace {

// NaN is tested first because std::clamp would pass it through.
float clamp_unit(float x) { return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f); }

}  // namespace

float time_curve_short(float x) { return 0.02f * std::exp2(11.0f * clamp_unit(x)); }

float time_curve_long(float x) { return 0.0005f * std::pow(30000.0f, clamp_unit(x)); }

std::vector<float> hann_values(std::size_t n, std::size_t first, std::size_t last) {
    std::vector<float> out;
    if (n == 0 || last <= first) return out;
    out.reserve(last - first);
    // The half-sample offset keeps the window symmetric: n = 4 gives 0.146, 0.854, 0.854, 0.146.
    for (std::size_t i = first; i < last; ++i)
        out.push_back(static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) /
                                 static_cast<double>(n))));
    return out;
}

std::vector<float> random_values(std::uint64_t& state, std::size_t count) {
    std::vector<float> out;
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // The top 53 bits fit a double exactly, so u stays below 1.
        const std::uint64_t bits = (state * 0x2545F4914F6CDD1DULL) >> 11;
        const double u = static_cast<double>(bits) / 9007199254740992.0;  // 2^53
        out.push_back(static_cast<float>(0.12 + 0.76 * u));
    }
    return out;
}

}  // namespace tovu::daw
