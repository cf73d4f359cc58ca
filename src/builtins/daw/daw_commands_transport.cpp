// Transport, tempo and loop commands: thin reads and writes of the engine
// and its project under the engine lock; the render thread follows the new
// values from its next block.
#include <algorithm>
#include <cmath>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/slicer_tracks.h"
#include "daw/engine/engine.h"
#include "daw/project/model.h"

namespace tovu::runtime {

namespace {

using daw::DawEngine;

// Shared by set_bpm and tempo_add, so the base tempo and the tempo points they store keep to the
// same range.
constexpr double kMinBpm = 20.0, kMaxBpm = 400.0;
// Tempo points closer than this are the same point.
constexpr double kSameBeat = 0.000001;

DawReply play(DawState& st, const DawArgs&) {
    // Slicers take the song's chords, tempo and their notes before they play.
    sync_all_slicers(st, st.revision);
    // Taken only after the slicers are synced and held just for the switch, so the first playing
    // block already finds them up to date.
    auto g = st.lock();
    st.engine().playing = true;
    return DawValue::none();
}

DawReply daw_commands_transport_stop(DawState& st, const DawArgs&) {
    auto g = st.lock();
    daw::engine_stop(st.engine());
    return DawValue::none();
}

DawReply pause(DawState& st, const DawArgs&) {
    auto g = st.lock();
    daw::engine_pause(st.engine());
    return DawValue::none();
}

DawReply seek(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    // Negative beats go to the start of the song.
    daw::engine_seek(st.engine(), std::max(arg_f64(a, 0), 0.0));
    return DawValue::none();
}

DawReply live(DawState& st, const DawArgs& a) {
    const auto track = static_cast<std::size_t>(arg_usize(a, 0));
    // Clamped as a double first, because casting a value outside the target's range would be
    // undefined. The fraction is dropped, so 60.7 plays key 60.
    const auto key = static_cast<std::uint8_t>(std::clamp(arg_f64(a, 1), 0.0, 127.0));
    // A velocity of 0 becomes 0.01. Whether the key goes down or up is told by the fourth argument
    // alone, not by a zero velocity.
    const auto vel = static_cast<float>(std::clamp(arg_f64(a, 2), 0.01, 1.0));
    auto g = st.lock();
    daw::engine_live_note(st.engine(), track, key, vel, arg_f64(a, 3) > 0.5);
    return DawValue::none();
}

// Runs f with the lock held and turns its result into a number. f should stay short, since the
// render side may be waiting, and must not keep the engine reference after it returns.
template <class F>
DawReply read(DawState& st, F f) {
    auto g = st.lock();
    return DawValue::num(f(st.engine()));
}

DawReply playing(DawState& st, const DawArgs&) {
    return read(st, [](DawEngine& e) { return e.playing ? 1.0 : 0.0; });
}
DawReply position(DawState& st, const DawArgs&) {
    return read(st, [](DawEngine& e) { return e.position; });
}
DawReply sample_rate(DawState& st, const DawArgs&) { return DawValue::num(st.sample_rate()); }
// The base tempo alone. bpm_at asks for the tempo at a beat, with the whole project at hand.
DawReply bpm(DawState& st, const DawArgs&) {
    return read(st, [](DawEngine& e) { return e.project.tempo_bpm; });
}
DawReply bpm_at(DawState& st, const DawArgs& a) {
    const double beat = arg_f64(a, 0);
    return read(st, [beat](DawEngine& e) { return daw::tempo_at(e.project, beat); });
}

DawReply set_bpm(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // Tempo and audio clips change under the same lock, so no block is rendered with the new
        // tempo and clips still timed for the old one.
        p.tempo_bpm = std::clamp(arg_f64(a, 0), kMinBpm, kMaxBpm);
        (void)daw::project_retime_audio_clips(p);
    }
    st.edited();
    return DawValue::none();
}

DawReply tempo_add(DawState& st, const DawArgs& a) {
    const double beat = std::max(arg_f64(a, 0), 0.0);
    const double tempo = std::clamp(arg_f64(a, 1), kMinBpm, kMaxBpm);
    {
        auto g = st.lock();
        auto& map = st.engine().project.tempo_map;
        // Setting a point where one exists changes its tempo instead of adding a twin. Beats 4 and
        // 4.0000005 count as the same, which absorbs rounding in the caller's arithmetic.
        auto same = std::find_if(map.begin(), map.end(),
                                 [beat](const daw::TempoPoint& p) { return std::fabs(p.beat - beat) < kSameBeat; });
        if (same != map.end()) {
            same->bpm = tempo;
        } else {
            map.push_back({beat, tempo});
            // Keeps the map in beat order after the append. An overwritten point needs no sort
            // because its beat stays the same.
            std::stable_sort(map.begin(), map.end(),
                             [](const daw::TempoPoint& x, const daw::TempoPoint& y) { return x.beat < y.beat; });
        }
    }
    st.edited();
    return DawValue::none();
}

DawReply tempo_clear(DawState& st, const DawArgs&) {
    {
        auto g = st.lock();
        // The base tempo is left as it is.
        st.engine().project.tempo_map.clear();
    }
    st.edited();
    return DawValue::none();
}

DawReply tempo_points(DawState& st, const DawArgs&) {
    std::vector<double> out;
    auto g = st.lock();
    // Written as flat pairs. Points at beat 0 with 120 bpm and beat 8 with 90 bpm give 0, 120, 8,
    // 90.
    for (const daw::TempoPoint& p : st.engine().project.tempo_map) {
        out.push_back(p.beat);
        out.push_back(p.bpm);
    }
    return daw_number_list(out);
}

DawReply secs_at(DawState& st, const DawArgs& a) {
    const double beat = std::max(arg_f64(a, 0), 0.0);
    // Measured from beat 0, so at a steady 120 bpm beat 8 lies at 4 s.
    return read(st, [beat](DawEngine& e) { return daw::tempo_map_seconds(e.project, 0.0, beat); });
}
DawReply end_beat(DawState& st, const DawArgs&) {
    return read(st, [](DawEngine& e) { return daw::project_end_beat(e.project); });
}
DawReply loop_on(DawState& st, const DawArgs&) {
    return read(st, [](DawEngine& e) { return e.project.loop_on ? 1.0 : 0.0; });
}
DawReply loop_start(DawState& st, const DawArgs&) {
    return read(st, [](DawEngine& e) { return e.project.loop_start; });
}
DawReply loop_end(DawState& st, const DawArgs&) {
    return read(st, [](DawEngine& e) { return e.project.loop_end; });
}

// The loop is at least a quarter beat long; with one argument only the
// switch changes.
DawReply set_loop(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::Project& p = st.engine().project;
    p.loop_on = arg_f64(a, 0) > 0.5;
    // Start and end change only together. A call with two arguments also moves just the switch.
    if (a.size() >= 3) {
        p.loop_start = std::max(arg_f64(a, 1), 0.0);
        // Measured from the start stored above, so that line must come first. Start 4 with end
        // 4.1, or with end 2, gives an end of 4.25.
        p.loop_end = std::max(arg_f64(a, 2), p.loop_start + 0.25);
    }
    return DawValue::none();
}

const DawCommand kDawCommandsTransportCommands[] = {
    {"daw_play", play},
    {"daw_stop", daw_commands_transport_stop},
    {"daw_pause", pause},
    {"daw_seek", seek},
    {"daw_live", live},
    {"daw_playing", playing},
    {"daw_position", position},
    {"daw_sample_rate", sample_rate},
    {"daw_bpm", bpm},
    {"daw_bpm_at", bpm_at},
    {"daw_set_bpm", set_bpm},
    {"daw_tempo_add", tempo_add},
    {"daw_tempo_clear", tempo_clear},
    {"daw_tempo_points", tempo_points},
    {"daw_secs_at", secs_at},
    {"daw_end_beat", end_beat},
    {"daw_loop_on", loop_on},
    {"daw_loop_start", loop_start},
    {"daw_loop_end", loop_end},
    {"daw_set_loop", set_loop},
};

}  // namespace

std::span<const DawCommand> daw_transport_commands() { return kDawCommandsTransportCommands; }

}  // namespace tovu::runtime
