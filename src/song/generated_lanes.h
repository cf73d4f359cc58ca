// The automation lanes the song builder wrote count as the articulation's
// own: their tags join the project's owned set ("artic.owned"), so a later
// articulation may rewrite them, while a lane the user then edits stops
// being owned.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::song {

// The instrument or effect parameter a lane drives ("fx1.2" names the third
// parameter of the second effect), or nothing.
std::optional<std::string> lane_parameter_name(const daw::Track& track, std::string_view lane);

// Rewrites the owned set: tags of lanes that are gone or changed are
// dropped, then the first lane of each (track, name) pair adds its tag.
void save_owned_lane_tags(daw::Project& project, const std::vector<std::pair<std::size_t, std::string>>& written);

// Every lane of two or more points on those tracks that drives a parameter
// open to automation.
void mark_generated_lanes_owned(daw::Project& project, std::span<const std::size_t> tracks);

}  // namespace tovu::song
