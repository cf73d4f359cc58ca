// The slicer's text commands and queries: slice edits, loading, the song
// sync, the reports the editor draws from, and the kits.
#include <algorithm>
#include <cmath>
#include <limits>

#include "daw/analysis/audio_onsets.h"
#include "daw/analysis/slice_points.h"
#include "daw/inst/preset_names.h"
#include "daw/sampler/buffer_kernels.h"
#include "daw/slicer/slicer_presets.h"
#include "daw/slicer/slicer_selections.h"
#include "daw/slicer/tovu_slicer.h"
#include "platform/number_cast.h"

namespace tovu::daw {
namespace {

// A missing argument reads as 0, so a short command acts on slice 0 or field 0 instead of failing.
double number_at(std::span<const double> v, std::size_t i) { return i < v.size() ? v[i] : 0.0; }

// Toward zero; negative and not-a-number values give 0.
std::uint64_t truncated(double v) { return v > 0 ? platform::saturate_u64(std::trunc(v)) : 0; }

// NaN is replaced first because std::clamp passes it through and casting it to an integer is
// undefined.
std::uint32_t frame_of(double v) {
    return static_cast<std::uint32_t>(std::trunc(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 4294967295.0)));
}

// True when each slice ends exactly where the next starts, and also for an empty list or a single
// slice.
bool contiguous(const std::vector<SlicerSlice>& slices) {
    for (std::size_t i = 0; i + 1 < slices.size(); ++i)
        if (slices[i].end != slices[i + 1].start) return false;
    return true;
}

}  // namespace

std::span<const std::string_view> TovuSlicer::preset_names() const { return slicer_preset_names(); }

// An unknown name changes nothing. Otherwise the parameters go back to their defaults before the
// kit's own values are laid over them, so nothing from the previous kit lingers in a parameter the
// new one does not name.
void TovuSlicer::load_preset(std::string_view name) {
    const SlicerPreset* preset = find_slicer_preset(name);
    if (!preset) return;
    for (std::size_t i = 0; i < kSlcParamCount; ++i) params_[i] = kSlicerParams[i].value;
    // The choke group belongs to slices, not to the parameters, so it is held here until
    // load_audio has run and is then written to the slices present.
    std::optional<float> choke;
    for (const auto& [key, value] : preset->params) {
        if (key == "choke") {
            choke = value;
            continue;
        }
        for (std::size_t i = 0; i < kSlcParamCount; ++i)
            if (kSlicerParams[i].name == key) params_[i] = clamp01(value);
    }
    slices_.clear();
    keep_slices_ = false;
    load_audio(preset_sample_path(*preset), false);
    if (choke) {
        const auto group = static_cast<std::uint8_t>(std::trunc(std::clamp(*choke, 0.0f, 255.0f)));
        for (SlicerSlice& s : slices_) s.choke = group;
    }
    // Stored in the table's own spelling, since the lookup above ignores case while query() looks
    // for an exact match.
    kit_name = std::string(preset->name);
}

std::string TovuSlicer::preset_info(std::string_view name) const {
    const SlicerPreset* preset = find_slicer_preset(name);
    if (!preset) return {};
    return std::string(preset->description) + " How to use it: " + std::string(preset->how);
}

std::vector<PresetEntry> TovuSlicer::preset_entries() const {
    std::vector<PresetEntry> out;
    for (const SlicerPreset& p : slicer_presets())
        out.push_back({std::string(p.name), std::string(slicer_preset_category(p))});
    return out;
}

std::string TovuSlicer::query(std::string_view key) const {
    if (key == "kit") return kit_name;
    if (key == "ref") return std::to_string(tune_ref);
    if (key == "how" || key == "preset") {
        const SlicerPreset* p = slicer_preset_named_exactly(kit_name);
        if (!p) return {};
        return std::string(key == "how" ? p->how : p->description);
    }
    if (key == "file" || key == "config") return loaded_path_;
    if (key == "error") return error_;
    if (key == "modes") {
        std::string out;
        for (std::string_view m : kSlicerModes) {
            if (!out.empty()) out += '\n';
            out += m;
        }
        return out;
    }
    if (key == "timeline") {
        std::string out;
        for (const std::string& line : chord_span_lines(timeline_)) {
            if (!out.empty()) out += '\n';
            out += line;
        }
        return out;
    }
    return {};
}

