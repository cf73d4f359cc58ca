// Clip launching commands: the scene grid of session clips (scenes, cells,
// the clips they name), launching and stopping on the launch grid, and the
// session flags. Every command runs under the engine lock; the render
// thread fires the queued launches when playback reaches them.
#include <algorithm>
#include <cmath>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_state.h"
#include "daw/engine/launch.h"
#include "daw/perf/performance_plan.h"
#include "daw/project/model.h"

namespace tovu::runtime {

namespace {

using daw::DawEngine;
using daw::Project;

// Turns script commands into reads and edits of the clip grid and into launch requests for the
// engine. A cell in project.slots holds no clip, only an index into its track's session list, with
// -1 for an empty cell. Reads go through cell() and cell_clip(), which treat a bad index as empty,
// and the slot commands that add a clip share write_cell(). Commands that alter the project call
// st.edited(), while launches, stops and the record flag do not. Scene indices end at 1023, so a
// stray index cannot make the scene list grow without bound.
constexpr std::size_t kMaxSceneIndex = 1023;

// Saturates instead of wrapping where size_t is 32 bits wide: 4294967296 would become 0 in a plain
// cast and name the first row, but here it stays huge and fails the callers' range checks.
std::size_t index_arg(const DawArgs& a, std::size_t i) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(arg_usize(a, i), SIZE_MAX));
}

// Takes the count before the new scene is appended, so with two scenes present the next is "Scene
// 3".
std::string default_scene_name(std::size_t count) { return "Scene " + std::to_string(count + 1); }

// The grid entry; -1 for a missing row or entry.
std::int32_t cell(const Project& p, std::size_t scene, std::size_t track) {
    // The row is tested first because the second test indexes it. A scene can have a name and no
    // row yet, as scene_add() appends only the name, and its cells then read as -1.
    if (scene >= p.slots.size() || track >= p.slots[scene].size()) return -1;
    return p.slots[scene][track];
}

// The session clip a cell names, or none.
const daw::Clip* cell_clip(const Project& p, std::size_t scene, std::size_t track) {
    const std::int32_t s = cell(p, scene, track);
    // The sign test must come before the cast to size_t below, which would turn -1 into a huge
    // index.
    if (s < 0 || track >= p.tracks.size()) return nullptr;
    const auto& session = p.tracks[track].session;
    // The pointer leads into the session vector, so it holds only under the lock and until that
    // list next grows or shrinks.
    return static_cast<std::size_t>(s) < session.size() ? &session[static_cast<std::size_t>(s)] : nullptr;
}

// Appends the clip to the track's session list, makes the scenes up to
// `scene` and writes the cell.
double write_cell(DawState& st, Project& p, std::size_t scene, std::size_t track, daw::Clip clip) {
    // Callers must have checked the track and the scene limit already, as the track is indexed
    // here unchecked.
    auto& session = p.tracks[track].session;
    session.push_back(std::move(clip));
    // The cell stores the clip's position: if the list held three clips, the new one sits at 3 and
    // the cell reads 3.
    const auto slot = static_cast<std::int32_t>(session.size() - 1);
    while (p.scenes.size() <= scene) p.scenes.push_back(default_scene_name(p.scenes.size()));
    // The scene has a name by now: asked for scene 4 with two scenes present, the loop above added
    // "Scene 3", "Scene 4" and "Scene 5".
    daw::project_set_scene_slot(p, scene, track, slot);
    st.edited();
    return slot;
}

DawReply scenes(DawState& st, const DawArgs&) {
    auto g = st.lock();
    return DawValue::num(static_cast<double>(st.engine().project.scenes.size()));
}

DawReply scene_add(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    Project& p = st.engine().project;
    // True once 1024 scenes exist, since the next index would be 1024. The caller then gets -1 and
    // nothing is added.
    if (p.scenes.size() > kMaxSceneIndex) return DawValue::num(-1);
    std::string name = arg_str(a, 0);
    if (name.empty()) name = default_scene_name(p.scenes.size());
    p.scenes.push_back(std::move(name));
    st.edited();
    // Answers the new scene's index, not the count: the first scene added gives 0.
    return DawValue::num(static_cast<double>(p.scenes.size() - 1));
}

DawReply scene_name(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const Project& p = st.engine().project;
    const std::size_t s = index_arg(a, 0);
    // An unknown scene answers the same empty text as a scene whose name is empty.
    return DawValue::str(s < p.scenes.size() ? p.scenes[s] : std::string());
}

DawReply scene_set_name(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        Project& p = st.engine().project;
        const std::size_t s = index_arg(a, 0);
        if (s < p.scenes.size()) p.scenes[s] = arg_str(a, 1);
    }
    st.edited();
    return DawValue::none();
}

