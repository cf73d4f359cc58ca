// The daw_key_ command family: the song's key in the project metadata, the
// key detected from notes and audio, a per-track report of a key move, and
// the move itself (MIDI re-mapped and snapped, melodic audio retuned onto
// the scale, mixes shifted by whole semitones).
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

std::span<const std::string_view> key_command_names();
DawReply key_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