std::optional<double> TovuSlicer::position_beat() const {
    if (!position_anchor_) return std::nullopt;
    return position_anchor_->first;
}

// Dispatches on the name and replies with plain numbers. A name not handled here goes on to
// edit_command, which replies with an empty vector if it does not know it either. A true result
// from load_audio means failure: "open" then replies -1, "load" replies 0.
std::vector<double> TovuSlicer::command(std::string_view name, std::span<const double> v, std::string_view text) {
    const auto at = [&](std::size_t i) { return number_at(v, i); };
    if (name == "open") {
        slices_.clear();
        keep_slices_ = false;
        kit_name.clear();
        if (load_audio(std::string(text), false)) return {-1.0};
        return {static_cast<double>(slices_.size())};
    }
    if (name == "load") {
        // "load" puts new audio under the slices that exist, while "open" discards them first and
        // cuts afresh.
        const bool keep = keep_slices_ || !slices_.empty();
        return {load_audio(std::string(text), keep) ? 0.0 : 1.0};
    }
    if (name == "bpm")
        return {source_bpm_, static_cast<double>(audio_frames()), audio_ ? static_cast<double>(source_rate_) : 48000.0};
    if (name == "count") return {static_cast<double>(slices_.size())};
    if (name == "reslice") {
        reanalyse();
        return {static_cast<double>(slices_.size())};
    }
    if (name == "sync") {
        // A tempo of 1 or less keeps the song tempo already held. The numbers after it are read in
        // pairs; the empty check matters because subspan(1) on an empty span is undefined.
        if (at(0) > 1) song_bpm_ = at(0);
        set_plan(position_key_pairs(v.empty() ? v : v.subspan(1), 2));
        rebuild_stretch();
        return {static_cast<double>(plan_.size()), static_cast<double>(pitch_cache_.size())};
    }
    if (name == "roll") {
        std::vector<double> out;
        for (const Note& n : roll_pattern(at(0) > 1 ? at(0) : song_bpm_, truncated(at(1)), truncated(at(2)))) {
            out.push_back(n.start);
            out.push_back(n.len);
            out.push_back(n.key);
            out.push_back(n.vel);
        }
        return out;
    }
    if (name == "bake") {
        // Cents arrive from outside: past four octaves the resampled copy
        // would grow without bound, so they are held to that range.
        const double c = std::isnan(at(1)) ? 0.0 : std::clamp(std::round(at(1)), -4800.0, 4800.0);
        const auto baked = bake_slice(truncated(at(0)), static_cast<std::int32_t>(c));
        if (!baked) return {};
        // Three header numbers come before the mono samples: the rate, then the loop start and
        // end, both -1 when the slice does not loop. A looping slice of 500 samples at 48000
        // begins 48000, 0, 500.
        std::vector<double> out = {static_cast<double>(baked->rate), baked->looping ? 0.0 : -1.0,
                                   baked->looping ? static_cast<double>(baked->samples.size()) : -1.0};
        out.insert(out.end(), baked->samples.begin(), baked->samples.end());
        return out;
    }
    if (name == "peaks") return peaks(v);
    if (name == "slices") return slices_report();
    if (name == "tracker") return tracker_report(v);
    if (name == "timeline") {
        timeline_ = chord_spans_from_numbers(v, truncated(at(0)));
        return {static_cast<double>(timeline_.size())};
    }
    if (name == "reference") {
        tune_ref = truncated(at(0));
        return {1.0};
    }
    return edit_command(name, v);
}

