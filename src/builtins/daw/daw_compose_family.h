// The part composer's commands: a spec text merged from the user's words,
// a model's reply and a song-wide spec; its summary; and composing a part
// into a MIDI clip.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

std::span<const std::string_view> compose_command_names();
DawReply compose_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
