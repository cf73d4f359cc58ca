// The daw_song_an_ command family (analyse a sung recording, read back
// what was found, place it in the project, make room for chops beside it)
// and daw_song_guide (describe a guide song file).
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

// Every name songan_builtins answers.
std::span<const std::string_view> songan_command_names();
DawReply songan_builtins(DawState& st, std::string_view name, const DawArgs& args);

std::span<const std::string_view> song_guide_command_names();
DawReply song_guide_builtin(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
