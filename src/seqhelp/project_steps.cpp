/*
 * Filters that shrink record lists in place and extractors that append one part of each record,
 * both keeping the input order. The array records are raw 64-bit words read by position, so the
 * code that fills them must keep to the same layout.
 */
#include "seqhelp/project_steps.h"

#include <algorithm>
#include <bit>

namespace tovu::seqhelp {

// Compares with the last kept record only, so equal values must be neighbours to be dropped: third
// fields 5, 5, 7, 5 leave 5, 7, 5. The first record of a run stays.
void records_with_distinct_third_field(std::vector<std::array<std::uint64_t, 3>>& records) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (kept > 0 && records[i][2] == records[kept - 1][2]) continue;
        records[kept++] = records[i];
    }
    records.resize(kept);
}

void codes_other_than(std::vector<CodeRecord>& records, std::uint8_t c) {
    std::erase_if(records, [&](const CodeRecord& r) { return r.code == c; });
}

void triples_other_than(std::vector<CodedTriple>& triples, std::uint8_t c) {
    std::erase_if(triples, [&](const CodedTriple& t) { return t.code == c; });
}

void bytes_other_than(std::vector<std::uint8_t>& bytes, std::uint8_t c) { std::erase(bytes, c); }

// With m = 0 no unsigned value passes and the list ends up empty.
void values_below(std::vector<std::uint32_t>& values, std::uint32_t m) {
    std::erase_if(values, [&](std::uint32_t v) { return !(v < m); });
}

// `pairs` must not view `out` itself, as a vector cannot insert a range of its own elements.
void metadata_pairs_cloned(std::span<const MetadataPair> pairs, std::vector<MetadataPair>& out) {
    out.insert(out.end(), pairs.begin(), pairs.end());
}

void first_words_of_pairs(std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs,
                          std::vector<std::uint64_t>& out) {
    for (const auto& p : pairs) out.push_back(p.first);
}

void fourth_field_values(std::span<const std::array<std::uint64_t, 9>> records, std::vector<double>& out) {
    // The word holds the bits of a double, so it is reinterpreted, not converted:
    // 0x3FF0000000000000 gives 1.0, where a numeric cast would give about 4.6e18.
    for (const auto& r : records) out.push_back(std::bit_cast<double>(r[3]));
}

void last_field_values(std::span<const std::array<std::uint64_t, 4>> records, std::vector<std::uint64_t>& out) {
    for (const auto& r : records) out.push_back(r[3]);
}

void third_field_values(std::span<const std::array<std::uint64_t, 3>> records, std::vector<std::uint64_t>& out) {
    for (const auto& r : records) out.push_back(r[2]);
}

EmptyTextRecord empty_text_record() { return {}; }

}  // namespace tovu::seqhelp
