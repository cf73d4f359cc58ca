// The daw_chopx_ command family: which tracks hold a vocal that can be cut
// into chops, what one of them holds, the song sections with their class and
// energy, and daw_chopx_make, which cuts the vocal and writes the chops audio.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "builtins/daw/daw_commands.h"
#include "daw/chops/chop_sections.h"

namespace tovu::runtime {

std::span<const std::string_view> chopx_command_names();

DawReply chopx_builtins(DawState& st, std::string_view name, const DawArgs& args);

// The song's sections: the "sections" metadata when it names any, else the
// energy sections of a song of 16 beats or more, else one "chorus" from 0 to
// max(song end, 16). Sorted by start.
std::vector<daw::chops::BeatSection> chop_song_sections(const daw::Project& p);

// daw_chopx_make (daw_chopx_make.cpp).
DawReply chopx_make(DawState& st, const DawArgs& args);

}  // namespace tovu::runtime
