/*
 * Turns a typed word into a humanise preset by matching it as a prefix against a fixed table.
 */
#include "feel/humanise_words.h"

#include <string>

#include "assist/word_match.h"

namespace tovu::feel {

std::string_view humanise_preset_of_word(std::string_view word) {
    static constexpr std::string_view kPresets[] = {"off",       "tight",  "natural",    "live player",
                                                    "laid back", "pushed", "expressive", "robotic"};
    const std::string w = assist::lower(assist::trim(word));
    if (w.empty()) return "off";
    // Table order settles ambiguity: "l" gives "live player", and "la" is needed for "laid back".
    for (std::string_view p : kPresets)
        if (p.starts_with(w)) return p;
    return "off";
}

}  // namespace tovu::feel
