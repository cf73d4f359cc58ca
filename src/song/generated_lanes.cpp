/*
 * Keeps a project-wide record of generated automation lanes as a set of tags in the project's
 * metadata. mark_generated_lanes_owned picks the qualifying lanes of the given tracks and passes
 * them to save_owned_lane_tags, which reads the stored set, prunes it, adds to it and writes it
 * back. A tag is built from a lane's parameter and points, so ownership follows content and needs
 * no flag on the lane.
 */
#include "song/generated_lanes.h"

#include <algorithm>
#include <charconv>

#include "assist/owned_tags.h"
#include "assist/param_class.h"

namespace tovu::song {

namespace {

std::string owned_tag_of(const daw::AutoLane& lane) {
    std::vector<assist::AutoPoint> points;
    points.reserve(lane.points.size());
    for (const daw::AutoPoint& p : lane.points) points.push_back({p.beat, p.value});
    return assist::name_hash_tag(lane.param, points);
}

std::optional<std::size_t> lane_index_number(std::string_view s) {
    // from_chars takes no plus sign, so one is dropped here: "+2" gives 2, while "++2", "2x" and
    // "" give nothing.
    if (s.starts_with('+')) s.remove_prefix(1);
    std::size_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<std::string> lane_parameter_name(const daw::Track& track, std::string_view lane) {
    if (lane == "pan") return std::string("pan");
    // A name that begins with "fx" is settled in this branch, so an instrument parameter spelled
    // that way is never looked up.
    if (lane.starts_with("fx")) {
        const std::string_view rest = lane.substr(2);
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos) return std::nullopt;
        const auto slot = lane_index_number(rest.substr(0, dot));
        const auto param = lane_index_number(rest.substr(dot + 1));
        if (!slot || !param || *slot >= track.effects.size() || *param >= track.effects[*slot].params.size())
            return std::nullopt;
        return track.effects[*slot].params[*param].name;
    }
    if (!track.instrument) return std::nullopt;
    for (const auto& p : track.instrument->params())
        if (p.name == lane) return std::string(lane);
    return std::nullopt;
}

void save_owned_lane_tags(daw::Project& project, const std::vector<std::pair<std::size_t, std::string>>& written) {
    auto& meta = project.meta;
    assist::OwnedSet owned;
    for (const auto& [key, value] : meta)
        if (key == assist::kOwnedTagsKey) {
            owned = assist::owned_tags_of_value(value);
            break;
        }
    assist::OwnedSet present;
    for (const daw::Track& t : project.tracks)
        for (const daw::AutoLane& l : t.auto_lanes) present.insert(owned_tag_of(l));
    // The comparison covers lanes on all tracks, so a lane moved unchanged to another track keeps
    // its tag.
    std::erase_if(owned, [&](const std::string& tag) { return !present.contains(tag); });
    for (const auto& [track, name] : written) {
        if (track >= project.tracks.size()) continue;
        for (const daw::AutoLane& l : project.tracks[track].auto_lanes)
            if (l.param == name) {
                owned.insert(owned_tag_of(l));
                break;
            }
    }
    // The old value is already in owned. Erasing first leaves at most one entry, and none when the
    // set is empty.
    std::erase_if(meta, [](const auto& kv) { return kv.first == assist::kOwnedTagsKey; });
    if (!owned.empty()) meta.emplace_back(std::string(assist::kOwnedTagsKey), assist::owned_tags_value(owned));
}

void mark_generated_lanes_owned(daw::Project& project, std::span<const std::size_t> tracks) {
    std::vector<std::pair<std::size_t, std::string>> written;
    for (std::size_t index : tracks) {
        if (index >= project.tracks.size()) continue;
        const daw::Track& t = project.tracks[index];
        for (const daw::AutoLane& lane : t.auto_lanes) {
            if (lane.points.size() < 2) continue;
            const auto name = lane_parameter_name(t, lane.param);
            // The resolved name decides whether the lane qualifies, but the raw one is recorded,
            // because save_owned_lane_tags compares it with the lane's param.
            if (name && assist::is_automatable_param_name(*name)) written.emplace_back(index, lane.param);
        }
    }
    save_owned_lane_tags(project, written);
}

}  // namespace tovu::song
