// Key arithmetic shared by the phrase order and the planner.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "medley/phrase.h"

namespace tovu::medley {

// Semitones (-6..5) that move a phrase key onto a section key; a phrase of
// the other mode is first read as its relative key.
int key_transposition(std::uint8_t phrase_tonic, bool phrase_minor, std::uint8_t tonic, bool minor);
inline int phrase_transposition(const Phrase& p, std::uint8_t tonic, bool minor) {
    return key_transposition(p.key_tonic, p.key_minor != 0, tonic, minor);
}
// Steps round the circle of fifths between the relative majors (0..6),
// plus 1 when the modes differ.
int key_distance(std::uint8_t tonic_a, bool minor_a, std::uint8_t tonic_b, bool minor_b);
// The file key met most often among the phrases; ties go to the key first
// in the order C major, C minor, C# major, ...; none gives C major.
std::pair<std::uint8_t, bool> most_common_key(const std::vector<Phrase>& phrases);
// The median of the phrase tempos (the upper middle for an even count).
double median_phrase_tempo(const std::vector<Phrase>& phrases);
// "Eb major", "C# minor": flats for the keys that are written with them.
std::string spelled_key_name(std::uint8_t tonic, bool minor);

}  // namespace tovu::medley
