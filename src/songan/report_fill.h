// Steps both song analyses share: completing a report from its labelled
// sections, the diatonic triad that fits a bar best, and the note tokens by
// which bars of note parts are compared.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "music/song_records.h"
#include "songan/report_types.h"

namespace tovu::songan {

using SectionFeelJudge = std::function<SectionFeel(const music::SectionStats&)>;

// Fills sections, section_names, section_letters, section_feel,
// section_minor, arc, story and mood from the first min(sections, labels)
// entries; the judge is called once per section in song order.
void fill_song_report(music::SongReport& report, const std::vector<music::SectionStats>& sections,
                      const std::vector<std::string>& labels, const SectionFeelJudge& judge);

// The scale degree 0..6 of the key whose diatonic triad fits twelve
// pitch-class weights best (ties keep the lower degree).
std::uint32_t best_fitting_degree(const std::array<double, 12>& weights, std::uint8_t mode, std::uint8_t tonic);

// The scale of a key as seven pitch classes in degree order (major, or
// natural minor for mode 1).
std::array<int, 7> key_scale(std::uint8_t mode, std::uint8_t tonic);

// Sorted, duplicate-free tokens of the notes beginning in bar b:
// part index << 16 | sixteenth step << 8 | key (drums) or pitch class.
std::vector<std::uint32_t> bar_note_tokens(const std::vector<ReportPart>& parts, std::uint64_t bar);

}  // namespace tovu::songan
