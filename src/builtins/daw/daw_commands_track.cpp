// Track commands: add, duplicate, move, remove, re-voice, and the mixer
// values and display texts of a track. Instruments and patch files are
// built and read before the engine is locked, so the render side never
// waits on a file or a constructor.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_steps.h"
#include "builtins/daw/daw_track_state.h"
#include "daw/engine/automation.h"
#include "daw/engine/engine_load.h"
#include "daw/inst/instrument_factory.h"
#include "daw/patch/patch_file.h"
#include "daw/patch/preset_lookup.h"
#include "daw/soundcat/role_glossary.h"
#include "daw/patch/patch_text.h"
#include "daw/project/convert.h"
#include "daw/project/default_chains.h"
#include "daw/project/load.h"
#include "daw/project/preset_instrument.h"
#include "platform/file_read.h"
#include "platform/number_cast.h"
#include "text/utf8.h"

namespace tovu::runtime {

namespace {

// 0x20000 is 131072 frames, about 2.7 s at 48000 Hz. A track quiet for at least that long reads as
// asleep in track_get.
constexpr std::uint32_t kAsleepFrames = 0x20000;

std::string file_stem(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

// Builds the instrument and effects first, then takes the lock just to name and append the track.
// The reply is the new track's index, or -1 when a soundfont can't be loaded or the project is
// full. Patch errors and unknown types come back as failed replies with a text.
DawReply track_add(DawState& st, const DawArgs& a) {
    const std::string kind = arg_str(a, 0), file = arg_str(a, 1);
    const float rate = st.sample_rate();
    std::unique_ptr<daw::Instrument> inst;
    std::vector<daw::FxSlot> effects;
    std::string name, track_kind, patch_file;
    bool audio = false;
    daw::PatchText patch;
    if (kind == "sf2") {
        // Kept absolute, so the track still finds its file after the
        // working folder changes.
        const std::string sf = absolute_path_text(file);
        inst = daw::make_instrument_with_file("sf2", rate, sf, daw::default_instrument_builders());
        if (!inst) {
            st.status = "Could not load soundfont " + file;
            return DawValue::num(-1);
        }
        // The file name may hold bytes that aren't valid UTF-8, and the track name must be
        // printable text. A name with nothing left gets a plain default.
        name = text::utf8_lossy(file_stem(file));
        if (name.empty()) name = "SoundFont";
        track_kind = "sf2";
        patch_file = sf;
    } else if (kind == "audio") {
        audio = true;
    } else {
        // Without a file, the kind alone describes the patch. With one, the parsed patch replaces
        // this whole value, so the type in the file wins over the kind passed in.
        patch.type = kind;
        if (!file.empty()) {
            platform::FileReadResult read = platform::read_file(file, daw::kMaxPatchFileBytes);
            if (!read.ok()) return DawReply::fail(file + ": " + *read.error);
            patch = daw::parse_patch_text(read.bytes);
            // Tested before anything is built, so a patch with too many effects costs no
            // construction and leaves the project alone.
            if (auto too_many = daw::patch_fx_count_error(patch)) return DawReply::fail(file + ": " + *too_many);
        }
        inst = daw::build_preset_instrument(patch, rate);
        // The message uses the patch's type, which may have come from the file and differ from the
        // kind asked for.
        if (!inst) return DawReply::fail("unknown instrument type '" + patch.type + "'");
        effects = daw::fx_slots_from_patch(patch.fx, rate);
        track_kind = patch.type;
        patch_file = file;
    }
    std::size_t n = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // The old count is also the index of the track about to be pushed. It is read under the
        // same lock as the push, so the reply and the numbered name agree.
        n = p.tracks.size();
        // Returning here releases the lock first and then frees the unused instrument, since the
        // lock belongs to the inner scope.
        if (n >= daw::kMaxProjectTracks) return DawValue::num(-1);
        // Names count from 1, so the fourth track is "Audio 4" although its index is 3.
        if (audio) name = "Audio " + std::to_string(n + 1);
        else if (kind != "sf2") {
            // The patch's own name comes first. Without one, the number is the track's position in
            // the whole project, not a count of tracks of that type.
            name = !patch.name.empty()            ? patch.name
                   : patch.type == "drums" ? "Drums " + std::to_string(n + 1)
                                           : "Synth " + std::to_string(n + 1);
        }
        daw::Track t = daw::track_new(name, audio, palette_colour(n), std::move(inst));
        t.instrument_kind = track_kind;
        t.patch = patch_file;
        t.effects = std::move(effects);
        // Runs after the effects are assigned, because that assignment would discard anything
        // added to the list earlier.
        daw::add_default_compressor(t, rate);
        p.tracks.push_back(std::move(t));
    }
    st.edited();
    return DawValue::num(static_cast<double>(n));
}

DawReply track_count(DawState& st, const DawArgs&) {
    auto g = st.lock();
    return DawValue::num(static_cast<double>(st.engine().project.tracks.size()));
}

// Reloads the engine from a document, keeping the transport where it is.
void reload_document(DawState& st, const daw::ProjectDoc& doc) {
    // A project that was never saved has no folder, so there is no base to resolve its audio paths
    // against.
    const std::optional<std::string> base =
        st.project_path.empty() ? std::nullopt : daw::project_base_folder(st.project_path);
    // Done before the lock is taken, so audio is already in the cache when load_project runs and
    // file reading doesn't hold up the render side.
    daw::preload_project_audio(doc, base, st.audio_cache);
    auto g = st.lock();
    daw::DawEngine& e = st.engine();
    // Loading replaces the engine's project, so the transport is copied out first and put back
    // before the lock is released.
    const double position = e.position;
    const bool playing = e.playing;
    daw::load_project(e, doc, base, st.audio_cache);
    e.position = position;
    e.playing = playing;
}

// Copies the track as document data, inserts it after its source and loads the whole document
// again. Each list that refers to tracks by index must be shifted by hand: routes and slots in the
// document, then the armed track and the state kept outside the engine. The reply is the copy's
// index, or -1 for a missing track.
DawReply track_dup(DawState& st, const DawArgs& a) {
    const std::uint64_t track = arg_usize(a, 0);
    const bool keep = arg_flag(a, 1);
    daw::ProjectDoc doc;
    std::string name;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (track >= p.tracks.size()) return DawValue::num(-1);
        // The document and the free name are taken under one lock, so both describe the same set
        // of tracks.
        doc = daw::project_to_doc(p);
        name = unique_copy_name(p.tracks, p.tracks[track].name);
    }
    const auto src = static_cast<std::size_t>(track);
    daw::TrackDoc copy = doc.tracks[src];
    copy.name = name;
    // The old track count picks the colour, as in track_add, so the copy doesn't simply take its
    // source's colour.
    copy.color = palette_colour(doc.tracks.size());
    if (!keep) {
        copy.clips.clear();
        copy.session.clear();
    }
    // With source 1, the copy lands at 2 and the old track 2 becomes 3.
    doc.tracks.insert(doc.tracks.begin() + static_cast<std::ptrdiff_t>(src + 1), std::move(copy));
    // Ends above the source move up by one. With source 1, a route from 3 to 1 becomes 4 to 1.
    // Routes of the source stay with the source, and none are made for the copy.
    for (daw::RouteDoc& r : doc.routes) {
        if (r.from > src) ++r.from;
        if (r.to > src) ++r.to;
    }
    for (auto& row : doc.slots) {
        // Rows long enough to reach the source get an entry for the copy, or later entries would
        // belong to the wrong tracks. The source's value is repeated when clips are kept, as the
        // copied clips have the same numbers. Otherwise the entry is -1. Shorter rows need no
        // shift.
        if (row.size() > src) row.insert(row.begin() + static_cast<std::ptrdiff_t>(src + 1), keep ? row[src] : -1);
    }
    reload_document(st, doc);
    const TrackChange change = TrackChange::inserted(src + 1);
    {
        // The arm lives in the engine, not in the document edited above, so it is shifted
        // separately and under the lock.
        auto g = st.lock();
        auto& arm = st.engine().record_arm;
        if (arm) arm = change.remap(*arm);
    }
    // Called with the lock released, once the engine already holds the new order.
    track_indices_changed(st, change);
    st.edited();
    return DawValue::num(static_cast<double>(src + 1));
}

DawReply track_get(DawState& st, const DawArgs& a) {
    const std::string key = arg_str(a, 1);
    auto g = st.lock();
    daw::DawEngine& e = st.engine();
    // Needed beside the track pointer because quiet frames are kept in an engine list apart from
    // the tracks. That list may be shorter, so "asleep" tests the bound before reading and gives 0
    // past its end.
    const std::uint64_t index = arg_usize(a, 0);
    const daw::Track* t = track_at(e.project, a);
    // A missing track and an unknown key both read as 0, so a caller can't tell them from a real
    // zero.
    if (!t) return DawValue::num(0);
    double v = 0;
    // The colour is packed as red, green, blue from the high byte down. 0x3366CC gives 51, 102 and
    // 204.
    if (key == "cr") v = (t->color >> 16) & 0xFF;
    else if (key == "cg") v = (t->color >> 8) & 0xFF;
    else if (key == "cb") v = t->color & 0xFF;
    else if (key == "fx") v = static_cast<double>(t->effects.size());
    else if (key == "vol") v = t->level;
    else if (key == "pan") v = t->pan;
    else if (key == "mute") v = t->muted;
    else if (key == "solo") v = t->solo;
    else if (key == "audio") v = t->is_audio;
    else if (key == "clips") v = static_cast<double>(t->clips.size());
    else if (key == "asleep") v = index < e.track_quiet_frames.size() && e.track_quiet_frames[index] >= kAsleepFrames;
    else if (key == "meter_l") v = t->meter[0];
    else if (key == "meter_r") v = t->meter[1];
    return DawValue::num(v);
}

// An unknown key or a missing track changes nothing and gives no error. The project is marked as
// edited in either case.
DawReply track_set(DawState& st, const DawArgs& a) {
    const std::string key = arg_str(a, 1);
    const double value = arg_f64(a, 2);
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        const std::uint64_t index = arg_usize(a, 0);
        if (daw::Track* t = track_at(e.project, a)) {
            if (key == "mute") t->muted = value > 0.5;
            else if (key == "solo") t->solo = value > 0.5;
            else if (key == "vol" || key == "pan") {
                float& field = key == "vol" ? t->level : t->pan;
                // Volume is limited to 0 to 2 and pan to -1 to 1, so a volume of 3 is stored as 2.
                field = static_cast<float>(key == "vol" ? std::clamp(value, 0.0, 2.0) : std::clamp(value, -1.0, 1.0));
                // Passes on the stored field, not the raw argument, so the engine hears the value
                // the track really has.
                daw::engine_touch_param(e, daw::TouchTarget::Track, static_cast<std::size_t>(index), key, field);
            } else if (key == "color") {
                // The argument is read again as a whole number and wrapped to seven colours, so 9
                // picks colour 2.
                t->color = palette_colour(static_cast<std::size_t>(arg_usize(a, 2) % 7));
            }
        }
    }
    st.edited();
    return DawValue::none();
}

