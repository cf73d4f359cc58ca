// The humanise preset a user names in a word or an abbreviation.
#pragma once

#include <string_view>

namespace tovu::feel {

// One of "off", "tight", "natural", "live player", "laid back", "pushed",
// "expressive", "robotic": the first (in that order) that begins with the
// trimmed, lower-cased word; "off" for an empty or unknown word.
std::string_view humanise_preset_of_word(std::string_view word);

}  // namespace tovu::feel
