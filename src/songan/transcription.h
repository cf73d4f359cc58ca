// From sung notes in seconds to a song skeleton: the tempo and the downbeat
// found from the note onsets, the notes on the beat grid, the key, one
// chord per bar, sections and progressions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "music/song_records.h"

namespace tovu::songan {

// Tempo in BPM (a multiple of 0.1) from the onsets; 120 for fewer than 6.
double estimate_tempo_from_notes(const std::vector<music::SungNote>& notes);

// The time of a downbeat (seconds) that puts phrase starts on bar lines:
// the last one at or before 60 ms after the first note; may be negative.
double estimate_grid_origin(const std::vector<music::SungNote>& notes, double tempo);

std::vector<music::TheoryNote> notes_on_beat_grid(const std::vector<music::SungNote>& notes, double tempo,
                                                  double origin);

// The repeating Roman-numeral cycle of up to 8 bars of a chart from bar
// first, e.g. "I V vi IV"; empty for fewer than two distinct labels.
std::string progression_summary(const std::vector<music::FittedChord>& chart, std::uint64_t first,
                                std::uint64_t count);

music::AudioTranscription summarise_transcription(double duration, const std::vector<music::SungNote>& notes,
                                                  double tuning_cents, double tempo, bool estimated, double origin);

// The skeleton from already transcribed notes: the tempo is the hint when
// it is above 0, else estimated. Nothing for fewer than 4 notes.
std::optional<music::AudioTranscription> beat_grid_from_notes(const std::vector<music::SungNote>& notes,
                                                              double tuning_cents, double duration, double tempo_hint);

}  // namespace tovu::songan
