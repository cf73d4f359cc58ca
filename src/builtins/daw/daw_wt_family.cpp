/*
 * Loads wavetable files into synthesizer tracks, makes such files out of clips, played notes and
 * audio files, and bounces a clip to a new sampler track. The three sources each reduce their
 * sound to mono and meet in resample, which cuts the frames, saves the WAV and asks the target
 * track to load it. Project data is read or changed under the engine lock, while rendering and
 * file writing happen outside it. Many failures are told through st.status with a reply of 0 or
 * -1, so a caller has to look at the reply as well as at the error.
 */
#include "builtins/daw/daw_wt_family.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "builtins/core/path_text.h"
#include "daw/audio_io/audio_writer.h"
#include "daw/engine/track_part.h"
#include "daw/sampler/buffer_kernels.h"
#include "daw/sampler/sampler.h"
#include "daw/sampler/sample_decode.h"
#include "daw/wavetable/wavetable_extract.h"
#include "daw/wavetable/wavetable_file.h"

namespace tovu::runtime {
namespace {

struct SynthRow {
    std::string_view kind, synth, hint;
};
constexpr SynthRow kSynths[] = {
    {"razuv", "Tovu Razuv", "osc A, user table; b user for osc B"},
    {"nova", "Tovu Zori", "osc A, the User table (any oscillator can pick it)"},
    {"growl", "Tovu Zarad", "osc A, user table"},
};

// The result points into the constant table, so it remains valid after the engine lock is
// released. An unknown kind gives null.
const SynthRow* synth_of(std::string_view kind) {
    for (const SynthRow& r : kSynths)
        if (r.kind == kind) return &r;
    return nullptr;
}

// The instrument of a wavetable track, under the engine lock.
daw::Instrument* wavetable_instrument(DawState& st, std::uint64_t index, const SynthRow** row = nullptr) {
    daw::Project& p = st.engine().project;
    if (index >= p.tracks.size()) return nullptr;
    daw::Track& t = p.tracks[index];
    const SynthRow* r = synth_of(t.instrument_kind);
    if (!r || !t.instrument) return nullptr;
    if (row) *row = r;
    return t.instrument.get();
}

// Equal temperament around key 69 at 440 Hz: key 57 is 12 below, which gives 220 Hz.
float key_hz(unsigned key) { return 440.0f * std::exp2((static_cast<float>(key) - 69.0f) / 12.0f); }

// Shared last stage of the three resample commands. A sound that cannot be cut sets the status and
// replies with a single 0, and only a failed save is an error reply. The full reply is the loaded
// flag, the frame count, the pitch and the path of the file.
DawReply resample(DawState& st, std::uint64_t target, const std::vector<float>& mono, float rate, std::uint64_t frames,
                  std::optional<float> hint, const std::string& name) {
    // Zero asks for the default of 32 frames. Larger requests stop at 1048576, which also keeps
    // the 64-bit argument within the range of unsigned.
    const unsigned wanted = frames == 0 ? 32u : static_cast<unsigned>(std::min<std::uint64_t>(frames, 1u << 20));
    auto cut = daw::wavetable_from_audio(mono, rate, wanted, hint.has_value(), hint.value_or(0.0f));
    if (auto* err = std::get_if<std::string>(&cut)) {
        st.status = "Resample to wavetable: " + *err;
        return daw_number_list({0.0});
    }
    const daw::WavetableCut& c = std::get<daw::WavetableCut>(cut);
    const auto folder = daw::export_folder(st.project_path, "wavetables");
    const std::string path = daw::unique_wav_path(folder, daw::wavetable_name_from_text(name));
    if (auto err = daw::save_wavetable_wav(c.frames, path)) return DawReply::fail(*err);
    double loaded = 0.0;
    const SynthRow* row = nullptr;
    {
        // The target is looked up only now, after the slow cutting and saving, because an
        // instrument pointer must not be held across a stretch without the lock.
        auto g = st.lock();
        if (daw::Instrument* inst = wavetable_instrument(st, target, &row)) {
            const auto reply = inst->command("wt_load", {}, path);
            loaded = reply.empty() ? 0.0 : reply.front();
        }
    }
    const std::size_t n = c.frames.size();
    // The file is kept even when the target cannot load it. The status then tells where it is, and
    // the loaded flag is forced to exactly 0.
    if (loaded <= 0.5 || !row) {
        st.status = "Wrote the wavetable " + path +
                    " (the target track is not a Zarad or Razuv: load it from one with Load wavetable)";
        loaded = 0.0;
    } else {
        char hz[32];
        std::snprintf(hz, sizeof hz, "%.1f", static_cast<double>(c.pitch));
        st.status = "Resampled " + name + " into a " + std::to_string(n) + "-frame wavetable (pitch " + hz +
                    " Hz), saved as wavetables/" + path_file_name(path) + ": " + std::string(row->synth) +
                    " plays it (" + std::string(row->hint) + "; position scans the frames)";
    }
    st.edited();
    return DawValue::items({DawValue::num(loaded), DawValue::num(static_cast<double>(n)),
                            DawValue::num(static_cast<double>(c.pitch)), DawValue::str(path)});
}

// The key of a MIDI clip's longest note (the last among equals).
std::optional<float> longest_note_hz(const daw::Clip& c) {
    const daw::Note* best = nullptr;
    for (const daw::Note& n : c.notes)
        if (!best || n.len >= best->len) best = &n;
    if (!best) return std::nullopt;
    return key_hz(best->key);
}

DawReply wt_load(DawState& st, const DawArgs& a) {
    const std::string path = arg_str(a, 1);
    std::vector<double> reply;
    {
        auto g = st.lock();
        if (daw::Instrument* inst = wavetable_instrument(st, arg_usize(a, 0))) reply = inst->command("wt_load", {}, path);
    }
    // The instrument's first value says whether loading worked and the second, if present, is the
    // frame count. An empty reply covers both a track that is not a wavetable synthesizer and an
    // instrument that answered nothing.
    if (reply.empty() || reply.front() <= 0.5) {
        st.status = path + ": not a wavetable (a WAV of 2048-sample frames) - Resample makes one from any sound";
    } else {
        const double frames = reply.size() > 1 ? reply[1] : 0.0;
        st.status = "Loaded the wavetable " + path_file_name(path) + " (" + std::to_string(static_cast<long long>(frames)) +
                    " frames)";
    }
    st.edited();
    return daw_number_list(reply);
}

DawReply wt_info(DawState& st, const DawArgs& a) {
    std::string name, frames;
    {
        auto g = st.lock();
        if (daw::Instrument* inst = wavetable_instrument(st, arg_usize(a, 0))) {
            name = inst->query("wavetable");
            frames = inst->query("frames");
        }
    }
    double n = 0.0;
    // The instrument reports its frame count as text, and only text that is a number from start to
    // end is accepted: "32" gives 32, while "32 x" gives 0. std::stod throws on text without a
    // number and on values out of range, and both end as 0 too.
    try {
        std::size_t used = 0;
        n = frames.empty() ? 0.0 : std::stod(frames, &used);
        if (used != frames.size()) n = 0.0;
    } catch (...) {
        n = 0.0;
    }
    return DawValue::items({DawValue::str(name), DawValue::num(n)});
}

// Unlike the load command, this sends "unload" to whatever instrument the track has, without
// checking its kind. A missing track or instrument is passed over silently.
DawReply wt_unload(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        const std::uint64_t t = arg_usize(a, 0);
        if (t < p.tracks.size() && p.tracks[t].instrument) (void)p.tracks[t].instrument->command("unload", {}, "");
    }
    st.edited();
    return DawValue::none();
}

// Success is signalled by a reply of kind None with the interleaved stereo sound in out. Any other
// reply is the finished answer for a failed render, which callers return unchanged.
DawReply render_part(DawState& st, const daw::TrackPartRequest& req, std::vector<float>& out) {
    auto r = daw::render_track_part(st.shared(), st.project_path, st.audio_cache, req);
    if (auto* err = std::get_if<std::string>(&r)) {
        st.status = "Resample to wavetable: " + *err;
        return daw_number_list({0.0});
    }
    out = std::move(std::get<std::vector<float>>(r));
    return DawValue::none();
}

// An audio clip is read straight from its source with its gain applied. Any other clip is rendered
// through its track by render_part, and the longest note then serves as the pitch hint.
DawReply wt_from_clip(DawState& st, const DawArgs& a) {
    const std::uint64_t target = arg_usize(a, 0), s = arg_usize(a, 1), c = arg_usize(a, 2), frames = arg_usize(a, 3);
    std::string name;
    std::optional<float> hint;
    std::vector<float> mono;
    float rate = st.sample_rate();
    bool audio = false;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (s < p.tracks.size() && c < p.tracks[s].clips.size()) {
            const daw::Clip& clip = p.tracks[s].clips[c];
            name = clip.name;
            if (clip.is_audio() && clip.audio->source) {
                audio = true;
                const daw::AudioSource& src = *clip.audio->source;
                const double tempo = std::max(p.tempo_bpm, 1.0);
                const double r = src.rate() == 0 ? 1.0 : static_cast<double>(src.rate());
                const auto& v = src.samples();
                // Both values count stereo frames, hence the factor 2 for positions in the
                // interleaved samples. A clip of 4 beats at 120 BPM and 48000 Hz spans 96000
                // frames, or 192000 samples. Capping both ends at the sample count keeps e at or
                // above b, so a clip longer than its source yields a shorter piece, possibly an
                // empty one.
                const std::size_t first = static_cast<std::size_t>(std::max(clip.audio->offset_s, 0.0) * r);
                const std::size_t span = static_cast<std::size_t>(clip.len * 60.0 / tempo * r);
                const std::size_t b = std::min(2 * first, v.size()), e = std::min(2 * (first + span), v.size());
                mono = daw::scaled_copy(daw::mono_mixdown(std::span<const float>(v).subspan(b, e - b), 2),
                                        clip.audio->gain);
                // The samples were taken at the source's own rate, so that rate replaces the
                // engine's for the pitch search.
                rate = static_cast<float>(r);
            } else {
                hint = longest_note_hz(clip);
            }
        }
    }
    if (!audio) {
        std::vector<float> stereo;
        daw::TrackPartRequest req;
        req.track = s;
        req.clip_mode = true;
        req.clip = c;
        DawReply fail = render_part(st, req, stereo);
        if (fail.value.kind != DawValue::None) return fail;
        mono = daw::mono_mixdown(stereo, 2);
    }
    if (name.empty()) name = "clip";
    return resample(st, target, mono, rate, frames, hint, name);
}

