/*
 * Turns song sections, spans, notes and text pairs into each other or into lines of text. Sections
 * carry a length in bars and spans carry start and end positions, and the two are related by a
 * fixed four units to the bar. Positions go through section_number_text, so the line formats write
 * numbers alike. Where two lists are paired by index, the shorter one sets the length and the
 * surplus is dropped.
 */
#include "seqhelp/section_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tovu::seqhelp {

namespace {

// The argument arrives already divided by four, so one unit is one bar: a span of 10 arrives as
// 2.5 and gives 3.
std::uint32_t bars_of_quarter_span(double quarters) {
    const double r = std::round(quarters);  // halves away from zero
    // Empty, reversed and NaN spans become one bar, so a section never has length 0, and the cast
    // below sees no negative value.
    if (std::isnan(r) || r < 1.0) return 1;
    if (r >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(r);
}

}  // namespace

std::string section_number_text(double v) {
    // Fixed notation's shortest round trip: a large beat stays 100000, never
    // 1e+05 as the general form would write it.
    char buf[400];
    // 400 characters hold the longest finite double in fixed form, about 309 digits before the
    // point or some 325 after it, so the conversion has room.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buf, r.ptr);
}

std::vector<music::SongSection> spans_to_song_sections(std::span<const NamedSpan> spans) {
    std::vector<music::SongSection> out;
    out.reserve(spans.size());
    // The fixed 0.5 fills the field that the variant below takes from its energies list.
    for (const NamedSpan& s : spans) out.push_back({s.name, 0.5, bars_of_quarter_span((s.end - s.start) / 4.0)});
    return out;
}

std::vector<music::SongSection> spans_to_song_sections_with_energy(std::span<const NamedSpan> spans,
                                                                   std::span<const double> energies) {
    std::vector<music::SongSection> out;
    const std::size_t n = std::min(spans.size(), energies.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({spans[i].name, energies[i], bars_of_quarter_span((spans[i].end - spans[i].start) * 0.25)});
    return out;
}

// Start 16 with 8 bars gives end 48. A round trip through bars does not restore uneven lengths: a
// span of 10 becomes 3 bars and returns as 12.
std::vector<NamedSpan> song_sections_to_spans(std::span<const music::SongSection> sections,
                                              std::span<const double> starts) {
    std::vector<NamedSpan> out;
    const std::size_t n = std::min(sections.size(), starts.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({sections[i].name, starts[i], starts[i] + 4.0 * static_cast<double>(sections[i].bars)});
    return out;
}

std::string label_letter(std::uint64_t label) {
    // Labels 0 to 24 give A to Y; 25 and above share Z, so letters stop being unique there.
    return std::string(1, label < 25 ? static_cast<char>('A' + label) : 'Z');
}

std::vector<std::string> span_label_lines(std::span<const NamedSpan> spans) {
    std::vector<std::string> out;
    out.reserve(spans.size());
    for (const NamedSpan& s : spans)
        out.push_back(section_number_text(s.start) + ":" + section_number_text(s.end) + ":" + s.name);
    return out;
}

// Gives the same text as song_sections_to_spans followed by span_label_lines, without building the
// spans.
std::vector<std::string> section_span_lines(std::span<const music::SongSection> sections,
                                            std::span<const double> starts) {
    std::vector<std::string> out;
    const std::size_t n = std::min(sections.size(), starts.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(section_number_text(starts[i]) + ":" +
                      section_number_text(starts[i] + 4.0 * static_cast<double>(sections[i].bars)) + ":" +
                      sections[i].name);
    return out;
}

// Bar positions are scaled to the unit of the other span lines: bars 4 to 8 print as 16:32.
std::vector<std::string> bar_span_label_lines(std::span<const BarSection> sections) {
    std::vector<std::string> out;
    out.reserve(sections.size());
    for (const BarSection& s : sections)
        out.push_back(section_number_text(s.start_bar * 4.0) + ":" + section_number_text(s.end_bar * 4.0) + ":" +
                      s.name);
    return out;
}

std::vector<std::string> section_equals_text_lines(std::span<const music::SongSection> sections,
                                                   std::span<const std::string> texts) {
    std::vector<std::string> out;
    const std::size_t n = std::min(sections.size(), texts.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(sections[i].name + " = " + texts[i]);
    return out;
}

std::vector<std::string> key_value_lines(std::span<const TextPair> pairs, std::size_t n) {
    std::vector<std::string> out;
    // n is an upper limit and may exceed the list.
    n = std::min(n, pairs.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(pairs[i].first + " = " + pairs[i].second);
    return out;
}

std::vector<std::string> text_and_bars_lines(std::span<const std::string> texts,
                                             std::span<const music::SongSection> sections) {
    std::vector<std::string> out;
    const std::size_t n = std::min(sections.size(), texts.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(texts[i] + " " + std::to_string(sections[i].bars));
    return out;
}

std::vector<std::string> name_with_detail_texts(std::span<const TextPair> pairs) {
    std::vector<std::string> out;
    out.reserve(pairs.size());
    // An empty detail leaves the bare name, without empty brackets.
    for (const auto& [name, detail] : pairs) out.push_back(detail.empty() ? name : name + " (" + detail + ")");
    return out;
}

std::vector<std::string> note_event_text_lines(std::span<const music::TheoryNote> notes) {
    std::vector<std::string> out;
    out.reserve(notes.size());
    // Room for %.2f of the largest double, which needs over 300 characters; the buffer is
    // rewritten for each note.
    char weight[400];
    for (const music::TheoryNote& n : notes) {
        std::snprintf(weight, sizeof weight, "%.2f", n.weight);
        out.push_back(section_number_text(n.start) + "," + section_number_text(n.length) + "," +
                      std::to_string(static_cast<unsigned>(n.key)) + "," + weight);
    }
    return out;
}

std::string quoted_hex_colour(std::uint32_t rgb) {
    char buf[16];
    // The mask drops bits above the lowest 24, and %06x pads with zeros: 0xFF00AB12 gives
    // "#00ab12", quotes included.
    std::snprintf(buf, sizeof buf, "\"#%06x\"", static_cast<unsigned>(rgb & 0xFFFFFFu));
    return buf;
}

std::vector<std::string> count_in_marks(std::span<const double> run) {
    // The escapes are the UTF-8 bytes of a filled circle; the values in run are ignored and its
    // length sets the number of marks.
    return std::vector<std::string>(run.size(), "\xE2\x97\x8F");
}

}  // namespace tovu::seqhelp
