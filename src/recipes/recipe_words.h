// How recipes are told to the user: the list row, the one-line summary, the
// 14 texts of a recipe's description, the role order of lists, and the part
// word a free request names ("an 808 please" is a sub bass).
#pragma once

#include "recipes/recipe_types.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tovu::recipes {

// bass 0, lead 1, chord 2, pad 3, arp 4, fx 5, anything else 9.
int recipe_role_rank(std::string_view role);

// "Deep Riddim (growl bass, Drive > EQ, ducks under the kick)".
std::string recipe_summary(const Recipe& r);
// id, name, role, genres joined, instrument, summary.
std::array<std::string, 6> recipe_list_row(const Recipe& r);
// name, role, genres, styles, inspired_by, description, techniques, effect
// lines, part lines, mix line, instrument, notes, sources, file.
std::array<std::string, 14> recipe_info_texts(const Recipe& r);
std::string recipe_mix_line(const Mix& m);

// "sub bass", "bass", "lead", "chord", "pad", "arp", "riser", "fx" or nothing.
std::optional<std::string> recipe_role_of_phrase(std::string_view phrase);

// "C4" for 60, "C-1" for 0.
std::string midi_note_name(int key);

}  // namespace tovu::recipes
