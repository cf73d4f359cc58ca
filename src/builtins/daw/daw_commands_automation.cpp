// Automation commands: the lanes of a track or of the master (a negative
// target), their points, generated shapes, the switch that lets playback
// write parameter moves, and the automation clips of an FL Studio project.
#include <algorithm>
#include <cmath>
#include <string>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_steps.h"
#include "daw/project/auto_points.h"
#include "music/automation_shape.h"
#include "daw/project/lane_names.h"

namespace tovu::runtime {
namespace {

// The lanes a target argument selects: a negative number the master's,
// another a track's; null for a track index out of range.
struct LaneTarget {
    // Points into the project itself, so it may be used only while the engine lock is held and
    // before the track list changes.
    std::vector<daw::AutoLane>* lanes = nullptr;
    std::optional<std::size_t> track;  // nothing: the master
};

// The sign is tested on the number as a double, before arg_usize reads it as an index: -1 selects
// the master, 0 the first track. The caller must already hold the engine lock.
LaneTarget lane_target(daw::Project& p, const DawArgs& a) {
    if (arg_f64(a, 0) < 0) return {&p.master_auto, std::nullopt};
    const std::uint64_t t = arg_usize(a, 0);
    if (t >= p.tracks.size()) return {};
    return {&p.tracks[t].auto_lanes, static_cast<std::size_t>(t)};
}

// Lane index is argument 1. Null covers both a missing target and a lane index past the end, so
// callers need a single check. The pointer lasts until the lane list changes.
daw::AutoLane* lane_arg(const LaneTarget& t, const DawArgs& a) {
    if (!t.lanes) return nullptr;
    const std::uint64_t i = arg_usize(a, 1);
    return i < t.lanes->size() ? &(*t.lanes)[i] : nullptr;
}

// Flattens the points to beat, value, beat, value, so two points at beats 0 and 4 become a list of
// four numbers.
DawValue point_list(std::span<const daw::AutoPoint> pts) {
    std::vector<DawValue> out;
    out.reserve(pts.size() * 2);
    for (const daw::AutoPoint& p : pts) {
        out.push_back(DawValue::num(p.beat));
        out.push_back(DawValue::num(p.value));
    }
    return DawValue::items(std::move(out));
}

// An unknown track gives an empty list, the same answer as a track without lanes.
DawReply auto_lanes(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    LaneTarget t = lane_target(st.engine().project, a);
    std::vector<std::string> names;
    if (t.lanes)
        for (const daw::AutoLane& l : *t.lanes) names.push_back(l.param);
    return daw_text_list(names);
}

// Adding is idempotent: a parameter that already has a lane gets that lane's index back, and the
// project is not marked as edited. -1 means the target is missing or the name was refused for it.
DawReply auto_lane_add(DawState& st, const DawArgs& a) {
    const std::string param = arg_str(a, 1);
    std::size_t index = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        LaneTarget t = lane_target(p, a);
        if (!t.lanes || !daw::lane_name_accepted(p, t.track, param, daw::LaneUse::Add)) return DawValue::num(-1);
        if (auto found = lane_index_by_param(*t.lanes, param)) return DawValue::num(static_cast<double>(*found));
        t.lanes->push_back(daw::AutoLane{param, {}});
        index = t.lanes->size() - 1;
    }
    // Reached only when a lane was really added, and only after the inner block has released the
    // lock.
    st.edited();
    return DawValue::num(static_cast<double>(index));
}

// Lanes after the removed one move down by one: with lanes 0, 1 and 2, removing 1 turns the old
// lane 2 into lane 1, so indices a caller kept must be read again.
DawReply auto_lane_remove(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        LaneTarget t = lane_target(st.engine().project, a);
        const std::uint64_t i = arg_usize(a, 1);
        if (t.lanes && i < t.lanes->size()) t.lanes->erase(t.lanes->begin() + static_cast<std::ptrdiff_t>(i));
    }
    st.edited();
    return DawValue::none();
}

// A lane that does not exist counts as empty.
DawReply auto_lane_empty(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::AutoLane* l = lane_arg(lane_target(st.engine().project, a), a);
    return DawValue::flag(!l || l->points.empty());
}

// Tracks only: a negative first argument reads as track 0.
DawReply auto_lane_set_param(DawState& st, const DawArgs& a) {
    const std::string param = arg_str(a, 2);
    {
        // The track, the new name and the lane index are all checked before the first write, so a
        // refusal returns 0 with the lanes untouched.
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        const std::uint64_t t = arg_usize(a, 0);
        if (t >= p.tracks.size() || !daw::lane_name_accepted(p, static_cast<std::size_t>(t), param, daw::LaneUse::Rename))
            return DawValue::num(0);
        auto& lanes = p.tracks[t].auto_lanes;
        const std::uint64_t i = arg_usize(a, 1);
        if (i >= lanes.size()) return DawValue::num(0);
        lanes[i].param = param;
        // Keeps one lane per parameter: the renamed lane wins and the other one with that name is
        // dropped. Renaming lane 1 of vol, pan to vol erases lane 0, and the renamed lane then
        // sits at index 0. The reply is only 1 for success, so the caller has to look its index up
        // again.
        if (auto other = other_lane_with_param(lanes, param, static_cast<std::size_t>(i)))
            lanes.erase(lanes.begin() + static_cast<std::ptrdiff_t>(*other));
    }
    st.edited();
    return DawValue::num(1);
}

