// The daw_artic_ command family: articulation sessions that have a language
// model write parameter automation for the open project (the program talks
// to the model between the commands), and the Zarad skin on a track.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

// Every name artic_builtins answers.
std::span<const std::string_view> artic_command_names();

DawReply artic_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
