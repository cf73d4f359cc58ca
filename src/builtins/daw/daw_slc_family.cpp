/*
 * Answers the commands that make, fill and play slicer tracks, which cut an audio file into slices
 * laid out on keys. slc_builtins checks the name against the list, strips the prefix and picks a
 * handler; words without one go on to the track's slicer through slicer_command. Project data is
 * copied out or changed under short engine locks, which are released before the slicer helpers,
 * rendering and file writing run. Commands that change something mark the project as edited, and
 * several also sync the slicer track with the project's current revision.
 */
#include "builtins/daw/daw_slc_family.h"

#include <algorithm>
#include <cmath>

#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_value_lists.h"
#include "builtins/core/path_text.h"
#include "builtins/daw/slicer_tracks.h"
#include "daw/audio_io/audio_writer.h"
#include "daw/engine/track_part.h"
#include "daw/sampler/buffer_kernels.h"
#include "platform/number_cast.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::runtime {
namespace {

constexpr std::string_view kPrefix = "daw_slc_";

// An empty reply can mean a missing track, a track without an instrument, or an instrument that
// had nothing to say; callers that must tell these apart look at the track themselves, as get_ref
// does.
std::string instrument_query(DawState& st, std::uint64_t track, std::string_view key) {
    auto g = st.lock();
    const auto& tracks = st.engine().project.tracks;
    if (track >= tracks.size() || !tracks[track].instrument) return {};
    return tracks[track].instrument->query(key);
}

// The stem of the path's last part; a part that begins with its only dot
// stays whole.
std::string path_stem(const std::string& path) {
    const std::string last = path_file_name(path);
    const std::size_t dot = last.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? last : last.substr(0, dot);
}

// At most 40 characters; letters and digits of any script, blank, '-' and
// '_' kept, anything else '_'; trimmed.
std::string file_label(std::string_view label) {
    std::string clean;
    std::size_t count = 0;
    for (std::size_t i = 0; i < label.size() && count < 40; ++count) {
        const std::size_t at = i;
        const char32_t c = text::utf8_decode(label, i);
        // A decode that does not move forward would loop forever, so one byte is skipped and what
        // was decoded is judged like any other character. The limit of 40 counts characters, not
        // bytes, so a multi-byte letter is never cut in half. Kick/Snare becomes Kick_Snare.
        if (i == at) ++i;
        const bool keep = c == U' ' || c == U'-' || c == U'_' || text::is_unicode_alphabetic(c) ||
                          text::is_unicode_numeric(c);
        if (keep) text::utf8_append(clean, c);
        else clean.push_back('_');
    }
    return std::string(text::utf8_trim(clean));
}

DawReply slc_new(DawState& st, const DawArgs& a) {
    const std::string path = arg_str(a, 0);
    const auto track = add_slicer_track(st, path, path_stem(path));
    st.edited();
    return DawValue::num(track ? static_cast<double>(*track) : -1.0);
}

DawReply slc_open(DawState& st, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0);
    const std::string path = arg_str(a, 1);
    const std::vector<double> reply = slicer_command(st, t, "open", {}, path);
    // An empty reply is treated like a negative count. The slicer then holds the reason, which is
    // fetched through its error query for the status line.
    const double n = reply.empty() ? -1.0 : reply.front();
    if (n >= 0)
        st.status = "Sliced " + path_file_name(path) + " into " + daw_number_text(n) + " slices from the root key up";
    else
        st.status = "Tovu Slicer: " + instrument_query(st, t, "error");
    st.edited();
    return DawValue::num(n);
}

