// Snapping a position in a stereo buffer to the nearest zero crossing of
// its mono sum, so that cuts do not click.
#pragma once

#include <cstdint>
#include <span>

namespace tovu::daw {

// Searches up to 64 frames either side of `frame` (held to the last frame),
// the earlier side first at equal distance; returns the held start when
// nothing crosses, and `frame` unchanged for buffers under two frames.
std::uint32_t nearest_zero_crossing(std::uint32_t frame, std::span<const float> interleaved);

}  // namespace tovu::daw
