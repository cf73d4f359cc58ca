// The daw_vox_ command family: an audio clip tuned to the notes another
// track plays under it, written as a new recording the clip then plays.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

std::span<const std::string_view> vox_command_names();
DawReply vox_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
