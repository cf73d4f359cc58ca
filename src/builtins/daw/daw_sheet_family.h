// The daw_sheet_ command family: the score's bars and printable tracks,
// note edits made on the printed score, and the MusicXML export.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

DawReply daw_sheet_family(DawState& st, std::string_view name, const DawArgs& args);

// The names daw_sheet_family answers.
std::span<const std::string_view> daw_sheet_command_names();

}  // namespace tovu::runtime
