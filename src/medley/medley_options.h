// The option text of the medley build: "word=value" items separated by
// ";", the first item of a word winning, and a story after "story=" that
// may itself hold ";" and "=".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::medley {

struct MedleyOptionText {
    std::vector<std::pair<std::string, std::string>> items;  // trimmed word, trimmed value
    std::string story;
};

MedleyOptionText parse_medley_options(std::string_view text);

// The value of the first item with exactly this word.
std::optional<std::string> medley_option(const MedleyOptionText& o, std::string_view word);
// "0", "no", "off" and "false" turn a switch off; any other value turns it
// on; a missing word gives the default.
bool medley_switch(const MedleyOptionText& o, std::string_view word, bool fallback);
// A decimal number, else the default.
double medley_number(const MedleyOptionText& o, std::string_view word, double fallback);
// The value trimmed and lower-cased; empty when missing.
std::string medley_word(const MedleyOptionText& o, std::string_view word);

}  // namespace tovu::medley
