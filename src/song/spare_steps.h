// Song and note steps the library offers beside the ones its tools call:
// the longest section, nearest-key and nearest-degree folds, counts over
// spans and notes, gathers by index, and the analysed piece shifted to its
// bar. Inputs are never changed; folds take and give back an accumulator.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/project/model.h"
#include "music/compose_steps.h"
#include "music/song_records.h"
#include "music/voicing.h"

namespace tovu::song {

// Among the sections of more than 4 bars the longest (the earliest of
// equals): its index and bars.
std::optional<std::pair<std::size_t, std::uint32_t>> longest_section_over_four_bars(
    std::span<const music::SongSection> sections);
std::vector<std::string_view> section_names_in_range(const music::GeneratedSong& song, std::size_t lo, std::size_t hi);

// (distance, key) or (distance, degree); a smaller distance replaces the
// best, so the earlier of equals stays.
using NearestFold = std::pair<int, int>;
NearestFold nearest_key_with_pitch_class_fold(int a, int b, int c, std::uint8_t low, std::uint8_t high, int reference,
                                              NearestFold best);
NearestFold nearest_scale_degree(const std::array<std::uint8_t, 7>& scale, std::size_t start, int pitch_class,
                                 NearestFold best);

using StartLength = std::pair<double, double>;
std::uint64_t count_spans_overlapping(std::span<const StartLength> spans, double s, double e, std::uint64_t count);
std::uint64_t count_notes_starting_in(std::span<const daw::Note> notes, double s, double e, std::uint64_t count);

// Entry i mod n in slot i (a <= i < b) of L beats, the last cut at T: the
// chord tiling of the progression and chord writers.
std::vector<music::ProgressionChord> lay_repeating_entries(
    const std::vector<std::pair<std::uint8_t, music::ChordQuality>>& entries, double L, double T, std::int64_t a,
    std::int64_t b);
// Gathers by index and pitch classes in the argument order of this family
// (the same rules as the arranger's notes_at_indices and pitch_classes_of_keys).
std::vector<music::TheoryNote> song_notes_at_indices(std::span<const std::uint64_t> indices,
                                                     std::span<const music::TheoryNote> notes);
std::vector<std::uint8_t> keys_to_pitch_classes(std::span<const std::uint8_t> keys);

std::vector<std::string> part_names_at_indices(std::span<const std::size_t> indices, const music::GeneratedSong& song);
std::vector<std::string> names_at_indices(std::span<const std::size_t> indices, std::span<const std::string> names);
std::vector<float> table_values_at_indices(std::span<const std::size_t> indices, std::span<const float> table);

// A sung melody, its chords and the bar it starts on.
struct AnalysedPiece {
    std::vector<music::TheoryNote> melody;
    std::vector<music::FittedChord> chords;
    std::uint32_t bar_offset = 0;
};
struct ShiftedLists {
    std::vector<music::TheoryNote> melody, chord_tones, bass;
};
// The melody and the voice-led chord and bass notes (weight 0.6), all moved
// 4 * bar_offset beats later.
ShiftedLists shift_analysed_lists(const AnalysedPiece& piece);

}  // namespace tovu::song
