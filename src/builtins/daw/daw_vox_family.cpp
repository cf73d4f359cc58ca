/*
 * Answers two commands on a clip: one lists the tracks whose notes sound under it, the other
 * retunes the clip's recording to the notes of a chosen track. vox_builtins picks the function by
 * name. Tuning gathers targets and clip settings from the project under the engine lock, analyses
 * and writes the new file without it, then takes the lock again to give the clip its new
 * recording. The indexes are checked a second time there, because the project may have changed in
 * between.
 */
#include "builtins/daw/daw_vox_family.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_vocal_common.h"
#include "daw/theory/clip_analysis.h"
#include "daw/vocal/tuners.h"

namespace tovu::runtime {
namespace {

namespace daw_vox_family_vocal = daw::vocal;

constexpr std::string_view kDawVoxFamilyNames[] = {"daw_vox_sources", "daw_vox_tune"};

// Returns a flat list with three values per track: its index, its name and how many of its notes
// overlap the clip. Touching edges do not count: for a clip from beat 4 to 8, a note at 3 of
// length 2 is counted and a note at 8 is not. A bad track or clip index gives an empty list
// instead of an error.
DawReply vox_sources(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const auto& tracks = st.engine().project.tracks;
    const std::uint64_t ti = arg_usize(a, 0), ci = arg_usize(a, 1);
    if (ti >= tracks.size() || ci >= tracks[ti].clips.size()) return DawValue::items({});
    const daw::Clip& clip = tracks[ti].clips[ci];
    const double s = clip.start, e = clip.start + clip.len;
    std::vector<DawValue> out;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const daw::Track& t = tracks[i];
        if (t.is_audio || t.instrument_kind == "drums") continue;
        std::size_t count = 0;
        for (const daw::Clip& c : t.clips)
            for (const auto& n : daw::clip_theory_notes(c))
                if (n.start < e && n.start + n.length > s) ++count;
        if (count == 0) continue;
        out.push_back(DawValue::num(static_cast<double>(i)));
        out.push_back(DawValue::str(t.name));
        out.push_back(DawValue::num(static_cast<double>(count)));
    }
    return DawValue::items(std::move(out));
}

DawReply vox_tune(DawState& st, const DawArgs& a) {
    const std::uint64_t ti = arg_usize(a, 0), ci = arg_usize(a, 1), ni = arg_usize(a, 2);
    daw_vox_family_vocal::TuneParams prm;
    prm.strength = std::clamp(arg_f64(a, 3), 0.0, 1.0);
    prm.retune_ms = std::clamp(arg_f64(a, 4), 0.0, 400.0);
    prm.align = arg_f64(a, 5) > 0.5;
    // Arguments outside their range are pulled to the nearest limit, not refused. This one arrives
    // in milliseconds, so 120 becomes 0.12 s and 900 is held at 0.4 s.
    prm.max_shift_s = std::clamp(arg_f64(a, 6) / 1000.0, 0.01, 0.4);
    prm.vibrato = arg_f64(a, 7) > 0.5;
    prm.vibrato_cents = std::clamp(arg_f64(a, 8), 0.0, 100.0);
    prm.vibrato_hz = std::clamp(arg_f64(a, 9), 2.0, 9.0);
    prm.vibrato_min_s = 0.6;
    prm.tremolo_depth = 0.0;
    prm.tremolo_hz = 5.0;
    prm.fade_in_s = prm.fade_out_s = 0.0;

    daw::AudioSourcePtr src;
    float gain = 1.0f, pitch = 0.0f, warp = 0.0f;
    double offset = 0.0;
    std::vector<daw_vox_family_vocal::TuneTarget> targets;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (ti >= p.tracks.size() || ci >= p.tracks[ti].clips.size()) return daw_fail_list("no such clip");
        const daw::Clip& clip = p.tracks[ti].clips[ci];
        if (!clip.is_audio() || !clip.audio->source) return daw_fail_list("that is not an audio clip");
        if (ni >= p.tracks.size()) return daw_fail_list("choose the track that has the notes");
        src = clip.audio->source;
        gain = clip.audio->gain, pitch = clip.audio->pitch, warp = clip.audio->warp, offset = clip.audio->offset_s;
        const double spb = audio_clip_spb(clip, p.tempo_bpm);
        const double duration = src->rate() > 0 ? static_cast<double>(src->frames()) / src->rate() : 0.0;
        // The clip's own pitch shift stays in force on the tuned recording, so each target is
        // moved the opposite way first. With a pitch of +12 the factor is 0.5: a note at key 69 is
        // tuned to 220 Hz and then plays at 440 Hz.
        const double factor = std::pow(2.0, -static_cast<double>(pitch) / 12.0);
        const double cs = clip.start, ce = clip.start + clip.len;
        for (const daw::Clip& c : p.tracks[ni].clips)
            for (const auto& n : daw::clip_theory_notes(c)) {
                // Turns project beats into seconds inside the source recording. With offset 0.5 s,
                // 0.5 s per beat and a clip at beat 8, a note at beat 10 of length 2 runs from 1.5
                // s to 2.5 s.
                const double e = offset + (n.start + n.length - cs) * spb;
                const double b = offset + (n.start - cs) * spb;
                // A note must overlap both the recording and the clip's span in beats. Its ends
                // are then cut to the recording, from 0 to duration.
                if (e > 0.0 && b < duration && n.start + n.length > cs && n.start < ce)
                    targets.push_back({std::max(b, 0.0), std::min(e, duration),
                                       440.0 * std::pow(2.0, (n.key - 69.0) / 12.0) * factor});
            }
    }
    if (targets.empty()) return daw_fail_list("the chosen track has no notes under this clip");
    const daw_vox_family_vocal::TuneResult res =
        daw_vox_family_vocal::tune_audio_to_notes(src->samples(), static_cast<float>(src->rate()), targets, prm);
    const std::string folder = vocal_output_folder(st, "cache/vox");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return DawReply::fail(ec.message());
    const std::string base = trim_blanks(strip_suffixes(src->name(), " (tuned)"));
    // The recording's name comes from project data: only a safe form may
    // become a file name.
    const std::string path = free_file_name(folder, base, " tuned");
    auto written = write_tuned_audio(st, path, base + " (tuned)", res.audio, src->rate());
    if (auto* err = std::get_if<std::string>(&written)) return DawReply::fail(*err);
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (ti < p.tracks.size() && ci < p.tracks[ti].clips.size()) {
            daw::AudioClipContent content;
            content.source = std::get<daw::AudioSourcePtr>(written);
            content.gain = gain, content.pitch = pitch, content.warp = warp, content.offset_s = offset;
            // The audio content is replaced as a whole, so gain, pitch, warp and offset are
            // carried over from the values read before tuning.
            p.tracks[ti].clips[ci].audio = std::move(content);
            (void)daw::project_retime_audio_clips(p);
        }
    }
    st.edited();
    // The reply starts with 1 for success, followed by the note and aligned counts, the voiced
    // share as a percentage, and the cents before and after.
    return daw_number_list({1.0, static_cast<double>(res.notes), static_cast<double>(res.aligned),
                            round_half_away(res.voiced * 100.0), round_half_away(res.cents_before),
                            round_half_away(res.cents_after)});
}

}  // namespace

std::span<const std::string_view> vox_command_names() { return kDawVoxFamilyNames; }

DawReply vox_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_vox_sources") return vox_sources(st, args);
    if (name == "daw_vox_tune") return vox_tune(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
