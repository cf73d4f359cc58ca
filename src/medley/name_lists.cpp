/*
 * Joins names into one comma-separated line, folding repeats into a count: a, b, a becomes "a x2,
 * b".
 */
#include "medley/name_lists.h"

#include <utility>

namespace tovu::medley {

std::string count_names(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::size_t>> entries;
    for (const std::string& n : names) {
        bool found = false;
        // A linear search over a vector keeps first-appearance order, which a sorted or hashed map
        // would lose.
        for (auto& [text, count] : entries)
            if (text == n) {
                ++count;
                found = true;
                break;
            }
        if (!found) entries.emplace_back(n, 1);
    }
    std::string out;
    for (const auto& [text, count] : entries) {
        if (!out.empty()) out += ", ";
        out += text;
        if (count != 1) out += " x" + std::to_string(count);
    }
    return out;
}

}  // namespace tovu::medley
