/*
 * Retunes a recording either to a list of target notes or to the nearest degrees of a scale. Both
 * paths downmix, track the pitch, build a correction in cents per frame, turn it into ratios and
 * hand those to the overlap-add renderer. The output is then tracked again to report the error
 * that remains. The note path can also build a time map that moves onsets to the target starts,
 * and its corrections are indexed by output time, so the map must be finished before they are
 * computed. The scale path keeps the timing and splits the curve into notes itself.
 */
#include "daw/vocal/tuners.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "daw/vocal/psola.h"
#include "daw/vocal/vocal_lists.h"
#include "daw/vocal/vocal_notes.h"

namespace tovu::daw::vocal {

namespace {

constexpr double kTunersTwoPi = 2.0 * std::numbers::pi;

// Truncates to an index without an undefined cast: NaN, zero and negative values give 0, and huge
// ones saturate.
long long tuners_to_index(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 9.0e18) return std::numeric_limits<long long>::max();
    return static_cast<long long>(v);
}

// RMS envelope at 1 ms hops, over four hops around each.
struct Envelope {
    std::size_t hop = 1;
    std::vector<double> level;
};

Envelope level_envelope(std::span<const float> mono, double rate) {
    Envelope e;
    // The hop is a whole number of samples, so it is only roughly 1 ms: 44 samples at 44100 Hz, or
    // 0.998 ms. Convert between hops and seconds with hop / rate.
    e.hop = static_cast<std::size_t>(std::max<long long>(1, tuners_to_index(std::floor(0.001 * rate))));
    const std::size_t n = mono.size();
    const std::vector<float> rms = centred_frame_rms(mono, e.hop, 4 * e.hop, 0, n / e.hop);
    e.level.assign(rms.begin(), rms.end());
    return e;
}



}  // namespace

std::vector<double> voice_onsets(const PitchCurve& curve, std::span<const float> mono, double rate) {
    const Envelope env = level_envelope(mono, rate);
    const double step = static_cast<double>(env.hop) / rate;
    const long long frames = static_cast<long long>(env.level.size());
    std::vector<double> out;
    for (std::size_t k = 1; k < curve.hz.size(); ++k) {
        // An onset is a voiced frame right after an unvoiced one, so a curve that is voiced from
        // frame 0 gives none there.
        if (!(curve.hz[k] > 0.0f) || curve.hz[k - 1] != 0.0f) continue;
        const double t = static_cast<double>(k) * curve.frame_period;
        const long long lo = tuners_to_index(std::floor(std::max((t - 0.045) / step, 0.0)));
        const long long hi = std::min(tuners_to_index(std::floor((t + 0.06) / step)), frames - 1);
        // The pitch frame tells only roughly where the voice starts. The onset is refined to the
        // first hop that reaches 22 percent of the highest level between 45 ms before and 60 ms
        // after it; with too few hops the frame time is used as it is.
        if (lo + 3 < hi) {
            double top = 0.0;
            for (long long i = lo; i <= hi; ++i) top = std::max(top, env.level[static_cast<std::size_t>(i)]);
            double at = t;
            for (long long i = lo; i <= hi; ++i)
                if (env.level[static_cast<std::size_t>(i)] >= 0.22 * top) {
                    at = static_cast<double>(i) * step;
                    break;
                }
            out.push_back(at);
        } else {
            out.push_back(t);
        }
    }
    return out;
}

std::vector<TuneTarget> targets_sorted_by_start(std::span<const TuneTarget> targets) { return sorted_guide_notes(targets); }

