// The daw_trk_ command family: the open project seen as a tracker sheet
// (channels of monophonic lanes, pages of rows, a step strip per track) and
// a one-cell tracker edit.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

// Every name trk_builtins answers.
std::span<const std::string_view> trk_command_names();

DawReply trk_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