DawReply slc_roll(DawState& st, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0);
    const std::uint64_t kind = std::min<std::uint64_t>(arg_usize(a, 1), 2);
    // The seed is made a whole number without a sign, so -7.9 and 7 give the same shuffle. The
    // kind above is capped at 2 because it indexes the three names below.
    const std::uint64_t seed = platform::saturate_u64(std::trunc(std::abs(arg_f64(a, 2))));
    double position;
    {
        auto g = st.lock();
        position = st.engine().position;
    }
    // Rounds the play position down to a four-beat bar: position 9.5 gives floor(2.375) * 4 = 8,
    // which the status line calls bar 3. A negative position gives 0.
    const double bar_start = std::max(std::floor(position * 0.25), 0.0) * 4;
    static constexpr const char* kNames[] = {"Slices", "Slices (shuffled)", "Slices (stutter)"};
    const std::string name = kNames[kind];
    const auto clip = roll_slicer_clip(st, t, kind, seed, bar_start, 0, name);
    if (clip)
        st.status = name + ": a clip at bar " + std::to_string(static_cast<std::uint64_t>(bar_start / 4) + 1) +
                    " plays slice i on key root + i - rearrange the notes to rearrange the chops";
    else
        st.status = "Tovu Slicer: nothing to write (load a file first)";
    sync_slicer_track(st, st.revision, t);
    st.edited();
    return DawValue::num(clip ? static_cast<double>(*clip) : -1.0);
}

DawReply slc_hype(DawState& st, const DawArgs& a) {
    std::vector<double> drops;
    {
        auto g = st.lock();
        drops = riser_end_beats(st.engine().project.tracks);
    }
    const auto added = add_mc_shouts(st, drops, arg_f64(a, 0) > 0.5);
    if (!added) return DawValue::num(-1);
    st.status = "Hype shout: " + added->preset + " before " + std::to_string(drops.size()) + " drop(s)";
    st.edited();
    return DawValue::num(static_cast<double>(added->track));
}

