// Turning a track into the part a recipe describes: its sound, effects, mix
// and automation, ducking under the drums, the notes of chosen clips
// rewritten (with switching layers on tracks of their own), and the
// recipe's performance. A recipe whose instrument is "none" lays master
// lanes over the song instead. Always answers one reply line.
#pragma once

#include "daw/project/model.h"
#include "recipes/performance_plan.h"
#include "recipes/recipe_sound.h"
#include "recipes/recipe_types.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tovu::recipes {

// The caller holds the project for writing for the whole call.
std::string apply_recipe_to_track(daw::Project& p, std::size_t track, const Recipe& r,
                                  std::span<const std::size_t> clips, std::string_view genre, std::string_view role,
                                  std::uint64_t seed, float sample_rate = 44100.0f);

RecipeContext recipe_context(const daw::Project& p, const Recipe& r, std::string_view genre, std::string_view role,
                             float sample_rate);
// Adds or updates the duck route from the first "drums" track; true when
// the track now ducks under the kick.
bool duck_under_kick(daw::Project& p, std::size_t track, const Recipe& r);
PartPerformance recipe_performance(const Recipe& r, std::string_view genre, double tempo);

// The value of the project's first "ai.genre" entry, or "".
std::string project_genre(const daw::Project& p);

}  // namespace tovu::recipes
