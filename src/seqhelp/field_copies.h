// Column copies of lists: one or two fields of each element, or whole
// elements, into a new list of the same length and order; and one
// membership test over identifier lists.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "music/theory_types.h"
#include "seqhelp/command_lines.h"
#include "seqhelp/tracker_fields.h"

namespace tovu::seqhelp {

// The bytes at 64 + j for j in [first, end), 0 at or past the buffer's end;
// the same reading as a module header's channel table.
inline std::vector<std::uint8_t> buffer_bytes_after_64(std::size_t first, std::size_t end,
                                                       std::span<const std::uint8_t> buffer) {
    std::vector<std::uint8_t> out;
    header_byte_table_at_64(buffer, first, end, out);
    return out;
}

std::vector<std::string_view> section_name_views(std::span<const music::SongSection> sections);
std::vector<std::uint32_t> section_bar_counts(std::span<const music::SongSection> sections);

std::vector<std::pair<double, double>> medley_span_ranges(std::span<const MedleySpan> spans);
struct MedleySpanView {
    std::string_view name;
    double start = 0;
    double end = 0;
    bool operator==(const MedleySpanView&) const = default;
};
std::vector<MedleySpanView> medley_span_views(std::span<const MedleySpan> spans);

template <class Note>
std::vector<std::uint64_t> keyed_pair_values(std::span<const std::pair<std::uint64_t, Note>> pairs) {
    std::vector<std::uint64_t> out;
    out.reserve(pairs.size());
    for (const auto& p : pairs) out.push_back(p.first);
    return out;
}

std::vector<std::string> text_views_to_texts(std::span<const std::string_view> views);
// Each word without the commas, full stops and semicolons at its ends.
std::vector<std::string_view> punctuation_trimmed_views(std::span<const std::string_view> words);
// The second word's top bit flipped: signed order becomes unsigned order.
std::vector<std::pair<std::uint32_t, std::uint32_t>> sign_biased_pairs(
    std::span<const std::pair<std::uint32_t, std::int32_t>> pairs);
std::vector<std::pair<std::uint8_t, std::string>> tagged_text_copies(
    std::span<const std::pair<std::uint8_t, std::string_view>> pairs);
// Appends one character per byte, the byte read as a Latin-1 code point.
void latin1_bytes_to_text(std::span<const std::uint8_t> bytes, std::string& text);
std::vector<double> named_value_widths(std::span<const std::pair<std::string_view, float>> values);
// The value's sign bit flipped (0 becomes -0, NaN stays NaN).
std::vector<std::pair<std::uint32_t, float>> negated_point_values(std::span<const std::pair<std::uint32_t, float>> points);
std::vector<float> f32_copies(std::span<const float> values);

template <class Entry>
std::vector<std::pair<std::array<std::uint64_t, 2>, std::vector<Entry>>> entries_with_empty_lists(
    std::span<const std::array<std::uint64_t, 2>> keys) {
    std::vector<std::pair<std::array<std::uint64_t, 2>, std::vector<Entry>>> out;
    out.reserve(keys.size());
    for (const auto& k : keys) out.emplace_back(k, std::vector<Entry>{});
    return out;
}

template <class Triple>
std::vector<Triple> referenced_triples(std::span<const Triple* const> refs) {
    std::vector<Triple> out;
    out.reserve(refs.size());
    for (const Triple* t : refs) out.push_back(*t);
    return out;
}

// Whether some identifier is in neither the first list nor among the
// records' identifiers (`id_of`); no for an empty list.
template <class Record, class IdOf>
bool has_unlisted_id(std::span<const std::uint64_t> ids, std::span<const std::uint64_t> first,
                     std::span<const Record> records, IdOf id_of) {
    for (const std::uint64_t id : ids) {
        bool found = false;
        for (const std::uint64_t f : first) found = found || f == id;
        for (const Record& r : records) found = found || id_of(r) == id;
        if (!found) return true;
    }
    return false;
}

}  // namespace tovu::seqhelp
