/*
 * Turns a sung audio clip into a take of MIDI notes, edits those notes and their settings, and
 * renders a tuned copy of the recording that follows them. A take is a clip whose tag carries an
 * id, and the project keeps a settings record under the same id. Convert has to come first,
 * because it writes the tag and the source path, offset and seconds per beat that render reads
 * back. Convert and render copy what they need under the state lock, compute without it, then lock
 * again to store the result, so they never reuse clip pointers across the gap.
 */
#include "builtins/daw/daw_vm_family.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_track_state.h"
#include "builtins/daw/daw_vocal_common.h"
#include "daw/inst/instrument_factory.h"
#include "daw/vocal/pitch_track.h"
#include "daw/vocal/scales.h"
#include "daw/vocal/tuners.h"
#include "daw/vocal/vocal_notes.h"
#include "daw/vocal/vox_take.h"

namespace tovu::runtime {
namespace {

namespace daw_vm_family_vocal = daw::vocal;

// Neither this list nor the comparisons in vm_builtins is derived from the other, so a new command
// needs an entry in both.
constexpr std::string_view kDawVmFamilyNames[] = {"daw_vm_convert", "daw_vm_snap",   "daw_vm_quantize", "daw_vm_set",
                                       "daw_vm_info",    "daw_vm_render", "daw_vm_scales",   "daw_vm_temperaments"};

// Argument 0 is the track index and argument 1 the clip index; null means one of them is out of
// range. The pointer reaches into the project's vectors, so it holds only while the caller keeps
// the lock and adds or removes no track or clip.
daw::Clip* clip_of(daw::Project& p, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0), c = arg_usize(a, 1);
    if (t >= p.tracks.size() || c >= p.tracks[t].clips.size()) return nullptr;
    return &p.tracks[t].clips[c];
}

// Returns the index of the new track, or -1. The reason for a failure goes into the status text,
// except for a bad track or clip index, which gives -1 alone.
DawReply vm_convert(DawState& st, const DawArgs& a) {
    daw::AudioSourcePtr src;
    double off = 0.0, spb = 0.5, cstart = 0.0, clen = 0.0;
    std::string clip_name, track_name;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        daw::Clip* c = clip_of(p, a);
        if (!c) return DawValue::num(-1);
        if (!c->is_audio() || !c->audio->source) {
            st.status = "Vocal to MIDI: select an audio clip";
            return DawValue::num(-1);
        }
        // This value is also stored in the record, so a later render places the notes with the
        // tempo they were made at, even if the project tempo has changed since.
        spb = audio_clip_spb(*c, p.tempo_bpm);
        src = c->audio->source;
        off = c->audio->offset_s;
        cstart = c->start;
        clen = c->len;
        clip_name = c->name;
        track_name = p.tracks[arg_usize(a, 0)].name;
    }
    const std::vector<float> mono = daw_vm_family_vocal::downmix_to_mono(src->samples());
    // The shortest recording accepted is a fifth of a second, which is 9600 samples at 48000 Hz.
    if (mono.size() < src->rate() / 5) {
        st.status = "Vocal to MIDI: that clip is too short";
        return DawValue::num(-1);
    }
    const float rate = static_cast<float>(src->rate());
    std::vector<daw_vm_family_vocal::VocalNote> notes = daw_vm_family_vocal::pitch_curve_to_notes(daw_vm_family_vocal::track_vocal_pitch(mono, rate));
    const std::vector<double> levels = daw_vm_family_vocal::vocal_note_rms(notes, rate, mono);
    // The tiny starting peak keeps the division below defined when every level is zero.
    double peak = 1e-6;
    for (double l : levels) peak = std::max(peak, l);
    // Velocity is relative to the loudest note of this clip: a note at the peak level gets 1.0,
    // one at half of it gets 0.35 + 0.65 * 0.5 = 0.675, and a silent one still gets 0.35.
    for (std::size_t i = 0; i < notes.size(); ++i)
        notes[i].velocity = static_cast<float>(0.35 + 0.65 * std::clamp(levels[i] / peak, 0.0, 1.0));
    // The clip length is in beats, so it is turned into seconds here to match the offset.
    std::vector<daw::Note> clip_notes = daw_vm_family_vocal::vocal_notes_to_clip_notes(notes, off, clen * spb, spb);
    if (clip_notes.empty()) {
        st.status = "Vocal to MIDI: no sung notes found in that clip";
        return DawValue::num(-1);
    }
    float engine_rate = 48000.0f;
    {
        auto g = st.lock();
        engine_rate = st.sample_rate();
    }
    const std::string id = daw_vm_family_vocal::new_take_id();
    std::size_t index = 0;
    // Counted now because the notes are moved into the new clip before the status text needs the
    // number.
    const std::size_t count = clip_notes.size();
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // Tracks may have been added or removed while the lock was free, so both the limit and the
        // new index are worked out here and not at the start.
        if (p.tracks.size() >= daw::kMaxProjectTracks) {
            st.status = "Vocal to MIDI: no room for another track";
            return DawValue::num(-1);
        }
        index = p.tracks.size();
        daw::Track t = daw::track_new(track_name + " MIDI", false, palette_colour(index),
                                      daw::make_instrument("synth", engine_rate));
        t.instrument_kind = "synth";
        t.muted = true;
        daw::Clip c = daw::clip_new(clip_name + " notes", cstart, clen);
        // The tag ties the clip to the record stored below; without it vm_set, vm_info and
        // vm_render turn the clip away.
        c.tag = "vox:" + id;
        c.notes = std::move(clip_notes);
        t.clips.push_back(std::move(c));
        p.tracks.push_back(std::move(t));
        daw_vm_family_vocal::vox_record_store(p, id,
                                "src=" + src->path() + ";off=" + daw_vm_family_vocal::number_text(off) +
                                    ";spb=" + daw_vm_family_vocal::number_text(spb) + ";tname=" + track_name +
                                    ";cstart=" + daw_vm_family_vocal::number_text(cstart));
    }
    st.edited();
    st.status = "Vocal to MIDI: " + std::to_string(count) + " notes from " + clip_name;
    return DawValue::num(static_cast<double>(index));
}

