// Small readers of request words (lowercase, split as request_words does):
// a bar span, the section kind a word names, a number with its unit, and
// whether a ruler label stands for a section kind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::arrange {

using Words = std::vector<std::string>;

// "bars 9 to 16" -> 32..64 beats; "bar 5" -> 16..20.
std::optional<std::pair<double, double>> parse_bar_span(const Words& w);
// "intro", "verse", "chorus", "bridge", "drop", "build", "breakdown",
// "outro" or "solo" for the words that name one ("refrain" is a chorus).
std::optional<std::string_view> request_section_kind(std::string_view word);
bool words_contain_any(const Words& w, std::initializer_list<std::string_view> list);
bool label_matches_kind(std::string_view kind, std::string_view label);
std::optional<double> number_with_unit(const Words& w, std::initializer_list<std::string_view> units);

}  // namespace tovu::arrange
