/*
 * Splits the option text once into trimmed word and value pairs, which the lookups then search
 * from the front. The typed lookups go through medley_option and differ in how they read the
 * value; words are matched exactly, so case counts.
 */
#include "medley/medley_options.h"

#include "json/number_text.h"
#include "text/ascii_case.h"
#include "text/text_case.h"

namespace tovu::medley {

MedleyOptionText parse_medley_options(std::string_view text) {
    MedleyOptionText out;
    std::string_view list = text;
    // Cutting the story off first is what lets it hold separators; nothing after this point in the
    // text is read as an option.
    if (const std::size_t at = text.find("story="); at != std::string_view::npos) {
        list = text.substr(0, at);
        out.story = std::string(text::utf8_trim(text.substr(at + 6)));
    }
    while (!list.empty()) {
        const std::size_t semi = list.find(';');
        const std::string_view item = list.substr(0, semi);
        list = semi == std::string_view::npos ? std::string_view{} : list.substr(semi + 1);
        const std::size_t eq = item.find('=');
        // Items without an equals sign are dropped; a value keeps later ones, so a=b=c gives a and
        // b=c.
        if (eq == std::string_view::npos) continue;
        out.items.emplace_back(std::string(text::utf8_trim(item.substr(0, eq))),
                               std::string(text::utf8_trim(item.substr(eq + 1))));
    }
    return out;
}

std::optional<std::string> medley_option(const MedleyOptionText& o, std::string_view word) {
    for (const auto& [w, v] : o.items)
        if (w == word) return v;
    return std::nullopt;
}

bool medley_switch(const MedleyOptionText& o, std::string_view word, bool fallback) {
    const auto v = medley_option(o, word);
    if (!v) return fallback;
    // The comparison is case-sensitive, and an empty value counts as on.
    return !(*v == "0" || *v == "no" || *v == "off" || *v == "false");
}

double medley_number(const MedleyOptionText& o, std::string_view word, double fallback) {
    const auto v = medley_option(o, word);
    if (!v) return fallback;
    if (auto d = json::parse_decimal(*v)) return *d;
    return fallback;
}

std::string medley_word(const MedleyOptionText& o, std::string_view word) {
    const auto v = medley_option(o, word);
    return v ? text::ascii_lower(text::utf8_trim(*v)) : std::string();
}

}  // namespace tovu::medley
