/*
 * Keeps track of which automation lanes were generated, by storing a tag for each in one entry of
 * the project's metadata. Writers report their lanes as pairs of track and lane name, and saving
 * merges these with the stored tags that still match a lane. Removal compares a lane's present tag
 * with the owned set, so a lane whose tag has changed is treated as not owned.
 */
#include "aitools/owned_lanes.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "assist/param_class.h"

namespace tovu::aitools {

namespace {

// An unsigned decimal with an optional leading "+"; nothing else.
std::optional<std::size_t> lane_index_number(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::size_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up: "+3" gives 3, while "3a" and a number too large for size_t
    // give nothing.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

// Resolves a lane id to a parameter name, or to nothing if its target does not exist. "fx1.2"
// means the third parameter of the second effect, as both numbers count from zero. An id starting
// with "fx" is never looked up in the instrument.
std::optional<std::string> lane_parameter_name(const daw::Track& t, std::string_view lane) {
    if (lane == "pan") return std::string("pan");
    if (lane.starts_with("fx")) {
        std::string_view rest = lane.substr(2);
        std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos) return std::nullopt;
        auto slot = lane_index_number(rest.substr(0, dot));
        auto param = lane_index_number(rest.substr(dot + 1));
        if (!slot || !param || *slot >= t.effects.size() || *param >= t.effects[*slot].params.size())
            return std::nullopt;
        return t.effects[*slot].params[*param].name;
    }
    if (!t.instrument) return std::nullopt;
    for (const daw::ParamView& v : t.instrument->params())
        if (v.name == lane) return std::string(lane);
    return std::nullopt;
}

std::string lane_tag(const daw::AutoLane& lane) { return assist::name_hash_tag(lane.param, lane.points); }

assist::OwnedSet artic_owned_tags(const daw::Project& p) {
    for (const auto& [key, value] : p.meta)
        if (key == assist::kOwnedTagsKey) return assist::owned_tags_of_value(value);
    return {};
}

void lane_tags_of_tracks(const daw::Project& p, assist::OwnedSet& into) {
    for (const daw::Track& t : p.tracks)
        for (const daw::AutoLane& l : t.auto_lanes) into.insert(lane_tag(l));
}

void drop_artic_owned_meta(std::vector<std::pair<std::string, std::string>>& meta) {
    std::erase_if(meta, [](const auto& e) { return e.first == assist::kOwnedTagsKey; });
}

// Must run after the lanes have been written, because the tags are computed from the lanes now in
// the project.
void save_artic_owned_tags(daw::Project& p, const WrittenLanes& written) {
    assist::OwnedSet owned = artic_owned_tags(p);
    assist::OwnedSet present;
    lane_tags_of_tracks(p, present);
    // Drops tags that no lane on any track carries now, so the stored set does not grow with
    // deleted or changed lanes.
    std::erase_if(owned, [&](const std::string& tag) { return !present.contains(tag); });
    for (const auto& [track, name] : written) {
        if (track >= p.tracks.size()) continue;
        for (const daw::AutoLane& l : p.tracks[track].auto_lanes) {
            if (l.param != name) continue;
            owned.insert(lane_tag(l));
            break;
        }
    }
    // The old entry is removed before the new one is added, which leaves a single entry, or none
    // if nothing is owned.
    drop_artic_owned_meta(p.meta);
    if (!owned.empty()) p.meta.emplace_back(std::string(assist::kOwnedTagsKey), assist::owned_tags_value(owned));
}

// Both name and tag must match, so a lane of the same name that is not in the owned set survives;
// remove_lanes_named makes no such distinction.
void remove_owned_lanes_named(std::vector<daw::AutoLane>& lanes, std::string_view name, const assist::OwnedSet& owned) {
    if (owned.empty()) return;
    std::erase_if(lanes, [&](const daw::AutoLane& l) { return l.param == name && owned.contains(lane_tag(l)); });
}

void remove_lanes_named(std::vector<daw::AutoLane>& lanes, std::string_view name) {
    std::erase_if(lanes, [&](const daw::AutoLane& l) { return l.param == name; });
}

void mark_generated_lanes_owned(daw::Project& p, const std::vector<std::size_t>& tracks) {
    WrittenLanes pairs;
    for (std::size_t i : tracks) {
        if (i >= p.tracks.size()) continue;
        const daw::Track& t = p.tracks[i];
        for (const daw::AutoLane& l : t.auto_lanes) {
            if (l.points.size() < 2) continue;
            auto name = lane_parameter_name(t, l.param);
            // The resolved name only decides whether the lane qualifies. The lane's own id is
            // stored, since saving compares it with l.param.
            if (name && assist::is_automatable_param_name(*name)) pairs.emplace_back(i, l.param);
        }
    }
    save_artic_owned_tags(p, pairs);
}

}  // namespace tovu::aitools
