/*
 * Decides which automation lane names a track or the master accepts, and keeps effect lanes
 * pointing at the right slot when a chain changes. Effect lanes carry the slot's position in their
 * name, so each removal, move or replacement of slots needs the matching call here. Those calls
 * differ only in the map from old to new slot that they pass to one shared renaming pass. They see
 * the lane list but not the chain.
 */
#include "daw/project/lane_names.h"

#include <algorithm>
#include <functional>
#include <string>

#include "daw/engine/automation.h"

namespace tovu::daw {
namespace {

bool fx_name_fits(const std::vector<FxSlot>& chain, std::string_view name) {
    const std::optional<FxLaneTarget> t = parse_fx_lane(name);
    // The slot is checked before the chain is indexed. A wet lane needs only the slot, as it names
    // no parameter.
    if (!t || t->slot >= chain.size()) return false;
    return t->wet || t->param < chain[t->slot].params.size();
}

bool instrument_has_param(const Track& t, std::string_view name) {
    if (!t.instrument) return false;
    const ParamViews params = t.instrument->params();
    return std::any_of(params.begin(), params.end(), [&](const ParamView& v) { return v.name == name; });
}

// Renames every effect lane through `map` (old slot -> new slot, or nothing
// to drop the lane). Where two lanes end up with one name the earlier stays.
void remap_fx_lanes(std::vector<AutoLane>& lanes,
                    const std::function<std::optional<std::size_t>(std::size_t)>& map) {
    std::vector<AutoLane> out;
    out.reserve(lanes.size());
    for (AutoLane& lane : lanes) {
        bool renamed = false;
        // Names that do not parse as effect lanes, such as "vol", skip this block and pass through
        // unchanged.
        if (const std::optional<FxLaneTarget> t = parse_fx_lane(lane.param)) {
            const std::optional<std::size_t> slot = map(t->slot);
            if (!slot) continue;
            if (*slot != t->slot) {
                // Everything from the dot on is kept: "fx3.2" moved to slot 2 becomes "fx2.2".
                // Each name that parses must contain a dot, since substr throws without one.
                const std::string_view rest = std::string_view(lane.param).substr(lane.param.find('.'));
                lane.param = "fx" + std::to_string(*slot) + std::string(rest);
                renamed = true;
            }
        }
        // Two spellings of one slot ("fx+1.0", "fx1.0") meet under one name.
        const bool taken = renamed && std::any_of(out.begin(), out.end(),
                                                  [&](const AutoLane& l) { return l.param == lane.param; });
        if (!taken) out.push_back(std::move(lane));
    }
    lanes = std::move(out);
}

}  // namespace

bool lane_name_accepted(const Project& p, std::optional<std::size_t> track, std::string_view name, LaneUse use) {
    // Comes first because the track is indexed further down; even "vol" is refused for a track
    // that does not exist.
    if (track && *track >= p.tracks.size()) return false;
    if (name == "vol") return true;
    // Without a track the name belongs to the master, which accepts only "vol" and its effects'
    // lanes.
    if (!track) return fx_name_fits(p.master_effects, name);
    const Track& t = p.tracks[*track];
    if (name == "pan") return true;
    // Refused for a new lane even where the instrument has a "bend".
    if (name == "bend" || name.starts_with("fl:")) return use == LaneUse::Rename;
    return instrument_has_param(t, name) || fx_name_fits(t.effects, name);
}

void fx_lanes_slot_removed(std::vector<AutoLane>& lanes, std::size_t slot) {
    remap_fx_lanes(lanes, [slot](std::size_t s) -> std::optional<std::size_t> {
        if (s == slot) return std::nullopt;
        // Slots behind the gap close up: with slot 1 removed, "fx2.0" becomes "fx1.0" and "fx0.0"
        // stays.
        return s > slot ? s - 1 : s;
    });
}

// to is the slot's final position, as fx_chain_move returns it.
void fx_lanes_slot_moved(std::vector<AutoLane>& lanes, std::size_t from, std::size_t to) {
    if (from == to) return;
    remap_fx_lanes(lanes, [from, to](std::size_t s) -> std::optional<std::size_t> {
        if (s == from) return to;
        // The slots passed over shift one place toward the gap. Moving 1 to 3 sends 2 to 1 and 3
        // to 2, while 0 and 4 stay.
        if (from < to && s > from && s <= to) return s - 1;
        if (to < from && s >= to && s < from) return s + 1;
        return s;
    });
}

void fx_lanes_chain_replaced(std::vector<AutoLane>& lanes) {
    // Drops every effect lane, since old positions mean nothing in a new chain; all other lanes
    // remain.
    remap_fx_lanes(lanes, [](std::size_t) -> std::optional<std::size_t> { return std::nullopt; });
}

}  // namespace tovu::daw
