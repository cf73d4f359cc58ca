/*
 * Estimates pitch by finding the lag at which each stretch of signal best repeats itself.
 * track_vocal_pitch derives the grid, averages the input into blocks, pads them with zeros, then
 * turns each loud enough frame's differences into a period and a frequency. Two passes over the
 * finished curve follow, smoothing first so that isolated frames are judged on smoothed values.
 * Window, hop and lags count decimated samples, so they belong with the grid that produced them.
 */
#include "daw/vocal/pitch_track.h"

#include "daw/util/sample_reductions.h"
#include "daw/vocal/vocal_lists.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tovu::daw::vocal {

namespace {

// Truncation toward zero, negatives and NaN giving 0.
int count_of(double v) {
    if (!(v > 0.0)) return 0;
    // Limited before the cast, since converting a double too large for int is undefined.
    if (v >= 2147483647.0) return 2147483647;
    return static_cast<int>(v);
}

}  // namespace

// The lags are the periods of 70 Hz and 800 Hz at the reduced rate. For 44100 Hz, 3.675 rounds to
// a decimation of 4 and a rate of 11025, giving hop 55, window 396, max_lag 157 and min_lag 13.
PitchGrid pitch_grid(float sample_rate) {
    PitchGrid g;
    const float q = sample_rate / 12000.0f;
    g.decimation = std::max(1, count_of(std::round(q)));
    g.rate = static_cast<double>(sample_rate) / g.decimation;
    g.hop = std::max(1, count_of(std::floor(0.005 * g.rate)));
    g.window = count_of(std::floor(0.036 * g.rate));
    g.max_lag = std::min(g.window, count_of(std::floor(g.rate / 70.0)));
    // The floor of 2 lets the curve fit in track_vocal_pitch read the lag just below the chosen
    // period.
    g.min_lag = count_of(std::floor(std::max(g.rate / 800.0, 2.0)));
    return g;
}

std::vector<float> downmix_to_mono(std::span<const float> stereo) { return daw::downmix_to_mono(stereo, 2); }

std::vector<float> mono_of_frames(std::span<const float> interleaved, int channels) {
    return daw::downmix_to_mono(interleaved, static_cast<std::size_t>(std::max(channels, 2)));
}

std::vector<float> pitched_frames(std::span<const float> hz) { return audible_pitches(hz); }

PaddedSignal pad_for_frames(std::span<const float> y, const PitchGrid& g) {
    const std::ptrdiff_t W = std::max(g.window, 0), L = std::max(g.max_lag, 0);
    // A frame starts at most W / 2 before the signal and at most at its
    // end, and reads W + L samples from there, and the last lanes past L.
    PaddedSignal p;
    p.lead = W / 2;
    const std::size_t tail = static_cast<std::size_t>(W + L + kDifferenceLanes);
    // Zero fill is what makes reads outside the signal count as silence. With window 396 and
    // max_lag 157, 198 zeros lead and 561 follow.
    p.v.assign(static_cast<std::size_t>(p.lead) + y.size() + tail, 0.0f);
    std::copy(y.begin(), y.end(), p.v.begin() + p.lead);
    return p;
}

// Needs d to hold at least max_lag + 1 values; d[0] is left untouched.
void frame_differences(const PaddedSignal& y, std::ptrdiff_t start, int window, int max_lag, std::span<float> d) {
    // Eight lags side by side: each lag's sum still adds its terms in the
    // order of j, so every value is the one-lag-at-a-time sum to the bit.
    const float* base = y.v.data() + (start + y.lead);
    for (int t0 = 1; t0 <= max_lag; t0 += kDifferenceLanes) {
        float acc[kDifferenceLanes] = {};
        for (int j = 0; j < window; ++j) {
            const float v = base[j];
            const float* r = base + j + t0;
            for (int l = 0; l < kDifferenceLanes; ++l) {
                const float diff = v - r[l];
                acc[l] += diff * diff;
            }
        }
        // The last group computes all eight lags but stores only the valid ones: for max_lag 157
        // it starts at 153 and keeps five.
        const int n = std::min(kDifferenceLanes, max_lag - t0 + 1);
        for (int l = 0; l < n; ++l) d[static_cast<std::size_t>(t0 + l)] = acc[l];
    }
}