DawReply scene_remove(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        Project& p = st.engine().project;
        const std::size_t s = index_arg(a, 0);
        // The name and the grid row go at the same index, so later names stay beside their own
        // rows. Each list has its own range check because they can differ in length: with five
        // names and two rows, removing scene 3 erases a name only.
        if (s < p.scenes.size()) p.scenes.erase(p.scenes.begin() + static_cast<std::ptrdiff_t>(s));
        if (s < p.slots.size()) p.slots.erase(p.slots.begin() + static_cast<std::ptrdiff_t>(s));
    }
    st.edited();
    return DawValue::none();
}

DawReply slot(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    return DawValue::num(cell(st.engine().project, index_arg(a, 0), index_arg(a, 1)));
}

DawReply slot_new(DawState& st, const DawArgs& a) {
    const std::size_t scene = index_arg(a, 0), track = index_arg(a, 1);
    auto g = st.lock();
    Project& p = st.engine().project;
    // Only a track that is not audio takes the new clip, and a refusal answers -1 before the
    // project is touched.
    if (scene > kMaxSceneIndex || track >= p.tracks.size() || p.tracks[track].is_audio) return DawValue::num(-1);
    const double len = arg_f64(a, 2);
    // Lengths under 1 are raised to 1, so 0 or a negative argument still gives a clip with a
    // usable length.
    return DawValue::num(write_cell(st, p, scene, track, daw::clip_new("Pattern", 0.0, std::max(len, 1.0))));
}

DawReply slot_from_clip(DawState& st, const DawArgs& a) {
    const std::size_t scene = index_arg(a, 0), track = index_arg(a, 1), clip = index_arg(a, 2);
    auto g = st.lock();
    Project& p = st.engine().project;
    if (scene > kMaxSceneIndex || track >= p.tracks.size() || clip >= p.tracks[track].clips.size())
        return DawValue::num(-1);
    // A copy of the arrangement clip goes to the session list, and the original stays where it is
    // in track.clips.
    daw::Clip copy = p.tracks[track].clips[clip];
    return DawValue::num(write_cell(st, p, scene, track, std::move(copy)));
}

DawReply slot_copy(DawState& st, const DawArgs& a) {
    const std::size_t from_scene = index_arg(a, 0), from_track = index_arg(a, 1);
    const std::size_t to_scene = index_arg(a, 2), to_track = index_arg(a, 3);
    auto g = st.lock();
    Project& p = st.engine().project;
    if (to_scene > kMaxSceneIndex || to_track >= p.tracks.size()) return DawValue::num(-1);
    const daw::Clip* src = cell_clip(p, from_scene, from_track);
    if (!src) return DawValue::num(-1);
    // A MIDI clip only on a MIDI track, an audio clip only on an audio track.
    if (src->is_audio() != p.tracks[to_track].is_audio) return DawValue::num(-1);
    // The copy must be made before write_cell(): source and target may be the same track, and the
    // append can move the list's storage and leave src dangling.
    daw::Clip copy = *src;
    return DawValue::num(write_cell(st, p, to_scene, to_track, std::move(copy)));
}

DawReply slot_clear(DawState& st, const DawArgs& a) {
    const std::size_t scene = index_arg(a, 0), track = index_arg(a, 1);
    {
        auto g = st.lock();
        Project& p = st.engine().project;
        // The index is read before anything is removed, as it names the session entry to drop. An
        // empty or missing cell gives -1 and skips both calls.
        const std::int32_t s = cell(p, scene, track);
        if (s >= 0) {
            daw::track_remove_session_slot(p, track, static_cast<std::size_t>(s));
            daw::project_set_scene_slot(p, scene, track, -1);
        }
    }
    st.edited();
    return DawValue::none();
}

DawReply slot_info(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::Clip* c = cell_clip(st.engine().project, index_arg(a, 0), index_arg(a, 1));
    // An empty cell answers an empty list, which callers can tell apart from the three values of a
    // filled one.
    if (!c) return DawValue::items({});
    return DawValue::items({DawValue::str(c->name), DawValue::num(c->len), DawValue::flag(c->is_audio())});
}

DawReply launch(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    // The command takes the scene first, like the slot commands, and the engine call takes the two
    // the other way round.
    daw::engine_perf_launch(st.engine(), index_arg(a, 1), index_arg(a, 0));
    return DawValue::none();
}

DawReply launch_scene(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::engine_perf_launch_scene(st.engine(), index_arg(a, 0));
    return DawValue::none();
}

DawReply stop_track(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::engine_perf_stop_track(st.engine(), index_arg(a, 0));
    return DawValue::none();
}

