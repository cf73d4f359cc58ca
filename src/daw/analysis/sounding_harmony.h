// The harmony that sounds at a beat of a note list, as pitch classes: what a
// pitched slice is tuned against when it follows the song's chords.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

// The diatonic triad on the bass when the bass is a degree of the key (mode
// 0 major, 1 natural minor), else the major triad on the bass; without a key
// (any other mode) the major triad on the bass as well.
std::array<std::uint8_t, 3> diatonic_triad_of_bass(std::uint8_t mode, std::uint8_t tonic, std::uint8_t bass);

// Notes with start <= beat + 1e-6 < start + length, in list order.
std::vector<const Note*> notes_sounding_at(const std::vector<Note>& notes, double beat);

// Of the sounding notes, those at least 0.75 beats long or below key 60; all
// of them when none is.
std::vector<const Note*> keep_long_or_low_notes(const std::vector<const Note*>& sounding);

// The distinct classes of the long or low sounding notes, completed with the
// triad on the bass when fewer than 3, replaced by it when more than 5;
// nothing when no note sounds.
std::optional<std::vector<std::uint8_t>> harmony_pitch_classes_at(std::uint8_t mode, std::uint8_t tonic,
                                                                  const std::vector<Note>& notes, double beat);

}  // namespace tovu::daw
