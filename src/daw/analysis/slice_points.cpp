/*
 * Finds frame positions for cutting stereo audio at its hits, on a beat grid or at equal
 * distances. detect_transients scores overlapping windows of the mono mix by how much spectrum and
 * level rise, keeps local peaks that stand out from their surroundings, and lets
 * refine_attack_point narrow each to a sample. The cut then goes slightly ahead of the attack or
 * to a nearby sign change. beat_grid_positions takes its phase from the first such hit, while
 * equal_positions needs only a length and a count.
 */
#include "daw/analysis/slice_points.h"

#include <algorithm>
#include <cmath>

#include "daw/analysis/audio_onsets.h"
#include "daw/dsp/fft.h"
#include "daw/sampler/buffer_kernels.h"

namespace tovu::daw {

namespace {

// Zero counts as negative here, so a step from 0 to a negative value is no crossing, while one
// from 0 to a positive value is.
bool sign_change_at(std::span<const float> m, std::size_t k) {
    return k >= 1 && k < m.size() && ((m[k] <= 0) != (m[k - 1] <= 0));
}

// The element at index count / 2 of the sorted window.
float window_median(std::span<const float> values) {
    std::vector<float> w(values.begin(), values.end());
    std::nth_element(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(w.size() / 2), w.end());
    return w[w.size() / 2];
}

}  // namespace

// Searches outwards one sample at a time on both sides; at equal distance the earlier crossing
// wins, and q itself comes back when none lies within d.
std::size_t nearest_zero_crossing_in(std::span<const float> m, std::size_t q, std::size_t d) {
    if (m.size() < 2) return q;
    for (std::size_t e = 0; e <= d; ++e) {
        if (e <= q && sign_change_at(m, q - e)) return q - e;
        if (sign_change_at(m, q + e)) return q + e;
        if (e > q && q + e >= m.size()) break;  // both sides are past the signal
    }
    return q;
}

std::size_t refine_attack_point(std::span<const float> m, std::uint32_t rate, std::size_t c, std::size_t d) {
    const std::size_t M = m.size();
    // Cells of a quarter millisecond, at least 4 samples: 11 at 44,100 Hz.
    const std::size_t h = std::max<std::size_t>(rate / 4000, 4);
    const std::size_t lo = c > d ? c - d : 0;
    const std::size_t hi = std::min(M, c + d);
    if (lo + 2 * h >= hi) return M == 0 ? 0 : std::min(M - 1, c);
    // Up to eight extra cells are read ahead of the search range, so its first cells have a past
    // to be compared with.
    const std::size_t from = lo > 8 * h ? lo - 8 * h : 0;
    const std::size_t n = (hi - from) / h;
    const std::vector<float> env = window_abs_peaks(m, from, h, 0, n);
    const std::size_t j0 = (lo - from) / h;
    std::size_t best = j0;
    float best_rise = 0;
    bool any = false;
    for (std::size_t j = std::max<std::size_t>(j0, 1); j < n; ++j) {
        float base = 0;
        // The rise is measured against the loudest of the eight cells before, not just the last
        // one, so ripple in a sounding note does not pass for an attack.
        for (std::size_t i = j >= 8 ? j - 8 : 0; i < j; ++i) base = std::max(base, env[i]);
        const float rise = env[j] - base;
        if (!any || rise > best_rise) best = j, best_rise = rise, any = true;
    }
    const std::size_t s = from + h * best;
    // Inside the winning cell the attack is the first sample to reach half of that cell's peak.
    const float half = best < n ? 0.5f * env[best] : 0.0f;
    for (std::size_t k = s; k < std::min(M, s + h); ++k)
        if (std::abs(m[k]) >= half) return k;
    return s;
}

std::vector<std::uint32_t> detect_transients(std::span<const float> stereo, std::uint32_t r, float s, float g,
                                             bool before_attack) {
    const std::vector<float> m = mono_mixdown(stereo, 2);
    const std::size_t M = m.size();
    // The window is the power of two nearest to 21 ms on a log scale, as the radix-2 transform
    // needs: at 44,100 Hz, 926 becomes 1,024 with a hop of 256.
    const double wanted = std::max(0.021 * r, 64.0);
    const std::size_t N = std::size_t{1} << static_cast<int>(std::lround(std::log2(wanted)));
    const std::size_t H = N / 4;
    // Too short for one window: the audio is a single slice from 0, or none if it stays within
    // 0.0001.
    if (M < N) {
        for (float v : m)
            if (std::abs(v) > 0.0001f) return {0};
        return {};
    }
    const std::size_t P = (M - N) / H + 1;
    std::vector<float> w(N);
    for (std::size_t i = 0; i < N; ++i)
        w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(N)));

    std::vector<float> rms(P), flux(P, 0.0f), re(N), im(N), c(N / 2), c_prev(N / 2, 0.0f);
    for (std::size_t p = 0; p < P; ++p) {
        float sq = 0;
        for (std::size_t i = 0; i < N; ++i) {
            re[i] = w[i] * m[p * H + i];
            im[i] = 0;
            sq += re[i] * re[i];
        }
        rms[p] = std::sqrt(sq / static_cast<float>(N));
        fft_radix2(re, im, false);
        float f = 0;
        for (std::size_t k = 1; k < N / 2; ++k) {
            // The logarithm compresses loud bins, so that a rise in quiet ones still adds to the
            // flux.
            c[k] = std::log(100.0f * std::hypot(re[k], im[k]) + 1.0f);
            if (p >= 1) f += std::max(c[k] - c_prev[k], 0.0f);
        }
        flux[p] = p >= 1 ? f : 0.0f;
        std::swap(c, c_prev);
    }
    float flux_max = 0, rms_max = 0;
    for (std::size_t p = 1; p < P; ++p) flux_max = std::max(flux_max, flux[p]);
    for (float v : rms) rms_max = std::max(rms_max, v);
    // Leaving here also keeps the divisions by flux_max and rms_max below away from zero.
    if (flux_max <= 0.000001f || rms_max <= 0.00001f) return {};

    std::vector<float> level(P), o(P);
    for (std::size_t p = 0; p < P; ++p) level[p] = std::log(300.0f * rms[p] / rms_max + 1.0f);
    const std::vector<float> rise = positive_differences(level, 0, P);
    float rise_max = 0.000000001f;
    for (float v : rise) rise_max = std::max(rise_max, v);
    // Taking the larger of the two scaled curves lets either a change of spectrum or a jump in
    // level mark a hit.
    for (std::size_t p = 0; p < P; ++p) o[p] = std::max(flux[p] / flux_max, rise[p] / rise_max);

    const auto W = static_cast<std::size_t>(std::ceil(0.1 * r / static_cast<double>(H)));
    const auto G = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(static_cast<double>(g), 0.005) * r));
    // Higher s lowers the bar: at s = 1 a peak must reach the local median + 0.02, at s = 0 it
    // needs 1.8 times the median + 0.27.
    const float b = 1.0f - std::clamp(s, 0.0f, 1.0f);

    struct Candidate {
        std::size_t frame;
        float strength;
    };
    std::vector<Candidate> candidates;
    // Sound already present at the first sample has no earlier window to rise from, so the peak
    // search below cannot find it. It is admitted when the first half window exceeds a tenth of
    // the overall peak.
    const float opening_peak = window_abs_peaks(m, 0, N / 2, 0, 1)[0];
    if (opening_peak > 0.1f * window_abs_peaks(m, 0, M, 0, 1)[0]) candidates.push_back({0, 1.0f});
    if (M - N >= H) {
        for (std::size_t p = 1; p < P; ++p) {
            if (!(o[p - 1] <= o[p]) || (p + 1 < P && !(o[p + 1] <= o[p]))) continue;
            const std::size_t from = p > W ? p - W : 0;
            const std::size_t to = std::min(P, p + W + 1);
            const float median = window_median(std::span<const float>(o).subspan(from, to - from));
            if (!(o[p] >= median * (1 + 0.8f * b) + 0.02f + 0.25f * b)) continue;
            // The two following windows count as well, since the level may build up just after the
            // spectrum changes.
            float loud = 0;
            for (std::size_t q = p; q < std::min(P, p + 3); ++q) loud = std::max(loud, rms[q]);
            if (!(loud >= 0.02f * rms_max)) continue;
            candidates.push_back({p, o[p]});
        }
    }

    std::vector<std::uint32_t> kept;
    float last_strength = 0;
    for (const Candidate& cand : candidates) {
        // Starts from the window's centre and searches half a window to each side, because the
        // score tells only which window holds the hit.
        const std::size_t a = refine_attack_point(m, r, cand.frame * H + N / 2, 2 * H);
        const std::size_t pos =
            before_attack ? (a > r / 2000 ? a - r / 2000 : 0) : nearest_zero_crossing_in(m, std::min(a, M - 1), r / 500);
        const auto p32 = static_cast<std::uint32_t>(std::min<std::size_t>(pos, UINT32_MAX));
        // Hits closer than G to the last kept one are dropped, unless they are over 2.5 times as
        // strong and more than G / 4 later; such a hit replaces the kept one.
        if (kept.empty() || pos >= kept.back() + G) {
            kept.push_back(p32);
            last_strength = cand.strength;
        } else if (cand.strength > 2.5f * last_strength && pos > kept.back() + G / 4) {
            kept.back() = p32;
            last_strength = cand.strength;
        }
    }
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

