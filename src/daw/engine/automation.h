// Automation: while playing, every lane sets its parameter to the lane's
// value at the block's first beat; while writing is armed, a parameter the
// user moves is written into its lane and the lane lets go of it until the
// hand has rested for 0.4 seconds.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "daw/engine/engine.h"

namespace tovu::daw {

// What an "fx" lane name selects: a slot and either its wet amount or one
// of its parameters.
struct FxLaneTarget {
    std::size_t slot = 0;
    bool wet = false;
    std::size_t param = 0;
};
// Nothing for a name that does not parse (it still counts as an "fx" name).
std::optional<FxLaneTarget> parse_fx_lane(std::string_view name);

// The lane's value at a beat; nothing for a lane without points.
std::optional<float> lane_value_at(const AutoLane& lane, double beat);

// Expires old touches, then applies every track lane and every master lane.
void engine_apply_automation(DawEngine& e);

// The lanes of one track, or of the master, at a beat, touches aside: what
// engine_apply_automation does when no parameter is touched, one target at
// a time.
void apply_track_automation(Track& t, double beat);
void apply_master_automation(Project& p, double beat);

// target: 0 master, 1 track.
void engine_touch_param(DawEngine& e, TouchTarget target, std::size_t track, std::string_view name,
                        float value);

}  // namespace tovu::daw
