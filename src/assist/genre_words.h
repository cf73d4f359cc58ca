// Genre names with the words that select them, and the emotional-arc names
// read from mood words; shared by the song tools and the edit assistant.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tovu::assist {

struct GenreRow {
    std::string_view name;
    std::vector<std::string_view> aliases;  // the name itself first
    int default_bpm;
};
const std::vector<GenreRow>& genre_rows();

struct GenreMatch {
    std::string_view name;
    std::string_view word;  // the alias or name that matched
};
// The genre whose name or alias occurs as a whole word (after lower-casing
// and turning . , ; : ! ? ( ) / into spaces), the longest word winning.
std::optional<GenreMatch> genre_of_text(std::string_view text);

// One of "release", "slow burn", "bittersweet", "triumph", "melancholy",
// "storm", "lullaby" from the mood words of a text.
std::optional<std::string_view> arc_of_text(std::string_view text);

}  // namespace tovu::assist