double daw_vm_family_clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Moves keys towards a scale and returns how many of them changed. Arguments 2 to 4 are scale
// index, root and strength; a bad index or an audio clip gives 0.
DawReply vm_snap(DawState& st, const DawArgs& a) {
    const std::size_t scale = std::min<std::uint64_t>(arg_usize(a, 2), 8);
    const double root_arg = arg_f64(a, 3);
    // The clamp keeps a huge argument inside the range of long long, as the cast would be
    // undefined beyond it.
    const int root = daw_vm_family_vocal::pitch_class(static_cast<long long>(std::clamp(std::trunc(root_arg), -1e15, 1e15)));
    const double strength = daw_vm_family_clamp01(arg_f64(a, 4));
    std::size_t changed = 0;
    {
        auto g = st.lock();
        daw::Clip* c = clip_of(st.engine().project, a);
        if (!c || c->is_audio()) return DawValue::num(0);
        const daw_vm_family_vocal::ScaleMask mask = daw_vm_family_vocal::vocal_scale_at_root(scale, root);
        bool first = true;
        int prev = 0;
        for (daw::Note& n : c->notes) {
            // Each snap is given the previous note's target, in the order the notes are stored.
            // That is the full target and not the key after strength was applied, so a weak
            // strength does not change which targets later notes get.
            const int target = daw_vm_family_vocal::snap_pitch_to_mask(n.key, mask, !first, prev);
            first = false;
            prev = target;
            // Strength 1 lands on the target and 0 keeps the key. Key 60 with target 61 and
            // strength 0.25 gives 60.25 before rounding, and a note that rounds back to its old
            // key is not counted.
            const double moved = n.key + strength * (target - n.key);
            const int key = std::clamp(static_cast<int>(daw_vm_family_vocal::round_pitch(moved)), 0, 127);
            if (key != n.key) {
                n.key = static_cast<std::uint8_t>(key);
                ++changed;
            }
        }
    }
    if (changed) st.edited();
    return DawValue::num(static_cast<double>(changed));
}

