// ASCII-only lower-casing, for words whose letters are ASCII by definition
// (URL schemes, host names, number words, file extensions): no locale, and
// every byte outside A-Z, UTF-8 included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace tovu::text {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

}  // namespace tovu::text
