// The daw_recipe_ command family: listing, describing, suggesting, reloading
// and applying sound and part recipes, and free requests for a sound.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

// Every name recipe_builtins answers.
std::span<const std::string_view> recipe_command_names();

DawReply recipe_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
