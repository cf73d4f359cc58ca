/*
 * Filters lists of texts, swaps single bytes and reads numbers out of words, with no state kept
 * between calls. Text that holds no number gives an empty optional, not 0, so a caller can tell
 * the two apart.
 */
#include "seqhelp/word_steps.h"

#include <algorithm>

#include "json/number_text.h"

namespace tovu::seqhelp {

std::string bytes_replaced(std::string_view text, char from, char to) {
    std::string out(text);
    std::replace(out.begin(), out.end(), from, to);
    return out;
}

std::vector<std::string> non_empty_texts(std::vector<std::string> texts) {
    // The list is taken by value, so the erase works on the function's own copy.
    std::erase_if(texts, [](const std::string& t) { return t.empty(); });
    return texts;
}

std::vector<std::string> verdicts_except_in_tune(std::vector<std::string> texts) {
    std::erase_if(texts, [](const std::string& t) { return t == "in tune"; });
    return texts;
}

std::optional<double> number_of_text(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    // Blank text leaves here, so `last` below is always found and the length cannot underflow: "
    // 12 " gives first 1, last 2, length 2.
    if (first == std::string_view::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return json::parse_decimal(text.substr(first, last - first + 1));
}

std::optional<std::pair<float, float>> number_pair_of_text(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto a = json::parse_decimal(text.substr(0, colon));
    // A second colon stays in the right-hand side: "1:2:3" is read as "1" and "2:3".
    const auto b = json::parse_decimal(text.substr(colon + 1));
    if (!a || !b) return std::nullopt;
    return std::pair{static_cast<float>(*a), static_cast<float>(*b)};
}

std::optional<char32_t> first_non_tone_mark(std::span<const char32_t> chars) {
    for (char32_t c : chars)
        if (c < 0x0E48 || c > 0x0E4D) return c;
    return std::nullopt;
}

}  // namespace tovu::seqhelp
