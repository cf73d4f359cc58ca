#include "daw/vocal/tuning_check.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <optional>
#include <vector>

#include "daw/vocal/pitch_track.h"

namespace tovu::daw::vocal {

float folded_deviation(float d) {
    d = d - 1200.0f * std::round(d / 1200.0f);
    float best = d;
    for (float c : {d - 702.0f, d + 702.0f, d - 498.0f, d + 498.0f})
        if (std::fabs(c) < std::fabs(best)) best = c;
    return best;
}

namespace {

// What one test note gives: its pitched frames' median deviation, if it
// had enough of them, and its frame counts.
struct NoteReading {
    std::optional<float> deviation;
    std::size_t pitched = 0, frames = 0;
};

NoteReading read_note(const std::vector<float>& rec, std::uint8_t key, float sample_rate) {
    std::vector<float> mono = downmix_to_mono(rec);
    mono.erase(mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(mono.size() / 5));
    const PitchCurve curve = track_vocal_pitch(mono, sample_rate);
    std::vector<float> kept = pitched_frames(curve.hz);
    NoteReading out;
    out.pitched = kept.size();
    out.frames = curve.hz.size();
    if (kept.size() < 5) return out;
    std::sort(kept.begin(), kept.end());
    const float m = kept[kept.size() / 2];
    const float d = 1200.0f * std::log2(m / (440.0f * std::pow(2.0f, (static_cast<float>(key) - 69.0f) / 12.0f)));
    out.deviation = folded_deviation(d);
    return out;
}

}  // namespace

TuningCheck check_tuning(Instrument& inst, float sample_rate) {
    static constexpr std::uint8_t kKeys[] = {48, 55, 60, 67};
    std::vector<float> block(512);
    const float want = 0.8f * sample_rate;
    const std::size_t need = want > 0.0f ? static_cast<std::size_t>(want) : 0;
    // The notes play one after another on the one instrument; each note's
    // reading (pitch tracking, the tracker's own work) depends on its
    // recording alone, so it runs beside the next note's playing. A reading
    // whose thread cannot be started is taken when it is asked for.
    std::vector<std::future<NoteReading>> readings;
    for (std::uint8_t key : kKeys) {
        inst.all_notes_off();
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
        readings.push_back(std::async(std::launch::async | std::launch::deferred,
                                      [rec = std::move(rec), key, sample_rate] { return read_note(rec, key, sample_rate); }));
    }
    inst.all_notes_off();
    std::vector<float> deviations;
    std::size_t pitched_total = 0, frame_total = 0;
    for (std::future<NoteReading>& f : readings) {
        const NoteReading r = f.get();
        pitched_total += r.pitched;
        frame_total += r.frames;
        if (r.deviation) deviations.push_back(*r.deviation);
    }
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
