/*
 * Queues one launch or stop per track and carries it out when the launch clock reaches its beat.
 * Requests stamp an entry with the beat from engine_launch_beat and overwrite what waited there;
 * engine_fire_launches later commits the track's take, switches its playing slot and empties the
 * entry. Requests and firing first size the lists, so the track count may change between calls.
 */
#include "daw/engine/launch.h"

#include <algorithm>
#include <cmath>

namespace tovu::daw {

void engine_size_launch_lists(DawEngine& e) {
    const std::size_t n = e.project.tracks.size();
    e.playing_slots.resize(n);
    e.pending_launches.resize(n);
    e.perf_takes.resize(n);
}

double engine_launch_beat(const DawEngine& e) {
    const double c = e.launch_clock;
    if (!e.playing) return c;
    const double q = e.project.performance_launch_quantize_beats;
    // Written as a negation so that a quantize of NaN, like zero or less, means no waiting.
    if (!(q > 0.0)) return c;
    // With a quantize of 4, clock 5 gives ceil(1.25) * 4 = 8. The small subtraction keeps a clock
    // that rounding left a hair past 8 on 8 instead of sending it to 12.
    return std::max(std::ceil(c / q - 1e-9), 0.0) * q;
}

namespace {

// The slot a scene row names for a track; nothing for a missing entry or a
// negative index.
std::optional<std::int64_t> scene_entry(const Project& p, std::size_t scene, std::size_t track) {
    if (scene >= p.slots.size() || track >= p.slots[scene].size()) return std::nullopt;
    return p.slots[scene][track];
}

}  // namespace

void engine_perf_launch(DawEngine& e, std::size_t track, std::size_t scene) {
    engine_size_launch_lists(e);
    auto slot = scene_entry(e.project, scene, track);
    if (!slot || *slot < 0) return;
    // Taken before playing is set: from a standstill the launch is due at the current clock, not
    // at the next multiple.
    const double beat = engine_launch_beat(e);
    e.playing = true;
    if (track >= e.pending_launches.size()) return;
    e.pending_launches[track] = {LaunchAction::Launch, static_cast<std::uint32_t>(scene), *slot, beat};
}

double engine_perf_launch_scene(DawEngine& e, std::size_t scene) {
    engine_size_launch_lists(e);
    const double beat = engine_launch_beat(e);
    e.playing = true;
    const bool exists = scene < e.project.slots.size();
    for (std::size_t i = 0; i < e.pending_launches.size(); ++i) {
        PendingLaunch& pl = e.pending_launches[i];
        if (!exists) {
            pl.action = LaunchAction::Stop;
            pl.beat = beat;
            continue;
        }
        auto slot = scene_entry(e.project, scene, i);
        const std::int64_t s = slot ? *slot : -1;
        // A row {2, -1} launches slot 2 on the first track and stops the second; tracks past the
        // row's end stop too.
        pl = {s >= 0 ? LaunchAction::Launch : LaunchAction::Stop, static_cast<std::uint32_t>(scene), s, beat};
    }
    return beat;
}

double engine_perf_stop_track(DawEngine& e, std::size_t track) {
    engine_size_launch_lists(e);
    const double beat = engine_launch_beat(e);
    if (track < e.pending_launches.size()) {
        e.pending_launches[track].action = LaunchAction::Stop;
        e.pending_launches[track].beat = beat;
    }
    return beat;
}

void engine_stop_all_slots(DawEngine& e) {
    engine_size_launch_lists(e);
    for (std::size_t i = 0; i < e.perf_takes.size(); ++i) engine_commit_perf_take(e, i);
    for (auto& s : e.playing_slots) s.reset();
    for (auto& l : e.pending_launches) l.action = LaunchAction::None;
    engine_all_notes_off(e.project.tracks);
}

void engine_commit_perf_take(DawEngine& e, std::size_t track) {
    if (track >= e.perf_takes.size() || !e.perf_takes[track]) return;
    PerfTake take = *e.perf_takes[track];
    // Cleared before the checks below, so a take whose track or slot is gone is dropped and none
    // is written twice.
    e.perf_takes[track].reset();
    if (track >= e.project.tracks.size()) return;
    Track& t = e.project.tracks[track];
    if (take.slot >= t.session.size()) return;
    ++e.revision;
    const Clip slot_clip = t.session[take.slot];
    // The floor of a quarter beat keeps the loop moving forward for a clip of length zero.
    const double step = std::max(slot_clip.len, 0.25);
    for (std::size_t k = 0;; ++k) {
        const double s = take.start + static_cast<double>(k) * step;
        // A take from beat 4 to 10 of a 4-beat clip gives copies at 4 and 8, the second cut to 2
        // beats. A remainder of a hundredth of a beat or less gets no copy.
        if (!(s < e.position - 0.01)) break;
        Clip c = slot_clip;
        c.start = s;
        c.len = std::min(step, e.position - s);
        t.clips.push_back(std::move(c));
    }
}

void engine_fire_launches(DawEngine& e, double clock_end) {
    engine_size_launch_lists(e);
    for (std::size_t i = 0; i < e.pending_launches.size(); ++i) {
        const PendingLaunch pl = e.pending_launches[i];
        // A beat exactly at the block's end waits for the next block.
        if (pl.action == LaunchAction::None || !(pl.beat < clock_end)) continue;
        engine_commit_perf_take(e, i);
        if (pl.action == LaunchAction::Stop) {
            e.playing_slots[i].reset();
            if (i < e.project.tracks.size()) {
                Track& t = e.project.tracks[i];
                if (t.instrument) t.instrument->all_notes_off();
                t.pending_offs.clear();
                t.expr_notes.clear();
            }
        } else {
            // A negative index never reaches the queue as a launch.
            e.playing_slots[i] = PlayingSlot{static_cast<std::size_t>(pl.slot), pl.beat, pl.scene};
            // The take starts at the transport position, since its copies lie in the arrangement,
            // while the playing slot keeps its due beat on the launch clock.
            if (e.perf_record) e.perf_takes[i] = PerfTake{static_cast<std::size_t>(pl.slot), e.position};
        }
        e.pending_launches[i].action = LaunchAction::None;
    }
}

}  // namespace tovu::daw
