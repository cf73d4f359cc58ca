// Per-element steps over words, index groups and workstation values: the
// syllable count of each word, the texts an index group picks out of a
// table, and the text of each value (values carry kind and text, and a
// kind Value::Text).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace tovu::seqhelp {

using Word = std::vector<std::string>;  // its syllables

// The non-empty syllables, but at least 1.
std::uint64_t word_syllable_count(const Word& word);
void word_syllable_counts(std::span<const Word> words, std::vector<std::uint64_t>& out);

// The table's texts at the indices, in order, with no separator; an index
// outside the table adds nothing.
std::string join_indexed_texts(std::span<const std::uint64_t> indices, std::span<const std::string> table);
void joined_group_texts(std::span<const std::vector<std::uint64_t>> groups, std::span<const std::string> table,
                        std::vector<std::string>& out);

// The text of a text value; an empty text for a number, a list or nothing.
template <class Values>
void value_texts(const Values& values, std::vector<std::string>& out) {
    for (const auto& v : values) out.push_back(v.kind == std::decay_t<decltype(v)>::Text ? v.text : std::string{});
}

}  // namespace tovu::seqhelp
