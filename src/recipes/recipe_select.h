// Choosing recipes: the song genre table, the role of a part name, ranking
// every recipe against a request (part, genre, request words, mood, energy),
// a seeded pick among the near-best, and lookup by id or name.
#pragma once

#include "recipes/recipe_types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::recipes {

struct SongGenre {
    std::string_view name;
    std::span<const std::string_view> related;  // the name first
    double tempo = 120.0;
};

// The 30 genres the song generator knows, in table order.
std::span<const SongGenre> song_genres();
const SongGenre* find_song_genre(std::string_view name);

// Words of two bytes or more, split at anything but letters and digits.
std::vector<std::string> text_words(std::string_view text);

struct RequestMood {
    std::optional<float> valence;
    std::optional<float> energy;
};
RequestMood mood_of_request(std::string_view text);

// 0, 0.5, 0.8 or 1.0.
double genre_match_score(const Recipe& r, std::string_view genre);

// A recipe that brings no instrument of its own (only its mix and part
// rules) and whose genres suit the genre at all.
bool recipe_no_instrument_for_genre(std::string_view genre, const Recipe& r);

// "bass", "lead", "chord", "pad", "arp", "fx", or empty for parts that take
// no recipe (drums, keys, vocals...).
std::string recipe_role_of_text(std::string_view text);

// Nothing when the recipe cannot serve the request.
std::optional<double> score_recipe(const Recipe& r, std::string_view role_text, std::string_view genre,
                                   std::string_view request, double energy_hint);

// The recipe when it can serve the request (score_recipe scores it), else
// nothing.
const Recipe* recipe_if_fits(const Recipe& r, std::string_view role_text, std::string_view genre,
                             std::string_view request, double energy_hint);

struct RankedRecipe {
    double score = 0.0;
    const Recipe* recipe = nullptr;
};
// Best first; equal scores by id.
std::vector<RankedRecipe> rank_recipes(std::span<const Recipe> recipes, std::string_view role_text,
                                       std::string_view genre, std::string_view request, double energy_hint);

const Recipe* pick_recipe(std::span<const Recipe> recipes, std::string_view role_text, std::string_view genre,
                          std::string_view request, double energy_hint, std::uint64_t seed,
                          std::span<const std::string> excluded_ids);

// By exact id, then by id or name ignoring ASCII case; the text trimmed.
const Recipe* find_recipe(std::span<const Recipe> recipes, std::string_view text);

}  // namespace tovu::recipes
