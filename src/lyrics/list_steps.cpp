/*
 * Independent helpers on indices and names, none of which keeps state between calls.
 */
#include "lyrics/list_steps.h"

#include <algorithm>
#include <map>

namespace tovu::lyrics {

std::optional<std::size_t> find_long_note_back(std::size_t lo, std::size_t hi, const std::vector<std::size_t>& order,
                                               const std::vector<double>& lengths) {
    // The test reads p before lowering it, so the body sees hi - 1 down to lo and the unsigned
    // index cannot wrap when lo is 0.
    for (std::size_t p = hi; p-- > lo;) {
        if (p < order.size() && order[p] < lengths.size() && lengths[order[p]] >= 0.75) return p;
    }
    return std::nullopt;
}

std::size_t assign_chord_lyric(bool top_only, std::vector<std::string>& lyrics, const std::vector<std::size_t>& chord,
                               std::size_t top, const std::string& text) {
    for (std::size_t i : chord) {
        // An index outside lyrics is skipped but still counted in the result.
        if (i < lyrics.size()) lyrics[i] = (!top_only || i == top) ? text : std::string();
    }
    return chord.size();
}

std::vector<std::pair<std::size_t, std::size_t>> even_group_bounds(std::size_t n, std::size_t k, std::size_t from,
                                                                  std::size_t to) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (k == 0) return out;
    for (std::size_t a = from; a < to; ++a) {
        const std::size_t first = a * n / k;
        // Seven items in 3 groups give (0, 2), (2, 4), (4, 7). With more groups than items, first
        // + 1 keeps groups from being empty, so neighbours share an item: 2 items in 4 groups give
        // (0, 1) twice, then (1, 2) twice.
        out.push_back({first, std::min(n, std::max(first + 1, (a + 1) * n / k))});
    }
    return out;
}

std::vector<std::string> number_repeated_names(const std::vector<std::string>& names) {
    std::map<std::string, std::size_t> total, seen;
    // Totals must be complete before the second pass, since the first "A" in A, B, A already
    // becomes "A 1".
    for (const std::string& n : names) ++total[n];
    std::vector<std::string> out;
    for (const std::string& n : names) {
        const std::size_t count = ++seen[n];
        out.push_back(total[n] < 2 ? n : n + " " + std::to_string(count));
    }
    return out;
}

}  // namespace tovu::lyrics
