/*
 * Turns a loaded file into slices that the keys can play and prepares their audio ahead of time.
 * load_audio finds the tempo, then either fits the present slices or has reanalyse choose start
 * positions, which set_slices_from_positions turns into slices with measured pitches. set_plan
 * lists the slice and cents pairs the notes will need, and rebuild_stretch makes a shifted copy
 * for each, so it has to run after the plan is set. Those copies are keyed by slice number and
 * cents; a change of slices, audio or stretched buffer therefore has to clear them.
 */
#include "daw/slicer/tovu_slicer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "daw/analysis/audio_onsets.h"
#include "daw/analysis/sample_pitch.h"
#include "daw/analysis/slice_points.h"
#include "daw/analysis/tempo_estimate.h"
#include "daw/chops/chop_slicing.h"
#include "daw/sampler/buffer_kernels.h"
#include "daw/sampler/time_stretch.h"
#include "daw/slicer/slicer_audio_cache.h"
#include "daw/slicer/slicer_presets.h"
#include "daw/slicer/slicer_selections.h"
#include "platform/number_cast.h"

namespace tovu::daw {

// Maps 0..1 onto the whole numbers 0 to steps by rounding: 0.5 with 4 steps is 2. A non-finite
// value counts as 0, which keeps the cast defined.
int slicer_step(float v, int steps) {
    const float x = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    return static_cast<int>(std::round(x * static_cast<float>(steps)));
}

TovuSlicer::TovuSlicer(float sample_rate) : sample_rate_(sample_rate) {
    for (std::size_t i = 0; i < kSlcParamCount; ++i) params_[i] = kSlicerParams[i].value;
}

int TovuSlicer::mode() const { return std::min(slicer_step(params_[kSlcMode], 4), 4); }
int TovuSlicer::root_key() const { return std::clamp(slicer_step(params_[kSlcRoot], 127), 0, 127); }

ParamViews TovuSlicer::params() const { return slicer_param_list(kSlicerParams, params_); }

void TovuSlicer::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    for (std::size_t i = 0; i < kSlcParamCount; ++i) {
        if (kSlicerParams[i].name != name) continue;
        const float before = params_[i];
        params_[i] = clamp01(value);
        // The parameters up to count decide where slices begin, so a real change slices again.
        // Manual mode, number 4, and slices marked as kept are left alone, since this could
        // replace the user's own cuts.
        if (i <= kSlcCount && params_[i] != before && !keep_slices_ && audio_ && mode() < 4) reanalyse();
        return;
    }
}

// The correction is based on the pitch as heard, with the slice's own transposition included, and
// the callers add it in semitones on top of that transposition.
float TovuSlicer::tuning_correction(const SlicerSlice& slice, double beat) const {
    const int tune = std::min(slicer_step(params_[kSlcTune], 2), 2);
    const float sounding = slice.pitch + slice.cents / 100.0f + slice.semis;
    return chord_tune_offset(timeline_, tune, params_[kSlcAmount], sounding, beat);
}

// Stored twice: the next note takes this beat exactly, while later ones count rendered frames from
// the anchor.
void TovuSlicer::set_position(double beat) {
    pending_position_ = beat;
    position_anchor_ = std::make_pair(beat, frames_rendered_);
}

void TovuSlicer::set_tempo(double bpm) {
    // The comparison also rejects NaN, so the tempo stays usable as a divisor and factor.
    if (bpm > 1) song_bpm_ = bpm;
}

// Voices, shifted copies and the stretched buffer are dropped before decoding, as they belong to
// the previous audio. On failure the error text is returned and no audio remains, but the slices
// stay in place.
std::optional<std::string> TovuSlicer::load_audio(const std::string& path, bool keep) {
    loaded_path_ = path;
    std::replace(loaded_path_.begin(), loaded_path_.end(), '\\', '/');
    voices_.clear();
    pitch_cache_.clear();
    stretched_.reset();
    auto got = slicer_audio_for(path);
    if (auto* err = std::get_if<std::string>(&got)) {
        error_ = *err;
        audio_.reset();
        return error_;
    }
    SlicerAudio a = std::get<SlicerAudio>(std::move(got));
    audio_ = std::move(a.buffer);
    source_rate_ = a.rate;
    error_.clear();
    // The tempo written in the name wins over a measured one.
    const std::string stem = std::filesystem::path(loaded_path_).stem().string();
    // Zero means unknown: the beat grid then assumes 120 and no stretching takes place. This has
    // to be settled before reanalyse, which reads it.
    source_bpm_ = 0;
    if (auto named = tempo_from_name(stem)) {
        source_bpm_ = *named;
    } else if (auto measured = measure_tempo(*audio_, source_rate_); measured && measured->confidence > 0.05) {
        source_bpm_ = measured->bpm;
    }
    if (keep && !slices_.empty()) {
        fit_slices_to_audio();
        compute_slice_pitches();
    } else {
        reanalyse();
    }
    keep_slices_ = false;
    rebuild_stretch();
    return std::nullopt;
}

