// Nearest-match searches: one pass over a list carrying a running best that
// the caller seeds and gets back. A candidate replaces the best only when it
// is strictly closer, so the earlier of equal candidates stays; when nothing
// qualifies the seed comes back unchanged.
#pragma once

#include <cstdint>
#include <span>

namespace tovu::seqhelp {

struct NearestKey {
    std::int32_t distance = 0;
    std::uint8_t key = 0;
};
// Candidate keys against the middle of a register, floor((lowest + highest) / 2).
void key_nearest_register_middle(std::span<const std::uint8_t> keys, std::uint8_t lowest, std::uint8_t highest,
                                 NearestKey& best);

struct NearestValue {
    std::int64_t distance = 0;
    std::int32_t value = 0;
};
// The distance is taken in 64 bits, so values at the ends of the 32-bit range
// do not overflow.
void value_nearest_target(std::span<const std::int32_t> values, const std::int32_t& target, NearestValue& best);

struct NearestPosition {
    std::int64_t distance = 0;
    std::uint64_t position = 0;
};
// Only positions with low <= p < limit take part.
void nearest_position_in_window(std::span<const std::uint64_t> positions, std::uint64_t target,
                                const std::uint64_t& low, std::uint64_t limit, NearestPosition& best);

// The smallest key among `running` and the notes sounding at `beat`: a note
// sounds when start <= beat + 1e-6 < start + length. Notes are any record with
// start, length and key.
template <class Note>
std::uint8_t lowest_key_sounding_at(std::span<const Note> notes, double beat, std::uint8_t running) {
    for (const Note& n : notes) {
        const double b = beat + 0.000001;
        if (n.start <= b && b < n.start + n.length && n.key < running) running = n.key;
    }
    return running;
}

// Over octaves k in [first, end): the frequency of key base + 12k nearest to
// `target` in log distance, all in single precision; `running` stays on ties,
// so the earlier octave wins.
float octave_nearest_frequency(std::int32_t first, std::int32_t end, const float& target, std::uint8_t base_key,
                               float running);

}  // namespace tovu::seqhelp
