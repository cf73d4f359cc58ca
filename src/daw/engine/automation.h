// Automation: while playing, every lane sets its parameter to the lane's
// value at the block's first beat; while writing is armed, a parameter the
// user moves is written into its lane and the lane lets go of it until the
// hand has rested for 0.4 seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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

// True when the lane's beats are numbers that never fall: then the first
// point past a beat is the one point whose forerunner is not past it.
bool lane_ordered(const AutoLane& lane);

// What a track lane's name sets, taken from the name once.
struct LaneTarget {
    enum class Kind : std::uint8_t { Level, Pan, Effect, Nothing, Instrument };
    Kind kind = Kind::Nothing;
    FxLaneTarget fx;
};
LaneTarget track_lane_target(std::string_view name);

// Where each lane of one track was last read, for reads at rising beats
// while the lanes stay as they are (the pieces of an offline chunk): the
// next beat nearly always falls between the same two points. `ordered`
// holds lane_ordered of each lane; lanes it does not say are ordered are
// read as lane_value_at reads them.
struct LaneCursors {
    std::vector<std::size_t> at;  // per lane: the index the last read ended on
    const std::vector<std::uint8_t>* ordered = nullptr;
    // Per lane, what it sets: taken on the first read of these lanes.
    std::vector<LaneTarget> targets;
    const AutoLane* targets_of = nullptr;
    // Per lane, the bits of the value it last set on an instrument whose
    // parameters wait for its render, with bit 32 set (0: none known),
    // where no other lane of the track names the same parameter: setting
    // that value again changes nothing, and is left out. Taken again with
    // the targets.
    std::vector<std::uint64_t> held;
    const Instrument* held_by = nullptr;
};
// apply_track_automation through the cursors, with the same values; with
// `side`, only the lanes of the instrument's parameters or only the others
// (level, pan, effects), each in lane order.
enum class LaneSide : std::uint8_t { All, Instrument, Mixer };
void apply_track_automation(Track& t, double beat, LaneCursors& c, LaneSide side = LaneSide::All);

// target: 0 master, 1 track.
void engine_touch_param(DawEngine& e, TouchTarget target, std::size_t track, std::string_view name,
                        float value);

}  // namespace tovu::daw