TuneResult tune_audio_to_notes(std::span<const float> stereo, float sample_rate, std::span<const TuneTarget> given,
                               const TuneParams& prm) {
    TuneResult res;
    res.notes = given.size();
    const std::vector<float> mono = downmix_to_mono(stereo);
    const double rate = sample_rate;
    // Without targets, or with less than 0.2 s of sound, the input is returned unchanged and the
    // measurements stay 0.
    if (given.empty() || static_cast<double>(mono.size()) < std::floor(0.2 * rate) || !(rate > 0.0)) {
        res.audio.assign(stereo.begin(), stereo.end());
        return res;
    }
    const std::vector<TuneTarget> targets = targets_sorted_by_start(given);
    const PitchCurve curve = track_vocal_pitch(mono, sample_rate);
    const double T = curve.frame_period;
    std::vector<float> voiced_hz = voiced_values(curve.hz);
    take_pitch_order(voiced_hz);
    res.voiced = static_cast<double>(voiced_hz.size()) / static_cast<double>(std::max<std::size_t>(curve.hz.size(), 1));
    res.median_hz = voiced_hz.empty() ? 0.0 : voiced_hz[voiced_hz.size() / 2];

    std::vector<TimeAnchor> map;
    if (prm.align) {
        const std::vector<double> vo = voice_onsets(curve, mono, rate);
        const Envelope env = level_envelope(mono, rate);
        const double step = static_cast<double>(env.hop) / rate;
        // 60 ms in hops; it serves both as the look-back for the reference level and as the least
        // distance between two energy onsets.
        const long long w = tuners_to_index(std::floor(0.06 / step));
        std::vector<double> eo;
        long long last = -1;
        for (long long i = w; i + 5 < static_cast<long long>(env.level.size()); ++i) {
            double ref = 0.0;
            for (long long k = i - w; k < i; ++k) ref = std::max(ref, env.level[static_cast<std::size_t>(k)]);
            const double v = env.level[static_cast<std::size_t>(i)];
            // An energy onset is a level above three times the loudest hop of the last 60 ms. The
            // small offset and the 0.01 floor stop noise after silence from qualifying.
            if (v > 3.0 * (ref + 1e-4) && v > 0.01 && (last < 0 || i - last > w)) {
                eo.push_back(static_cast<double>(i) * step);
                last = i;
            }
        }
        auto nearest = [&](const std::vector<double>& list, double at) -> std::optional<double> {
            std::optional<double> best;
            for (double o : list)
                if (std::fabs(o - at) <= prm.max_shift_s && (!best || std::fabs(o - at) < std::fabs(*best - at))) best = o;
            return best;
        };
        for (const TuneTarget& t : targets) {
            std::optional<double> cand = nearest(vo, t.start);
            // Level jumps are only a fallback, for targets with no voice onset within max_shift_s.
            if (!cand) cand = nearest(eo, t.start);
            // A shift of 4 ms or less is left alone and adds no anchor.
            if (!cand || std::fabs(*cand - t.start) <= 0.004) continue;
            if (map.empty()) {
                map.push_back({t.start, *cand});
                continue;
            }
            const TimeAnchor& prev = map.back();
            // Slope is source seconds per output second since the last accepted anchor. From 1.00
            // <- 1.05, a target at 1.50 with its onset at 1.45 gives 0.8 and is kept; an onset at
            // 1.30 gives 0.5 and is dropped. Two targets with the same start give a huge slope, so
            // the second adds no anchor. The 20 ms step keeps source times ascending.
            const double slope = (*cand - prev.src_time) / std::max(t.start - prev.out_time, 1e-6);
            if (*cand > prev.src_time + 0.02 && slope >= 0.6 && slope <= 1.7) map.push_back({t.start, *cand});
        }
        res.aligned = map.size();
    }

    const std::size_t n = mono.size();
    const long long F = tuners_to_index(std::floor(static_cast<double>(n) / rate / T));
    const std::size_t frames = static_cast<std::size_t>(F) + 2;
    std::vector<double> raw(frames, 0.0);
    std::vector<char> active(frames, 0), src_voiced(frames, 0);
    double before_sum = 0.0;
    std::size_t before_count = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) * T;
        // Frames run in output time, but the pitch to correct is that of the source sound the map
        // will place there.
        const double src = map_out_to_src(map, t);
        const double sf = std::round(src / T);
        if (!(sf >= 0.0) || sf >= static_cast<double>(curve.hz.size())) continue;
        const float v = curve.hz[static_cast<std::size_t>(sf)];
        if (!(v > 0.0f)) continue;
        src_voiced[f] = 1;
        const TuneTarget* hit = nullptr;
        // Searched from the back so that the later-starting target wins where the widened ranges
        // (30 ms before, 60 ms after) overlap.
        for (std::size_t i = targets.size(); i-- > 0;)
            if (targets[i].start - 0.03 <= t && t <= targets[i].end + 0.06) {
                hit = &targets[i];
                break;
            }
        if (!hit) continue;
        // Moves the target to the octave nearest the sung pitch, so a voice is never pulled across
        // octaves. Sung 225 Hz against a 110 Hz target gives 220 Hz, a correction of -39 cents.
        const double g = hit->hz * std::pow(2.0, std::round(std::log2(v / hit->hz)));
        const double c = 1200.0 * std::log2(g / v);
        // After octave folding the distance is at most 600 cents, so what this turns away is the
        // non-finite result of a target whose hz is zero or negative.
        if (!(std::fabs(c) <= 700.0)) continue;
        active[f] = 1;
        raw[f] = c * prm.strength;
        before_sum += std::fabs(c);
        ++before_count;
    }
    res.cents_before = before_count ? before_sum / static_cast<double>(before_count) : 0.0;

    // One-pole smoothing coefficient with retune_ms as time constant, at least 1 ms. With 25 ms
    // and a 5 ms frame, each frame covers about 18 percent of the remaining distance.
    const double alpha = std::exp(-T / std::max(prm.retune_ms / 1000.0, 0.001));
    std::vector<double> y(frames, 0.0);
    bool live = false;
    for (std::size_t f = 0; f < frames; ++f) {
        const double prev = f > 0 ? y[f - 1] : 0.0;
        if (active[f]) {
            // The first active frame takes its full correction at once; gliding from 0 would make
            // each entry start out of tune.
            y[f] = live ? prev + (raw[f] - prev) * (1.0 - alpha) : raw[f];
            live = true;
        } else if (live) {
            // After a target ends, the correction fades by a fifth per frame instead of snapping
            // back. Once it is down to half a cent, or the source goes unvoiced, `live` is cleared
            // and the next active frame starts afresh. From 40 cents that takes 20 frames.
            y[f] = 0.8 * prev;
            if (std::fabs(y[f]) <= 0.5 || !src_voiced[f]) {
                y[f] = 0.5 * prev;
                live = false;
            }
        } else {
            y[f] = 0.5 * prev;
        }
    }
    // Added after the smoothing, which would otherwise flatten it. It waits 0.18 s into the note,
    // swells over 0.3 s and shrinks towards the end; short notes and unvoiced frames get none.
    if (prm.vibrato) {
        for (const TuneTarget& t : targets) {
            if (t.end - t.start < prm.vibrato_min_s) continue;
            const long long from = tuners_to_index(std::floor((t.start + 0.18) / T));
            const long long to = std::min(static_cast<long long>(frames), tuners_to_index(std::floor((t.end - 0.04) / T)));
            for (long long f = from; f < to; ++f) {
                if (!src_voiced[static_cast<std::size_t>(f)]) continue;
                const double tt = static_cast<double>(f) * T, u = tt - t.start - 0.18;
                y[static_cast<std::size_t>(f)] += std::sin(kTunersTwoPi * prm.vibrato_hz * u) * prm.vibrato_cents *
                                                  std::clamp(u / 0.3, 0.0, 1.0) *
                                                  std::clamp((t.end - tt) / 0.12, 0.0, 1.0);
            }
        }
    }
    std::vector<float> ratios(frames);
    for (std::size_t f = 0; f < frames; ++f) ratios[f] = static_cast<float>(std::pow(2.0, y[f] / 1200.0));
    res.audio = psola_render(stereo, mono, sample_rate, curve, map, ratios, n);

    if (prm.tremolo_depth > 0.0 || prm.fade_in_s > 0.0 || prm.fade_out_s > 0.0) {
        for (const TuneTarget& t : targets) {
            // Both bounds are limited to n, so targets past the end of the recording touch
            // nothing.
            const std::size_t from = static_cast<std::size_t>(std::min<long long>(tuners_to_index(std::floor(rate * t.start)), static_cast<long long>(n)));
            const std::size_t to = std::min(n, static_cast<std::size_t>(tuners_to_index(std::floor(t.end * rate))));
            for (std::size_t j = from; j < to; ++j) {
                const double s = static_cast<double>(j) / rate;
                double k = 1.0;
                // The gain starts at 1 on the note's start and dips to 1 - depth half a cycle
                // later: depth 0.4 swings between 1 and 0.6. Capping the depth at 1 keeps the gain
                // from going negative.
                if (prm.tremolo_depth > 0.0)
                    k *= 1.0 - (1.0 - std::cos(kTunersTwoPi * prm.tremolo_hz * (s - t.start))) * 0.5 * std::min(prm.tremolo_depth, 1.0);
                if (prm.fade_in_s > 0.0) k *= std::clamp((s - t.start) / prm.fade_in_s, 0.0, 1.0);
                if (prm.fade_out_s > 0.0) k *= std::clamp((t.end - s) / prm.fade_out_s, 0.0, 1.0);
                res.audio[2 * j] = static_cast<float>(res.audio[2 * j] * k);
                res.audio[2 * j + 1] = static_cast<float>(res.audio[2 * j + 1] * k);
            }
        }
    }

    // The finished audio is measured again, with the same octave folding as before, so cents_after
    // reflects what was rendered and not what was planned. Voiced frames outside the targets are
    // not counted.
    const PitchCurve after = track_vocal_pitch(downmix_to_mono(res.audio), sample_rate);
    double err = 0.0;
    std::size_t counted = 0;
    for (std::size_t k = 0; k < after.hz.size(); ++k) {
        const double v = after.hz[k];
        if (!(v > 0.0)) continue;
        const double time = static_cast<double>(k) * after.frame_period;
        for (const TuneTarget& t : targets)
            if (t.start <= time && time <= t.end) {
                const double e = std::fabs(1200.0 * std::log2(v / (t.hz * std::pow(2.0, std::round(std::log2(v / t.hz))))));
                if (std::isfinite(e)) err += e, ++counted;
                break;
            }
    }
    res.cents_after = counted ? err / static_cast<double>(counted) : 0.0;
    return res;
}

