// Generated note lines and picks: the descending line through a scale that
// closes a build into a chorus, the composer's random arpeggio order, and a
// progression laid over chord slots.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "music/compose_steps.h"
#include "music/song_records.h"
#include "music/theory_types.h"

namespace tovu::seqhelp {

// One event per step a in [first, end): at beat a, one beat long, weight
// 0.7 - 0.07 a, two scale steps lower per step from the scale note at or
// below base + 24 (the sum wraps in a byte, as keys are bytes).
void descending_scale_line(music::MusicKey key, const std::uint8_t& base, std::int32_t first, std::int32_t end,
                           std::vector<music::TheoryNote>& out);

// One index below n per step, drawn from the shared generator (which moves
// once per pick, even when n is 1). n must not be 0.
inline std::vector<std::size_t> random_index_picks(std::int32_t first, std::int32_t end, const std::size_t& n,
                                                   music::ComposeRng& rng) {
    return music::random_tone_indices(first, end, n, rng);
}

// Slot i starts at i x d and lasts min(d, total - start) (d when that is not
// a number), repeating entry i modulo the entry count. No slots for an
// empty entry list.
inline std::vector<music::ProgressionChord> progression_slots(
    const std::vector<std::pair<std::uint8_t, music::ChordQuality>>& entries, const double& d, const double& total,
    std::int64_t first, std::int64_t end) {
    return music::progression_chords_over_slots(entries, d, total, first, end);
}

}  // namespace tovu::seqhelp
