// Key detection by correlating a pitch-class profile with the probe-tone
// reference profiles rotated to each of the 24 keys, and the harmonic
// weighting of notes that every profile of the theory tools uses.
#pragma once

#include <array>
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

// The relative major or minor of a key index.
int relative_key_index(int k);

}  // namespace tovu::music
