// The RMS envelope of a mono signal on a fixed step: the loudness curve the
// pitch tracker and the sung-note transcription read beside the pitch.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tovu::daw {

// One value per frame i: the RMS of `window` samples starting half a step
// (rounded down) before i * step, held at sample 0 and cut at the end of the
// signal; an empty window gives 0. A step of 0 counts as 1.
std::vector<float> frame_rms(std::span<const float> mono, std::size_t step, std::size_t window, std::size_t frames);

// The same over signal length / step + 1 frames.
std::vector<float> frame_rms(std::span<const float> mono, std::size_t step, std::size_t window);

}  // namespace tovu::daw
