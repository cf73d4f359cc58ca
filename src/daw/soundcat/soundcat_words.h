// The sound catalogue's words: the role of a preset from its description,
// from its name, and from a part name; the label of a role; the genre words
// of the built-in drum kits; and two small text helpers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw {

// "bass", "lead", "chords", "pad", "pluck", "fx", "drums", "voice" or "any".
std::optional<std::string> soundcat_role_of_description(std::string_view description);
std::string soundcat_role_of_name(std::string_view name);
std::string role_of_part_name(std::string_view name);
// Empty for "any" and for words that are not roles.
std::string role_label(std::string_view role);
// The genre words of a built-in kit (ASCII case ignored); empty when unknown.
std::vector<std::string> kit_genres(std::string_view kit);
std::string daw_replace_byte(std::string_view bytes, char from, char to);
// The text split at every space, each piece with its first character
// upper-cased ("big  hit" gives "Big", "", "Hit").
std::vector<std::string> collect_catalog_names(std::string_view text);

}  // namespace tovu::daw
