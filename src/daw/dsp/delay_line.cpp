/*
 * Sizes a delay line, checking for negatives and NaN before the unsigned cast.
 */
#include "daw/dsp/delay_line.h"

#include <cmath>

namespace tovu::daw {

DelayLine delay_line_holding(float samples, std::size_t headroom) {
    const float n = std::floor(samples);
    return DelayLine((n > 0.0f ? static_cast<std::size_t>(n) : 0) + headroom);
}

}  // namespace tovu::daw
