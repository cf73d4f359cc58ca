// The a-cappella steps of the medley build that make tracks and write them:
// chop and break tracks, the a-cappella, layer and carrier tracks, the chop
// patches, the vocal clips and lanes, and the vocoder carriers.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "builtins/daw/daw_medley_acap.h"
#include "builtins/daw/daw_medley_acap_state.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/nova_layers.h"
#include "builtins/daw/slicer_tracks.h"
#include "daw/chops/chop_edit_plan.h"
#include "daw/project/polyphony.h"
#include "daw/vocal/vocal_utils.h"
#include "medley/acap_finish.h"
#include "medley/acap_sampler.h"
#include "medley/acap_vocoder.h"
#include "music/genre_tables.h"
#include "runtime/value.h"
#include "song/role_instruments.h"

namespace tovu::runtime {

namespace {

// Adds and names a track through the workstation commands.
medley::TrackAdder medley_track_adder(DawState& st) {
    // The returned callable holds `st` by reference, so it must not outlive the state. It adds the
    // track with one command, reads the new track's index from the numeric reply and names the
    // track with a second command. Those commands take the engine lock themselves, so use it only
    // while `MedleyBuild::lock` is not held.
    return [&st](std::string_view kind, std::string_view patch, std::string_view name) -> std::optional<std::size_t> {
        DawReply added = daw_dispatch(st, "daw_track_add", {DawValue::str(std::string(kind)), DawValue::str(std::string(patch))});
        // Writing the test as `!(x >= 0)` also turns down NaN, which `x < 0` would let through to
        // the integer cast.
        if (added.error || added.value.kind != DawValue::Number || !(added.value.number >= 0)) return std::nullopt;
        const auto t = static_cast<std::size_t>(added.value.number);
        daw_dispatch(st, "daw_track_set_name", {DawValue::num(static_cast<double>(t)), DawValue::str(std::string(name))});
        return t;
    };
}

}  // namespace

// Cuts the single vocal into slices when chops are on and no a-cappella is in use. The reset comes
// first, so an empty `s.source` reliably means "no single vocal" to the later steps, which branch
// on it and on `has_vocal_source`. It therefore has to run before the section chops and the chop
// tracks.
void medley_acap_chop_source(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    s.source.reset();
    if (b.chops_mode == 0 || b.acapella_count != 0) return;
    const medley::ChopCutSettings cut = medley::read_chop_cut_settings(
        medley::medley_option(b.options, "chopn"), medley::medley_option(b.options, "choplen"),
        medley::medley_option(b.options, "chopvar"), medley::medley_option(b.options, "chopick"));
    s.source = medley::cut_single_chop_source(medley::medley_option(b.options, "vocal").value_or(""), b.folder,
                                              b.st.project_path, b.st.sample_rate(), b.seed, cut);
    if (!s.source) return;
    b.has_vocal_source = true;
    b.vocal_source_name = s.source->name;
    b.vocal_chop_count = s.source->slices.size();
    // Slices whose pitch is zero or below are left out of the pitched count.
    b.vocal_pitched = static_cast<std::size_t>(std::count_if(
        s.source->slices.begin(), s.source->slices.end(), [](const daw::chops::ChopSlice& c) { return c.pitch > 0; }));
}

// Arranges the chop, layer, break and edit notes of the plan sections. The result is kept in two
// places: the notes go into `b` for the clip step, while the sweeps and echoes stay in
// `s.section_chops` until `medley_acap_extra_layers` finishes the chops.
void medley_acap_section_chops(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    medley::SectionChopInput in;
    in.phrases = &b.phrases;
    in.plan = b.plan.sections;
    in.timeline = b.timeline;
    in.notes = b.section_notes;
    std::vector<std::size_t> songs;
    for (const medley::VocalPlanSection& v : s.sections) songs.push_back(v.song);
    in.songs = songs;
    // Without a single vocal the slices and sample rate stay at their defaults and `has_source` is
    // not raised.
    if (s.source) {
        in.slices = s.source->slices;
        in.has_source = true;
        in.sample_rate = s.source->sample_rate;
    }
    in.seed = b.seed;
    in.tempo = b.tempo;
    in.chops_mode = b.chops_mode;
    in.chop_slicer = medley::medley_switch(b.options, "chopslicer", true);
    in.genre = b.genre;
    in.edits = medley::medley_option(b.options, "edits").value_or("");
    in.tuning = s.tuning;
    s.section_chops = medley::arrange_medley_section_chops(in);
    b.section_chops.clear();
    for (const medley::SectionChopNotes& c : s.section_chops.sections) b.section_chops.push_back({c.chops, c.layer, c.breaks});
    b.edited_chops = s.section_chops.edited;
    // The pockets are appended, not assigned, so entries already in the shared list survive.
    // `finish_medley_chops` later receives the whole list.
    s.chops.shared.insert(s.chops.shared.end(), s.section_chops.pockets.begin(), s.section_chops.pockets.end());
    // Text already in `edit_codes` is kept and joined with a comma: "x" followed by "y" becomes
    // "x, y". The string is more than summary text, since `medley_acap_extra_layers` runs the chop
    // finishing only when it is not empty.
    if (!s.section_chops.applied.empty()) {
        if (!b.edit_codes.empty()) b.edit_codes += ", ";
        b.edit_codes += daw::chops::describe_chop_edits(s.section_chops.applied);
    }
}

// Works out which chop tracks are needed from the notes already arranged, has them added, and
// copies their indices into `b`. It must follow `medley_acap_section_chops`, because
// `edited_chops` and `section_chops` decide the flags.
void medley_acap_chop_tracks(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    medley::ChopTrackInputs in;
    if (b.has_vocal_source) in.single_name = b.vocal_source_name;
    // The flag is folded over the sections, so a single section with edited notes is enough to ask
    // for the edits track.
    for (const auto& notes : b.edited_chops) in.single_edits = in.single_edits || !notes.empty();
    for (const SectionChops& c : b.section_chops) in.breaks = in.breaks || !c.breaks.empty();
    in.genre_kit = b.genre_row ? std::string(b.genre_row->kit) : std::string();
    // Both flag lists are sized to the records first; the loop below then stops at the shorter of
    // the records and the chop lists, so a record without chops keeps false.
    in.acap_edits.assign(s.records.size(), false);
    in.acap_layer.assign(s.records.size(), false);
    for (std::size_t a = 0; a < b.acap_chops.size() && a < s.records.size(); ++a)
        for (const AcapSectionChops& c : b.acap_chops[a]) {
            if (!c.edits.empty()) in.acap_edits[a] = true;
            if (!c.layer.empty()) in.acap_layer[a] = true;
        }
    s.chop_tracks = medley::add_chop_tracks(s.records, in, medley_track_adder(b.st));
    // Without a single vocal these three slots stay empty, and `append_medley_clip` drops clips
    // for an empty slot. The breaks track is copied outside the condition because breaks do not
    // depend on a vocal.
    if (b.has_vocal_source) {
        b.chops_track = s.chop_tracks.chops;
        b.chops_layer_track = s.chop_tracks.layer;
        b.chop_edits_track = s.chop_tracks.edits;
    }
    b.breaks_track = s.chop_tracks.breaks;
    b.acap_tracks.assign(s.records.size(), {});
    // Reads one entry per record from the three returned lists, so `add_chop_tracks` has to return
    // them at the length of `s.records`.
    for (std::size_t a = 0; a < s.records.size(); ++a)
        b.acap_tracks[a] = {s.chop_tracks.acap_chops[a], s.chop_tracks.acap_layer[a], s.chop_tracks.acap_edits[a]};
}

void medley_acap_add_tracks(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    if (s.records.empty()) return;
    // The vocoder carriers play the genre's pad.
    const music::GenrePreset& genre = b.genre_row ? *b.genre_row : music::find_genre_preset(b.genre);
    // A pad without a patch name is passed on as an empty patch string below.
    const song::RoleInstrument pad = song::pick_role_instrument(genre, "pad", 1, false);
    s.tracks = medley::add_acapella_tracks(s.records, s.treated.layers, s.treated.vocoder, pad.kind,
                                           pad.patch.value_or(""), medley_track_adder(b.st));
    // The sound design mixes the voice too: the a-cappella tracks, then the
    // layer tracks (the muted vocoder inputs are passed over there).
    b.vocal_mix_tracks.clear();
    // A record whose track could not be made has an empty slot here and is left out of the mix
    // list.
    for (const auto& t : s.tracks.acapella_tracks)
        if (t) b.vocal_mix_tracks.push_back(*t);
    for (const auto& [key, t] : s.tracks.layer_tracks) b.vocal_mix_tracks.push_back(t);
}

// Gives the chop tracks their sampler patches, straight in the project, so the engine lock must be
// held and the tracks must already exist. A single vocal with patch text takes the first path and
// returns; otherwise one load is built per a-cappella.
void medley_acap_load_chop_patches(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    std::vector<medley::ChopPatchLoad> loads;
    if (s.source && !s.source->patch_text.empty()) {
        medley::ChopPatchLoad load{s.source->patch_text, {}};
        // The chops, layer and edits tracks share one patch, so they travel in the same load.
        for (const auto& t : {b.chops_track, b.chops_layer_track, b.chop_edits_track})
            if (t) load.tracks.push_back(*t);
        medley::load_chop_patches(b.st.engine().project, {load}, b.st.sample_rate());
        return;
    }
    for (std::size_t a = 0; a < s.records.size() && a < b.acap_tracks.size(); ++a) {
        medley::ChopPatchLoad load{s.records[a].patch_text, {}};
        for (const auto& t : {b.acap_tracks[a].chops, b.acap_tracks[a].layer, b.acap_tracks[a].edits})
            if (t) load.tracks.push_back(*t);
        // A record with no patch text, or with no chop track to put it on, adds no load.
        if (!load.patch.empty() && !load.tracks.empty()) loads.push_back(std::move(load));
    }
    medley::load_chop_patches(b.st.engine().project, loads, b.st.sample_rate());
}

// Writes the vocal clips and lanes under the engine lock, and keeps the returned descriptions for
// the summary. It relies on `s.tracks`, which `medley_acap_add_tracks` fills before the lock is
// taken.
void medley_acap_write_clips(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    if (s.records.empty()) return;
    const std::string vocret = medley::medley_option(b.options, "vocret").value_or("");
    b.acapella_lines = medley::write_acapella_clips(b.st.engine().project, s.records, s.tracks, s.plan, s.sections,
                                                    b.labels, s.treated, b.tempo, medley::vocal_return_fade(vocret),
                                                    b.st.sample_rate());
}

void medley_acap_vocoder(MedleyBuild& b) {
    MedleyAcapState& s = medley_acap_state(b);
    if (s.records.empty()) return;
    // The chords go on the tracks that `medley_acap_add_tracks` made with the pad sound, matched
    // to the treated vocoder lines and the vocal sections.
    medley::add_vocoder_chords(b.st.engine().project, s.tracks.vocoder_tracks, s.tracks.layer_tracks,
                               s.treated.vocoder, s.sections, b.st.sample_rate());
}

namespace {

// Zori layers for the parts without a sound recipe, the voice mode of those
// with one.
void medley_zori_layers(MedleyBuild& b) {
    std::vector<daw::SectionSpan> spans;
    // A section without a name becomes an empty string, because a `std::string` cannot be built
    // from a null pointer.
    for (const medley::TimelineSection& t : b.timeline) spans.push_back({t.name ? t.name : "", t.start, t.end});
    std::vector<std::string> lines;
    for (const RecipeTarget& target : recipe_targets(b)) {
        const std::size_t track = target.track;
        const std::string& sound = target.name;
        // A track that already has a recipe gets no extra layer: just its voice mode is fitted,
        // and the loop moves on.
        if (std::find(b.recipe_tracks.begin(), b.recipe_tracks.end(), track) != b.recipe_tracks.end()) {
            std::string mode;
            {
                // The lock lives only in this inner block. The index is checked under it, and a
                // track that no longer exists leaves `mode` empty and adds no line.
                auto lock = b.st.lock();
                daw::Project& project = b.st.engine().project;
                if (track < project.tracks.size()) mode = daw::fit_voice_mode(project.tracks[track]);
            }
            if (!mode.empty()) lines.push_back(std::move(mode));
            continue;
        }
        const bool bass = music::role_of_instrument_name(sound) == music::kRoleBass;
        // Mixing the track index into the seed gives tracks different seeds while repeat builds
        // stay the same: track 3 with seed 7 gives 3 * 31 + 7 = 100.
        auto [added, text] = nova_layers(b.st, track, spans, track * 31 + b.seed, bass);
        if (!text.empty()) lines.push_back(std::move(text));
    }
    if (lines.empty()) return;
    b.mix_summary += "; Zori: ";
    // With lines "x" and "y" the summary gains "; Zori: x; y". The early return above keeps the
    // bare heading out when there is nothing to list.
    for (std::size_t i = 0; i < lines.size(); ++i) b.mix_summary += (i ? "; " : "") + lines[i];
}

// Drops the empty slots and keeps the order given, so an empty result means there is no track to
// turn into a kit.
std::vector<std::uint64_t> chop_track_list(std::initializer_list<std::optional<std::size_t>> tracks) {
    std::vector<std::uint64_t> out;
    for (const auto& t : tracks)
        if (t) out.push_back(*t);
    return out;
}

// The chop tracks turned into chop kits on the slicer: the single vocal's,
// then each a-cappella's with its bank file.
void medley_chop_kits(MedleyBuild& b, MedleyAcapState& s) {
    if (!medley::medley_switch(b.options, "chopslicer", true)) return;
    // The first field is the mode, 1 for minor and 0 for major, and the second is the tonic.
    const music::MusicKey key{b.home_minor ? std::uint8_t{1} : std::uint8_t{0}, b.home_tonic};
    if (s.source) {
        const auto tracks = chop_track_list({b.chop_edits_track, b.chops_track, b.chops_layer_track});
        ChopKitTrackOptions o;
        // The slice borders are frame positions in the source file, so the map also needs that
        // file's full frame count, set next.
        for (const daw::chops::ChopSlice& c : s.source->slices) o.slice_map.chops.emplace_back(c.start_frame, c.end_frame);
        o.slice_map.frames = s.source->frames;
        o.key = key;
        if (!tracks.empty()) b.chop_kit_slices += build_chop_kit_track(b.st, tracks, s.source->path, o, 2).slices;
    }
    for (std::size_t a = 0; a < s.records.size() && a < b.acap_tracks.size(); ++a) {
        const auto tracks = chop_track_list({b.acap_tracks[a].edits, b.acap_tracks[a].chops, b.acap_tracks[a].layer});
        // A record without a bank file is skipped, and its chop tracks stay as the earlier steps
        // left them.
        if (tracks.empty() || s.records[a].bank_path.empty()) continue;
        ChopKitTrackOptions o;
        o.slice_map = s.records[a].node_points;
        o.key = key;
        b.chop_kit_slices += build_chop_kit_track(b.st, tracks, s.records[a].bank_path, o, 2).slices;
    }
}

}  // namespace

// After the engine lock is released: Zori layers, chop kits, the chop edit
// finishing and the MC shout.
void medley_acap_extra_layers(MedleyBuild& b) {
    // This step takes the engine lock several times by itself. The lock is a plain `std::mutex`,
    // so running it while `b.lock` is still held would block for good.
    MedleyAcapState& s = medley_acap_state(b);
    medley_zori_layers(b);
    medley_chop_kits(b, s);
    if (!b.edit_codes.empty()) {
        std::vector<medley::ChopFinishGroup> groups;
        medley::ChopFinishGroup single;
        single.edits = b.chop_edits_track;
        single.chops = b.chops_track;
        single.layer = b.chops_layer_track;
        single.cutoff = s.section_chops.sweeps;
        single.echo = s.section_chops.echoes;
        // The single vocal's group goes in first even when its tracks are empty; the a-cappella
        // groups follow in record order.
        groups.push_back(single);
        for (std::size_t a = 0; a < s.records.size() && a < b.acap_tracks.size(); ++a) {
            medley::ChopFinishGroup g;
            g.edits = b.acap_tracks[a].edits;
            g.chops = b.acap_tracks[a].chops;
            g.layer = b.acap_tracks[a].layer;
            // The two bounds checks leave the sweeps, echoes, throws or vocal track of a group
            // empty when the matching list is shorter than the records.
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
        // The lock ends with this block, which lets the shout code below take it again.
        auto lock = b.st.lock();
        medley::finish_medley_chops(b.st.engine().project, groups, s.chops.shared, o);
    }

    const auto [on, explicit_set] = medley::hype_word(medley::medley_option(b.options, "hype").value_or(""));
    // Both conditions must hold: the option has to allow the shout and the genre has to be a dance
    // genre. `explicit_set` is handed on to `add_mc_shouts`.
    if (!on || !daw::vocal::is_dance_genre(b.genre)) return;
    std::vector<std::pair<std::string, double>> named;
    for (const medley::TimelineSection& t : b.timeline) named.emplace_back(t.name ? t.name : "", t.start);
    const std::vector<double> drops = medley::drop_beats(named);
    const std::optional<McShouts> shout = add_mc_shouts(b.st, drops, explicit_set);
    if (!shout) return;
    // Collects just the chop, layer and edit tracks, so clearing room for the shout leaves the
    // a-cappella and breaks tracks alone.
    std::vector<std::size_t> chop_tracks;
    for (const auto& t : {b.chop_edits_track, b.chops_track, b.chops_layer_track})
        if (t) chop_tracks.push_back(*t);
    for (const AcapChopTracks& a : b.acap_tracks)
        for (const auto& t : {a.edits, a.chops, a.layer})
            if (t) chop_tracks.push_back(*t);
    std::size_t removed = 0;
    {
        // Taken after `add_mc_shouts` returns, because the clearing needs the shout's
        // `phrase_end`.
        auto lock = b.st.lock();
        removed = medley::clear_before_drops(b.st.engine().project, chop_tracks, drops, shout->phrase_end);
    }
    (void)sync_slicer_track(b.st, b.st.revision, shout->track);
    b.hype_shout = medley::hype_shout_text(shout->preset, drops.size(), removed);
}

}  // namespace tovu::runtime
