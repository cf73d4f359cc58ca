// Steps over the records of a project (routes, tracks, section markers,
// metadata pairs) and the small code and value lists of the command
// handlers. Filters work in place, keep the order of what they keep and
// release what a removed element owns; the reshaping steps append to the
// caller's list. Routes are any records with `from` and `to` track indices,
// tracks any with `muted` and `solo`, markers any with `start` and `end`.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "seqhelp/clip_measures.h"

namespace tovu::seqhelp {

// Without the routes that start or end at track t.
template <class Route>
void routes_off_track(std::vector<Route>& routes, std::size_t t) {
    std::erase_if(routes, [&](const Route& r) { return r.from == t || r.to == t; });
}

// Without the markers lying wholly inside a..b (within 1e-6); a marker that
// only overlaps the span stays.
template <class Marker>
void markers_outside_span(std::vector<Marker>& markers, double a, double b) {
    std::erase_if(markers, [&](const Marker& m) { return m.start >= a - 1e-6 && m.end <= b + 1e-6; });
}

// Entries (text, value) whose text differs from the given one.
template <class V>
void entries_not_named(std::vector<std::pair<std::string_view, V>>& entries, std::string_view text) {
    std::erase_if(entries, [&](const auto& e) { return e.first == text; });
}

// One pass: a record goes when its third field is bit-equal to the last
// kept record's.
void records_with_distinct_third_field(std::vector<std::array<std::uint64_t, 3>>& records);

struct CodeRecord {
    std::uint8_t code = 0;
    std::uint32_t value = 0;
    bool operator==(const CodeRecord&) const = default;
};
struct CodedTriple {
    std::uint32_t first = 0;
    std::uint8_t code = 0;
    std::uint32_t last = 0;
    bool operator==(const CodedTriple&) const = default;
};
void codes_other_than(std::vector<CodeRecord>& records, std::uint8_t c);
void triples_other_than(std::vector<CodedTriple>& triples, std::uint8_t c);
void bytes_other_than(std::vector<std::uint8_t>& bytes, std::uint8_t c);
void values_below(std::vector<std::uint32_t>& values, std::uint32_t m);

// The word indices the chop word test accepts (the vocal chop arranger's
// choice of the sung words that may become chops).
template <class Usable>
void usable_chop_words(std::vector<std::uint64_t>& words, Usable usable) {
    std::erase_if(words, [&](std::uint64_t w) { return !usable(w); });
}

// The project-record name of the clip measures' `track_audible_flags`.
template <class Track, class Flag>
void audible_track_flags(std::span<const Track> tracks, bool any_solo, std::vector<Flag>& out) {
    track_audible_flags(tracks, any_solo, out);
}

using MetadataPair = std::pair<std::string, std::string>;
void metadata_pairs_cloned(std::span<const MetadataPair> pairs, std::vector<MetadataPair>& out);

void first_words_of_pairs(std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs,
                          std::vector<std::uint64_t>& out);
template <class R>
void records_of_keyed_pairs(std::vector<std::pair<R, std::uint64_t>> pairs, std::vector<R>& out) {
    for (auto& p : pairs) out.push_back(std::move(p.first));
}
// The fourth word of each nine-word record read as f64 (the bits as they
// are), the fourth of four, the third of three.
void fourth_field_values(std::span<const std::array<std::uint64_t, 9>> records, std::vector<double>& out);
void last_field_values(std::span<const std::array<std::uint64_t, 4>> records, std::vector<std::uint64_t>& out);
void third_field_values(std::span<const std::array<std::uint64_t, 3>> records, std::vector<std::uint64_t>& out);

struct EmptyTextRecord {
    std::string a, b, c, d;
    std::uint64_t n = 0;
};
EmptyTextRecord empty_text_record();

}  // namespace tovu::seqhelp
