// Instruments for an imported part when no recipe fits its role: a Zori
// patch generated for the genre and role, else a hand-made palette entry
// for the genre and role, else the role's default palette.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aitools/import_catalogue.h"
#include "recipes/recipe_select.h"

namespace tovu::aitools {

// Voice class of an imported part or a chosen instrument.
enum class PartVoice : std::uint8_t { Mono = 0, Poly = 1, Unknown = 2 };

using PaletteEntry = std::pair<std::string, std::string>;  // (kind, preset)
using Palette = std::vector<PaletteEntry>;

std::optional<Palette> genre_role_palette(std::string_view style, std::string_view role);
Palette role_default_palette(std::string_view role);
Palette filter_palette_for_role(const ImportCatalogue& c, std::string_view role, const Palette& palette);

PaletteEntry pick_role_default(std::string_view role, std::uint64_t part, double tempo);
PaletteEntry pick_palette_entry(const ImportCatalogue& c, std::string_view style, std::string_view role,
                                std::uint64_t part, double tempo);
std::optional<std::string> nova_patch_for_part(const ImportCatalogue& c, std::string_view style, std::string_view role,
                                               std::uint64_t part, std::uint64_t seed, PartVoice voice);
PaletteEntry pick_part_instrument(const ImportCatalogue& c, std::string_view style, std::string_view role,
                                  std::uint64_t part, double tempo, std::uint64_t seed, PartVoice voice);

// Word tests of the import's sound choice.
// May the Zori factory preset `name` play `role`: the catalogue says so, or
// (with `chord_pad`) it is a poly preset of the "chord" category.
bool nova_preset_fits(const ImportCatalogue& c, std::string_view role, bool chord_pad, std::string_view name);
// `text` holds the word between spaces; words under 3 bytes never match.
bool word_in_text(std::string_view text, std::string_view word);
bool recipe_matches_words(std::string_view text, const recipes::RankedRecipe& recipe);
// False for words under 3 bytes and words that are a space-separated piece of the name.
bool word_not_in_name(std::string_view name, std::string_view word);

}  // namespace tovu::aitools
