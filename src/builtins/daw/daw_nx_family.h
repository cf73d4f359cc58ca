// The per-note expression commands (daw_nx_...): read, draw, shape, clear
// and exchange the bend, pressure and timbre lanes of single notes, and set
// note velocities in bulk.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

std::span<const std::string_view> nx_command_names();
DawReply nx_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
