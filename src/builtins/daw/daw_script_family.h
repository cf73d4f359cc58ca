// The daw_script_ command family: check a script, add a script instrument
// as a new track, add a script effect to a chain, and reload every device
// built from a file after the user edits it.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

// Every name script_builtins answers.
std::span<const std::string_view> script_command_names();

DawReply script_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