// Turns an existing clip into a sliced one: takes its sound, writes that to a WAV file, loads the
// file on a new slicer track and adds a clip there that plays the slices at the old place. Audio
// clips are copied from their source; others are rendered. The reply is the new track's index, or
// -1.
DawReply slc_from_clip(DawState& st, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0);
    const std::uint64_t c = arg_usize(a, 1);
    const bool remove = arg_f64(a, 2) > 0.5;
    double start = 0, length = 0;
    std::string clip_name, track_name;
    std::vector<float> samples;
    std::uint32_t rate = 0;
    bool is_audio = false;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (t >= p.tracks.size() || c >= p.tracks[t].clips.size()) return DawValue::num(-1);
        const daw::Clip& clip = p.tracks[t].clips[c];
        start = clip.start;
        length = clip.len;
        clip_name = clip.name;
        track_name = p.tracks[t].name;
        if (clip.audio) {
            is_audio = true;
            const double tempo = std::max(p.tempo_bpm, 1.0);
            const daw::AudioSourcePtr& src = clip.audio->source;
            const std::uint32_t r = src && src->rate() > 0 ? src->rate() : 1;
            const auto first = static_cast<std::size_t>(std::floor(std::max(clip.audio->offset_s, 0.0) * r));
            // Clip length is in beats and the source is counted in frames: 4 beats at 120 bpm and
            // 48000 Hz are 2 s, or 96000 frames. Samples are interleaved stereo, hence the factor
            // 2 below. Both ends are held to the buffer, so a clip longer than its source gives
            // just what is there.
            const auto count = static_cast<std::size_t>(std::max(std::floor(length * 60 / tempo * r), 0.0));
            if (src) {
                const std::vector<float>& all = src->samples();
                const std::size_t from = std::min(all.size(), 2 * first);
                const std::size_t to = std::min(all.size(), 2 * (first + count));
                samples = daw::scaled_copy(std::span<const float>(all).subspan(from, to - from), clip.audio->gain);
            }
            rate = r;
        }
    }
    if (!is_audio) {
        daw::TrackPartRequest req;
        req.track = t;
        req.clip_mode = true;
        req.clip = c;
        auto rendered = daw::render_track_part(st.shared(), st.project_path, st.audio_cache, req);
        if (auto* err = std::get_if<std::string>(&rendered)) {
            st.status = "Slice this clip: " + *err;
            return DawValue::num(-1);
        }
        samples = std::move(std::get<std::vector<float>>(rendered));
        rate = platform::saturate_u32(st.sample_rate());
    }
    bool sound = false;
    // A frame counts as sound when the mean of its two channels reaches 0.00001, and the search
    // stops at the first such frame. This also catches an audio clip without a source, whose
    // sample list is empty.
    for (std::size_t i = 0; i + 1 < samples.size() && !sound; i += 2)
        sound = std::abs((samples[i] + samples[i + 1]) * 0.5f) >= 0.00001f;
    if (!sound) {
        st.status = "Slice this clip: it is silent";
        return DawValue::num(-1);
    }
    const std::string label = clip_name.empty() ? track_name : clip_name;
    const std::string path = daw::unique_wav_path(daw::export_folder(st.project_path, "audio"), file_label(label) + " slice");
    if (auto err = daw::write_audio_file(path, samples, rate, "wav", 24, 1.0f)) return DawReply::fail(*err);
    const auto n = add_slicer_track(st, path, label);
    if (!n) return DawValue::num(-1);
    const bool wrote = roll_slicer_clip(st, *n, 0, 0, start, length, label + " slices").has_value();
    if (remove) {
        auto g = st.lock();
        auto& tracks = st.engine().project.tracks;
        // The lock was released while the sound was rendered and the file written, so both indexes
        // are checked again before erasing.
        if (t < tracks.size() && c < tracks[t].clips.size())
            tracks[t].clips.erase(tracks[t].clips.begin() + static_cast<std::ptrdiff_t>(c));
    }
    const std::vector<double> count = slicer_command(st, *n, "count", {}, "");
    st.status = "Sliced " + label + " into " + daw_number_text(count.empty() ? 0.0 : count.front()) +
                " slices on a Tovu Slicer track" + (wrote ? ", with a clip that replays it in place" : "") +
                (remove ? " (the original clip was removed)" : " - mute the original to hear only the slices");
    sync_slicer_track(st, st.revision, *n);
    st.edited();
    return DawValue::num(static_cast<double>(*n));
}

DawReply forwarded(DawState& st, std::string_view word, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0);
    // These words and peaks only read, so they return without marking the project as edited; the
    // words handled further down do mark it.
    if (word == "bpm" || word == "slices") return daw_number_list(slicer_command(st, t, word, {}, ""));
    if (word == "peaks") return daw_number_list(slicer_command(st, t, "peaks", values_as_numbers(a, 1, 2), ""));
    // Argument 0 is the track, so the numbers start at 1. Words other than set and set_all pass on
    // however many arguments came.
    const std::size_t end = word == "set" ? 4 : word == "set_all" ? 3 : a.size();
    const std::vector<double> numbers = values_as_numbers(a, 1, end);
    const std::vector<double> reply = slicer_command(st, t, word, numbers, "");
    st.edited();
    return daw_number_list(reply);
}

}  // namespace

// Finds where risers end, which slc_hype takes as the drops. Both the track name and the
// instrument kind must match, so a renamed track is passed over. A clip at 24 that lasts 8 beats
// gives 32. The beats come in track and clip order, neither sorted nor freed of duplicates.
std::vector<double> riser_end_beats(std::span<const daw::Track> tracks) {
    std::vector<double> out;
    for (const daw::Track& t : tracks) {
        if (t.name != "Noise Sweep" || t.instrument_kind != "cinema") continue;
        for (const daw::Clip& c : t.clips) out.push_back(c.start + c.len);
    }
    return out;
}

