/*
 * Looks up one switch by walking the segments from left to right; option_flag reads a missing
 * switch as false.
 */
#include "assist/option_text.h"

#include "assist/word_match.h"

namespace tovu::assist {

std::optional<std::string_view> option_value(std::string_view options, std::string_view key) {
    std::size_t from = 0;
    for (;;) {
        std::size_t to = options.find(';', from);
        const std::string_view seg =
            options.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
        // Splits at the first '=', so "a=b=c" has the value "b=c", and "a=" has an empty value,
        // not a missing one.
        const std::size_t eq = seg.find('=');
        if (eq != std::string_view::npos && trim(seg.substr(0, eq)) == key) return trim(seg.substr(eq + 1));
        if (to == std::string_view::npos) return std::nullopt;
        from = to + 1;
    }
}

bool option_flag(std::string_view options, std::string_view key) {
    const auto v = option_value(options, key);
    return v && is_one_of(*v, {"1", "on", "yes", "true"});
}

}  // namespace tovu::assist
