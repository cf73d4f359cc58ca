// The medley's instrument tracks (one per distinct planned sound) and the
// riser, noise sweep and cinematic effect tracks.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_medley_steps.h"
#include "builtins/daw/daw_song_build.h"
#include "builtins/daw/daw_state.h"
#include "daw/patch/preset_lookup.h"
#include "medley/cinema_cues.h"
#include "medley/part_instances.h"
#include "music/genre_tables.h"
#include "song/role_instruments.h"

namespace tovu::runtime {

namespace {

// Adds and names a track through the same commands a script would use. A negative number from the
// add command means failure: the naming is then skipped and the caller gets an empty optional,
// which it can store as "no track".
std::optional<std::size_t> add_medley_track(MedleyBuild& b, const std::string& kind, const std::string& patch,
                                            const std::string& name) {
    const double t = dispatch_number(b.st, "daw_track_add", {DawValue::str(kind), DawValue::str(patch)});
    if (t < 0) return std::nullopt;
    daw_dispatch(b.st, "daw_track_set_name", {DawValue::num(t), DawValue::str(name)});
    return static_cast<std::size_t>(t);
}

}  // namespace

// Asks the planner which sounds are needed and which part plays which of them, then adds a track
// for each sound. The results are b.instances, one entry per sound, and b.part_tracks, which leads
// from a section and part to a track index.
void medley_part_tracks(MedleyBuild& b) {
    const music::GenrePreset& genre = b.genre_row ? *b.genre_row : music::find_genre_preset(b.genre);
    const medley::PartInstancePlan chosen = medley::plan_part_instances(
        b.plan, genre.kit,
        [&](const medley::MedleyPart& p) {
            song::SoundChoice c = song::choose_part_instrument(genre, p.instrument, p.ordinal / 3, b.seed);
            return medley::PartSound{std::move(c.kind), std::move(c.path)};
        },
        [](std::string_view kit) { return daw::find_instrument_preset("drums", kit); });
    for (const medley::PartInstanceChoice& in : chosen.instances) {
        // The entry is stored even if its track cannot be added, with the track left empty. The
        // slots in section_instances are positions in this list, so leaving out a failed entry
        // would send later parts to the wrong sound. For the same reason b.instances must be empty
        // on entry.
        PartInstance pi;
        pi.sound = in.sound;
        pi.role = in.role;
        pi.name = medley::part_instance_track_name(in);
        const double t =
            dispatch_number(b.st, "daw_track_add", {DawValue::str(in.kind), DawValue::str(in.preset.value_or(""))});
        if (t >= 0) {
            daw_dispatch(b.st, "daw_track_set_name", {DawValue::num(t), DawValue::str(pi.name)});
            pi.track = static_cast<std::size_t>(t);
        }
        b.instances.push_back(std::move(pi));
    }
    // The clip step finds each part's track.
    for (const auto& slots : chosen.section_instances) {
        // One row per section, one entry per slot. With slots {0, 2, 0} and a failed instance 2,
        // the row is {track of 0, none, track of 0}.
        std::vector<std::optional<std::size_t>> tracks;
        for (std::size_t slot : slots) tracks.push_back(b.instances[slot].track);
        b.part_tracks.push_back(std::move(tracks));
    }
}

// Besides adding tracks, this decides where risers, drop gaps, sweeps and cinematic cues go and
// stores that in the build for later use. It reads the timeline and the emotion arc, so it must
// run after medley_timeline.
void medley_effect_tracks(MedleyBuild& b) {
    const auto& secs = b.plan.sections;
    // A riser belongs to a section that leads into an energetic one, so the last section, with
    // nothing after it, is never asked. Writing i + 1 < size keeps an empty plan from wrapping
    // below zero. The list is filled even when the risers are switched off; only the track depends
    // on the switch.
    for (std::size_t i = 0; i + 1 < secs.size(); ++i)
        if (secs[i].transition == 1 && secs[i + 1].energy >= 0.7) b.riser_sections.push_back(i);
    if (!b.riser_sections.empty() && medley::medley_switch(b.options, "risers", true)) {
        const music::GenrePreset& genre = b.genre_row ? *b.genre_row : music::find_genre_preset(b.genre);
        const song::RoleInstrument riser = song::pick_role_instrument(genre, "riser", 0, false);
        b.riser_track = add_medley_track(b, riser.kind, riser.patch.value_or(""), "Riser");
    }

    const bool flow = medley::medley_switch(b.options, "flow", true);
    // These genres get no noise sweep, but their drop gaps are still recorded.
    static constexpr std::string_view kNoSweep[] = {"folk", "jazz",    "rock",      "lofi",
                                                    "ballad", "ambient", "cinematic", "orchestral"};
    const bool sweep_gate = std::find(std::begin(kNoSweep), std::end(kNoSweep), b.genre) == std::end(kNoSweep);
    if (flow) {
        for (std::size_t k = 0; k + 1 < b.timeline.size(); ++k) {
            const medley::TimelineSection& ts = b.timeline[k];
            if (ts.tag != 0 || ts.transition != 1 || b.timeline[k + 1].energy < 0.7) continue;
            // The arc keeps its values as floats: compare them with float
            // bounds, or a tension of exactly 0.45 or 0.7 would fall short.
            const float t = k < b.emotion.feels.size() ? b.emotion.feels[k].articulation : 0.4f;
            // The higher the tension, the longer the gap before the drop. A section without a
            // stored feel counts as 0.4 and so gets the shortest, 0.5.
            const double gap = t >= 0.7f ? 2.0 : (t >= 0.45f ? 1.0 : 0.5);
            b.drop_gaps.emplace_back(k, gap);
            if (sweep_gate) {
                // A tension of 0.7 gives round(2.1) + 1 = 3 bars, so 12 beats, and a gap of 2. In
                // a section from 0 to 16 there is room for 14, and the window starts at 16 - 2 -
                // 12 = 2. In a section from 0 to 8 it is cut to 6 and starts at 0, so it does not
                // reach back into the section before.
                double w = (std::round(3.0 * t) + 1.0) * 4.0;
                const double room = (ts.end - ts.start) - gap;
                if (!std::isnan(room)) w = std::min(w, room);
                b.sweep_windows.emplace_back(ts.end - gap - w, w);
            }
        }
        // All windows share one track, added only if there is at least one window.
        if (!b.sweep_windows.empty()) b.sweep_track = add_medley_track(b, "cinema", "", "Noise Sweep");
    }

    if (medley::medley_switch(b.options, "cinema", true)) {
        std::vector<medley::CinemaSection> views;
        for (const medley::TimelineSection& ts : b.timeline) {
            medley::CinemaSection v;
            // Only a section with tag 1 is traced back through plan_index to its phrase; the
            // others keep the default source.
            if (ts.tag == 1) v.source = b.phrases[secs[ts.plan_index].phrase].source;
            v.name = ts.name;
            v.start = ts.start;
            v.end = ts.end;
            v.energy = ts.energy;
            v.tonic = ts.tonic;
            views.push_back(std::move(v));
        }
        // One flag per section mode, true where a vocal is heard. Without a cappellas the list
        // stays empty.
        std::vector<bool> vocal;
        if (b.acapella_count > 0)
            for (std::uint8_t m : b.vocal_modes) vocal.push_back(m != 0);
        b.cinema_events = medley::medley_cinema_events(views, vocal, b.genre);
    }
    // Pushes an entry for every kind, empty when the kind has no cue or its track failed, so that
    // cinema_tracks stays parallel to kCinemaKinds and a kind's index finds its track.
    for (std::size_t kind = 0; kind < kCinemaKinds.size(); ++kind) {
        const bool any = std::any_of(b.cinema_events.begin(), b.cinema_events.end(),
                                     [&](const medley::CinemaCue& c) { return c.name == kCinemaKinds[kind].word; });
        b.cinema_tracks.push_back(any ? add_medley_track(b, "cinema", "", std::string(kCinemaKinds[kind].track))
                                      : std::nullopt);
    }
}

}  // namespace tovu::runtime
