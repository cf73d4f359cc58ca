// The daw_duck_ command family: duck routes (a source track's notes dip a
// target track) and the target's Ducker, set and read in dB and
// milliseconds, plus the duck curve of any settings.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

// Every name duck_builtins answers.
std::span<const std::string_view> duck_command_names();

DawReply duck_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