DawReply wt_from_note(DawState& st, const DawArgs& a) {
    const std::uint64_t target = arg_usize(a, 0), s = arg_usize(a, 1), frames = arg_usize(a, 3);
    // The cap comes before the narrowing cast: without it, 300 would wrap round to key 44.
    const auto key = static_cast<std::uint8_t>(std::min<std::uint64_t>(arg_usize(a, 2), 127));
    std::string track_name;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (s < p.tracks.size()) track_name = p.tracks[s].name;
    }
    std::vector<float> stereo;
    daw::TrackPartRequest req;
    req.track = s;
    req.note_mode = true;
    req.key = key;
    DawReply fail = render_part(st, req, stereo);
    if (fail.value.kind != DawValue::None) return fail;
    // The played key is known here, so its frequency is passed as the hint instead of leaving the
    // pitch to be found unaided.
    return resample(st, target, daw::mono_mixdown(stereo, 2), st.sample_rate(), frames, key_hz(key),
                    track_name + " " + daw::note_label(key));
}

DawReply wt_from_file(DawState& st, const DawArgs& a) {
    const std::string path = arg_str(a, 1);
    auto decoded = daw::decode_sample_file(path);
    if (auto* err = std::get_if<std::string>(&decoded)) {
        st.status = "Resample to wavetable: " + *err;
        return daw_number_list({0.0});
    }
    const daw::SamplePtr& sample = std::get<daw::SamplePtr>(decoded);
    std::string name = path_file_name(path);
    // Drops only the last extension, so "pad.v2.wav" becomes "pad.v2". A name whose only dot comes
    // first, such as ".wav", is left whole.
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.empty()) name = "sample";
    return resample(st, arg_usize(a, 0), daw::mono_mixdown(sample->values, 2), static_cast<float>(sample->rate),
                    arg_usize(a, 2), std::nullopt, name);
}