// The reply is the index where the track ends up. When nothing moves, because the track is missing
// or already at the edge, it is the index passed in and the project isn't marked as edited.
DawReply track_move(DawState& st, const DawArgs& a) {
    const std::uint64_t track = arg_usize(a, 0);
    std::size_t target = 0;
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        const std::size_t n = e.project.tracks.size();
        if (track >= n) return DawValue::num(static_cast<double>(track));
        const std::int64_t offset = platform::saturate_i64(arg_f64(a, 1));
        // Compared in 128 bits so that no offset overflows.
        const __int128 wanted = static_cast<__int128>(track) + offset;
        // With five tracks, moving track 3 by 4 asks for 7 and stops at 4, and moving it by -9
        // stops at 0. The count is at least 1 here because the track was found, so n - 1 can't
        // wrap.
        target = static_cast<std::size_t>(std::clamp<__int128>(wanted, 0, static_cast<__int128>(n - 1)));
        if (target == track) return DawValue::num(static_cast<double>(target));
        // Project and engine keep separate per-track lists. Both change under one lock, or a
        // rendered block could pair one track with another's engine state.
        daw::project_move_track(e.project, static_cast<std::size_t>(track), target);
        daw::engine_move_track(e, static_cast<std::size_t>(track), target);
    }
    // Told about the final position, not the requested offset, so outside state follows the
    // clamped move.
    track_indices_changed(st, TrackChange::moved(static_cast<std::size_t>(track), target));
    st.edited();
    return DawValue::num(static_cast<double>(target));
}

