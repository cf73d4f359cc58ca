// Key detection by correlating a pitch-class profile with the probe-tone
// reference profiles rotated to each of the 24 keys, and the harmonic
// weighting of notes that every profile of the theory tools uses.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "music/theory_types.h"

namespace tovu::music {

using PitchProfile = std::array<double, 12>;
// Index k < 12: major on tonic k; 12..23: minor on tonic k - 12.
using KeyScores = std::array<double, 24>;

KeyScores key_profile_scores(const PitchProfile& profile);
KeyEstimate detect_key_from_profile(const PitchProfile& profile);
KeyEstimate detect_key_in_span(const std::vector<TheoryNote>& notes, double start, double end);

// Adds the notes clipped to [start, end) to the profile: (weight + 0.4) x
// min(overlap, 4), times 1.8 below key 52. A bound that is not a number
// leaves that side open.
void add_notes_to_profile(PitchProfile& profile, const std::vector<TheoryNote>& notes, double start, double end);

// The notes of a passage indexed by start, so that a span's profile visits
// only the notes that can sound in it. Indices come back in input order,
// so sums are made in the same order as over the whole list.
class NoteSpanIndex {
public:
    explicit NoteSpanIndex(const std::vector<TheoryNote>& notes);
    // Indices of the notes with start < end and start + length > start_at
    // (every note whose numbers are not finite is always offered).
    void notes_in(double start_at, double end, std::vector<std::size_t>& out) const;

private:
    const std::vector<TheoryNote>& notes_;
    std::vector<std::size_t> by_start_;
    std::vector<std::size_t> odd_;  // not finite: offered to every span
    double longest_ = 0;
};
void add_indexed_notes_to_profile(PitchProfile& profile, const std::vector<TheoryNote>& notes,
                                  const std::vector<std::size_t>& indices, double start, double end);

// The relative major or minor of a key index.
int relative_key_index(int k);

}  // namespace tovu::music