// Moves each slice inside the file and keeps it at least one frame long. With 1000 frames, a slice
// from 1500 to 2000 becomes 999 to 1000.
void TovuSlicer::fit_slices_to_audio() {
    const std::uint64_t frames = audio_frames();
    for (SlicerSlice& s : slices_) {
        const std::uint64_t start = frames == 0 ? 0 : std::min<std::uint64_t>(s.start, frames - 1);
        const std::uint64_t end =
            s.end > s.start ? std::min<std::uint64_t>(s.end, std::max(frames, start + 1)) : start + 1;
        // Capping the start one below the maximum leaves room for an end above it in 32 bits.
        s.start = static_cast<std::uint32_t>(std::min<std::uint64_t>(start, UINT32_MAX - 1));
        s.end = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, UINT32_MAX));
    }
}

void TovuSlicer::reanalyse() {
    if (!audio_) return;
    const std::span<const float> samples(*audio_);
    std::vector<std::uint32_t> starts;
    switch (mode()) {
    case 0: {
        const float gap = params_[kSlcGap];
        // The gap rises quadratically, giving fine control at the low end: 0 gives 0.01, the
        // default 0.25 about 0.041 and 1 gives 0.5.
        starts = detect_transients(samples, source_rate_, params_[kSlcSens], 0.49f * gap * gap + 0.01f,
                                   params_[kSlcSnap] > 0.5f);
        break;
    }
    case 1: {
        static constexpr unsigned kDivisions[] = {1, 2, 4};
        starts = beat_grid_positions(samples, source_rate_, source_bpm_ > 1 ? source_bpm_ : 120.0,
                                     kDivisions[std::min(slicer_step(params_[kSlcGrid], 2), 2)]);
        break;
    }
    case 2: {
        // The vocal chopper's syllables; plain onsets when it finds none.
        for (const chops::Chop& c : chops::build_vocal_chops(samples, source_rate_, 120.0, 0.0, {}).chops)
            starts.push_back(c.start_frame);
        if (starts.empty())
            for (const AudioOnset& o : find_audio_onsets(samples, source_rate_)) starts.push_back(o.frame);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        break;
    }
    case 3:
        // Yields 2 to 64 parts; the default 7/31 gives 14 + 2 = 16.
        starts = equal_positions(audio_frames(), static_cast<unsigned>(slicer_step(params_[kSlcCount], 62) + 2));
        break;
    default:
        // Manual cuts are never recomputed; only an empty list gets one slice over the whole file.
        if (!slices_.empty()) return;
        starts = {0};
        break;
    }
    set_slices_from_positions(std::move(starts));
}

// Takes starts in any order, with duplicates or positions past the end, and makes adjoining slices
// of them, each ending where the next begins and the last at the end of the file.
void TovuSlicer::set_slices_from_positions(std::vector<std::uint32_t> starts) {
    const std::uint64_t frames = audio_frames();
    std::erase_if(starts, [&](std::uint32_t s) { return s >= frames; });
    std::sort(starts.begin(), starts.end());
    std::vector<std::uint32_t> kept;
    // Starts closer than 8 frames to the last one kept are dropped: 0, 5, 8, 12 leaves 0 and 8.
    // Sorting first keeps the unsigned difference from wrapping.
    for (std::uint32_t s : starts)
        if (kept.empty() || s - kept.back() >= 8) kept.push_back(s);
    if (kept.size() > kSlicerMaxSlices) kept.resize(kSlicerMaxSlices);
    if (frames > 0 && kept.empty()) kept.push_back(0);
    std::vector<SlicerSlice> next;
    next.reserve(kept.size());
    for (std::size_t j = 0; j < kept.size(); ++j) {
        // A slice that begins at the same frame as before keeps its gain, tuning and other
        // settings; only its end is set anew.
        const auto old = std::find_if(slices_.begin(), slices_.end(),
                                      [&](const SlicerSlice& s) { return s.start == kept[j]; });
        SlicerSlice s = old != slices_.end() ? *old : SlicerSlice{};
        s.start = kept[j];
        s.end = j + 1 < kept.size() ? kept[j + 1] : static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, UINT32_MAX));
        next.push_back(s);
    }
    slices_ = std::move(next);
    compute_slice_pitches();
    pitch_cache_.clear();
}

void TovuSlicer::compute_slice_pitches() {
    if (!audio_) return;
    const std::vector<float> mono = mono_mixdown(*audio_, 2);
    for (SlicerSlice& s : slices_) {
        const std::size_t end = std::min<std::size_t>(mono.size(), s.end);
        const std::optional<ChopPitch> p =
            s.start < end ? detect_sample_pitch(mono, s.start, end, source_rate_) : std::nullopt;
        // When no pitch is found the old figures remain, so readers must check this flag first, as
        // start_voice and set_plan do.
        s.has_pitch = p.has_value();
        if (!p) continue;
        s.pitch = p->pitch;
        s.pitch_confidence = p->confidence;
        s.pitch_figures = {p->voiced, p->spread};
    }
}

