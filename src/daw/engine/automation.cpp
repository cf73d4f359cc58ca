/*
 * Turns automation lanes into parameter values, and records live parameter moves back into lanes
 * as points. A lane's name picks its target, its value at a beat is interpolated between the two
 * points around it, and the setters clamp levels, pan and wet. engine_touch_param and
 * engine_apply_automation share the engine's touched list: what the first records, the second
 * leaves alone for 0.4 seconds of the sample clock. The overload taking LaneCursors keeps parsed
 * targets, point positions and last set values from call to call.
 */
#include "daw/engine/automation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace tovu::daw {

namespace {

// A decimal unsigned integer with an optional leading "+"; nothing for an
// empty text, a lone sign, another character or an overflow.
std::optional<std::size_t> parse_index(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::size_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::size_t d = static_cast<std::size_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently: v * 10 + d
        // fits exactly when v is at most (max - d) / 10.
        if (v > (std::numeric_limits<std::size_t>::max() - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

void apply_fx_lane(std::vector<FxSlot>& slots, const FxLaneTarget& t, float v) {
    // A lane can name any slot number; one past the end of the chain does nothing.
    if (t.slot >= slots.size()) return;
    FxSlot& s = slots[t.slot];
    if (t.wet) s.wet = std::clamp(v, 0.0f, 1.0f);
    else fx_slot_set_param(s, t.param, v);
}

// Does what apply_track_lane does, with the name already resolved to a target. The two must keep
// the same ranges and cases, or playback with and without cursors would differ.
[[gnu::always_inline]] inline void apply_track_target(Track& t, const LaneTarget& target, const std::string& name,
                                                      float v) {
    switch (target.kind) {
        case LaneTarget::Kind::Level: t.level = std::clamp(v, 0.0f, 2.0f); break;
        case LaneTarget::Kind::Pan: t.pan = std::clamp(v, -1.0f, 1.0f); break;
        case LaneTarget::Kind::Effect: apply_fx_lane(t.effects, target.fx, v); break;
        case LaneTarget::Kind::Nothing: break;
        case LaneTarget::Kind::Instrument:
            if (t.instrument) t.instrument->set_param(name, v);
            break;
    }
}

void apply_track_lane(Track& t, const std::string& name, float v) {
    if (name == "vol") {
        t.level = std::clamp(v, 0.0f, 2.0f);
    } else if (name == "pan") {
        t.pan = std::clamp(v, -1.0f, 1.0f);
    } else if (name.starts_with("fx")) {
        // Every name starting with "fx" ends in this branch, so a malformed one such as "fx2" is
        // dropped and does not reach the instrument.
        if (auto tgt = parse_fx_lane(name)) apply_fx_lane(t.effects, *tgt, v);
    } else if (t.instrument) {
        t.instrument->set_param(name, v);
    }
}

void apply_master_lane(Project& p, const std::string& name, float v) {
    if (name == "vol") {
        p.master_level = std::clamp(v, 0.0f, 2.0f);
    } else if (name.starts_with("fx")) {
        if (auto tgt = parse_fx_lane(name)) apply_fx_lane(p.master_effects, *tgt, v);
    }
}

// The track index is ignored for the master, which has a single set of lanes.
bool same_touch(const TouchedParam& t, TouchTarget target, std::size_t track, std::string_view name) {
    return t.target == target && t.param == name && (target == TouchTarget::Master || t.track == track);
}

}  // namespace

LaneTarget track_lane_target(std::string_view name) {
    if (name == "vol") return {LaneTarget::Kind::Level, {}};
    if (name == "pan") return {LaneTarget::Kind::Pan, {}};
    if (name.starts_with("fx")) {
        if (auto tgt = parse_fx_lane(name)) return {LaneTarget::Kind::Effect, *tgt};
        return {LaneTarget::Kind::Nothing, {}};
    }
    return {LaneTarget::Kind::Instrument, {}};
}

// "fx2.wet" gives slot 2 and its wet amount, "fx0.3" gives slot 0, parameter 3. The split is at
// the first dot, so "fx1.2.3" fails when "2.3" is parsed as an index.
std::optional<FxLaneTarget> parse_fx_lane(std::string_view name) {
    if (!name.starts_with("fx")) return std::nullopt;
    name.remove_prefix(2);
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    auto slot = parse_index(name.substr(0, dot));
    if (!slot) return std::nullopt;
    std::string_view rest = name.substr(dot + 1);
    if (rest.empty()) return std::nullopt;
    if (rest == "wet") return FxLaneTarget{*slot, true, 0};
    auto param = parse_index(rest);
    if (!param) return std::nullopt;
    return FxLaneTarget{*slot, false, *param};
}

std::optional<float> lane_value_at(const AutoLane& lane, double b) {
    const auto& pts = lane.points;
    if (pts.empty()) return std::nullopt;
    if (b <= pts.front().beat) return pts.front().value;
    if (b >= pts.back().beat) return pts.back().value;
    // Finds the first point strictly after b, so among points sharing a beat the last becomes p1.
    // With beats 0, 4, 4, 8 and b = 4, p1 is the second point at 4 and a step takes its new value
    // there.
    auto it = std::upper_bound(pts.begin(), pts.end(), b,
                               [](double x, const AutoPoint& p) { return x < p.beat; });
    // A beat that is not a number, or points out of order, can send the
    // search past either end: the nearer end point then holds.
    if (it == pts.end()) return pts.back().value;
    if (it == pts.begin()) return pts.front().value;
    const AutoPoint& p2 = *it;
    const AutoPoint& p1 = *(it - 1);
    // From (4, 0.2) to (8, 1.0), beat 5 gives t = 0.25 and the value 0.4. The floor keeps the
    // divisor above zero where points out of order put p2 at or before p1.
    const double t = (b - p1.beat) / std::max(p2.beat - p1.beat, 1e-9);
    return static_cast<float>(p1.value + (p2.value - p1.value) * t);
}

void engine_apply_automation(DawEngine& e) {
    // At a sample rate of 48000 a touch lasts 19200 samples.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::floor(0.4 * e.sample_rate));
    std::erase_if(e.touched, [&](const TouchedParam& t) {
        // A clock now behind the touch counts as age 0; the plain unsigned difference would wrap
        // to a huge age and drop the touch at once.
        const std::uint64_t age = e.sample_clock >= t.last_clock ? e.sample_clock - t.last_clock : 0;
        return age >= limit;
    });
    auto touched = [&](TouchTarget target, std::size_t track, const std::string& name) {
        return std::any_of(e.touched.begin(), e.touched.end(),
                           [&](const TouchedParam& t) { return same_touch(t, target, track, name); });
    };
    Project& p = e.project;
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        Track& t = p.tracks[i];
        for (const AutoLane& lane : t.auto_lanes) {
            // The empty test must come first: lane_value_at returns nothing for an empty lane, and
            // its result is dereferenced below.
            if (lane.points.empty() || touched(TouchTarget::Track, i, lane.param)) continue;
            apply_track_lane(t, lane.param, *lane_value_at(lane, e.position));
        }
    }
    for (const AutoLane& lane : p.master_auto) {
        if (lane.points.empty() || touched(TouchTarget::Master, 0, lane.param)) continue;
        apply_master_lane(p, lane.param, *lane_value_at(lane, e.position));
    }
}

void apply_track_automation(Track& t, double beat) {
    for (const AutoLane& lane : t.auto_lanes)
        if (!lane.points.empty()) apply_track_lane(t, lane.param, *lane_value_at(lane, beat));
}

bool lane_ordered(const AutoLane& lane) {
    const auto& pts = lane.points;
    // Equal beats pass. NaN has a test of its own because a lone point is compared with no
    // neighbour.
    for (std::size_t j = 0; j < pts.size(); ++j)
        if (std::isnan(pts[j].beat) || (j > 0 && !(pts[j - 1].beat <= pts[j].beat))) return false;
    return true;
}

namespace {

// Lanes of an instrument whose parameters wait for its render, each the
// one lane of its parameter on the track: their held values may be kept
// (LaneCursors::held); every other lane's are never known.
void take_lane_targets(const Track& t, LaneCursors& c) {
    c.targets.clear();
    for (const AutoLane& lane : t.auto_lanes) c.targets.push_back(track_lane_target(lane.param));
    // The lane array's address, with its length, is what later calls compare to decide whether
    // these targets still apply.
    c.targets_of = t.auto_lanes.data();
    // Zero means nothing has been set yet, so each lane's first value goes through.
    c.held.assign(t.auto_lanes.size(), 0);
    c.held_by = t.instrument && t.instrument->params_wait_for_render() ? t.instrument.get() : nullptr;
}

// Bit 32 marks a stored value, so a held 0.0f, whose own bits are all zero, differs from an empty
// entry; 1.0f is held as 0x13F800000. All ones, which no stored value equals, marks a lane that
// may not hold.
constexpr std::uint64_t kHeldKnown = std::uint64_t{1} << 32;

// Whether lane k may keep what it sets: an instrument lane whose parameter
// no other lane of the track names.
bool lane_may_hold(const Track& t, const LaneCursors& c, std::size_t k) {
    if (c.targets[k].kind != LaneTarget::Kind::Instrument) return false;
    // With two lanes on one parameter the later one wins each pass. If the earlier moved from 0.3
    // to 0.4 while the later stayed at 0.7, holding would skip the later and leave 0.4 standing.
    for (std::size_t j = 0; j < t.auto_lanes.size(); ++j)
        if (j != k && t.auto_lanes[j].param == t.auto_lanes[k].param) return false;
    return true;
}

}  // namespace

void apply_track_automation(Track& t, double beat, LaneCursors& c, LaneSide side) {
    if (c.targets.size() != t.auto_lanes.size() || c.targets_of != t.auto_lanes.data()) {
        take_lane_targets(t, c);
        // Without held_by the held values are not consulted, so the name comparisons can be left
        // out.
        if (c.held_by)
            for (std::size_t k = 0; k < t.auto_lanes.size(); ++k)
                if (!lane_may_hold(t, c, k)) c.held[k] = ~std::uint64_t{0};
    }
    // An instrument of the track's own since the targets were taken keeps
    // nothing known of what the lanes set.
    const bool may_hold = c.held_by && c.held_by == t.instrument.get();
    // The lanes the cursors cover, and which of them are ordered.
    const std::size_t cursored = c.ordered ? std::min(c.at.size(), c.ordered->size()) : 0;
    // Null when no order is given, and then not read, since cursored is 0.
    const std::uint8_t* ordered = c.ordered ? c.ordered->data() : nullptr;
    for (std::size_t k = 0; k < t.auto_lanes.size(); ++k) {
        const AutoLane& lane = t.auto_lanes[k];
        const auto& pts = lane.points;
        if (pts.empty()) continue;
        // "vol", "pan" and every "fx" name are the mixer's, the rest the
        // instrument's.
        if (side != LaneSide::All && (c.targets[k].kind != LaneTarget::Kind::Instrument) != (side == LaneSide::Mixer))
            continue;
        // Inside an ordered lane, a beat between the same two points as the last
        // read takes them as they are; every other read is lane_value_at's.
        const bool inside = pts.front().beat < beat && beat < pts.back().beat;
        float v;
        // A NaN beat fails both comparisons of inside, so it too goes to lane_value_at.
        if (!(inside && k < cursored && ordered[k])) {
            v = *lane_value_at(lane, beat);
        } else {
            std::size_t& at = c.at[k];
            // The cursor is the index of the first point after the beat, 0 before any search. With
            // beats 0, 4, 8 a cursor of 2 serves from 4 up to just under 8, and beat 3 searches
            // again and gets 1. The bounds tests cover a cursor left from a longer lane.
            if (!(at > 0 && at < pts.size() && pts[at - 1].beat <= beat && beat < pts[at].beat)) {
                at = static_cast<std::size_t>(std::upper_bound(pts.begin(), pts.end(), beat,
                                                               [](double x, const AutoPoint& p) { return x < p.beat; }) -
                                              pts.begin());
            }
            // Both indexes exist: the lane is ordered and the beat lies strictly between its end
            // points, so the search cannot return 0 or the size.
            const AutoPoint& p2 = pts[at];
            const AutoPoint& p1 = pts[at - 1];
            // Must stay the same arithmetic as lane_value_at, so that a lane gives the same value
            // by either route.
            const double f = (beat - p1.beat) / std::max(p2.beat - p1.beat, 1e-9);
            v = static_cast<float>(p1.value + (p2.value - p1.value) * f);
        }
        // Set again only when it changed, where the lane's value is held.
        if (may_hold && c.held[k] != ~std::uint64_t{0}) {
            const std::uint64_t bits = kHeldKnown | std::bit_cast<std::uint32_t>(v);
            // Bits are compared, not floats: -0.0f counts as a change from 0.0f, and a repeated
            // NaN does not.
            if (c.held[k] == bits) continue;
            c.held[k] = bits;
        }
        apply_track_target(t, c.targets[k], lane.param, v);
    }
}

void apply_master_automation(Project& p, double beat) {
    for (const AutoLane& lane : p.master_auto)
        if (!lane.points.empty()) apply_master_lane(p, lane.param, *lane_value_at(lane, beat));
}

void engine_touch_param(DawEngine& e, TouchTarget target, std::size_t track, std::string_view name,
                        float value) {
    if (!std::isfinite(value) || !e.auto_write || !e.playing) return;
    const double pos = e.position;
    const std::uint64_t q = e.sample_clock;
    double g = pos;
    auto it = std::find_if(e.touched.begin(), e.touched.end(),
                           [&](const TouchedParam& t) { return same_touch(t, target, track, name); });
    if (it != e.touched.end()) {
        const double h = it->last_beat;
        it->last_beat = pos;
        it->last_clock = q;
        // A touch less than 2 beats after the last one continues the same move, and the points
        // between them are overwritten. After a longer gap or a jump back, g stays at pos and that
        // span is empty.
        g = (pos >= h && pos - h < 2.0) ? h : pos;
    } else {
        e.touched.push_back({target, track, std::string(name), pos, q});
    }
    std::vector<AutoLane>* lanes = nullptr;
    if (target == TouchTarget::Track) {
        if (track >= e.project.tracks.size()) return;
        lanes = &e.project.tracks[track].auto_lanes;
    } else {
        lanes = &e.project.master_auto;
    }
    auto lane = std::find_if(lanes->begin(), lanes->end(), [&](const AutoLane& l) { return l.param == name; });
    if (lane == lanes->end()) {
        lanes->push_back(AutoLane{std::string(name), {}});
        // push_back can move the array and invalidates the old end, so the iterator is taken
        // afresh.
        lane = lanes->end() - 1;
    }
    // With the last touch at 4.0 and this one at 4.5, a point at 4.2 goes and the one at 4.0
    // stays. Points within 0.04 beat on either side give way to the new one.
    std::erase_if(lane->points, [&](const AutoPoint& p) {
        return std::fabs(p.beat - pos) <= 0.04 || (p.beat > g && p.beat < pos);
    });
    // Inserting before the first point at or after pos keeps an ordered lane ordered, as the
    // cursors and the search need.
    auto at = std::find_if(lane->points.begin(), lane->points.end(), [&](const AutoPoint& p) { return p.beat >= pos; });
    lane->points.insert(at, AutoPoint{pos, value});
}

}  // namespace tovu::daw
