/*
 * Plays test keys on an instrument, records what it renders and reports how far the sound lies
 * from equal temperament. check_tuning runs each recording through the pitch tracker, takes the
 * median pitch and turns it into cents against the key. folded_deviation then removes octave,
 * fifth and fourth offsets, so a strong overtone does not count as mistuning. The folded values
 * give the median and the worst case.
 */
#include "daw/vocal/tuning_check.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "daw/vocal/pitch_track.h"

namespace tovu::daw::vocal {

// 690 cents becomes -510 after the octave fold, and -510 + 498 = -12 has the smallest magnitude,
// so the result is 12 cents under a fifth.
float folded_deviation(float d) {
    d = d - 1200.0f * std::round(d / 1200.0f);
    float best = d;
    for (float c : {d - 702.0f, d + 702.0f, d - 498.0f, d + 498.0f})
        if (std::fabs(c) < std::fabs(best)) best = c;
    return best;
}

TuningCheck check_tuning(Instrument& inst, float sample_rate) {
    static constexpr std::uint8_t kKeys[] = {48, 55, 60, 67};
    std::vector<float> block(512);
    std::vector<float> deviations;
    std::size_t pitched_total = 0, frame_total = 0;
    const float want = 0.8f * sample_rate;
    const std::size_t need = want > 0.0f ? static_cast<std::size_t>(want) : 0;
    for (std::uint8_t key : kKeys) {
        inst.all_notes_off();
        // Eight discarded blocks of 256 stereo frames give the previous key's tail time to fade.
        for (int i = 0; i < 8; ++i) {
            std::fill(block.begin(), block.end(), 0.0f);
            inst.render(block);
        }
        inst.note_on(key, 0.85f);
        std::vector<float> rec;
        while (rec.size() / 2 < need) {
            std::fill(block.begin(), block.end(), 0.0f);
            inst.render(block);
            rec.insert(rec.end(), block.begin(), block.end());
        }
        inst.note_off(key);
        std::vector<float> mono = downmix_to_mono(rec);
        // The first fifth is dropped so that the attack does not sway the median.
        mono.erase(mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(mono.size() / 5));
        const PitchCurve curve = track_vocal_pitch(mono, sample_rate);
        std::vector<float> kept = pitched_frames(curve.hz);
        pitched_total += kept.size();
        frame_total += curve.hz.size();
        // A key with under five pitched frames gives no deviation but still counts in
        // pitched_ratio.
        if (kept.size() < 5) continue;
        std::sort(kept.begin(), kept.end());
        const float m = kept[kept.size() / 2];
        const float d = 1200.0f * std::log2(m / (440.0f * std::pow(2.0f, (static_cast<float>(key) - 69.0f) / 12.0f)));
        deviations.push_back(folded_deviation(d));
    }
    inst.all_notes_off();
    TuningCheck out;
    for (float d : deviations) out.worst_cents = std::max(out.worst_cents, std::fabs(d));
    if (!deviations.empty()) {
        std::sort(deviations.begin(), deviations.end());
        out.median_cents = deviations[deviations.size() / 2];
    }
    out.pitched_ratio = static_cast<float>(pitched_total) / static_cast<float>(frame_total == 0 ? 1 : frame_total);
    return out;
}

}  // namespace tovu::daw::vocal