// Pulls note starts, and on request note ends, towards a grid in beats and returns how many notes
// moved. Arguments 2 to 4 are grid, strength and the switch for ends.
DawReply vm_quantize(DawState& st, const DawArgs& a) {
    const double grid_arg = arg_f64(a, 2);
    // Written so that zero, negative and NaN grids all fall back to 1/32, which keeps the
    // divisions by the grid defined.
    const double grid = grid_arg > 1.0 / 32 ? grid_arg : 1.0 / 32;
    const double strength = daw_vm_family_clamp01(arg_f64(a, 3));
    const bool ends = arg_f64(a, 4) > 0.5;
    std::size_t moved = 0;
    {
        auto g = st.lock();
        daw::Clip* c = clip_of(st.engine().project, a);
        if (!c || c->is_audio()) return DawValue::num(0);
        for (daw::Note& n : c->notes) {
            const double s = n.start, e = n.start + n.len;
            // With grid 0.25 and strength 0.5, a start of 1.1 has its nearest line at 1.0 and
            // moves halfway, to 1.05.
            const double ns = s + (grid * std::round(s / grid) - s) * strength;
            // Without ends the end shifts by as much as the start, so the length is kept. With
            // ends it is pulled to its own grid line: in the same example an end of 1.7 heads for
            // 1.75 and reaches 1.725. The target is at least a quarter grid after the new start,
            // so a short note whose two ends round to one line does not collapse.
            const double ne = ends ? e + strength * (std::max(grid * std::round(e / grid), ns + grid / 4) - e) : e + (ns - s);
            // Notes already on the grid are left untouched, so running the command twice at full
            // strength does not mark the project as edited again for them.
            if (std::fabs(ns - s) > 1e-6 || std::fabs(ne - e) > 1e-6) {
                n.start = std::max(ns, 0.0);
                n.len = std::max(ne - ns, 0.05);
                ++moved;
            }
        }
    }
    if (moved) st.edited();
    return DawValue::num(static_cast<double>(moved));
}

// The only keys vm_set accepts. What convert writes, such as src, off and spb, is absent, so a
// caller cannot repoint a take at another recording or shift its timing.
constexpr std::string_view kSettable[] = {"strength", "retune", "align", "maxshift", "vdepth", "vrate",
                                          "tdepth",   "trate",  "fin",   "fout",     "temp",   "troot"};

// Stores one numeric setting of a take and returns 1, or 0 when the clip is missing, has no take
// tag or the key is not listed above.
DawReply vm_set(DawState& st, const DawArgs& a) {
    const std::string name = arg_str(a, 2);
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        daw::Clip* c = clip_of(p, a);
        if (!c) return DawValue::num(0);
        const auto id = daw_vm_family_vocal::vox_tag_id(c->tag);
        if (!id) return DawValue::num(0);
        if (std::find(std::begin(kSettable), std::end(kSettable), name) == std::end(kSettable)) return DawValue::num(0);
        // A tag without a record counts as an empty record, so the setting is still stored.
        const std::string record = daw_vm_family_vocal::vox_record_load(p, *id).value_or("");
        daw_vm_family_vocal::vox_record_store(p, *id, daw_vm_family_vocal::vox_settings_with(record, name, daw_vm_family_vocal::number_text(arg_f64(a, 3))));
    }
    st.edited();
    return DawValue::num(1);
}

// Returns the id, the eleven settings below in their order, the note count and a flag for the
// voice track. Callers get values without names, so a new field in the middle would shift those
// after it.
DawReply vm_info(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::Project& p = st.engine().project;
    daw::Clip* c = clip_of(p, a);
    if (!c) return DawValue::items({});
    const auto id = daw_vm_family_vocal::vox_tag_id(c->tag);
    if (!id) return DawValue::items({});
    const std::string r = daw_vm_family_vocal::vox_record_load(p, *id).value_or("");
    std::vector<DawValue> out{DawValue::str(*id)};
    // Each number is the fallback reported while the record lacks that key, as it does right after
    // convert, which stores none of these.
    const std::pair<std::string_view, double> fields[] = {{"strength", 1}, {"retune", 25}, {"align", 1}, {"vdepth", 0},
                                                          {"vrate", 5.5},  {"tdepth", 0},  {"trate", 5}, {"fin", 0},
                                                          {"fout", 0},     {"temp", 0},    {"troot", 0}};
    for (const auto& [name, fallback] : fields) out.push_back(DawValue::num(daw_vm_family_vocal::vox_setting_number(r, name, fallback)));
    out.push_back(DawValue::num(c->is_audio() ? 0.0 : static_cast<double>(c->notes.size())));
    // The name has to be built just as vm_render builds it, or the flag would miss a voice track
    // that exists.
    const std::string voice = p.tracks[arg_usize(a, 0)].name + " voice";
    out.push_back(DawValue::flag(track_index_by_name(p.tracks, voice).has_value()));
    return DawValue::items(std::move(out));
}

