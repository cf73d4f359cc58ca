// A pair of short delay lines (left and right): 120 ms of delay plus a few
// samples of headroom, zeroed, read and written from position 0. The Razuv
// pitch-shift stage keeps two such pairs.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tovu::daw {

struct ShiftDelayLine {
    std::vector<float> buffer;
    std::size_t position = 0;
    float phase = 0.0f;
};

// Each buffer holds floor(rate * 0.12) + 8 samples.
std::array<ShiftDelayLine, 2> stereo_delay_pair(float rate);

}  // namespace tovu::daw