// A clip rendered, trimmed and written as a WAV, played from a new sampler
// track whose root and fine tune come from the audio's pitch.
DawReply wt_bounce_sampler(DawState& st, const DawArgs& a) {
    const std::uint64_t t = arg_usize(a, 0), c = arg_usize(a, 1);
    std::string track_name, clip_name;
    double clip_start = 0.0, len = 0.0;
    std::uint32_t color = 0;
    std::optional<float> hint;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (t >= p.tracks.size() || c >= p.tracks[t].clips.size()) return DawValue::num(-1);
        const daw::Clip& clip = p.tracks[t].clips[c];
        track_name = p.tracks[t].name;
        clip_name = clip.name;
        clip_start = clip.start;
        len = clip.len;
        color = p.tracks[t].color;
        if (!clip.is_audio()) hint = longest_note_hz(clip);
    }
    daw::TrackPartRequest req;
    req.track = t;
    req.clip_mode = true;
    req.clip = c;
    auto rendered = daw::render_track_part(st.shared(), st.project_path, st.audio_cache, req);
    if (auto* err = std::get_if<std::string>(&rendered)) {
        st.status = "Bounce to Sampler: " + *err;
        return DawValue::num(-1);
    }
    std::vector<float>& buf = std::get<std::vector<float>>(rendered);
    const float rate = st.sample_rate();
    const std::size_t frames = buf.size() / 2;
    std::size_t keep = frames;
    // Searches backwards for the last sample above 0.0001 and keeps its whole frame plus 0.05 s of
    // tail. If that sample has index 9601 at 48000 Hz, keep becomes 4801 and then 7201 frames. The
    // sum is capped at the rendered length, and a fully silent render is kept whole.
    for (std::size_t i = buf.size(); i-- > 0;)
        if (std::abs(buf[i]) > 0.0001f) {
            keep = i / 2 + 1;
            break;
        }
    keep = std::min(frames, keep + static_cast<std::size_t>(0.05f * rate));
    std::vector<float> trimmed(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(2 * keep));
    const std::string name = clip_name.empty() ? track_name : track_name + " " + clip_name;
    const auto folder = daw::export_folder(st.project_path, "audio");
    const std::string path = daw::unique_wav_path(folder, daw::wavetable_name_from_text(name + " bounce"));
    const auto wav_rate = static_cast<std::uint32_t>(std::clamp(rate, 0.0f, 4294967295.0f));
    if (auto err = daw::write_audio_file(path, trimmed, wav_rate, "wav", 24, 1.0f)) return DawReply::fail(*err);
    std::uint8_t root = 60;
    float tune = 0.0f;
    const std::vector<float> mono = daw::mono_mixdown(trimmed, 2);
    if (auto f = daw::estimate_cycle_pitch(mono, rate, hint.has_value(), hint.value_or(0.0f))) {
        // x is the detected pitch as a fractional key. At x = 69.3 the root is 69 and tune is -30
        // cents, which brings the sharp sample down to its root. If no pitch is found, root 60 and
        // tune 0 remain.
        const float x = 12.0f * std::log2(*f / 440.0f) + 69.0f;
        root = static_cast<std::uint8_t>(std::clamp(std::lround(x), 0L, 127L));
        tune = (static_cast<float>(root) - x) * 100.0f;
    }
    auto sampler = std::make_unique<daw::Sampler>(rate);
    daw::Zone zone;
    zone.name = name;
    zone.file = path;
    zone.root = root;
    zone.tune = tune;
    zone.end = static_cast<std::uint32_t>(std::min<std::size_t>(keep, 0xFFFFFFFFu));
    auto sample = std::make_shared<daw::DecodedSample>();
    // The buffer is moved away here, so the file writing and the mono mix for pitch detection have
    // to come first.
    sample->values = std::move(trimmed);
    sample->rate = wav_rate;
    sampler->add_zone(zone, sample);
    daw::Track track = daw::track_new(name + " (sampler)", false, color, std::move(sampler));
    track.instrument_kind = "sampler";
    daw::Clip clip = daw::clip_new(clip_name + " bounce", clip_start, len);
    // One note on the root key spans the whole clip, so the new track plays the bounce at its
    // original pitch, at the place of the original clip.
    daw::Note note;
    note.start = 0.0;
    note.len = len;
    note.key = root;
    note.vel = 0.9f;
    clip.notes.push_back(note);
    track.clips.push_back(std::move(clip));
    double index = -1.0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // A project that already has 256 tracks gets no new one. The index then stays -1, and
        // neither the status nor the edit mark is touched.
        if (p.tracks.size() < 256) {
            index = static_cast<double>(p.tracks.size());
            p.tracks.push_back(std::move(track));
        }
    }
    if (index >= 0.0) {
        std::string cents;
        // Differences under one cent are not shown. std::to_chars writes the minus sign itself, so
        // only the plus has to be added.
        if (std::abs(tune) >= 1.0f) {
            char b[32];
            const auto r = std::to_chars(b, b + sizeof b, tune);
            cents = std::string(tune > 0.0f ? " +" : " ") + std::string(b, r.ptr) + " cents";
        }
        st.status = "Bounced " + name + " to a Sampler track (root " + daw::note_label(root) + cents +
                    "): play it on the keys, or mute the original";
        st.edited();
    }
    return DawValue::num(index);
}

struct Row {
    std::string_view name;
    DawReply (*fn)(DawState&, const DawArgs&);
};
constexpr Row kRows[] = {
    {"daw_wt_load", wt_load},         {"daw_wt_info", wt_info},           {"daw_wt_unload", wt_unload},
    {"daw_wt_from_clip", wt_from_clip}, {"daw_wt_from_note", wt_from_note}, {"daw_wt_from_file", wt_from_file},
    {"daw_wt_bounce_sampler", wt_bounce_sampler},
};

}  // namespace

// These names repeat those in kRows, and a command added to one list has to be added to the other
// as well.
std::span<const std::string_view> wt_command_names() {
    static constexpr std::string_view kNames[] = {"daw_wt_load",      "daw_wt_info",      "daw_wt_unload",
                                                  "daw_wt_from_clip", "daw_wt_from_note", "daw_wt_from_file",
                                                  "daw_wt_bounce_sampler"};
    return kNames;
}

DawReply wt_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    for (const Row& r : kRows)
        if (r.name == name) return r.fn(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
