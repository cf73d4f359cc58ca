// List steps of single workstation tools: beat spans measured in seconds,
// the loudest band over a run of analysis frames, a sample block decoded to
// 16-bit samples, repeated blocks laid end to end, and entries taking a
// target key that is close kin to their own.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include "music/theory_types.h"
#include "seqhelp/key_steps.h"

namespace tovu::seqhelp {

struct StartEndSpan {
    double start = 0;
    double end = 0;
};
// `seconds(start, end)` measures one span (anything carrying start and end
// in beats) under the project's tempo map (0 when the start is not before
// the end).
template <class Spans, class Seconds>
void span_seconds(const Spans& spans, Seconds seconds, std::vector<double>& out) {
    for (const auto& s : spans) out.push_back(seconds(s.start, s.end));
}

using BandFrame = std::array<float, 24>;
// The largest of `start` and every band energy; energies that are not
// numbers are passed over.
float band_frames_peak(std::span<const BandFrame> frames, float start);

// The first two bytes of every whole chunk of `chunk` bytes (at least 2) as
// a little-endian signed sample; a short last chunk is dropped.
void sample_block_to_i16(std::span<const std::uint8_t> bytes, const std::size_t& chunk, std::vector<std::int16_t>& out);

// Blocks carry length (beats) and count; each starts where the one before
// ends after its repeats. `position` is left after the last block.
template <class Blocks>
void block_start_positions(const Blocks& blocks, double& position,
                           std::vector<std::tuple<double, double, std::uint64_t>>& out) {
    for (const auto& b : blocks) {
        out.emplace_back(position, b.length, b.count);
        position += static_cast<double>(b.count) * b.length;
    }
}

// Entries in the parallel or relative key of the target take the target.
template <class Entry>
std::vector<Entry> adopt_kin_keys(std::span<const Entry> entries, music::MusicKey target,
                                  music::MusicKey Entry::*key) {
    return keys_folded_to_home_key(entries, target, key);
}

}  // namespace tovu::seqhelp
