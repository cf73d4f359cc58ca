/*
 * Builds a left and right delay line of equal, zeroed length from the sample rate.
 */
#include "daw/inst/delay_pair.h"

#include <cmath>

namespace tovu::daw {

std::array<ShiftDelayLine, 2> stereo_delay_pair(float rate) {
    // A NaN, infinite, zero or negative rate becomes 0, so each buffer still gets 8 samples.
    const float r = std::isfinite(rate) && rate > 0.0f ? rate : 0.0f;
    const std::size_t len = static_cast<std::size_t>(std::floor(0.12f * r)) + 8;
    std::array<ShiftDelayLine, 2> pair;
    for (ShiftDelayLine& line : pair) line.buffer.assign(len, 0.0f);
    return pair;
}

}  // namespace tovu::daw
