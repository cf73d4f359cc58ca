// The daw_ve_ command family, the vocal editor: a sung audio clip cut into
// notes (blobs) that can be moved, stretched, retuned, flattened, made
// louder or softer and rendered into a new recording the clip plays.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

std::span<const std::string_view> ve_command_names();
DawReply ve_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
