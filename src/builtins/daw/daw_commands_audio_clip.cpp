// Clips made from files, and the waveform queries of audio clips. Files are
// decoded before the engine is locked; envelopes are computed once per
// decoded source and bin count and kept.
#include <algorithm>
#include <cmath>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_jobs.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_steps.h"
#include "daw/analysis/audio_onsets.h"
#include "daw/analysis/music_tempo.h"
#include "daw/import/midi_clip.h"
#include "daw/sampler/buffer_kernels.h"
#include "daw/util/sample_reductions.h"

namespace tovu::runtime {

namespace {

constexpr std::size_t kMaxBins = 4096;
constexpr std::size_t kWaveBins = 2048;

std::size_t bins_arg(const DawArgs& a, std::size_t i) {
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(arg_usize(a, i), 1, kMaxBins));
}

// The audio source of the clip at track 0, clip 1; null for MIDI clips.
daw::AudioSourcePtr audio_of(DawState& st, const DawArgs& a) {
    daw::Track* t = track_at(st.engine().project, a);
    const daw::Clip* c = t ? arg_clip_at(a, t->clips) : nullptr;
    return c && c->audio ? c->audio->source : nullptr;
}

// The clip's source is taken under the lock; the scan of its samples (which
// never change once decoded) runs after the lock is released.
daw::AudioSourcePtr clip_source(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    return audio_of(st, a);
}

const std::vector<float>& envelope(DawState& st, const daw::AudioSourcePtr& src, std::size_t bins) {
    auto key = std::make_pair(static_cast<const daw::AudioSource*>(src.get()), bins);
    auto it = st.peak_cache.find(key);
    if (it == st.peak_cache.end())
        it = st.peak_cache.emplace(key, DawState::PeakEntry{src, daw::peak_overview(src->samples(), bins)}).first;
    return it->second.peaks;
}

DawReply clip_add_audio(DawState& st, const DawArgs& a) {
    const std::string path = arg_str(a, 1);
    (void)import_job_take(st, path, true);
    auto got = audio_source_cached(st, path);
    if (auto* err = std::get_if<std::string>(&got)) {
        st.status = "Import failed: " + *err;
        return DawValue::num(-1);
    }
    const daw::AudioSourcePtr src = std::get<daw::AudioSourcePtr>(got);
    std::size_t index = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        const double secs = src->rate() > 0 ? static_cast<double>(src->frames()) / src->rate() : 0.0;
        const double len = std::max(secs * p.tempo_bpm / 60.0, 0.25);
        daw::Track* t = track_at(p, a);
        if (!t) return DawValue::num(-1);
        daw::Clip c = daw::clip_new(src->name(), std::max(arg_f64(a, 2), 0.0), len);
        daw::AudioClipContent content;
        content.source = src;
        c.audio = std::move(content);
        t->clips.push_back(std::move(c));
        index = t->clips.size() - 1;
        (void)daw::project_retime_audio_clips(p);
    }
    st.edited();
    return DawValue::num(static_cast<double>(index));
}

// The file is read with only the tempo taken under the lock, so playback
// never waits on the disk; the clip is appended under a second short hold.
DawReply clip_import_midi(DawState& st, const DawArgs& a) {
    const std::string path = arg_str(a, 1);
    const double start = std::max(arg_f64(a, 2), 0.0);
    double bpm = 120.0;
    {
        auto g = st.lock();
        bpm = st.engine().project.tempo_bpm;
    }
    auto made = daw::clip_from_midi_file(path, bpm, start);
    if (auto* err = std::get_if<std::string>(&made)) {
        st.status = "MIDI import failed: " + *err;
        return DawValue::num(-1);
    }
    std::size_t index = 0;
    {
        auto g = st.lock();
        daw::Track* t = track_at(st.engine().project, a);
        if (!t) return DawValue::num(-1);
        t->clips.push_back(std::move(std::get<daw::Clip>(made)));
        index = t->clips.size() - 1;
    }
    st.edited();
    return DawValue::num(static_cast<double>(index));
}

DawReply clip_file(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::AudioSourcePtr src = audio_of(st, a);
    return DawValue::str(src ? src->path() : std::string());
}

DawReply clip_peaks(DawState& st, const DawArgs& a) {
    const std::size_t bins = bins_arg(a, 2);
    daw::AudioSourcePtr src = clip_source(st, a);
    if (!src) return DawValue::items({});
    return value_list_from_f32s(envelope(st, src, bins));
}

DawReply clip_wave(DawState& st, const DawArgs& a) {
    const double from = arg_f64(a, 2), to = arg_f64(a, 3);
    const std::size_t count = bins_arg(a, 4);
    daw::AudioSourcePtr src = clip_source(st, a);
    if (!src) return DawValue::items({});
    const std::vector<float>& env = envelope(st, src, kWaveBins);
    std::vector<float> out(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
        const double u = from + (to - from) * static_cast<double>(i) / static_cast<double>(count);
        const double v = from + (to - from) * static_cast<double>(i + 1) / static_cast<double>(count);
        // Only a bucket wholly outside the source is empty; a view drawn
        // backwards (to below from) still shows its first bin.
        if (std::min(u, v) >= 1 || std::max(u, v) <= 0) continue;
        const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(std::floor(std::max(u, 0.0) * kWaveBins)),
                                                        kWaveBins - 1);
        std::size_t end = static_cast<std::size_t>(std::ceil(kWaveBins * std::min(v, 1.0)));
        end = std::max(std::min(end, kWaveBins), first + 1);
        float peak = 0.0f;
        for (std::size_t b = first; b < end; ++b) {
            if (!std::isnan(env[b])) peak = std::max(peak, env[b]);
        }
        out[i] = peak;
    }
    return value_list_from_f32s(out);
}

// The source's mono mix, (left + right) / 2, read by the music tempo
// estimate; 0 for a MIDI clip or too short a sound.
DawReply clip_detect_bpm(DawState& st, const DawArgs& a) {
    daw::AudioSourcePtr src = clip_source(st, a);
    if (!src) return DawValue::num(0);
    const std::vector<float> mono = daw::mono_mixdown(src->samples(), 2);
    return DawValue::num(static_cast<double>(daw::music_bpm(mono, src->rate())));
}

const DawCommand kDawCommandsAudioClipCommands[] = {
    {"daw_clip_add_audio", clip_add_audio}, {"daw_clip_import_midi", clip_import_midi},
    {"daw_clip_file", clip_file},           {"daw_clip_peaks", clip_peaks},
    {"daw_clip_wave", clip_wave},           {"daw_clip_detect_bpm", clip_detect_bpm},
};

}  // namespace

std::span<const DawCommand> daw_audio_clip_commands() { return kDawCommandsAudioClipCommands; }

}  // namespace tovu::runtime
