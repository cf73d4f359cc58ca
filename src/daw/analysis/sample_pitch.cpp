/*
 * Reduces a tracked pitch curve to one note by taking medians: detect_sample_pitch filters the
 * curve with voiced_midi_pitches, trims it, folds octaves and grades what is left.
 */
#include "daw/analysis/sample_pitch.h"

#include <algorithm>
#include <cmath>

#include "daw/vocal/pitch_track.h"
#include "seqhelp/level_maps.h"

namespace tovu::daw {

namespace {

// Takes a copy because it sorts; v must not be empty, or n / 2 - 1 would wrap.
float median_of(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5f;
}

}  // namespace

std::vector<float> voiced_midi_pitches(std::span<const float> hz) {
    std::vector<float> out;
    for (float f : hz)
        if (f > 60.0f && f < 1400.0f) out.push_back(12.0f * std::log2(f / 440.0f) + 69.0f);
    return out;
}

std::optional<ChopPitch> detect_sample_pitch(std::span<const float> mono, std::size_t start, std::size_t end,
                                             std::uint32_t rate) {
    end = std::min(end, mono.size());
    // Passing this test also means start lies below end, which the subspan needs.
    if (rate == 0 || start + rate / 50 >= end) return std::nullopt;
    const vocal::PitchCurve curve =
        vocal::track_vocal_pitch(mono.subspan(start, end - start), static_cast<float>(rate));
    std::vector<float> kept = voiced_midi_pitches(curve.hz);
    const float voiced = static_cast<float>(kept.size()) / static_cast<float>(std::max<std::size_t>(curve.hz.size(), 1));
    if (kept.size() <= 3 || voiced < 0.4f) return std::nullopt;
    // The values are in time order, so this drops the beginning and end of the note, not the
    // extremes: 12 values lose 2 on each side.
    if (kept.size() >= 10) {
        const std::size_t cut = kept.size() / 5;
        kept = std::vector<float>(kept.begin() + static_cast<std::ptrdiff_t>(cut),
                                  kept.end() - static_cast<std::ptrdiff_t>(cut));
    }
    const float m = median_of(kept);
    // An octave slip of the tracker counts as the same note.
    kept = seqhelp::octave_jump_fixes(kept, m);
    ChopPitch p;
    p.pitch = median_of(kept);
    p.spread = median_of(seqhelp::cent_deviations(kept, p.pitch));
    p.voiced = voiced;
    // Spread costs nothing up to 20 cents and everything at 100. A spread of 44 with half the
    // frames voiced gives 0.7 * 0.7 = 0.49.
    p.confidence = std::clamp(1.0f - (p.spread - 20.0f) / 80.0f, 0.0f, 1.0f) * std::min(1.4f * voiced, 1.0f);
    if (p.confidence < 0.3f) return std::nullopt;
    return p;
}

}  // namespace tovu::daw
