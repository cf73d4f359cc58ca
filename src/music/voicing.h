// Placing pitches: chord voicings near the previous one, key moves by
// scale degree, diatonic chord charts fitted to a melody and their voiced
// triads.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "music/song_records.h"
#include "music/theory_types.h"

namespace tovu::music {

std::vector<std::uint8_t> voice_chord_near_previous(std::uint8_t root, ChordQuality quality,
                                                    const std::vector<std::uint8_t>& previous, int low, int high);
std::vector<TheoryNote> move_notes_to_key(const std::vector<TheoryNote>& notes, bool old_minor, std::uint8_t old_tonic,
                                          bool new_minor, std::uint8_t new_tonic);

// Root, third and fifth of degree 0..7 (7: the major triad on the fifth).
std::array<std::uint8_t, 3> diatonic_triad(std::uint8_t mode, std::uint8_t tonic, std::uint32_t degree);
const char* diatonic_degree_label(std::uint8_t mode, std::uint32_t degree);
std::vector<FittedChord> fit_diatonic_chords(const std::vector<TheoryNote>& notes, std::uint8_t mode,
                                             std::uint8_t tonic, double total, double span);

// Chord notes (three per chord) and bass notes (one per chord).
std::pair<std::vector<TheoryNote>, std::vector<TheoryNote>> voice_lead_triads(const std::vector<FittedChord>& chart,
                                                                              float velocity);

// Three pitch classes: the key's triad on a degree, or the major triad on
// a pitch class outside the scale.
std::array<std::uint8_t, 3> diatonic_triad_on_pitch(std::uint8_t mode, std::uint8_t tonic, std::uint8_t pc);

}  // namespace tovu::music
