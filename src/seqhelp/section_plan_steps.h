// Walks over a song plan's sections, its part names and the labelled spans
// of an arrangement: role codes, start beats, structure words, riff and
// arrangement lines, a-cappella layers, bar labels and sections rebuilt from
// spans. A bar is 4 beats.
//
// Elsewhere, not here: which parts play in which section is the song
// planner's rule (`song::section_activity_flags`, `song_form.h`).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "music/step_copies.h"
#include "music/theory_types.h"

namespace tovu::seqhelp {

std::vector<music::PartRole> part_roles_of_names(std::span<const std::string> names);

// Each section's start, beginning at `running`; `running` is left at the end
// of the last section (unchanged for no sections).
std::vector<double> section_start_beats(std::span<const music::SongSection> sections, double& running);

// "name bars" per section: the words of the structure line.
std::vector<std::string> section_structure_words(std::span<const music::SongSection> sections);

// The first text that does not begin with "main movement", copied.
std::optional<std::string> first_text_not_main_movement(std::span<const std::string> texts);

// One place a riff plays: `first` is 0 when it repeats the first place.
struct PatternOccurrence {
    std::uint64_t first = 0;
    double start = 0;  // beats
    std::uint64_t bars = 0;
};
// "{bars} bars at bar {floor(start / 4) + 1}", plus " (a repeat of the
// first)" for a repeat; the bar saturates (a start that is not a number is bar 1).
std::vector<std::string> riff_description_lines(std::span<const PatternOccurrence> occurrences);

// A section of an a-cappella plan and its flag (a "drop" the timeline put in).
struct AcapellaSection {
    std::string_view name;
    bool flag = false;
};
// 2 (the vocal as the section's feature) for "build" and for a "drop"
// without the flag, 1 for every other section.
std::vector<std::uint8_t> acapella_section_layers(std::span<const AcapellaSection> sections);

struct ArrangementWord {
    float amount = 0;
    std::string_view word;
};
// "more {word}" for an amount above 0, else "less {word}".
std::vector<std::string> arrangement_word_lines(std::span<const ArrangementWord> words);

// The bar number of each pair's second beat: round(beat / 4) + 1, halves away
// from zero, saturating (a beat that is not a number gives bar 1).
std::vector<std::string> span_bar_labels(std::span<const std::pair<double, double>> spans);

// Energy 0.6 and bars max(1, round(length / 4)) per span.
std::vector<music::SongSection> sections_from_spans(std::span<const music::TimedSpan> spans);

// Each energy plus the offset, kept in 0..1 (NaN passes unchanged).
std::vector<double> offset_section_energies(std::span<const music::SongSection> sections, double offset);

}  // namespace tovu::seqhelp