DawReply track_name(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::Track* t = track_at(st.engine().project, a);
    return DawValue::str(t ? t->name : std::string());
}

DawReply track_inst(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::Track* t = track_at(st.engine().project, a);
    // A missing track gets the same answer as one without an instrument.
    if (!t || !t->instrument) return DawValue::str("Audio");
    return DawValue::str(std::string(t->instrument->name()));
}

DawReply track_kind(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::Track* t = track_at(st.engine().project, a);
    if (!t) return DawValue::str("");
    // The flag decides, because track_add leaves the instrument kind empty for audio tracks.
    return DawValue::str(t->is_audio ? std::string("audio") : t->instrument_kind);
}

DawReply track_patch(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::Track* t = track_at(st.engine().project, a);
    return DawValue::str(t ? t->patch : std::string());
}

DawReply track_remove(DawState& st, const DawArgs& a) {
    const std::uint64_t track = arg_usize(a, 0);
    bool removed = false;
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        if (track < e.project.tracks.size()) {
            // The engine's per-track state and the project's track go under the same lock, so
            // their indices stay in step.
            daw::engine_remove_track(e, static_cast<std::size_t>(track));
            daw::project_remove_track(e.project, static_cast<std::size_t>(track));
            removed = true;
        }
    }
    // Sent only for a real removal. A notice for a missing track would shift outside state for
    // nothing.
    if (removed) track_indices_changed(st, TrackChange::removed(static_cast<std::size_t>(track)));
    st.edited();
    return DawValue::none();
}