// Order matters here: the stretched buffer is settled first because the shifted copies are cut
// from it. Both steps reuse what still fits, since stretching and shifting whole buffers is
// costly.
void TovuSlicer::rebuild_stretch() {
    double ratio = 1.0;
    if (params_[kSlcStretch] >= 0.5f && source_bpm_ > 1 && song_bpm_ > 1) ratio = fit_tempo(source_bpm_, song_bpm_).ratio;
    if (std::abs(ratio - 1) > 0.0001) {
        // A ratio within 0.0001 of the present one keeps the existing buffer. A new one makes
        // every shifted copy stale, because they came from the previous buffer.
        if (!(stretched_ && std::abs(stretch_ratio_ - ratio) <= 0.0001) && audio_) {
            stretched_ = std::make_shared<const std::vector<float>>(time_stretch(*audio_, ratio));
            stretch_ratio_ = ratio;
            pitch_cache_.clear();
        }
    } else if (stretched_) {
        stretched_.reset();
        pitch_cache_.clear();
    }
    // With keeplen off, pitch comes from playback speed alone and start_voice ignores the copies.
    if (params_[kSlcKeeplen] < 0.5f || !audio_) {
        pitch_cache_.clear();
        return;
    }
    const bool use_stretch = params_[kSlcStretch] >= 0.5f && stretched_;
    const StereoBuffer& buffer = use_stretch ? stretched_ : audio_;
    const double factor = use_stretch ? stretch_ratio_ : 1.0;
    // Copies still in the plan survive, so a small change to the song shifts only the new pairs.
    std::erase_if(pitch_cache_, [&](const auto& entry) {
        return std::find(plan_.begin(), plan_.end(), PitchPlanEntry{entry.first.first, entry.first.second}) ==
               plan_.end();
    });
    const std::size_t frames = buffer->size() / 2;
    for (const PitchPlanEntry& p : plan_) {
        // An untransposed slice plays straight from the buffer. The plan may also come from saved
        // state, so its slice numbers are checked here before indexing.
        if (p.cents == 0 || p.slice >= slices_.size() || pitch_cache_.count({p.slice, p.cents})) continue;
        const SlicerSlice& s = slices_[p.slice];
        const auto start = static_cast<std::size_t>(s.start * factor);
        const auto end = std::min(frames, static_cast<std::size_t>(s.end * factor));
        if (start + 8192 >= end) continue;  // short slices are resampled as they play
        // Offsets and lengths are doubled because each frame holds a left and a right sample.
        pitch_cache_[{p.slice, p.cents}] = std::make_shared<const std::vector<float>>(pitch_shift_semitones(
            std::span<const float>(*buffer).subspan(2 * start, 2 * (end - start)), p.cents / 100.0));
    }
}

// Repeats the pitch sum of start_voice for each note, and the two must stay alike or playback
// would miss the prepared copies. With chord tuning, one slice can need different cents at
// different beats and so take several entries.
void TovuSlicer::set_plan(std::span<const std::pair<double, std::uint8_t>> notes) {
    const int root = root_key();
    std::vector<PitchPlanEntry> plan;
    for (const auto& [beat, key] : notes) {
        if (key < root) continue;
        const auto index = static_cast<std::size_t>(key - root);
        if (index >= slices_.size()) continue;
        const SlicerSlice& s = slices_[index];
        double t = s.cents / 100.0 + s.semis;
        if (s.has_pitch) t += tuning_correction(s, beat);
        const std::int32_t c = platform::saturate_i32(std::round(t * 100));
        const PitchPlanEntry e{index, c};
        // Zero shifts need no copy, and repeats are stored once, so the bound counts distinct
        // pairs.
        if (c != 0 && std::find(plan.begin(), plan.end(), e) == plan.end()) plan.push_back(e);
        if (plan.size() >= kSlicerMaxPlan) break;
    }
    plan_ = std::move(plan);
}

std::unique_ptr<TovuSlicer> slicer_with_slices(float sample_rate, const std::string& path,
                                               std::vector<SlicerSlice> slices,
                                               std::span<const std::pair<std::string, float>> params) {
    auto slicer = std::make_unique<TovuSlicer>(sample_rate);
    for (const auto& [name, value] : params) slicer->set_param(name, value);
    // Set after the caller's parameters so that it overrides their mode: 1 is manual, which keeps
    // later parameter changes from cutting the file again.
    slicer->set_param("mode", 1.0f);
    if (slices.size() > kSlicerMaxSlices) slices.resize(kSlicerMaxSlices);
    slicer->slices_mut() = std::move(slices);
    // The slices and this flag are in place before loading, where the keep argument makes
    // load_audio fit them to the file. An empty list still ends up with one slice over the whole
    // file.
    slicer->set_keep_slices(true);
    // A returned value means the load failed. The path the caller gave is then recorded with
    // forward slashes, in place of the resolved one that load_audio stored.
    if (!path.empty() && slicer->load_audio(resolve_sample_path(path), true)) {
        std::string given = path;
        std::replace(given.begin(), given.end(), '\\', '/');
        slicer->set_loaded_path(std::move(given));
    }
    return slicer;
}

}  // namespace tovu::daw
