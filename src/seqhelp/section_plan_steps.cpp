/*
 * Turns a song plan's sections, names and spans into plain lists, one output per input in input
 * order, apart from a search that stops at the first text lacking a given prefix. The walks are
 * independent; the only value carried between calls is the beat counter that the start-beat walk
 * advances through its reference parameter. Beats become bar numbers through a division by 4 and a
 * saturating cast, and sections are rebuilt from spans by the converter in section_lines.
 */
#include "seqhelp/section_plan_steps.h"

#include <cmath>
#include <limits>

#include "music/genre_tables.h"
#include "platform/number_cast.h"
#include "seqhelp/section_lines.h"

namespace tovu::seqhelp {

std::vector<music::PartRole> part_roles_of_names(std::span<const std::string> names) {
    std::vector<music::PartRole> out;
    out.reserve(names.size());
    for (const std::string& n : names) out.push_back(music::role_of_instrument_name(n));
    return out;
}

// Passing the same `running` again continues where the last list ended. From 0, sections of 8 and
// 4 bars start at 0 and 32 and leave it at 48.
std::vector<double> section_start_beats(std::span<const music::SongSection> sections, double& running) {
    std::vector<double> out;
    out.reserve(sections.size());
    for (const music::SongSection& s : sections) {
        out.push_back(running);
        running += static_cast<double>(s.bars) * 4.0;
    }
    return out;
}

std::vector<std::string> section_structure_words(std::span<const music::SongSection> sections) {
    std::vector<std::string> out;
    out.reserve(sections.size());
    for (const music::SongSection& s : sections) out.push_back(s.name + ' ' + std::to_string(s.bars));
    return out;
}

std::optional<std::string> first_text_not_main_movement(std::span<const std::string> texts) {
    for (const std::string& t : texts)
        if (!t.starts_with("main movement")) return t;
    return std::nullopt;
}

std::vector<std::string> riff_description_lines(std::span<const PatternOccurrence> occurrences) {
    std::vector<std::string> out;
    out.reserve(occurrences.size());
    for (const PatternOccurrence& o : occurrences) {
        // Floor keeps a start inside its own bar: beat 7.9 gives 1, written as bar 2.
        const std::int64_t bar = platform::saturate_i64(std::floor(o.start / 4.0));
        // Adding 1 to the largest value would be signed overflow, so that value is written as it
        // is.
        out.push_back(std::to_string(o.bars) + " bars at bar " +
                      std::to_string(bar < std::numeric_limits<std::int64_t>::max() ? bar + 1 : bar) +
                      (o.first == 0 ? " (a repeat of the first)" : ""));
    }
    return out;
}

std::vector<std::uint8_t> acapella_section_layers(std::span<const AcapellaSection> sections) {
    std::vector<std::uint8_t> out;
    out.reserve(sections.size());
    for (const AcapellaSection& s : sections) out.push_back(s.name == "build" || (s.name == "drop" && !s.flag) ? 2 : 1);
    return out;
}

std::vector<std::string> arrangement_word_lines(std::span<const ArrangementWord> words) {
    std::vector<std::string> out;
    out.reserve(words.size());
    // An amount of zero or NaN fails the comparison and reads "less".
    for (const ArrangementWord& w : words) out.push_back((w.amount > 0 ? "more " : "less ") + std::string(w.word));
    return out;
}

std::vector<std::string> span_bar_labels(std::span<const std::pair<double, double>> spans) {
    std::vector<std::string> out;
    out.reserve(spans.size());
    for (const auto& span : spans) {
        // Rounding takes the nearest bar line, unlike the floor used for riffs: beat 14 is 3.5
        // bars and gives label 5, beat 13 gives label 4.
        const std::int64_t bar = platform::round_i64(span.second / 4.0);
        // Saturated at the top, the label stays the largest bar rather than wrapping.
        out.push_back(std::to_string(bar < std::numeric_limits<std::int64_t>::max() ? bar + 1 : bar));
    }
    return out;
}

std::vector<music::SongSection> sections_from_spans(std::span<const music::TimedSpan> spans) {
    std::vector<music::SongSection> out = spans_to_song_sections(spans);
    // The converter has already set energy 0.5, so the overwrite must follow it; the bars stay as
    // converted.
    for (music::SongSection& s : out) s.energy = 0.6;
    return out;
}

std::vector<double> offset_section_energies(std::span<const music::SongSection> sections, double offset) {
    std::vector<double> out;
    out.reserve(sections.size());
    for (const music::SongSection& s : sections) {
        double e = s.energy + offset;
        // The sum is clamped, not the offset: 0.9 with offset 0.3 gives 1.
        if (e < 0.0) e = 0.0;
        if (e > 1.0) e = 1.0;
        out.push_back(e);
    }
    return out;
}

}  // namespace tovu::seqhelp