// Renders the recording to follow the take's present notes and puts the result on a voice track,
// which later renders reuse. Problems with the request come back as a list of 0 and a message,
// while folder and file errors use DawReply::fail.
DawReply vm_render(DawState& st, const DawArgs& a) {
    std::string record, id, clip_name, track_name;
    std::vector<daw::Note> notes;
    double cstart = 0.0, clen = 0.0;
    std::uint32_t colour = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        const std::uint64_t ti = arg_usize(a, 0), ci = arg_usize(a, 1);
        if (ti >= p.tracks.size()) return daw_fail_list("no such track");
        if (ci >= p.tracks[ti].clips.size()) return daw_fail_list("no such clip");
        const daw::Clip& c = p.tracks[ti].clips[ci];
        // Only digit ids may become part of a file name.
        const auto tag_id = daw_vm_family_vocal::safe_take_id(c.tag, "vox:");
        if (!tag_id) return daw_fail_list("that clip is not a vocal's notes");
        if (c.is_audio()) return daw_fail_list("that clip is not MIDI");
        id = *tag_id;
        record = daw_vm_family_vocal::vox_record_load(p, id).value_or("");
        notes = c.notes;
        cstart = c.start;
        clen = c.len;
        clip_name = c.name;
        track_name = p.tracks[ti].name;
        colour = p.tracks[ti].color;
    }
    const std::string src_path = daw_vm_family_vocal::vox_setting_text(record, "src").value_or("");
    const double off = daw_vm_family_vocal::vox_setting_number(record, "off", 0.0);
    double spb = daw_vm_family_vocal::vox_setting_number(record, "spb", 0.5);
    // The negated test also catches NaN, which a plain "spb <= 0.05" would let through.
    if (!(spb > 0.05)) spb = 0.05;
    auto got = audio_source_cached(st, src_path);
    if (auto* err = std::get_if<std::string>(&got)) return daw_fail_list("the recording is gone (" + *err + ")");
    const daw::AudioSourcePtr src = std::get<daw::AudioSourcePtr>(got);
    const double temp = daw_vm_family_vocal::vox_setting_number(record, "temp", 0.0);
    const double troot = daw_vm_family_vocal::vox_setting_number(record, "troot", 0.0);
    // The row is cut to a whole number from 0 to 4: 2.7 gives 2, and zero, negative or NaN values
    // give 0.
    const std::size_t row = temp > 0.0 ? static_cast<std::size_t>(std::min(temp, 4.0)) : 0;
    // Clamped to the range of a 32-bit int before the cast, with 0 for infinities and NaN.
    const int root = std::isfinite(troot) ? static_cast<int>(std::clamp(std::trunc(troot), -2147483648.0, 2147483647.0)) : 0;
    const auto targets = daw_vm_family_vocal::vox_note_targets(notes, off, spb, row, root);
    if (notes.empty()) return daw_fail_list("the clip has no notes");
    const daw_vm_family_vocal::TuneResult res =
        daw_vm_family_vocal::tune_audio_to_notes(src->samples(), static_cast<float>(src->rate()), targets, daw_vm_family_vocal::vox_tuning_params(record));
    const std::string folder = vocal_output_folder(st, "cache/vox");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return DawReply::fail(ec.message());
    // The name depends only on the id, so rendering a take again into the same folder reuses the
    // same path instead of gathering files.
    const std::string path = (std::filesystem::path(folder) / ("vocal_" + id + ".wav")).string();
    auto written = write_tuned_audio(st, path, clip_name + " (tuned)", res.audio, src->rate());
    if (auto* err = std::get_if<std::string>(&written)) return DawReply::fail(*err);
    const daw::AudioSourcePtr tuned = std::get<daw::AudioSourcePtr>(written);
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        const std::string voice_name = track_name + " voice";
        // Looked up by name after locking again, since an index from before the render could now
        // mean another track. Renaming the take's track therefore makes the next render look for a
        // differently named voice track.
        std::optional<std::size_t> vi = track_index_by_name(p.tracks, voice_name);
        if (!vi) {
            if (p.tracks.size() >= daw::kMaxProjectTracks) return daw_fail_list("no room for the tuned voice track");
            p.tracks.push_back(daw::track_new(voice_name, true, colour, nullptr));
            vi = p.tracks.size() - 1;
        }
        daw::Track& voice = p.tracks[*vi];
        // The voice track belongs to the render: whatever clips it holds are dropped before the
        // new one goes in.
        voice.clips.clear();
        daw::Clip c = daw::clip_new(clip_name + " (tuned)", cstart, clen);
        daw::AudioClipContent content;
        content.source = tuned;
        // The whole source was tuned, not just the clip's part, so the original offset still finds
        // the right place in the new audio.
        content.offset_s = off;
        content.warp = static_cast<float>(daw_vm_family_vocal::vox_setting_number(record, "warp", 0.0));
        c.audio = std::move(content);
        c.loop_len = 0.0;
        voice.clips.push_back(std::move(c));
        // The original track is muted on the first render only. The "muted" mark in the record
        // stops later renders from muting it again after a user has turned it back on.
        if (!daw_vm_family_vocal::vox_setting_text(record, "muted")) {
            const std::string tname = daw_vm_family_vocal::vox_setting_text(record, "tname").value_or("");
            for (daw::Track& t : p.tracks)
                if (t.name == tname && t.is_audio) {
                    t.muted = true;
                    break;
                }
            // The record is loaded afresh because vm_set may have changed it during the render;
            // writing back the earlier copy would undo that change.
            const std::string now = daw_vm_family_vocal::vox_record_load(p, id).value_or(record);
            daw_vm_family_vocal::vox_record_store(p, id, daw_vm_family_vocal::vox_settings_with(now, "muted", "1"));
        }
        (void)daw::project_retime_audio_clips(p);
    }
    st.edited();
    st.status = "Vocal tuned: " + std::to_string(res.notes) + " notes, " + rounded_text(res.cents_before) +
                " cents off before, " + rounded_text(res.cents_after) + " after";
    // The leading 1 marks success, against the 0 of daw_fail_list. Then come the note count, the
    // aligned count, the voiced share as a percentage (0.874 gives 87) and the cents before and
    // after.
    return daw_number_list({1.0, static_cast<double>(res.notes), static_cast<double>(res.aligned),
                            round_half_away(res.voiced * 100.0), round_half_away(res.cents_before),
                            round_half_away(res.cents_after)});
}

// Names are listed in index order, so an entry's position is the index it was looked up with.
DawReply vm_scales(DawState&, const DawArgs&) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < daw_vm_family_vocal::kVocalScaleCount; ++i) names.emplace_back(daw_vm_family_vocal::vocal_scale_name(i));
    return daw_text_list(names);
}

DawReply vm_temperaments(DawState&, const DawArgs&) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < daw_vm_family_vocal::kTemperamentCount; ++i) names.emplace_back(daw_vm_family_vocal::temperament_name(i));
    return daw_text_list(names);
}

}  // namespace

std::span<const std::string_view> vm_command_names() { return kDawVmFamilyNames; }

// Compares the name with each command in turn and hands any other name to daw_unknown.
DawReply vm_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_vm_convert") return vm_convert(st, args);
    if (name == "daw_vm_snap") return vm_snap(st, args);
    if (name == "daw_vm_quantize") return vm_quantize(st, args);
    if (name == "daw_vm_set") return vm_set(st, args);
    if (name == "daw_vm_info") return vm_info(st, args);
    if (name == "daw_vm_render") return vm_render(st, args);
    if (name == "daw_vm_scales") return vm_scales(st, args);
    if (name == "daw_vm_temperaments") return vm_temperaments(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
