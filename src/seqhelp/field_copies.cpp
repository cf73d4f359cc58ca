/*
 * Projects lists into new lists through map_each, with a small lambda picking or converting the
 * fields of each element. Results made of string views borrow their characters, while those made
 * of std::string own them. The Latin-1 step differs in that it appends to a text the caller
 * supplies.
 */
#include "seqhelp/field_copies.h"

#include "music/punctuation_trim.h"
#include "seqhelp/list_map.h"
#include "text/utf8.h"

namespace tovu::seqhelp {

// The views own no characters, so the section names must outlive the result and stay unchanged
// while it is used.
std::vector<std::string_view> section_name_views(std::span<const music::SongSection> sections) {
    return map_each<std::string_view>(sections, [](const music::SongSection& s) { return std::string_view(s.name); });
}

std::vector<std::uint32_t> section_bar_counts(std::span<const music::SongSection> sections) {
    return map_each<std::uint32_t>(sections, [](const music::SongSection& s) { return s.bars; });
}

std::vector<std::pair<double, double>> medley_span_ranges(std::span<const MedleySpan> spans) {
    return map_each<std::pair<double, double>>(spans, [](const MedleySpan& s) { return std::pair(s.start, s.end); });
}

// The name in each view is borrowed in the same way, while start and end are copied.
std::vector<MedleySpanView> medley_span_views(std::span<const MedleySpan> spans) {
    return map_each<MedleySpanView>(spans, [](const MedleySpan& s) { return MedleySpanView{s.name, s.start, s.end}; });
}

// Gives each text its own storage, so the result may outlive what the views refer to.
std::vector<std::string> text_views_to_texts(std::span<const std::string_view> views) {
    return map_each<std::string>(views, [](std::string_view v) { return std::string(v); });
}

std::vector<std::string_view> punctuation_trimmed_views(std::span<const std::string_view> words) {
    return map_each<std::string_view>(words, music::trim_edge_punctuation);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> sign_biased_pairs(
    std::span<const std::pair<std::uint32_t, std::int32_t>> pairs) {
    return map_each<std::pair<std::uint32_t, std::uint32_t>>(pairs, [](const auto& p) {
        // With the top bit flipped, -1 becomes 0x7FFFFFFF and 0 becomes 0x80000000, so an unsigned
        // comparison puts -1 first.
        return std::pair(p.first, static_cast<std::uint32_t>(p.second) ^ 0x80000000u);
    });
}

std::vector<std::pair<std::uint8_t, std::string>> tagged_text_copies(
    std::span<const std::pair<std::uint8_t, std::string_view>> pairs) {
    return map_each<std::pair<std::uint8_t, std::string>>(
        pairs, [](const auto& p) { return std::pair(p.first, std::string(p.second)); });
}

void latin1_bytes_to_text(std::span<const std::uint8_t> bytes, std::string& text) {
    // Bytes from 0x80 up take two bytes in UTF-8: 0xE9 is appended as 0xC3 0xA9.
    for (const std::uint8_t b : bytes) text::utf8_append(text, static_cast<char32_t>(b));
}

std::vector<double> named_value_widths(std::span<const std::pair<std::string_view, float>> values) {
    // Widening is exact, so the float's own rounding shows: 0.1f does not become the double 0.1.
    return map_each<double>(values, [](const auto& v) { return static_cast<double>(v.second); });
}

std::vector<std::pair<std::uint32_t, float>> negated_point_values(
    std::span<const std::pair<std::uint32_t, float>> points) {
    // Unary minus is needed for zero, since 0 - 0 would give +0.
    return map_each<std::pair<std::uint32_t, float>>(points, [](const auto& p) { return std::pair(p.first, -p.second); });
}

std::vector<float> f32_copies(std::span<const float> values) { return {values.begin(), values.end()}; }

}  // namespace tovu::seqhelp
