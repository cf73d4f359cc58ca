/*
 * Counts syllables and joins table texts, each through a single-item function and a walk that
 * applies it to a list. The walks append without clearing `out`, so several calls accumulate in
 * order.
 */
#include "seqhelp/text_value_steps.h"

namespace tovu::seqhelp {

std::uint64_t word_syllable_count(const Word& word) {
    std::uint64_t n = 0;
    for (const std::string& s : word)
        if (!s.empty()) ++n;
    return n == 0 ? 1 : n;
}

void word_syllable_counts(std::span<const Word> words, std::vector<std::uint64_t>& out) {
    for (const Word& w : words) out.push_back(word_syllable_count(w));
}

std::string join_indexed_texts(std::span<const std::uint64_t> indices, std::span<const std::string> table) {
    std::string out;
    // An index that occurs twice adds its text twice.
    for (const std::uint64_t i : indices)
        if (i < table.size()) out += table[i];
    return out;
}

void joined_group_texts(std::span<const std::vector<std::uint64_t>> groups, std::span<const std::string> table,
                        std::vector<std::string>& out) {
    for (const std::vector<std::uint64_t>& g : groups) out.push_back(join_indexed_texts(g, table));
}

}  // namespace tovu::seqhelp
