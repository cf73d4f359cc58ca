// The process-wide recipe library: every *.json file (any letter case)
// directly inside the recipe folders, read, checked recipe by recipe and
// kept as one immutable, shared library. A holder keeps its library across
// reloads; nothing in a recipe file ever stops a load, every problem becomes
// a message that begins with the file name.
#pragma once

#include "recipes/recipe_types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::recipes {

struct RecipeLibraryData {
    std::vector<Recipe> recipes;        // load order
    std::vector<std::string> messages;  // in the order they arose
};
using RecipeLibrary = std::shared_ptr<const RecipeLibraryData>;

// TOVU_RECIPES (";"-separated, trimmed, empty pieces dropped) when it holds
// anything; else the first existing of "assets/recipes",
// "../TovuDeskX/assets/recipes" and "../../../TovuDeskX/assets/recipes",
// then "recipes" when it exists.
std::vector<std::string> recipe_folders();

RecipeLibraryData build_recipe_library(const std::vector<std::string>& folders);

struct ParsedRecipeFile {
    std::vector<Recipe> recipes;
    std::vector<std::string> messages;
};
ParsedRecipeFile parse_recipe_file(std::string_view text, const std::string& file_name);

// Built on first use under the recipe lock; later calls share it.
RecipeLibrary cached_recipes();
// Built afresh outside the lock, then swapped in.
RecipeLibrary reload_recipes();

}  // namespace tovu::recipes