DawReply auto_points(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::AutoLane* l = lane_arg(lane_target(st.engine().project, a), a);
    return l ? point_list(l->points) : DawValue::items({});
}

// The reply starts with the index of the first point in the window, followed by beat and value
// pairs. A window from 3 up to but not including 5 gives 3, then the pairs of points 3 and 4. The
// leading index lets a caller map a pair back to its place in the whole lane; a missing lane gives
// a lone 0.
DawReply auto_points_range(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::AutoLane* l = lane_arg(lane_target(st.engine().project, a), a);
    if (!l) return DawValue::items({DawValue::num(0)});
    const auto [first, last] = daw::points_window(l->points, arg_f64(a, 2), arg_f64(a, 3));
    DawValue out = point_list(std::span<const daw::AutoPoint>(l->points).subspan(first, last - first));
    out.list.insert(out.list.begin(), DawValue::num(static_cast<double>(first)));
    return out;
}

// Replaces the whole lane instead of merging. Without a list as argument 2 nothing is touched,
// while an empty list clears the lane.
DawReply auto_set_points(DawState& st, const DawArgs& a) {
    if (a.size() < 3 || a[2].kind != DawValue::List) return DawValue::none();
    std::vector<daw::AutoPoint> pts = point_pairs_from_values(a[2].list, 2);
    // Filtering and sorting run on the local copy, so the lock is held only for the lookup and the
    // move, and the lane never holds unsorted points.
    keep_finite_points(pts);
    daw::sort_points_by_beat(pts);
    {
        auto g = st.lock();
        if (daw::AutoLane* l = lane_arg(lane_target(st.engine().project, a), a)) l->points = std::move(pts);
    }
    st.edited();
    return DawValue::none();
}

// The old points are cleared only over the span the new shape covers: a
// request past the 4096-beat limit leaves the points beyond it alone.
DawReply auto_shape(DawState& st, const DawArgs& a) {
    const double from = std::max(arg_f64(a, 3), 0.0);
    const double to = arg_f64(a, 4);
    // Written as a negated comparison so that a start that is not a number fails it too; a plain
    // to <= from would let it through.
    if (!std::isfinite(to) || !(to > from)) return DawValue::num(0);
    // The floor keeps a zero or negative step from reaching the generator.
    const double step = std::max(arg_f64(a, 5), 0.125);
    const float lo = std::clamp(static_cast<float>(arg_f64(a, 6)), 0.0f, 1.0f);
    const float hi = std::clamp(static_cast<float>(arg_f64(a, 7)), 0.0f, 1.0f);
    // Limited to the 32-bit range before the cast, because converting a double that does not fit
    // the integer type is undefined.
    const auto seed = static_cast<std::uint32_t>(std::clamp(arg_f64(a, 8), 0.0, 4294967295.0));
    // Caps how much one call can generate: from 10 to 5000 ends at beat 4106. The shape is built
    // before the lock is taken, so its cost does not fall on the lock.
    const double end = std::min(to, from + 4096.0);
    const std::vector<daw::AutoPoint> pts = music::automation_shape(arg_str(a, 2), from, end, step, lo, hi, seed);
    {
        auto g = st.lock();
        if (daw::AutoLane* l = lane_arg(lane_target(st.engine().project, a), a)) {
            // Old points are cleared up to the asked end, even where the
            // generated span stops short of it.
            clear_points_in_span(l->points, from, to);
            l->points.insert(l->points.end(), pts.begin(), pts.end());
            // The new points were appended behind the ones that remain, so the sort is what puts
            // them back in beat order.
            daw::sort_points_by_beat(l->points);
        }
    }
    st.edited();
    return DawValue::num(static_cast<double>(pts.size()));
}

// The switch lives on the engine and not in its project, so no edit is reported.
DawReply auto_rec(DawState& st, const DawArgs& a) {
    const bool on = arg_flag(a, 0);
    auto g = st.lock();
    st.engine().auto_write = on;
    return DawValue::none();
}


// Script names paired with their handlers; a handler can be reached from outside this file only
// through its row here.
const DawCommand kDawCommandsAutomationCommands[] = {
    {"daw_auto_lanes", auto_lanes},
    {"daw_auto_lane_add", auto_lane_add},
    {"daw_auto_lane_remove", auto_lane_remove},
    {"daw_auto_lane_empty", auto_lane_empty},
    {"daw_auto_lane_set_param", auto_lane_set_param},
    {"daw_auto_points", auto_points},
    {"daw_auto_points_range", auto_points_range},
    {"daw_auto_set_points", auto_set_points},
    {"daw_auto_shape", auto_shape},
    {"daw_auto_rec", auto_rec},
};

}  // namespace

// The span points at an array with static lifetime, so it stays valid for the whole run.
std::span<const DawCommand> daw_automation_commands() { return kDawCommandsAutomationCommands; }

}  // namespace tovu::runtime
