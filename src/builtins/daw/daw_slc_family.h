// The daw_slc_ command family: slicer tracks made from files and clips,
// their slice edits and reports forwarded to the instrument, slice
// patterns written as clips, MC shouts before the drops, and the sync that
// keeps a slicer on the song's chords.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

std::span<const std::string_view> slc_command_names();

DawReply slc_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
