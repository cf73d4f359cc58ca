/*
 * Translates between story words, arc names and section words by exact lookup in small fixed
 * tables. The two directions are not inverses: "release" gives "rise", but "rise" gives "slow
 * burn".
 */
#include "feel/arc_words.h"

#include "assist/genre_words.h"
#include "assist/word_match.h"

namespace tovu::feel {

std::string arc_of_story_word(std::string_view text) {
    const std::string w = assist::lower(assist::trim(text));
    static constexpr std::pair<std::string_view, std::string_view> kStories[] = {
        {"rise", "slow burn"}, {"fall", "melancholy"}, {"hero", "triumph"},
        {"dream", "lullaby"},  {"battle", "storm"},    {"journey", "bittersweet"},
    };
    for (const auto& [story, arc] : kStories)
        if (w == story) return std::string(arc);
    // An arc name such as "storm" is no story word, so it passes through unchanged apart from
    // trimming and case.
    return w;
}

std::optional<std::string_view> arc_of_text(std::string_view text) { return assist::arc_of_text(text); }

std::string_view story_word_of_arc(std::string_view arc) {
    static constexpr std::pair<std::string_view, std::string_view> kArcs[] = {
        {"storm", "battle"}, {"slow burn", "rise"},  {"release", "rise"},      {"lullaby", "dream"},
        {"triumph", "hero"}, {"melancholy", "fall"}, {"bittersweet", "journey"},
    };
    for (const auto& [a, story] : kArcs)
        if (arc == a) return story;
    return {};
}

// Expects lower-case, trimmed input, since nothing is normalised here: "Drop" gives "verse".
std::string_view section_kind_of_word(std::string_view word) {
    if (word == "pre") return "build";
    for (std::string_view k : {"drop", "intro", "build", "break", "outro", "chorus", "bridge"})
        if (word == k) return k;
    return "verse";
}

}  // namespace tovu::feel
