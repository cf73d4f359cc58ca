/*
 * Builds a harmony from a sung take by cutting it into segments, asking a rule for a target key
 * per pitched segment and mixing the shifted pieces into a silent buffer. segment_vocal_lines
 * supplies the segments, and render_harmony_voice calls the rule, for which MedleyHarmonyRule
 * looks up the scale at the segment's middle and leaves the choice of key to harmony_pitch. Audio
 * is interleaved stereo, while positions are counted in frames, hence the factors of 2 in the
 * indexing. chord_voicing_at stands apart and turns the harmony at one moment into keys.
 */
#include "medley/acap_harmony.h"

#include <algorithm>
#include <cmath>

#include "daw/analysis/sounding_harmony.h"
#include "daw/sampler/time_stretch.h"
#include "daw/vocal/pitch_track.h"
#include "seqhelp/level_maps.h"
#include "seqhelp/measurement_gates.h"

namespace tovu::medley {

namespace {

struct HopRun {
    std::size_t first = 0;
    std::size_t end = 0;  // exclusive
    bool pitched = false;
    std::vector<float> pitches;
};

// Takes the upper middle value of an even count. The list must not be empty; both callers check
// for at least three pitches first.
float median_of(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

std::vector<VocalSegment> segment_vocal_lines(std::span<const float> stereo, std::uint32_t rate, std::uint64_t lo,
                                              std::uint64_t hi) {
    const std::uint64_t frames = stereo.size() / 2;
    lo = std::min(lo, frames);
    hi = std::min(hi, frames);
    if (hi <= lo + 64 || rate == 0) return {};

    std::vector<float> mono;
    mono.reserve(static_cast<std::size_t>(hi - lo));
    for (std::uint64_t f = lo; f < hi; ++f) mono.push_back((stereo[2 * f] + stereo[2 * f + 1]) * 0.5f);
    const daw::vocal::PitchCurve curve = daw::vocal::track_vocal_pitch(mono, static_cast<float>(rate));
    const double hop_seconds = curve.frame_period > 0 ? curve.frame_period : 0.005;
    const std::uint64_t hop_frames =
        std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(rate * hop_seconds)));

    const std::size_t hops = curve.hz.size();
    std::vector<char> pitched(hops);
    std::vector<float> pitch(hops, 0.0f);
    for (std::size_t i = 0; i < hops; ++i) {
        const float f = curve.hz[i];
        pitched[i] = seqhelp::in_voice_range(f);
        if (pitched[i]) pitch[i] = static_cast<float>(seqhelp::frequency_to_midi(f));
    }

    std::vector<HopRun> runs;
    for (std::size_t i = 0; i < hops; ++i) {
        bool open = runs.empty() || pitched[i] != static_cast<char>(runs.back().pitched);
        // A pitched run splits only when this hop and the next two all lie more than 0.7 semitones
        // from its median. With a median of 60, the pitches 61, 61.1 and 60.9 open a new run,
        // while 61, 61 and 60.5 do not, so a brief wobble stays inside its line.
        if (!open && runs.back().pitched && runs.back().pitches.size() >= 3 && i + 2 < hops && pitched[i + 1] &&
            pitched[i + 2]) {
            const float m = median_of(runs.back().pitches);
            open = std::abs(m - pitch[i]) > 0.7f && std::abs(m - pitch[i + 1]) > 0.7f &&
                   std::abs(m - pitch[i + 2]) > 0.7f;
        }
        if (open) runs.push_back({i, i, pitched[i] != 0, {}});
        HopRun& run = runs.back();
        run.end = i + 1;
        if (pitched[i]) run.pitches.push_back(pitch[i]);
    }

    const std::size_t min_len = static_cast<std::size_t>(std::ceil(0.04 / hop_seconds));
    std::vector<HopRun> merged;
    for (HopRun& run : runs) {
        if (run.end <= run.first) continue;
        // A run stands alone only if it and the merged run before it both last at least 40 ms;
        // otherwise the two join. At 5 ms hops the minimum is 8, so lengths 20, 3 and 15 become 23
        // and 15. A short opening run takes in the run that follows it. The runs touch, so moving
        // the end leaves no gap.
        if (merged.empty() || (run.end - run.first >= min_len && merged.back().end - merged.back().first >= min_len)) {
            merged.push_back(std::move(run));
        } else {
            HopRun& prev = merged.back();
            prev.end = run.end;
            prev.pitches.insert(prev.pitches.end(), run.pitches.begin(), run.pitches.end());
        }
    }