TuneResult tune_audio_to_scale(std::span<const float> stereo, float sample_rate, const ScaleMask& scale,
                               double strength, double glide_ms, double curve_a, double curve_b) {
    TuneResult res;
    // NaN is replaced first because clamp would pass it through.
    strength = std::clamp(std::isnan(strength) ? 0.0 : strength, 0.0, 1.0);
    const std::vector<float> mono = downmix_to_mono(stereo);
    const double rate = sample_rate;
    if (!(rate > 0.0) || static_cast<double>(mono.size()) < std::floor(0.2 * rate)) {
        res.audio.assign(stereo.begin(), stereo.end());
        return res;
    }
    const PitchCurve curve = track_vocal_pitch(mono, sample_rate);
    const std::size_t F = curve.hz.size();
    // NaN marks unvoiced frames, since 0 is itself a valid pitch number.
    std::vector<double> m(F, std::numeric_limits<double>::quiet_NaN());
    std::size_t voiced = 0;
    for (std::size_t k = 0; k < F; ++k)
        if (curve.hz[k] > 0.0f) m[k] = hz_to_midi(curve.hz[k]), ++voiced;
    res.voiced = static_cast<double>(voiced) / static_cast<double>(std::max<std::size_t>(F, 1));

    // A run of frames sung on one pitch. `end` is exclusive, `median` is in semitones, and
    // `correction` and `applied` are in cents, before and after strength.
    struct ScaleNote {
        std::size_t first, end;
        double median, correction = 0.0, applied = 0.0;
    };
    std::vector<ScaleNote> notes;
    std::size_t p = 0;
    while (p < F) {
        if (std::isnan(m[p])) {
            ++p;
            continue;
        }
        const std::size_t s = p;
        std::vector<double> acc{m[p]};
        // L is the last frame accepted into the note; `ended` is where the scan stopped, and stays
        // F if the curve runs out first.
        std::size_t L = p, ended = F;
        for (std::size_t j = p + 1; j < F; ++j) {
            if (std::isnan(m[j])) {
                // Dropouts of up to three frames are bridged. With L = 10, frames 11 to 13 may be
                // missing, and a missing frame 14 closes the note.
                if (j - L > 3) {
                    ended = j;
                    break;
                }
                continue;
            }
            // Compares with the last eight accepted frames only, so the reference follows a slow
            // drift instead of splitting the note.
            const std::size_t cnt = std::min<std::size_t>(acc.size(), 8);
            const double med = segment_pitch(std::vector<double>(acc.end() - static_cast<std::ptrdiff_t>(cnt), acc.end()));
            if (std::fabs(m[j] - med) <= 0.75) {
                acc.push_back(m[j]);
                L = j;
                continue;
            }
            // One stray frame does not end a note; two of the next three must be off. In 60, 62,
            // 60 the 62 is skipped, while 60, 62, 62 starts a new note at the first 62.
            int away = 0;
            for (std::size_t i = j; i < std::min(j + 3, F); ++i)
                if (!std::isnan(m[i]) && std::fabs(m[i] - med) > 0.75) ++away;
            if (away >= 2) {
                ended = j;
                break;
            }
        }
        // Runs of five accepted frames or fewer are dropped, and no correction of their own is set
        // for them.
        if (acc.size() > 5) notes.push_back({s, L + 1, segment_pitch(acc)});
        p = std::max(ended, L + 1);
    }
    if (notes.empty()) {
        res.audio.assign(stereo.begin(), stereo.end());
        return res;
    }
    double sum_corr = 0.0, sum_left = 0.0;
    std::optional<int> prev;
    for (ScaleNote& note : notes) {
        // The last target is passed on as the hold, so notes must be visited in time order.
        const int target = snap_to_scale_with_hold(note.median, scale, prev);
        prev = target;
        note.correction = (target - note.median) * 100.0;
        note.applied = strength * note.correction;
        // Corrections under 4 cents are not worth resynthesis. For a median of 60.3 snapped to 60,
        // strength 0.5 turns -30 cents into -15, which is applied.
        if (std::fabs(note.applied) < 4.0) note.applied = 0.0;
        sum_corr += std::fabs(note.correction);
        sum_left += std::fabs(note.correction - note.applied);
    }
    std::vector<double> cents(F + 2, 0.0);
    for (const ScaleNote& note : notes)
        for (std::size_t k = note.first; k < std::min(note.end, cents.size()); ++k) cents[k] = note.applied;
    if (notes.size() >= 2) {
        // Half the glide width in frames, from at least 4 ms. It can come out as 0; the window is
        // then empty and the division by w below is not reached.
        const long long h = tuners_to_index(std::floor(std::max(glide_ms / 1000.0, 0.004) / curve.frame_period)) / 2;
        for (std::size_t i = 0; i + 1 < notes.size(); ++i) {
            const ScaleNote &A = notes[i], &B = notes[i + 1];
            const std::size_t gap = B.first > A.end ? B.first - A.end : 0;
            // No glide across a pause longer than 60 ms or between equal corrections.
            if (static_cast<double>(gap) * curve.frame_period > 0.06 || std::fabs(A.applied - B.applied) < 1e-6) continue;
            const long long u = static_cast<long long>((A.end + B.first) / 2);
            const long long ws = std::max<long long>(u - h, 0);
            const long long we = std::min<long long>(static_cast<long long>(F), u + h);
            const double w = static_cast<double>(we - ws);
            for (long long k = ws; k < we; ++k) {
                const double t = std::min(1.0, static_cast<double>(k - ws) / w);
                // Cubic Bezier from 0 to 1 with curve_a and curve_b as its inner control values.
                // With 0 and 1 it is 3t^2 - 2t^3: going from -30 to 10 cents, t = 0.25 gives
                // 0.156, or -23.75 cents. The clamp lets a curve overshoot by 5 percent at most.
                const double shape = std::clamp(3 * (1 - t) * (1 - t) * t * curve_a + 3 * (1 - t) * t * t * curve_b + t * t * t,
                                                -0.05, 1.05);
                cents[static_cast<std::size_t>(k)] = A.applied + shape * (B.applied - A.applied);
            }
            for (long long k = static_cast<long long>(A.first); k < std::min(ws, static_cast<long long>(A.end)); ++k)
                cents[static_cast<std::size_t>(k)] = A.applied;
            for (long long k = std::max(we, static_cast<long long>(B.first));
                 k < std::min(static_cast<long long>(B.end), static_cast<long long>(F)); ++k)
                cents[static_cast<std::size_t>(k)] = B.applied;
        }
    }
    std::vector<float> ratios(cents.size());
    for (std::size_t k = 0; k < cents.size(); ++k) ratios[k] = static_cast<float>(std::pow(2.0, cents[k] / 1200.0));
    // The empty map means identity, so only the pitch changes and the length stays.
    res.audio = psola_render(stereo, mono, sample_rate, curve, {}, ratios, mono.size());

    const PitchCurve after = track_vocal_pitch(downmix_to_mono(res.audio), sample_rate);
    double resid = 0.0;
    std::size_t counted = 0;
    for (float f : after.hz) {
        if (!(f > 0.0f)) continue;
        const double v = hz_to_midi(f);
        const int r = round_pitch(v);
        int best = r;
        double bd = std::numeric_limits<double>::infinity();
        for (int c = r - 3; c <= r + 3; ++c)
            if (scale[static_cast<std::size_t>(pitch_class(c))] && std::fabs(c - v) < bd) bd = std::fabs(c - v), best = c;
        resid += std::fabs((best - v) * 100.0);
        ++counted;
    }
    res.notes = notes.size();
    res.cents_before = sum_corr / static_cast<double>(notes.size());
    // The remainder is averaged over voiced output frames, while cents_before is averaged over
    // notes. If the output has no voiced frame, the planned remainder per note is reported
    // instead.
    res.cents_after = counted ? resid / static_cast<double>(counted) : sum_left / static_cast<double>(notes.size());
    return res;
}

}  // namespace tovu::daw::vocal