std::vector<std::uint32_t> beat_grid_positions(std::span<const float> stereo, std::uint32_t r, double bpm,
                                               unsigned per_beat) {
    const std::vector<float> m = mono_mixdown(stereo, 2);
    const std::size_t M = m.size();
    if (!(bpm > 1) || M == 0) return {};
    const std::vector<std::uint32_t> first_hits = detect_transients(stereo, r, 0.5f, 0.05f, true);
    const double first = first_hits.empty() ? 0.0 : first_hits.front();
    // At 44,100 Hz, 120 bpm and 4 per beat the step is 5,512.5 frames; a first hit at 12,000 then
    // gives a phase of 975.
    const double step = r * 60.0 / bpm / std::max(per_beat, 1u);
    double phase = std::fmod(first, step);
    while (phase - step >= 0) phase -= step;
    std::vector<std::uint32_t> out;
    // x stays fractional and only its copy is rounded, so rounding errors do not add up along the
    // grid.
    for (double x = phase; std::floor(x) < static_cast<double>(M); x += step) {
        const std::size_t at = std::min(static_cast<std::size_t>(std::llround(x)), M - 1);
        out.push_back(static_cast<std::uint32_t>(nearest_zero_crossing_in(m, at, r / 1000)));
    }
    // An opening longer than half a step gets its own cut at 0; a shorter one stays ahead of the
    // first position.
    if (!out.empty() && out.front() > step * 0.5) out.insert(out.begin(), 0);
    return out;
}

std::vector<std::uint32_t> equal_positions(std::uint64_t frames, unsigned count) {
    const unsigned n = count == 0 ? 1 : std::min(count, 128u);
    std::vector<std::uint32_t> out(n);
    for (unsigned i = 0; i < n; ++i) {
        // Multiplying before dividing spreads the remainder: 1,000 frames in 3 parts start at 0,
        // 333 and 666. With fewer frames than parts, positions repeat.
        const double v = std::floor(static_cast<double>(i) * static_cast<double>(frames) / n);
        out[i] = static_cast<std::uint32_t>(std::clamp(v, 0.0, 4294967295.0));
    }
    return out;
}

}  // namespace tovu::daw
