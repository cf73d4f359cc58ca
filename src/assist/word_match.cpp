/*
 * Thin wrappers that give the word readers one place for lower-casing, trimming and decimal
 * numbers.
 */
#include "assist/word_match.h"

#include <charconv>

#include "json/number_text.h"
#include "text/text_case.h"

namespace tovu::assist {

std::string lower(std::string_view s) { return text::utf8_to_lower(s); }

std::string_view trim(std::string_view s) { return text::utf8_trim(s); }

std::string shortest_decimal(double d) {
    char buf[64];
    // The shortest form of a double fits easily in 64 characters.
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

bool read_decimal(std::string_view s, double& out) {
    const auto v = json::parse_decimal(s);
    // On failure `out` keeps its old value.
    if (!v) return false;
    out = *v;
    return true;
}

}  // namespace tovu::assist