// Edits that move slice borders rebuild the list through set_slices_from_positions; the others
// write fields in place and drop the shifted copies in pitch_cache_ that they make stale. With no
// audio the frame count is taken as 1, so "set" holds a start to 0 and an end to 1.
std::vector<double> TovuSlicer::edit_command(std::string_view name, std::span<const double> v) {
    const auto at = [&](std::size_t i) { return number_at(v, i); };
    const std::uint64_t frames = audio_ ? audio_frames() : 1;
    if (name == "set") {
        const std::uint64_t i = truncated(at(0));
        if (i >= slices_.size()) return {0.0};
        // Limited before the narrowing to int, where a huge number could otherwise wrap round to a
        // valid field.
        const int field = static_cast<int>(std::min<std::uint64_t>(truncated(at(1)), kSliceFieldCount));
        // Read before the edit, because a new start or end can itself open a gap.
        const bool was_contiguous = contiguous(slices_);
        slice_set_field(slices_[i], field, at(2), frames);
        const auto drop_shifts = [&] { std::erase_if(pitch_cache_, [&](const auto& e) { return e.first.first == i; }); };
        // Cached copies are keyed by slice index first, so fields from 4 up drop the copies of
        // this one slice. Fields 2 and 3 leave the cache as it is.
        if (field >= 4) {
            drop_shifts();
        } else if (field <= 1) {
            // Gapless slices are rebuilt from their starts so that neighbours follow the moved
            // border. Slices that already had gaps keep them, and just the pitches and this
            // slice's copies are renewed.
            if (was_contiguous) {
                set_slices_from_positions(slice_starts(slices_));
            } else {
                compute_slice_pitches();
                drop_shifts();
            }
        }
        return {1.0};
    }
    if (name == "set_all") {
        const int field = static_cast<int>(std::min<std::uint64_t>(truncated(at(0)), kSliceFieldCount));
        for (SlicerSlice& s : slices_) slice_set_field(s, field, at(1), frames);
        pitch_cache_.clear();
        return {1.0};
    }
    if (name == "add") {
        if (slices_.size() >= kSlicerMaxSlices) return {-1.0};
        std::uint32_t x = frame_of(at(0));
        // The new cut is drawn to a zero crossing near the requested frame. The frame check keeps
        // mono.size() - 1 from wrapping round on empty audio.
        if (audio_ && audio_frames() > 0) {
            const std::vector<float> mono = mono_mixdown(*audio_, 2);
            x = static_cast<std::uint32_t>(
                nearest_zero_crossing_in(mono, std::min<std::size_t>(x, mono.size() - 1), 64));
        }
        std::vector<std::uint32_t> starts = slice_starts(slices_);
        starts.push_back(x);
        set_slices_from_positions(std::move(starts));
        params_[kSlcMode] = 1.0f;
        // The new start was appended out of order, so its slice is found by value; -1 means no
        // slice begins at that frame.
        for (std::size_t i = 0; i < slices_.size(); ++i)
            if (slices_[i].start == x) return {static_cast<double>(i)};
        return {-1.0};
    }
    if (name == "del") {
        const std::uint64_t i = truncated(at(0));
        // The last remaining slice cannot be deleted.
        if (i >= slices_.size() || slices_.size() < 2) return {0.0};
        set_slices_from_positions(slice_starts_except(slices_, i));
        params_[kSlcMode] = 1.0f;
        return {1.0};
    }
    if (name == "move") {
        const std::uint64_t i = truncated(at(0));
        if (i >= slices_.size()) return {-1.0};
        // A start stays at least 16 frames from the starts on either side. With neighbours at 1000
        // and 2000 the range is 1016 to 1984, so a request for 3000 gives 1984 and one for 500
        // gives 1016.
        const std::uint64_t low = i == 0 ? 0 : std::uint64_t{slices_[i - 1].start} + 16;
        std::uint64_t high;
        if (i + 1 < slices_.size()) {
            const std::uint32_t next = slices_[i + 1].start;
            // The subtraction is unsigned, so a next start below 16 is handled apart to keep it
            // from wrapping.
            high = next < 16 ? 0 : next - 16;
        } else {
            high = audio_ ? audio_frames() : 0;
        }
        const std::uint64_t x = frame_of(at(1));
        // When the neighbours lie too close for both margins, the lower one wins: starts at 1000
        // and 1020 give 1016, though the upper limit is 1004.
        const std::uint64_t start = x < low ? low : std::min(x, std::max(high, low));
        slices_[i].start = static_cast<std::uint32_t>(std::min<std::uint64_t>(start, UINT32_MAX));
        set_slices_from_positions(slice_starts(slices_));
        params_[kSlcMode] = 1.0f;
        return {static_cast<double>(i)};
    }
    return {};
}

