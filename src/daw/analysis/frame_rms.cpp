/*
 * Sums the squares afresh for every frame, so frames share no state and the cost grows with frames
 * times window; the shorter overload only picks the frame count.
 */
#include "daw/analysis/frame_rms.h"

#include <algorithm>
#include <cmath>

namespace tovu::daw {

std::vector<float> frame_rms(std::span<const float> mono, std::size_t step, std::size_t window, std::size_t frames) {
    step = std::max<std::size_t>(step, 1);
    std::vector<float> out(frames, 0.0f);
    const std::size_t n = mono.size();
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t centre = i * step;
        // For a huge frame count i * step can wrap around. Dividing back exposes that, and
        // stopping here keeps a wrapped centre from reading the start of the signal again.
        if (centre / step != i) break;  // past any signal: the rest stay 0
        const std::size_t from = std::min(n, centre >= step / 2 ? centre - step / 2 : 0);
        const std::size_t to = std::min(n, from + std::min(window, n));
        if (to <= from) continue;
        double sum = 0;
        for (std::size_t k = from; k < to; ++k) sum += static_cast<double>(mono[k]) * mono[k];
        out[i] = static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
    }
    return out;
}

std::vector<float> frame_rms(std::span<const float> mono, std::size_t step, std::size_t window) {
    step = std::max<std::size_t>(step, 1);
    return frame_rms(mono, step, window, mono.size() / step + 1);
}

}  // namespace tovu::daw
