/*
 * Finds the period of a recording and cuts loopable cycles from it. A coarse pitch comes from
 * several period searches over the sounding part; a second, narrow search at each cut then follows
 * small pitch drift. Every cut cycle is closed into a loop, centred, scaled and rotated to line up
 * with the last one that was not silent, so frames have to be handled in order. The resulting
 * frames are not yet a table and have no band-limited copies.
 */
#include "daw/wavetable/wavetable_extract.h"

#include <algorithm>
#include <cmath>

#include "daw/dsp/fft.h"

namespace tovu::daw {
namespace {

constexpr std::size_t kXn = kWavetableFrameSize;

struct SoundingRange {
    std::size_t a = 0, e = 0;
};

// Returns a half-open range from the first to the last sample above 1 % of the peak. Quiet gaps
// inside it are kept. Silent or empty input gives a = e = 0, which callers see as no length.
SoundingRange sounding_range(std::span<const float> x) {
    float peak = 0.0f;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    SoundingRange r;
    if (!(peak > 0.0f)) return r;
    const float gate = 0.01f * peak;
    bool any = false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > gate) {
            if (!any) r.a = i;
            r.e = i + 1;
            any = true;
        }
    return r;
}

float catmull_at(std::span<const float> x, double p) {
    const double g = std::floor(p);
    const auto t = static_cast<float>(p - g);
    // x must not be empty, as size() - 1 would wrap around.
    const auto last = static_cast<double>(x.size() - 1);
    auto at = [&](double i) { return x[static_cast<std::size_t>(std::clamp(i, 0.0, last))]; };
    return catmull_rom(at(g - 1), at(g), at(g + 1), at(g + 2), t);
}

}  // namespace

LagEstimate yin_lag(std::span<const float> x, std::size_t start, std::size_t w, std::size_t min_lag,
                    std::size_t max_lag, float threshold) {
    LagEstimate r;
    // The furthest sample read is start + w + max_lag, so this bound covers it. min_lag of at
    // least 2 lets the refinement below use dn[l - 1].
    if (min_lag <= 1 || min_lag >= max_lag || start + w + max_lag + 1 >= x.size()) return r;
    // Two extra entries, because lag max_lag + 1 is needed as the right neighbour of the last
    // candidate.
    std::vector<float> d(max_lag + 2, 0.0f), dn(max_lag + 2, 1.0f);
    for (std::size_t tau = 1; tau <= max_lag + 1; ++tau) {
        float s = 0.0f;
        for (std::size_t j = 0; j < w; ++j) {
            const float diff = x[start + j] - x[start + j + tau];
            s += diff * diff;
        }
        d[tau] = s;
    }
    float running = 0.0f;
    for (std::size_t tau = 1; tau <= max_lag + 1; ++tau) {
        running += d[tau];
        // Dividing by the mean of the differences so far puts values near 1 where nothing repeats
        // and near 0 at a period, whatever the signal level. If all differences so far are zero,
        // the value stays 1, so constant input is not taken for periodic.
        dn[tau] = running > 0.0f ? d[tau] * static_cast<float>(tau) / running : 1.0f;
    }
    std::size_t l = 0;
    bool dipped = false;
    // The first dip under the threshold wins, followed down to its lowest point. Taking the
    // deepest dip instead could pick two or three periods, which match just as well.
    for (std::size_t tau = min_lag; tau <= max_lag; ++tau)
        if (dn[tau] < threshold) {
            while (tau < max_lag && dn[tau + 1] < dn[tau]) ++tau;
            l = tau;
            dipped = true;
            break;
        }
    // Without a clear dip the smallest value is still returned as found, so callers must judge the
    // score themselves.
    if (!dipped) {
        l = min_lag;
        for (std::size_t tau = min_lag; tau <= max_lag; ++tau)
            if (dn[tau] < dn[l]) l = tau;
    }
    const float a = dn[l - 1], b = dn[l], c = dn[l + 1];
    const float den = a - 2.0f * b + c;
    // The vertex of a parabola through three points: 0.3, 0.1, 0.2 gives 0.5 * 0.1 / 0.3, or about
    // 0.17 samples to the right. A flat curve gets no shift.
    const float shift = std::fabs(den) > 1e-9f ? std::clamp(0.5f * (a - c) / den, -0.5f, 0.5f) : 0.0f;
    r.found = true;
    r.lag = static_cast<double>(l) + shift;
    r.score = b;
    return r;
}

std::optional<float> estimate_cycle_pitch(std::span<const float> x, float sr, bool hinted, float hint) {
    const auto range = sounding_range(x);
    if (range.e <= range.a + 256) return std::nullopt;
    const std::size_t L = range.e - range.a;
    std::size_t lo, hi;
    if (hinted && hint > 10.0f) {
        const float P = sr / hint;
        // About four semitones to each side: a hint of 440 Hz at 44100 Hz has a period of 100.2
        // samples and searches lags 79 to 127.
        lo = static_cast<std::size_t>(std::max(0.0f, std::floor(0.79f * P)));
        hi = static_cast<std::size_t>(std::max(0.0f, std::ceil(1.26f * P)));
    } else {
        // Without a usable hint the search covers 25 to 2000 Hz, lags 24 to 1920 at 48000 Hz.
        lo = static_cast<std::size_t>(std::floor(sr / 2000.0f));
        hi = static_cast<std::size_t>(std::floor(sr / 25.0f));
    }
    // yin_lag refuses a smallest lag of 1 or less.
    if (lo < 3) lo = 2;
    const std::size_t w = std::min(std::max<std::size_t>(1024, 2 * hi), L);
    std::vector<double> lags;
    for (std::size_t k = 0; k < 5; ++k) {
        const std::size_t start = range.a + k * L / 10;
        // Starts only grow, so once one probe does not fit, no later one will.
        if (!(start + hi + w + 2 < x.size())) break;
        const auto est = yin_lag(x, start, w, lo, hi, 0.15f);
        if (est.found && est.score < (hinted ? 0.7f : 0.35f)) lags.push_back(est.lag);
    }
    if (lags.empty()) return std::nullopt;
    std::sort(lags.begin(), lags.end());
    // The median keeps one probe that landed on a wrong multiple from pulling the result; with an
    // even count the upper middle lag is used.
    return static_cast<float>(sr / lags[lags.size() / 2]);
}

