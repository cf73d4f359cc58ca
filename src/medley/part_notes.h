// Notes of planned parts, transition rolls, their filter lanes, riser runs
// and the note-value ladder of chop rolls.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "daw/project/model.h"
#include "medley/medley_plan.h"
#include "medley/phrase.h"

namespace tovu::medley {

// Repeats the notes every `loop` beats (at least 0.25) up to `target`.
std::vector<daw::Note> loop_notes_to_length(const std::vector<daw::Note>& notes, double loop, double target);
// Copies with every key moved and held to 0..127.
std::vector<daw::Note> transpose_notes(const std::vector<daw::Note>& notes, int semitones);

// A planned part's notes for one section of `total` beats.
std::vector<daw::Note> render_medley_part(const std::vector<Phrase>& phrases, const MedleyPart& part, double total);

// Piece lengths in bars: rise 4, 2, 1, 0.5, 0.5; fall the reverse; 0 none.
std::vector<double> roll_pattern(std::uint8_t kind);
// A 32-beat stutter roll of the notes, looped every `loop` beats.
std::vector<daw::Note> roll_notes(const std::vector<daw::Note>& notes, double loop, std::uint8_t kind);

using AutoPoint = std::pair<double, float>;
// Two filter lanes for roll events (beat, kind): A climbs during rises,
// B climbs during falls.
std::pair<std::vector<AutoPoint>, std::vector<AutoPoint>> roll_automation(
    const std::vector<std::pair<double, std::uint8_t>>& events);

// A rising scale run of `length` beats with shorter, louder notes.
std::vector<daw::Note> riser_melody(std::uint8_t tonic, bool minor, double length);

struct LadderStep {
    double start = 0.0, length = 0.0;
    std::uint64_t count = 0;
};
// Note values speeding up towards the end of `length` beats.
std::vector<LadderStep> roll_ladder(double length, double shortest);

// The seven scale pitch classes of a key (major or natural minor).
std::vector<int> scale_pitch_classes_of_key(std::uint8_t tonic, bool minor);

}  // namespace tovu::medley
