/*
 * Replaces an engine's project with one built from a document. The old project's take, recording
 * and sounding notes are ended first, then its runtime lists are emptied, and the launch lists are
 * sized again once the new tracks are in. An offline engine goes through the same path, starting
 * from a new engine.
 */
#include "daw/engine/engine_load.h"

#include <cmath>

#include "daw/engine/launch.h"

namespace tovu::daw {

void load_project(DawEngine& e, const ProjectDoc& doc, const std::optional<std::string>& base,
                  AudioCache& cache, const InstrumentBuilders& builders) {
    // Takes and the recording belong to the old project: close them there.
    for (std::size_t i = 0; i < e.perf_takes.size(); ++i) engine_commit_perf_take(e, i);
    engine_end_take(e);
    engine_all_notes_off(e.project.tracks);
    // The position may go back only now: committing a take reads it as the take's end.
    e.position = 0.0;
    e.launch_clock = 0.0;
    e.playing_slots.clear();
    e.pending_launches.clear();
    e.perf_takes.clear();
    e.touched.clear();
    e.track_buffers.clear();
    e.track_peaks.clear();
    e.track_quiet_frames.clear();
    e.track_order.clear();
    e.track_levels.clear();
    e.audible.clear();
    e.route_hash = kNoRouteHash;

    LoadContext ctx;
    ctx.sample_rate = e.sample_rate;
    ctx.base = base;
    ctx.cache = &cache;
    ctx.builders = builders;
    Project fresh = project_from_doc(doc, ctx);
    e.project = std::move(fresh);

    e.position = 0.0;
    // The arm is a track index: with four new tracks, 3 stays armed and 4 is dropped.
    if (e.record_arm && *e.record_arm >= e.project.tracks.size()) e.record_arm.reset();
    engine_all_notes_off(e.project.tracks);
    engine_size_launch_lists(e);
}

DawEngine build_offline_engine(float sample_rate, const ProjectDoc& doc, const std::optional<std::string>& base,
                               AudioCache& cache) {
    DawEngine e = engine_new(sample_rate);
    load_project(e, doc, base, cache);
    return e;
}

}  // namespace tovu::daw
