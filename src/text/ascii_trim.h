// Trimming the ASCII white-space bytes (space, tab, line feed, vertical
// tab, form feed, carriage return) from both ends of a view: the rule of
// the workstation's option texts, patch lines and command words, where a
// multi-byte space is part of the word.
#pragma once

#include <string_view>

namespace tovu::text {

constexpr bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr std::string_view ascii_trim(std::string_view s) {
    while (!s.empty() && ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace tovu::text