std::span<const std::string_view> slc_command_names() {
    static constexpr std::string_view kNames[] = {
        "daw_slc_new",     "daw_slc_open",    "daw_slc_bpm",      "daw_slc_slices",   "daw_slc_peaks",
        "daw_slc_set",     "daw_slc_set_all", "daw_slc_add",      "daw_slc_del",      "daw_slc_move",
        "daw_slc_reslice", "daw_slc_ref",     "daw_slc_get_ref",  "daw_slc_refs",     "daw_slc_sync",
        "daw_slc_timeline", "daw_slc_roll",   "daw_slc_hype",     "daw_slc_from_clip"};
    return kNames;
}

DawReply slc_builtins(DawState& st, std::string_view name, const DawArgs& a) {
    const auto names = slc_command_names();
    // The list decides what is answered: a name missing from it is refused even if a branch below
    // handles its word, and a listed word without a branch goes to the slicer. The check also
    // makes the prefix cut valid, since each listed name starts with it.
    if (std::find(names.begin(), names.end(), name) == names.end()) return daw_unknown(name);
    const std::string_view word = name.substr(kPrefix.size());
    if (word == "new") return slc_new(st, a);
    if (word == "open") return slc_open(st, a);
    if (word == "roll") return slc_roll(st, a);
    if (word == "hype") return slc_hype(st, a);
    if (word == "from_clip") return slc_from_clip(st, a);
    const std::uint64_t t = arg_usize(a, 0);
    if (word == "ref") {
        const double r = arg_f64(a, 1);
        // The slicer holds the reference track one higher than its index, so that 0 can mean none:
        // 2 is sent as 3, and any negative number as 0. get_ref takes the 1 off again.
        const double ref[] = {r >= 0 ? std::trunc(r) + 1 : 0.0};
        slicer_command(st, t, "reference", ref, "");
        st.edited();
        return daw_number_list(sync_slicer_track(st, st.revision, t).value_or(std::vector<double>{}));
    }
    if (word == "get_ref") {
        bool has = false;
        std::string reply;
        {
            auto g = st.lock();
            const auto& tracks = st.engine().project.tracks;
            if (t < tracks.size() && tracks[t].instrument) {
                has = true;
                reply = tracks[t].instrument->query("ref");
            }
        }
        if (!has) return DawValue::num(-1);
        double v = 0;
        try {
            std::size_t used = 0;
            v = std::stod(reply, &used);
            // The whole reply has to be one finite number. Trailing text, infinity or a conversion
            // that throws counts as 0, which the reply below turns into -1, the same answer as for
            // a track without an instrument.
            if (used != reply.size() || !std::isfinite(v)) v = 0;
        } catch (...) {
            v = 0;
        }
        return DawValue::num(v - 1);
    }
    if (word == "refs") {
        std::vector<DawValue> out;
        auto g = st.lock();
        const auto& tracks = st.engine().project.tracks;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const daw::Track& tr = tracks[i];
            // Leaves out the asking track, audio tracks, other slicers and drums. The rest are
            // given as pairs of project index and name.
            if (i == t || tr.is_audio || tr.instrument_kind == "slicer" || tr.instrument_kind == "drums") continue;
            out.push_back(DawValue::num(static_cast<double>(i)));
            out.push_back(DawValue::str(tr.name));
        }
        return DawValue::items(std::move(out));
    }
    if (word == "sync") {
        // A track already synced at this revision gets an empty list and no work, unless the
        // second argument is 0.5 or more, which forces a new sync.
        if (slicer_synced_at(t, st.revision) && arg_f64(a, 1) < 0.5) return DawValue::items({});
        return daw_number_list(sync_slicer_track(st, st.revision, t).value_or(std::vector<double>{}));
    }
    if (word == "timeline") {
        // Syncing first lets the timeline reflect the project as it is now; the sync's own reply
        // is not needed.
        sync_slicer_track(st, st.revision, t);
        return DawValue::str(instrument_query(st, t, "timeline"));
    }
    return forwarded(st, word, a);
}

}  // namespace tovu::runtime