DawReply stop_all(DawState& st, const DawArgs&) {
    auto g = st.lock();
    daw::engine_stop_all_slots(st.engine());
    return DawValue::none();
}

// Answers three numbers: the playing scene or -1, the queued scene with -1 for nothing and -2 for
// a stop, and the position within the clip from 0 up to but not including 1.
DawReply state(DawState& st, const DawArgs& a) {
    const std::size_t track = index_arg(a, 0);
    auto g = st.lock();
    DawEngine& e = st.engine();
    daw::engine_size_launch_lists(e);
    double playing = -1.0, queued = -1.0, progress = 0.0;
    if (track < e.playing_slots.size() && e.playing_slots[track]) {
        const daw::PlayingSlot& ps = *e.playing_slots[track];
        playing = ps.scene;
        // Stands in as the loop length when the playing slot no longer lies in the session list.
        double len = 4.0;
        const auto& session = e.project.tracks[track].session;
        // The floor of 0.25 keeps the division below away from zero for a clip of no length.
        if (ps.slot < session.size()) len = std::max(session[ps.slot].len, 0.25);
        // A launch beat ahead of the clock counts as zero elapsed, since fmod would otherwise give
        // a negative position.
        const double since = std::max(e.launch_clock - ps.launch_beat, 0.0);
        // With the clock at 10, a launch at 3 and a length of 4, 7 beats have passed, the
        // remainder is 3 and progress is 0.75.
        progress = std::fmod(since, len) / len;
    }
    if (track < e.pending_launches.size()) {
        const daw::PendingLaunch& pl = e.pending_launches[track];
        if (pl.action == daw::LaunchAction::Stop) queued = -2.0;
        else if (pl.action == daw::LaunchAction::Launch) queued = pl.scene;
    }
    return daw_number_list({playing, queued, progress});
}

DawReply quant(DawState& st, const DawArgs&) {
    auto g = st.lock();
    return DawValue::num(st.engine().project.performance_launch_quantize_beats);
}

DawReply set_quant(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        // Negative values are stored as 0.
        st.engine().project.performance_launch_quantize_beats = std::max(arg_f64(a, 0), 0.0);
    }
    st.edited();
    return DawValue::none();
}

DawReply only(DawState& st, const DawArgs&) {
    auto g = st.lock();
    return DawValue::flag(st.engine().project.session_only);
}

DawReply set_only(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        st.engine().project.session_only = arg_flag(a, 0);
    }
    st.edited();
    return DawValue::none();
}

DawReply rec(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    // This flag sits on the engine and not in the project, and no edit is reported for it.
    st.engine().perf_record = arg_flag(a, 0);
    return DawValue::none();
}

// The session rebuilt from the arrangement; answers the scene count.
DawReply perf_auto(DawState& st, const DawArgs& a) {
    // Truncated and clamped before the cast, because converting a double outside the target's
    // range is undefined: 2.9 gives 2, -1 gives 0 and 300 gives 255.
    const auto mode = static_cast<std::uint8_t>(std::clamp(std::trunc(arg_f64(a, 0)), 0.0, 255.0));
    double count = 0;
    {
        auto g = st.lock();
        daw::plan_performance(st.engine().project, mode);
        // Counted under the same lock as the rebuild, so the answer belongs to this plan and not
        // to a later change.
        count = static_cast<double>(st.engine().project.scenes.size());
    }
    st.edited();
    return DawValue::num(count);
}

constexpr DawCommand kDawCommandsPerfCommands[] = {
    {"daw_perf_auto", perf_auto},
    {"daw_perf_scenes", scenes},
    {"daw_perf_scene_add", scene_add},
    {"daw_perf_scene_name", scene_name},
    {"daw_perf_scene_set_name", scene_set_name},
    {"daw_perf_scene_remove", scene_remove},
    {"daw_perf_slot", slot},
    {"daw_perf_slot_new", slot_new},
    {"daw_perf_slot_from_clip", slot_from_clip},
    {"daw_perf_slot_copy", slot_copy},
    {"daw_perf_slot_clear", slot_clear},
    {"daw_perf_slot_info", slot_info},
    {"daw_perf_launch", launch},
    {"daw_perf_launch_scene", launch_scene},
    {"daw_perf_stop_track", stop_track},
    {"daw_perf_stop_all", stop_all},
    {"daw_perf_state", state},
    {"daw_perf_quant", quant},
    {"daw_perf_set_quant", set_quant},
    {"daw_perf_only", only},
    {"daw_perf_set_only", set_only},
    {"daw_perf_rec", rec},
};

}  // namespace

// The span stays valid for the whole run because the table has static storage.
std::span<const DawCommand> daw_perf_commands() { return kDawCommandsPerfCommands; }

}  // namespace tovu::runtime