DawReply track_set_name(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        if (daw::Track* t = track_at(st.engine().project, a)) t->name = arg_str(a, 1);
    }
    st.edited();
    return DawValue::none();
}

// Swaps the instrument and leaves the track's effects, clips and mixer values alone. The reply is
// 1 on success and 0 when the track is missing or audio, or the instrument can't be built.
DawReply track_set_kind(DawState& st, const DawArgs& a) {
    const std::string kind = arg_str(a, 1), file = arg_str(a, 2);
    const float rate = st.sample_rate();
    // Built before the lock. The result may be null, which is tested below before the old
    // instrument is touched.
    std::unique_ptr<daw::Instrument> inst =
        kind == "sf2" ? daw::make_instrument_with_file("sf2", rate, file, daw::default_instrument_builders())
                      : daw::make_instrument(kind, rate);
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        daw::Track* t = track_at(p, a);
        if (!t || t->is_audio || !inst) return DawValue::num(0);
        // Maps 60 to 200 bpm onto 0 to 1, so 130 bpm gives 0.5 and tempos outside stick to the
        // ends. It waits until here because the tempo must be read under the lock.
        if (kind == "growl") inst->set_param("tempo", std::clamp(static_cast<float>((p.tempo_bpm - 60.0) / 140.0), 0.0f, 1.0f));
        t->instrument = std::move(inst);
        t->instrument_kind = kind;
        // Only a soundfont keeps a file. For other kinds the old path is cleared, since it would
        // describe the instrument just replaced.
        t->patch = kind == "sf2" ? file : std::string();
    }
    // No index moves, but the track now has another instrument, so state held for the old one must
    // be told.
    track_indices_changed(st, TrackChange::replaced(static_cast<std::size_t>(arg_usize(a, 0))));
    st.edited();
    return DawValue::num(1);
}

// The preset's name and, once its patch file has been measured (or can be),
// its sound words; "" for a preset without a patch file.
DawReply sound_profile(DawState&, const DawArgs& a) {
    const std::string kind = arg_str(a, 0), name = arg_str(a, 1);
    const std::optional<std::string> path = daw::find_instrument_preset(kind, name);
    if (!path) return DawValue::str("");
    return DawValue::str(daw::label_with_sound_words(name, *path));
}

const DawCommand kDawCommandsTrackCommands[] = {
    {"daw_track_add", track_add},
    {"daw_track_count", track_count},
    {"daw_track_dup", track_dup},
    {"daw_track_get", track_get},
    {"daw_track_set", track_set},
    {"daw_track_move", track_move},
    {"daw_track_name", track_name},
    {"daw_track_inst", track_inst},
    {"daw_track_kind", track_kind},
    {"daw_track_patch", track_patch},
    {"daw_track_remove", track_remove},
    {"daw_track_set_name", track_set_name},
    {"daw_track_set_kind", track_set_kind},
    {"daw_sound_profile", sound_profile},
};

}  // namespace

std::span<const DawCommand> daw_track_commands() { return kDawCommandsTrackCommands; }

}  // namespace tovu::runtime