    std::vector<VocalSegment> out;
    for (const HopRun& run : merged) {
        VocalSegment s;
        const std::size_t len = run.end - run.first;
        // Merging can mix voiced and unvoiced hops, so pitched is decided again: at least three
        // pitches that fill at least half the hops. A run of 20 hops with 9 pitches counts as
        // unpitched.
        s.pitched = run.pitches.size() >= 3 && 2 * run.pitches.size() >= len;
        if (s.pitched) s.pitch = median_of(run.pitches);
        // Hops are counted from lo, so adding it back gives positions in the full input buffer.
        s.start_frame = lo + run.first * hop_frames;
        s.end_frame = std::min(hi, lo + run.end * hop_frames);
        out.push_back(s);
    }
    return out;
}

// The nearest step wins, starting at a minor third. For 60.2 in C major the rounded key is 60:
// above, 63 is not in the scale and 64 is taken; below, 57 is taken at once. The result is empty
// if no step from 3 to 7 fits or the pitch is not finite.
std::optional<std::int32_t> harmony_pitch(float pitch, std::span<const std::uint8_t> scale, HarmonyDirection dir) {
    if (!std::isfinite(pitch)) return std::nullopt;
    const auto k = static_cast<std::int32_t>(std::lround(std::clamp(pitch, -1000.0f, 1000.0f)));
    for (std::int32_t step = 3; step <= 7; ++step) {
        const std::int32_t c = dir == HarmonyDirection::Above ? k + step : k - step;
        // The second modulo brings negative keys into 0..11, so -1 becomes 11.
        const std::int32_t pc = ((c % 12) + 12) % 12;
        if (std::find(scale.begin(), scale.end(), static_cast<std::uint8_t>(pc)) != scale.end()) return c;
    }
    return std::nullopt;
}

HarmonyVoice render_harmony_voice(std::span<const float> stereo, std::uint32_t rate, std::uint64_t lo,
                                  std::uint64_t hi, const HarmonyRule& rule) {
    HarmonyVoice voice;
    voice.samples.assign(stereo.size(), 0.0f);
    const std::uint64_t frames = stereo.size() / 2;
    const std::uint64_t pad = static_cast<std::uint64_t>(0.015 * rate);
    const std::uint64_t fade = static_cast<std::uint64_t>(0.01 * rate);
    const std::vector<VocalSegment> segments = segment_vocal_lines(stereo, rate, lo, hi);

    std::vector<std::optional<float>> shifts(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].pitched && rule)
            if (const auto target = rule(segments[i])) shifts[i] = static_cast<float>(*target) - segments[i].pitch;