std::variant<WavetableCut, std::string> wavetable_from_audio(std::span<const float> x, float sr,
                                                             unsigned requested, bool hinted,
                                                             float hint) {
    const unsigned F = requested == 0 ? 1u : std::min(requested, 64u);
    float pitch;
    if (auto p = estimate_cycle_pitch(x, sr, hinted, hint))
        pitch = *p;
    else if (hinted)
        pitch = hint;
    else
        return std::string("no clear pitch in this audio (a pitched, sustained sound works best)");
    if (!(pitch > 0.0f) || !std::isfinite(pitch) || x.empty())
        return std::string("the sound is shorter than three cycles");
    const double P = static_cast<double>(sr / pitch);
    const auto range = sounding_range(x);
    // The margins add up to three periods. With P = 100 and sound in 0..1000, cuts start between
    // 50 and 750, leaving room for a whole cycle and its interpolation.
    const double lo = static_cast<double>(range.a) + 0.5 * P;
    const double hi = static_cast<double>(range.e) - 2.5 * P;
    if (!(lo < hi)) return std::string("the sound is shorter than three cycles");
    const double span = hi - lo;
    // The local search stays within about 10 % of P, so it cannot jump an octave: P = 109 gives
    // lags 98 to 121.
    const std::size_t tmin = std::max<std::size_t>(static_cast<std::size_t>(std::floor(0.9 * P)), 2);
    const std::size_t tmax = static_cast<std::size_t>(std::ceil(1.1 * P)) + 1;
    const std::size_t W = std::floor(2 * P) >= 65 ? static_cast<std::size_t>(std::floor(2 * P)) : 64;
    const std::size_t M = static_cast<std::size_t>(std::ceil(1.1 * P)) + 3;
    WavetableCut cut;
    cut.pitch = pitch;
    std::vector<float> prev_re, prev_im;
    std::vector<float> re(kXn), im(kXn);
    for (unsigned k = 0; k < F; ++k) {
        const double pos = F == 1 ? lo + 0.3 * span : lo + k * span / (F - 1);
        const auto s = static_cast<std::size_t>(pos);
        double len = P;
        if (s + W + M < x.size()) {
            const std::size_t window = std::min(W, x.size() - M - s);
            const auto est = yin_lag(x, s, window, tmin, tmax, 0.2f);
            // A poor local match falls back to the overall period.
            if (est.found && est.score < 0.5f) len = est.lag;
        }
        WavetableFrame frame = cut_cycle(x, pos, len);
        // The gap between the sample one period on and the first one. Subtracting it as a ramp
        // makes the cycle meet its own start, where a jump would click on each repeat.
        const float v = catmull_at(x, pos + len) - frame[0];
        for (std::size_t j = 0; j < kXn; ++j) frame[j] -= static_cast<float>(j) * v / 2048.0f;
        double sum = 0.0;
        for (float f : frame) sum += f;
        const auto mean = static_cast<float>(sum / kXn);
        float m = 0.0f;
        for (float& f : frame) {
            f -= mean;
            m = std::max(m, std::fabs(f));
        }
        // A silent cut repeats the previous frame to keep the later frames at their places. At the
        // very start there is none to repeat, so the result has fewer frames.
        if (m < 1e-6f) {
            if (!cut.frames.empty()) cut.frames.push_back(cut.frames.back());
            continue;
        }
        // Each cycle is scaled on its own, so a decaying sound does not fade across the table.
        for (float& f : frame) f /= m;
        auto spectrum = [&](const WavetableFrame& f) {
            std::copy(f.begin(), f.end(), re.begin());
            std::fill(im.begin(), im.end(), 0.0f);
            fft_radix2(re, im, false);
        };
        spectrum(frame);
        std::size_t shift = 0;
        if (prev_re.empty()) {
            const double phi = std::atan2(static_cast<double>(im[1]), static_cast<double>(re[1]));
            double u = std::fmod((phi + 1.5707963267948966) / 6.283185307179586, 1.0);
            if (u < 0) u += 1.0;
            // Rounding can give 2048 for u just below 1; the modulo turns that into 0.
            shift = static_cast<std::size_t>(std::round(2048.0 * u)) % kXn;
        } else {
            // Circular cross-correlation through the spectra: cr[i] tells how well this frame,
            // rotated left by i, matches the previous one. The largest value gives the rotation.
            std::vector<float> cr(kXn), ci(kXn);
            for (std::size_t f = 0; f < kXn; ++f) {
                // conj(prev) * X
                cr[f] = prev_re[f] * re[f] + prev_im[f] * im[f];
                ci[f] = prev_re[f] * im[f] - prev_im[f] * re[f];
            }
            fft_radix2(cr, ci, true);
            for (std::size_t i = 0; i < kXn; ++i)
                if (cr[i] >= cr[shift]) shift = i;
        }
        if (shift != 0) {
            std::rotate(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(shift), frame.end());
            // Rotation changes the phases, and the next frame must be compared with this one as
            // stored.
            spectrum(frame);
        }
        cut.frames.push_back(frame);
        prev_re = re;
        prev_im = im;
    }
    if (cut.frames.empty()) return std::string("nothing to cut");
    return cut;
}

}  // namespace tovu::daw
