// Walks over a song plan's sections, its part names and the labelled spans
// of an arrangement: role codes, start beats, structure words, bar labels
// and sections rebuilt from spans. A bar is 4 beats.
//
// Elsewhere, not here: which parts play in which section is the song
// planner's rule (`song::section_activity_flags`, `song_form.h`); the riff
// lines and the more/less lines are the arranger's (`feel::span_lines`,
// `feel::more_less_lines`); the a-cappella layer of a section is the medley's
// (`medley::vocal_section_modes`).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// The bar number of each pair's second beat: round(beat / 4) + 1, halves away
// from zero, saturating (a beat that is not a number gives bar 1).
std::vector<std::string> span_bar_labels(std::span<const std::pair<double, double>> spans);

// Energy 0.6 and bars max(1, round(length / 4)) per span.
std::vector<music::SongSection> sections_from_spans(std::span<const music::TimedSpan> spans);

// Each energy plus the offset, kept in 0..1 (NaN passes unchanged).
std::vector<double> offset_section_energies(std::span<const music::SongSection> sections, double offset);

}  // namespace tovu::seqhelp
