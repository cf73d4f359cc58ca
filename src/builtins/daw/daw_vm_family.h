// The daw_vm_ command family: a sung audio clip turned into a vocal take
// (a muted MIDI track of its notes), the take's notes snapped to a scale or
// a grid, its tuning settings, and a tuned copy of the voice rendered to
// follow the take's notes.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

std::span<const std::string_view> vm_command_names();
DawReply vm_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
