// The one check every recipe read from a file passes before it enters the
// library: it normalises words, drops what cannot work (unknown parameters,
// effects, automation targets, patterns), clamps ranges, compiles the step
// patterns, and rejects recipes without an id, a known role or a known
// instrument. Every change is told in a message that begins "file: id: ".
#pragma once

#include "json/value.h"
#include "recipes/recipe_types.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::recipes {

struct CheckResult {
    std::optional<Recipe> recipe;  // empty when rejected
    std::vector<std::string> messages;
};

CheckResult check_recipe(Recipe r);

// The parameter names of a fresh instrument of the kind; empty when unknown.
std::vector<std::string> instrument_param_names(std::string_view kind);

// The step length in beats of a pattern's grid: null is 0.25; a number
// 0.01 < v <= 8; a text such as "1/16", "1/8T" or "1/8.".
std::optional<double> pattern_grid_beats(const json::Value& grid);

// The 34 effects a recipe may chain, by display name.
std::span<const std::string_view> recipe_effect_names();

// The 12 step characters.
inline constexpr std::string_view kStepCharacters = ".-xog^v537bn";

// Shortest plain decimal text that reads back as the same value, without a
// final ".0" ("1.4", "-80", "NaN", "inf").
std::string f32_text(float v);
std::string f64_text(double v);

}  // namespace tovu::recipes