PitchCurve track_vocal_pitch(std::span<const float> x, float sample_rate) {
    const PitchGrid g = pitch_grid(sample_rate);
    const std::size_t D = static_cast<std::size_t>(g.decimation);

    // 1. Block means.
    std::vector<float> y((x.size() + D - 1) / D);
    // The last block may be short and is divided by its own length: ten samples with D = 4 make
    // three blocks, the last a mean of two.
    for (std::size_t b = 0; b < y.size(); ++b) {
        const std::size_t from = b * D, to = std::min(x.size(), from + D);
        float s = 0.0f;
        for (std::size_t i = from; i < to; ++i) s += x[i];
        y[b] = D == 1 ? x[from] : s / static_cast<float>(to - from);
    }
    const std::ptrdiff_t N = static_cast<std::ptrdiff_t>(y.size());

    // 2. Global level.
    float sq = 0.0f;
    for (float v : y) sq += v * v;
    const float G = std::sqrt(sq / static_cast<float>(std::max<std::ptrdiff_t>(N, 1)));
    // Relative to the level of the whole recording, about 24 dB below it, so quiet takes are not
    // rejected outright.
    const float gate = 0.06f * G;

    // 3. Result and work arrays.
    const std::size_t F = static_cast<std::size_t>(N / g.hop) + 1;
    PitchCurve curve;
    curve.frame_period = static_cast<double>(g.hop) / g.rate;
    curve.hz.assign(F, 0.0f);
    const int W = g.window, Lmax = g.max_lag, Lmin = g.min_lag;
    // Two spare places, as the curve fit reads one lag past the chosen period.
    std::vector<float> d(static_cast<std::size_t>(Lmax) + 2, 0.0f), dn(static_cast<std::size_t>(Lmax) + 2, 1.0f);
    const PaddedSignal padded = pad_for_frames(y, g);
    auto at = [&](std::ptrdiff_t i) { return padded.v[static_cast<std::size_t>(i + padded.lead)]; };

    // 4. Frames.
    for (std::size_t k = 0; k < F; ++k) {
        // The window is centred on k * hop, so the first frames start before the signal and read
        // the leading zeros.
        const std::ptrdiff_t s = static_cast<std::ptrdiff_t>(k) * g.hop - W / 2;
        float e = 0.0f;
        // Every second sample is enough for a level, hence the division by W / 2.
        for (int j = 0; j < W; j += 2) {
            const float v = at(s + j);
            e += v * v;
        }
        const float level = std::sqrt(e / static_cast<float>(std::max(W / 2, 1)));
        // Skipping leaves the 0 already in hz, which marks the frame unvoiced. The absolute limit
        // catches recordings that are silent throughout.
        if (level < gate || level < 1e-4f) continue;
        if (Lmax <= Lmin) continue;
        frame_differences(padded, s, W, Lmax, d);
        dn[0] = 1.0f;
        float run = 0.0f;
        // Divides each difference by the mean of those up to it, so short lags, where the
        // difference is naturally small, do not win. Differences 4, 2, 0 become 1, 0.667, 0. A
        // zero sum gives 1, meaning no sign of a period.
        for (int tau = 1; tau <= Lmax; ++tau) {
            run += d[static_cast<std::size_t>(tau)];
            dn[static_cast<std::size_t>(tau)] =
                run > 0.0f ? d[static_cast<std::size_t>(tau)] * static_cast<float>(tau) / run : 1.0f;
        }
        int period = -1;
        // The first dip below the threshold wins and is followed to its bottom. Taking the deepest
        // dip instead could choose a multiple of the period and report the pitch an octave low.
        for (int tau = Lmin; tau <= Lmax - 1; ++tau) {
            if (dn[static_cast<std::size_t>(tau)] < 0.16f) {
                int t = tau;
                while (t + 1 <= Lmax - 1 && dn[static_cast<std::size_t>(t + 1)] < dn[static_cast<std::size_t>(t)]) ++t;
                period = t;
                break;
            }
        }
        // Without a clear dip, the lowest value is accepted under a looser limit; equal values
        // keep the shorter lag.
        if (period < 0) {
            float best = 1.0f;
            int where = -1;
            for (int tau = Lmin; tau <= Lmax - 1; ++tau)
                if (dn[static_cast<std::size_t>(tau)] < best) best = dn[static_cast<std::size_t>(tau)], where = tau;
            if (where < 0 || best >= 0.28f) continue;
            period = where;
        }
        const double a = dn[static_cast<std::size_t>(period - 1)], b = dn[static_cast<std::size_t>(period)],
                     c = dn[static_cast<std::size_t>(period + 1)];
        // Fits a parabola through three points for a period between whole lags. Values 0.2, 0.1,
        // 0.14 around lag 50 give q = 0.14 and an offset of 0.214, so 11025 / 50.214 is about
        // 219.6 Hz. A nearly flat fit keeps the whole lag.
        const double q = a - 2.0 * b + c;
        const double offset = std::fabs(q) > 1e-9 ? 0.5 * (a - c) / q : 0.0;
        curve.hz[k] = static_cast<float>(g.rate / (period + offset));
    }

    // 5. Median of the voiced frames among five, from the raw values.
    if (F >= 5) {
        // Medians read this copy, so a smoothed frame does not influence the next one.
        const std::vector<float> raw = curve.hz;
        for (std::size_t k = 2; k + 3 <= F; ++k) {
            if (!(raw[k] > 0.0f)) continue;
            std::vector<float> pick = voiced_neighbours(raw, k);
            pitch_window_order(pick);
            curve.hz[k] = pick[pick.size() / 2];
        }
    }
    // 6. Isolated voiced frames go.
    if (F >= 3) {
        const std::vector<float> smooth = curve.hz;
        // The first and last frames have only one neighbour and keep their values.
        for (std::size_t k = 1; k + 2 <= F; ++k)
            if (smooth[k] > 0.0f && smooth[k - 1] == 0.0f && smooth[k + 1] == 0.0f) curve.hz[k] = 0.0f;
    }
    return curve;
}

}  // namespace tovu::daw::vocal
