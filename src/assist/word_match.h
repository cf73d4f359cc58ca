// Small text tests shared by the word readers.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tovu::assist {

inline bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

inline bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    for (auto w : words)
        if (contains(text, w)) return true;
    return false;
}

inline bool is_one_of(std::string_view text, std::initializer_list<std::string_view> words) {
    for (auto w : words)
        if (text == w) return true;
    return false;
}

// Lower-cased copy (full Unicode) and the trimmed view (Unicode white space).
std::string lower(std::string_view s);
std::string_view trim(std::string_view s);

// Shortest decimal text that reads back as the same f64 ("120", "97.5").
std::string shortest_decimal(double d);

// The project's strict decimal reader (no "nan", "inf", hex, white space or
// values beyond the finite range).
bool read_decimal(std::string_view s, double& out);

}  // namespace tovu::assist
