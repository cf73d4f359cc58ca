// The a-cappella steps of the medley build that make tracks and write them:
// chop and break tracks, the a-cappella, layer and carrier tracks, the chop
// patches, the vocal clips and lanes, and the vocoder carriers.
#include <string>

#include "builtins/daw_medley_acap.h"
#include "builtins/daw_medley_acap_state.h"
#include "builtins/daw_state.h"
#include "builtins/slicer_tracks.h"
#include "medley/acap_finish.h"
#include "medley/acap_sampler.h"
#include "medley/acap_vocoder.h"
#include "music/genre_tables.h"
#include "runtime/value.h"

namespace tovu::runtime {

namespace {

// Adds and names a track through the workstation commands.
medley::TrackAdder medley_track_adder(DawState& st) {
    // The returned callable keeps a reference to the state, so it must not outlive it; the callers
    // here hand it straight to one call. It answers the new track's index, or nullopt when the add
    // command fails.
    return [&st](std::string_view kind, std::string_view patch, std::string_view name) -> std::optional<std::size_t> {
        DawReply added = daw_dispatch(st, "daw_track_add", {DawValue::str(std::string(kind)), DawValue::str(std::string(patch))});
        // The comparison is negated so that NaN is refused along with negative numbers; a plain
        // "less than zero" test would let NaN through to the cast below.
        if (added.error || added.value.kind != DawValue::Number || !(added.value.number >= 0)) return std::nullopt;
        const auto t = static_cast<std::size_t>(added.value.number);
        // The reply is ignored: a track that could not be named still exists, and its index is
        // still returned.
        daw_dispatch(st, "daw_track_set_name", {DawValue::num(static_cast<double>(t)), DawValue::str(std::string(name))});
        return t;
    };
}

}  // namespace

// The single-vocal chop source (no a-cappella) is not cut yet: the voice
// phrase renderer and the chop slicer it needs are still to come.
void medley_acap_chop_source(MedleyBuild&) {}
void medley_acap_section_chops(MedleyBuild&) {}

// First collects which kinds of chop track have something to play, then lets add_chop_tracks
// create them, then copies the indices into the build. medley_acap_load_chop_patches and
// medley_acap_extra_layers read those copies, so this step has to run before both.
void medley_acap_chop_tracks(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    medley::ChopTrackInputs in;
    if (b.has_vocal_source) in.single_name = b.vocal_source_name;
    for (const auto& notes : b.edited_chops) in.single_edits = in.single_edits || !notes.empty();
    for (const SectionChops& c : b.section_chops) in.breaks = in.breaks || !c.breaks.empty();
    in.genre_kit = b.genre_row ? std::string(b.genre_row->kit) : std::string();
    // Both flag lists get one entry per record, so that index a means the same a-cappella in the
    // records, the flags and the track lists.
    in.acap_edits.assign(s.records.size(), false);
    in.acap_layer.assign(s.records.size(), false);
    // The bound on both sizes matters because acap_chops may be shorter than the records; a record
    // without chops keeps its false flags.
    for (std::size_t a = 0; a < b.acap_chops.size() && a < s.records.size(); ++a)
        for (const AcapSectionChops& c : b.acap_chops[a]) {
            if (!c.edits.empty()) in.acap_edits[a] = true;
            if (!c.layer.empty()) in.acap_layer[a] = true;
        }
    s.chop_tracks = medley::add_chop_tracks(s.records, in, medley_track_adder(b.st));
    // Without a vocal source the three single-vocal track fields keep their earlier values, while
    // the breaks track is assigned in either case.
    if (b.has_vocal_source) {
        b.chops_track = s.chop_tracks.chops;
        b.chops_layer_track = s.chop_tracks.layer;
        b.chop_edits_track = s.chop_tracks.edits;
    }
    b.breaks_track = s.chop_tracks.breaks;
    b.acap_tracks.assign(s.records.size(), {});
    for (std::size_t a = 0; a < s.records.size(); ++a)
        b.acap_tracks[a] = {s.chop_tracks.acap_chops[a], s.chop_tracks.acap_layer[a], s.chop_tracks.acap_edits[a]};
}

// Reads the layers and vocoder settings in s.treated, so these must be filled in first. The
// indices stored in s.tracks are what medley_acap_write_clips, medley_acap_vocoder and the chop
// finishing work from.
void medley_acap_add_tracks(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    if (s.records.empty()) return;
    // The carrier plays a plain synth pad until the genre's pad choice is wired.
    s.tracks = medley::add_acapella_tracks(s.records, s.treated.layers, s.treated.vocoder, "synth", "",
                                           medley_track_adder(b.st));
}

// Pairs each record's patch text with the tracks made for it and loads them all in one call. With
// tracks 4 and 6 present and no layer track, the load lists 4 and 6.
void medley_acap_load_chop_patches(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    std::vector<medley::ChopPatchLoad> loads;
    for (std::size_t a = 0; a < s.records.size() && a < b.acap_tracks.size(); ++a) {
        medley::ChopPatchLoad load{s.records[a].patch_text, {}};
        for (const auto& t : {b.acap_tracks[a].chops, b.acap_tracks[a].layer, b.acap_tracks[a].edits})
            if (t) load.tracks.push_back(*t);
        // A record without patch text, or without any track, is left out, so the loader gets only
        // complete pairs.
        if (!load.patch.empty() && !load.tracks.empty()) loads.push_back(std::move(load));
    }
    medley::load_chop_patches(b.st.engine().project, loads, b.st.sample_rate());
}

// Writes onto the tracks held in s.tracks, so it comes after medley_acap_add_tracks. Without
// records it returns early and b.acapella_lines stays as it was.
void medley_acap_write_clips(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    if (s.records.empty()) return;
    const std::string vocret = medley::medley_option(b.options, "vocret").value_or("");
    b.acapella_lines = medley::write_acapella_clips(b.st.engine().project, s.records, s.tracks, s.plan, s.sections,
                                                    b.labels, s.treated, b.tempo, medley::vocal_return_fade(vocret),
                                                    b.st.sample_rate());
}

// Needs the carrier and layer tracks from medley_acap_add_tracks, together with the same
// s.treated.vocoder list those tracks were made from.
void medley_acap_vocoder(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    if (s.records.empty()) return;
    medley::add_vocoder_chords(b.st.engine().project, s.tracks.vocoder_tracks, s.tracks.layer_tracks,
                               s.treated.vocoder, s.sections, b.st.sample_rate());
}

// The chop finishing and the MC shout; the Zori layers and the chop kits
// are still to come.
void medley_acap_extra_layers(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    // Without edit codes only the chop finishing is skipped; the shout further down has its own
    // conditions and can still run.
    if (!b.edit_codes.empty()) {
        std::vector<medley::ChopFinishGroup> groups;
        medley::ChopFinishGroup single;
        single.edits = b.chop_edits_track;
        single.chops = b.chops_track;
        single.layer = b.chops_layer_track;
        groups.push_back(single);
        // The single-vocal group is already first in the list; one group per a-cappella follows in
        // record order.
        for (std::size_t a = 0; a < s.records.size() && a < b.acap_tracks.size(); ++a) {
            medley::ChopFinishGroup g;
            g.edits = b.acap_tracks[a].edits;
            g.chops = b.acap_tracks[a].chops;
            g.layer = b.acap_tracks[a].layer;
            // A record with no entry in the chops keeps the group's default cutoff, echo and
            // throws.
            if (a < s.chops.acapellas.size()) {
                g.cutoff = s.chops.acapellas[a].sweeps;
                g.echo = s.chops.acapellas[a].echoes;
                g.throws = s.chops.acapellas[a].throws;
            }
            if (a < s.tracks.acapella_tracks.size()) g.acapella_track = s.tracks.acapella_tracks[a];
            groups.push_back(std::move(g));
        }
        medley::ChopFinishOptions o;
        o.genre = b.genre;
        o.tempo = b.tempo;
        o.sample_rate = b.st.sample_rate();
        o.timeline_start = b.timeline_start;
        // The guard lives to the end of this block, so the engine lock is released before
        // add_mc_shouts is called on the same state.
        auto lock = b.st.lock();
        medley::finish_medley_chops(b.st.engine().project, groups, s.chops.shared, o);
    }

    const auto [on, explicit_set] = medley::hype_word(medley::medley_option(b.options, "hype").value_or(""));
    if (!on || !medley::is_hype_genre(b.genre)) return;
    std::vector<std::pair<std::string, double>> named;
    // A section may have a null name, and building a std::string from a null pointer is undefined,
    // so it becomes an empty text.
    for (const medley::TimelineSection& t : b.timeline) named.emplace_back(t.name ? t.name : "", t.start);
    const std::vector<double> drops = medley::drop_beats(named);
    const std::optional<McShouts> shout = add_mc_shouts(b.st, drops, explicit_set);
    if (!shout) return;
    // Gathers the chop tracks that exist, single-vocal ones first and then each a-cappella's, so
    // that clear_before_drops can work on them around the shout.
    std::vector<std::size_t> chop_tracks;
    for (const auto& t : {b.chop_edits_track, b.chops_track, b.chops_layer_track})
        if (t) chop_tracks.push_back(*t);
    for (const AcapChopTracks& a : b.acap_tracks)
        for (const auto& t : {a.edits, a.chops, a.layer})
            if (t) chop_tracks.push_back(*t);
    std::size_t removed = 0;
    {
        // The inner braces end the lock before sync_slicer_track, which is handed the whole state.
        auto lock = b.st.lock();
        removed = medley::clear_before_drops(b.st.engine().project, chop_tracks, drops, shout->phrase_end);
    }
    (void)sync_slicer_track(b.st, b.st.revision, shout->track);
    // Set only when a shout was really added, because each earlier return leaves the text
    // untouched.
    b.hype_shout = medley::hype_shout_text(shout->preset, drops.size(), removed);
}

}  // namespace tovu::runtime
