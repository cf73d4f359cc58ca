// The daw_slc_ command family: slicer tracks made from files and clips,
// their slice edits and reports forwarded to the instrument, slice
// patterns written as clips, MC shouts before the drops, and the sync that
// keeps a slicer on the song's chords.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "builtins/daw/daw_commands.h"
#include "daw/project/model.h"

namespace tovu::runtime {

std::span<const std::string_view> slc_command_names();

// The drop positions the risers mark: for each track named "Noise Sweep"
// whose instrument kind is "cinema", in track order, the end beat of each of
// its clips, in clip order.
std::vector<double> riser_end_beats(std::span<const daw::Track> tracks);

DawReply slc_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
