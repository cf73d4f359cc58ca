// Which parameter names an automation lane may carry, and keeping the lanes
// that address effect slots by position ("fx<slot>.<param>", "fx<slot>.wet")
// pointed at the same effects when a chain is reordered or replaced.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

// Adding a lane accepts fewer names than renaming one: "bend" and "fl:..."
// (names kept for imported automation) only come in through a rename.
enum class LaneUse { Add, Rename };

// Whether `name` may name a lane of the master (track = nothing) or of the
// track at that index (which must exist): "vol"; "pan" on a track; a
// parameter name of the track's instrument; "fx" + slot + "." + ("wet" or a
// parameter index) for a slot of the chain that exists (and a parameter it
// has); for a rename also "bend" and names beginning "fl:" (a new lane
// never takes those, even where the instrument has a parameter "bend").
bool lane_name_accepted(const Project& p, std::optional<std::size_t> track, std::string_view name, LaneUse use);

// A slot left its chain: lanes of that slot are dropped, lanes of later
// slots move down by one.
void fx_lanes_slot_removed(std::vector<AutoLane>& lanes, std::size_t slot);
// A slot moved from one position to another, the slots between shifting by
// one: every effect lane follows its slot.
void fx_lanes_slot_moved(std::vector<AutoLane>& lanes, std::size_t from, std::size_t to);
// The whole chain was replaced: no effect lane names a slot any more.
void fx_lanes_chain_replaced(std::vector<AutoLane>& lanes);

}  // namespace tovu::daw
