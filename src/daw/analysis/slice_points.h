// Where to cut a recording into playable slices: at its transients, on a beat
// grid, or in equal parts, each cut moved onto the attack or onto a zero
// crossing so that a slice starts without a click.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovu::daw {

// Start frames of the attacks of interleaved stereo audio (not necessarily
// sorted). sensitivity 0..1 lowers the threshold; gap_seconds is the least
// distance between two starts; with `before_attack` a start sits 0.5 ms before
// the attack, otherwise on the nearest zero crossing within 2 ms.
std::vector<std::uint32_t> detect_transients(std::span<const float> stereo, std::uint32_t rate, float sensitivity,
                                             float gap_seconds, bool before_attack);

// Starts every 1 / per_beat beats at `bpm`, phased on the first transient and
// moved to zero crossings within 1 ms; 0 in front when the first start lies
// more than half a step into the file.
std::vector<std::uint32_t> beat_grid_positions(std::span<const float> stereo, std::uint32_t rate, double bpm,
                                               unsigned per_beat);

// Starts of `count` equal parts of `frames` (at most 128; 0 counts as 1).
std::vector<std::uint32_t> equal_positions(std::uint64_t frames, unsigned count);

// The sample where the loudest rise near `centre` begins.
std::size_t refine_attack_point(std::span<const float> mono, std::uint32_t rate, std::size_t centre,
                                std::size_t radius);

// The nearest sign change within `distance` of `position` (the earlier side
// first on a tie); `position` itself when there is none.
std::size_t nearest_zero_crossing_in(std::span<const float> mono, std::size_t position, std::size_t distance);

}  // namespace tovu::daw
