/*
 * Narrows the view from both ends without copying, so the result is valid only while the caller's
 * text lives.
 */
#include "music/punctuation_trim.h"

namespace tovu::music {

std::string_view trim_edge_punctuation(std::string_view word) {
    const auto is_punct = [](char c) { return c == ',' || c == '.' || c == ';'; };
    while (!word.empty() && is_punct(word.front())) word.remove_prefix(1);
    while (!word.empty() && is_punct(word.back())) word.remove_suffix(1);
    return word;
}

}  // namespace tovu::music