// Gives a low and a high value for each of n equal windows, n held between 8 and 4096. For 100
// frames and 8 windows, the second covers frames 12 to 24.
std::vector<double> TovuSlicer::peaks(std::span<const double> v) const {
    if (!audio_) return {};
    const std::uint64_t n = v.empty() ? 8 : std::clamp<std::uint64_t>(truncated(v[0]), 8, 4096);
    const std::vector<float>& buf = *audio_;
    const std::uint64_t frames = audio_frames();
    std::vector<double> out;
    out.reserve(2 * n);
    for (std::uint64_t w = 0; w < n; ++w) {
        const std::uint64_t a = frames * w / n;
        // At least one frame per window: when there are fewer frames than windows, frames are
        // repeated instead of leaving empty windows.
        const std::uint64_t b = std::min(frames, std::max(frames * (w + 1) / n, a + 1));
        // Long windows are sampled, not read in full: 1000 frames give a step of 3 and 334 reads.
        // A peak between two reads can be missed.
        const std::uint64_t step = b - a < 256 ? 1 : (b - a) / 256;
        // Both start at 0, so the pair always spans the zero line, even for a window that lies
        // wholly on one side.
        float lo = 0, hi = 0;
        for (std::uint64_t k = a; k < b; k += step) {
            const float m = (buf[2 * k] + buf[2 * k + 1]) * 0.5f;
            if (std::isnan(m)) continue;
            lo = std::min(lo, m);
            hi = std::max(hi, m);
        }
        out.push_back(lo);
        out.push_back(hi);
    }
    return out;
}

// Each slice gives its fields in number order, then the detected pitch, its confidence and the
// pitch as tuned at the current position, with beat 0 used when there is none. Readers step
// through the reply by a fixed width, so a new field shifts everything after it.
std::vector<double> TovuSlicer::slices_report() const {
    const double beat = position_beat().value_or(0.0);
    std::vector<double> out;
    out.reserve(17 * slices_.size());
    for (const SlicerSlice& s : slices_) {
        for (int f = 0; f < kSliceFieldCount; ++f) out.push_back(slice_get_field(s, f));
        out.push_back(s.has_pitch ? s.pitch : -1.0);
        out.push_back(s.has_pitch ? s.pitch_confidence : 0.0);
        // Pitch 60 with 50 cents, -12 semitones and no tuning correction gives 48.5.
        out.push_back(s.has_pitch ? s.pitch + s.cents / 100.0 + s.semis + tuning_correction(s, beat) : -1.0);
    }
    return out;
}

// Takes pairs of position and key, and gives five numbers for each pair, also for a key with no
// slice, so replies line up with requests. A leftover single number is ignored.
std::vector<double> TovuSlicer::tracker_report(std::span<const double> v) const {
    const int root = root_key();
    std::vector<double> out;
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
        // Widened to 64 bits before the root is taken off, since a saturated 32-bit key could
        // overflow in the subtraction.
        const std::int64_t index = static_cast<std::int64_t>(platform::saturate_i32(std::trunc(v[i + 1]))) - root;
        if (index < 0 || static_cast<std::uint64_t>(index) >= slices_.size()) {
            out.insert(out.end(), {-1.0, 0.0, 0.0, 0.0, 0.0});
            continue;
        }
        const SlicerSlice& s = slices_[static_cast<std::size_t>(index)];
        double t = s.cents / 100.0 + s.semis;
        if (s.has_pitch) t += tuning_correction(s, v[i]);
        // The second number is the total shift in cents: 2 semitones and -30 cents give 170. The
        // third is 1 for a gated or a looping slice.
        out.insert(out.end(), {static_cast<double>(index), std::round(t * 100), s.gate ? 1.0 : (s.loop ? 1.0 : 0.0),
                               s.loop ? 1.0 : 0.0, static_cast<double>(s.choke)});
    }
    return out;
}

}  // namespace tovu::daw