    for (std::size_t i = 0; i < segments.size(); ++i) {
        const VocalSegment& seg = segments[i];
        std::optional<float> shift;
        if (seg.pitched) {
            shift = shifts[i];
        } else {
            // An unpitched stretch moves with the next pitched segment. If there is none, or the
            // rule left that one out, it borrows from the nearest pitched segment before it, and
            // if that has no shift either the stretch stays silent.
            for (std::size_t k = i + 1; k < segments.size(); ++k)
                if (segments[k].pitched) {
                    shift = shifts[k];
                    break;
                }
            if (!shift)
                for (std::size_t k = i; k-- > 0;)
                    if (segments[k].pitched) {
                        shift = shifts[k];
                        break;
                    }
        }
        if (!shift) continue;
        const std::uint64_t g0 = seg.start_frame > pad ? seg.start_frame - pad : 0;
        const std::uint64_t f0 = std::min(seg.end_frame + pad, frames);
        if (f0 <= g0 + 8) continue;
        const std::uint64_t width = f0 - g0;
        // Silence on both sides brings short pieces up to about 4300 frames before the shift: a
        // width of 1000 gets a lead of 1664 and a chunk of 4328. Longer pieces get just 64 frames
        // on each side. The copy back skips the lead.
        const std::uint64_t lead = (width <= 4200 ? (4200 - width) / 2 : 0) + 64;
        std::vector<float> chunk(static_cast<std::size_t>(2 * (width + 2 * lead)), 0.0f);
        std::copy(stereo.begin() + static_cast<std::ptrdiff_t>(2 * g0), stereo.begin() + static_cast<std::ptrdiff_t>(2 * f0),
                  chunk.begin() + static_cast<std::ptrdiff_t>(2 * lead));
        const std::vector<float> shifted = daw::pitch_shift_semitones(chunk, *shift);
        const std::uint64_t shifted_frames = shifted.size() / 2;
        for (std::uint64_t j = 0; j < width && lead + j < shifted_frames; ++j) {
            float gain = 1.0f;
            if (fade > 0) {
                if (j < fade)
                    gain = static_cast<float>(j) / static_cast<float>(fade);
                else if (j >= width - std::min(fade, width))
                    gain = static_cast<float>(width - j) / static_cast<float>(fade);
            }
            // Each piece reaches 15 ms past its segment on both sides where the buffer allows, so
            // neighbours overlap; adding lets their fades blend where assigning would cut off the
            // earlier one.
            voice.samples[2 * (g0 + j)] += shifted[2 * (lead + j)] * gain;
            voice.samples[2 * (g0 + j) + 1] += shifted[2 * (lead + j) + 1] * gain;
        }
        voice.segments.push_back({seg.pitched, seg.pitch, seg.start_frame, seg.end_frame, *shift});
    }
    return voice;
}

std::optional<std::int32_t> MedleyHarmonyRule::operator()(const VocalSegment& segment) const {
    if (!segment.pitched || rate == 0 || !(seconds_per_beat > 0)) return std::nullopt;
    const double middle = static_cast<double>(segment.start_frame + segment.end_frame) / 2.0;
    // Converts the middle frame to beats from the section start, the time base the harmony lookup
    // gets. At 44100 Hz and 0.5 s per beat, frame 88200 is beat 4; with the clip at 16 and the
    // section at 12, t is 8.
    const double t = middle / rate / seconds_per_beat + clip_start - section_start;
    const std::vector<std::uint8_t> scale =
        daw::scale_pitch_classes(tuning, minor, static_cast<std::uint8_t>(tonic % 12), harmony, t);
    return harmony_pitch(segment.pitch, scale, direction);
}

std::vector<std::uint8_t> chord_voicing_at(std::uint8_t tonic, std::uint8_t minor, const std::vector<daw::Note>& notes,
                                           double t) {
    std::vector<std::uint8_t> chord;
    if (auto found = daw::harmony_pitch_classes_at(minor, tonic, notes, t)) chord = std::move(*found);
    if (chord.empty()) {
        const int m = minor ? 1 : 0;
        chord = {static_cast<std::uint8_t>(tonic % 12), static_cast<std::uint8_t>((tonic + 4 - m) % 12),
                 static_cast<std::uint8_t>((tonic + 7) % 12)};
    }
    // The lowest sounding note gives the bass, which keeps inversions; with nothing sounding, the
    // first chord entry serves.
    int bass = chord.front();
    const std::vector<const daw::Note*> sounding = daw::notes_sounding_at(notes, t);
    if (!sounding.empty()) {
        std::uint8_t low = 127;
        for (const daw::Note* n : sounding) low = std::min(low, n->key);
        bass = low % 12;
    }
    std::vector<std::uint8_t> keys;
    // Adding 5 before the modulo lines each pitch class up with a range that starts on G. C, E and
    // G land on 60, 64 and 55, and a C bass lands on 48, giving 48, 55, 60, 64.
    for (std::uint8_t c : chord) keys.push_back(static_cast<std::uint8_t>((c + 5) % 12 + 55));
    keys.push_back(static_cast<std::uint8_t>((bass + 5) % 12 + 43));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

}  // namespace tovu::medley
