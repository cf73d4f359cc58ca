// Ownership of automation lanes on a project: the tags of the lanes the
// articulation (or the song generator) wrote, kept in the project's
// "artic.owned" metadata entry, so hand-drawn lanes are never rewritten.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assist/owned_tags.h"
#include "daw/project/model.h"

namespace tovu::aitools {

std::string lane_tag(const daw::AutoLane& lane);
// The set kept in the first "artic.owned" entry.
assist::OwnedSet artic_owned_tags(const daw::Project& p);
void lane_tags_of_tracks(const daw::Project& p, assist::OwnedSet& into);
void drop_artic_owned_meta(std::vector<std::pair<std::string, std::string>>& meta);

// Keeps the owned tags of lanes that still exist unchanged, adds the first
// lane of each written (track, name) pair and rewrites the single entry.
using WrittenLanes = std::vector<std::pair<std::size_t, std::string>>;
void save_artic_owned_tags(daw::Project& p, const WrittenLanes& written);

void remove_owned_lanes_named(std::vector<daw::AutoLane>& lanes, std::string_view name, const assist::OwnedSet& owned);
void remove_lanes_named(std::vector<daw::AutoLane>& lanes, std::string_view name);

// The instrument or effect parameter a lane drives ("fx1.2" names the third
// parameter of the second effect), or nothing when the track has no such
// parameter.
std::optional<std::string> lane_parameter_name(const daw::Track& t, std::string_view lane);

// Marks the automatable lanes (two or more points) of generated tracks as
// owned, so a later articulation may rewrite them (the song builder's lanes
// among them), while a lane the user then edits stops being owned.
void mark_generated_lanes_owned(daw::Project& p, const std::vector<std::size_t>& tracks);

}  // namespace tovu::aitools
