// Pitch (YIN), root, waveform outline and automatic sustain loops of one
// zone's recording.
#include <algorithm>
#include <cmath>

#include "daw/dsp/real_fft.h"
#include "daw/sampler/sampler.h"

namespace tovu::daw {
namespace {

// Null when the zone has no configuration entry, no sample slot or an empty slot, so callers test
// one pointer.
const DecodedSample* zone_sample(const Sampler& s, std::size_t zone) {
    if (zone >= s.config().zones.size() || zone >= s.samples().size()) return nullptr;
    return s.samples()[zone].get();
}

// An end of 0, or one past the recording, means the recording's own end.
std::size_t zone_end(const Zone& z, std::size_t frames) {
    return z.end != 0 && z.end <= frames ? z.end : frames;
}

float mono(const DecodedSample& s, std::size_t frame) {
    return (s.values[2 * frame] + s.values[2 * frame + 1]) * 0.5f;
}

// The stretch of a zone's recording its pitch is read from: up to 4096
// frames, past the attack; empty when the zone is too short.
std::vector<float> pitch_excerpt(const Sampler& s, std::size_t zone) {
    const DecodedSample* smp = zone_sample(s, zone);
    if (!smp) return {};
    const Zone& z = s.config().zones[zone];
    const std::size_t end = zone_end(z, smp->frames());
    // Holding start to end keeps the unsigned length from wrapping when the zone starts past its
    // end.
    const std::size_t start = std::min<std::size_t>(z.start, end);
    const std::size_t length = end - start;
    if (length < 2048) return {};
    // Skips a fifth of the zone unless that would leave under 4096 frames: 10000 frames skip 2000,
    // 4500 skip only 404, and 4096 or fewer skip none.
    const std::size_t offset = start + std::min(length > 4096 ? length - 4096 : 0, length / 5);
    const std::size_t h = std::min<std::size_t>(end - offset, 4096);
    std::vector<float> x(h);
    for (std::size_t i = 0; i < h; ++i) x[i] = mono(*smp, offset + i);
    return x;
}

// YIN: the period the excerpt repeats at, as a frequency; 0 when none.
float yin_hz(const std::vector<float>& x, std::size_t r) {
    const std::size_t h = x.size();
    if (h < 4) return 0;
    // The longest lag tried, a period of 40 Hz or half the excerpt if that is shorter: at 44100 Hz
    // with 4096 frames, min(2047, 1102) = 1102. The shortest, below, stands for 2000 Hz.
    const std::size_t w = std::min(h / 2 - 1, r / 40);
    const std::size_t tau_min = r / 2000;
    if (tau_min + 2 >= w) return 0;
    std::vector<double> d(w + 1, 0.0), dn(w + 1, 1.0);
    for (std::size_t tau = 1; tau <= w; ++tau) {
        double sum = 0;
        // The bound uses w rather than tau, so each lag sums the same number of terms and the sums
        // compare fairly; it also keeps j + tau inside the excerpt.
        for (std::size_t j = 0; j + w < h; ++j) {
            const double diff = static_cast<double>(x[j]) - x[j + tau];
            sum += diff * diff;
        }
        d[tau] = sum;
    }
    double running = 0;
    for (std::size_t tau = 1; tau <= w; ++tau) {
        running += d[tau];
        // Each difference is divided by the mean of those up to its lag, so short lags, which
        // differ little in any smooth signal, do not pass for a period. Silence gives 1 throughout
        // and so no pitch.
        dn[tau] = running > 0 ? d[tau] * static_cast<double>(tau) / running : 1.0;
    }
    // Starting at 1 or above and stopping before w keeps both neighbours of tau readable.
    for (std::size_t tau = std::max<std::size_t>(tau_min, 1); tau < w; ++tau) {
        // The first deep enough dip is taken, not the deepest: multiples of the period dip as well
        // and would give a pitch an octave or more too low.
        if (dn[tau] < 0.15 && dn[tau] <= dn[tau + 1]) {
            const double a = dn[tau - 1], b = dn[tau], c = dn[tau + 1];
            const double q = a - 2 * b + c;
            // A parabola through three points places the dip between lags: 0.2, 0.1, 0.12 around
            // lag 100 give q = 0.12 and a lag of 100.33, or about 439.5 Hz at a rate of 44100.
            const double refined = std::fabs(q) > 1e-9 ? static_cast<double>(tau) + (a - c) * 0.5 / q : static_cast<double>(tau);
            return static_cast<float>(static_cast<double>(r) / refined);
        }
    }
    return 0;
}

// The frequency of the peak at bin b, between its bins: a parabola through
// the levels in decibels.
double peak_hz(const std::vector<float>& mag, std::size_t b, double bin_hz) {
    // Needs a bin on either side of b. The floor avoids the logarithm of 0, and natural logarithms
    // serve as well as decibels because the scale cancels in the shift.
    const double a = std::log(std::max(mag[b - 1], 1e-12f)), m = std::log(std::max(mag[b], 1e-12f)),
                 c = std::log(std::max(mag[b + 1], 1e-12f));
    const double q = a - 2 * m + c;
    const double shift = std::fabs(q) > 1e-12 ? std::clamp((a - c) * 0.5 / q, -0.5, 0.5) : 0.0;
    return (static_cast<double>(b) + shift) * bin_hz;
}

}  // namespace

// Gives 0 both for a zone too short to read and for one with no clear period. A non-empty excerpt
// also proves that the sample exists.
float zone_pitch_hz(const Sampler& s, std::size_t zone) {
    const std::vector<float> x = pitch_excerpt(s, zone);
    return x.empty() ? 0.0f : yin_hz(x, s.samples()[zone]->rate);
}

// Finds the lowest note that really sounds, which can lie above the period's frequency. Notes at
// 400, 500 and 600 Hz repeat together at 100 Hz; with little level at 100, 200 and 300, the fourth
// harmonic is the first strong one and the result is near 400.
float zone_root_hz(const Sampler& s, std::size_t zone) {
    const std::vector<float> x = pitch_excerpt(s, zone);
    if (x.empty()) return 0;
    const std::size_t r = s.samples()[zone]->rate;
    // The excerpt's spectrum, Hann-windowed and padded to 8192 points.
    constexpr std::size_t kN = 8192;
    std::vector<float> window(x.size()), padded(kN, 0.0f), mag(kN / 2 + 1);
    hann_window(window);
    for (std::size_t i = 0; i < x.size(); ++i) padded[i] = x[i] * window[i];
    RealFft(kN).magnitudes(padded, mag);
    const double bin_hz = static_cast<double>(r) / kN;
    const double top = std::min(0.45 * static_cast<double>(r), 8000.0);
    const float f0 = yin_hz(x, r);
    if (f0 <= 0) return 0;
    // Each harmonic's level: the highest bin within 3% of it (two bins at least).
    struct Partial {
        float level;
        std::size_t bin;
    };
    std::vector<Partial> partials;
    for (std::size_t k = 1; k <= 32 && k * static_cast<double>(f0) < top; ++k) {
        const double at = k * static_cast<double>(f0) / bin_hz;
        // For 440 Hz at a rate of 44100 the first harmonic sits at bin 81.7 with a reach of 2.45,
        // so bins 79 to 85 are searched.
        const double reach = std::max(2.0, at * 0.03);
        const std::size_t lo = static_cast<std::size_t>(std::max(1.0, std::floor(at - reach)));
        // Together with the lower limit of 1, this leaves the chosen bin a neighbour on both
        // sides, as peak_hz needs.
        const std::size_t hi = std::min(static_cast<std::size_t>(std::ceil(at + reach)), mag.size() - 2);
        Partial p{0.0f, lo};
        for (std::size_t b = lo; b <= hi; ++b)
            if (mag[b] > p.level) p = {mag[b], b};
        partials.push_back(p);
    }
    float strongest = 0;
    for (const Partial& p : partials) strongest = std::max(strongest, p.level);
    // Also covers an empty list, when the first harmonic is already at or above top.
    if (strongest <= 0) return f0;
    // Within 30 dB of the strongest harmonic a partial clearly sounds.
    for (std::size_t k = 0; k < partials.size(); ++k) {
        if (partials[k].level < strongest * 0.0316f) continue;
        if (k == 0) return f0;
        // The peak's own frequency: an equal-tempered chord is only nearly
        // periodic, so the harmonic of the period can be some cents off it.
        return static_cast<float>(peak_hz(mag, partials[k].bin, bin_hz));
    }
    return f0;
}

// Returns a low and a high per window, in that order, over the whole recording and not just the
// zone's range. Both start from 0, so a window that stays on one side of zero still reaches to it.
std::vector<double> zone_peaks(const Sampler& s, std::size_t zone, std::size_t windows) {
    const DecodedSample* smp = zone_sample(s, zone);
    if (!smp || windows == 0 || smp->frames() == 0) return {};
    const std::size_t f = smp->frames();
    std::vector<double> out;
    out.reserve(windows * 2);
    for (std::size_t i = 0; i < windows; ++i) {
        const std::size_t k = f * i / windows;
        // With more windows than frames some would be empty; k + 1 gives each at least one frame,
        // so neighbouring windows may share it.
        const std::size_t stop = std::min(std::max(f * (i + 1) / windows, k + 1), f);
        float lo = 0, hi = 0;
        for (std::size_t n = k; n < stop; ++n) {
            const float m = mono(*smp, n);
            if (std::isnan(m)) continue;
            lo = std::min(lo, m);
            hi = std::max(hi, m);
        }
        out.push_back(lo);
        out.push_back(hi);
    }
    return out;
}

// True means the loop was fitted to a detected pitch. False with a sample present still changes
// the zone, setting a plain loop over its second half; without a sample nothing is touched.
bool zone_auto_loop(Sampler& s, std::size_t zone) {
    const DecodedSample* smp = zone_sample(s, zone);
    if (!smp) return false;
    const float f = zone_pitch_hz(s, zone);
    Zone& z = s.config().zones[zone];
    const std::size_t q = zone_end(z, smp->frames());
    const std::size_t st = std::min<std::size_t>(z.start, q);
    const std::size_t len = q - st;
    const double p = f > 0 ? smp->rate / static_cast<double>(f) : 0;
    // Finds the last frame at or below zero before the left channel turns positive, or q - 1 if
    // there is none. Starting and ending on like crossings keeps the loop's seam from jumping.
    auto rising_from = [&](std::size_t i) {
        for (; i + 1 < q; ++i)
            if (smp->values[2 * i] <= 0 && smp->values[2 * (i + 1)] > 0) return i;
        return q - 1;
    };
    if (f > 30 && p >= 4 && static_cast<double>(len) >= std::trunc(6 * p)) {
        const std::size_t start = rising_from(st + (2 * len) / 5);
        // A whole number of periods, about 35% of the zone and at least two, keeps the phase
        // across the seam. For 44100 frames with a period of 100, the search for the start begins
        // 17640 frames in, and the loop is 154 periods, or 15400 frames, before its end moves on
        // to a crossing.
        const double periods = std::max(std::floor(static_cast<double>(len) * 0.35 / p), 2.0);
        const std::size_t l = static_cast<std::size_t>(periods * p);
        const std::size_t end = std::min(rising_from(start + l), q - 1);
        z.loop_start = static_cast<std::uint32_t>(start);
        z.loop_end = static_cast<std::uint32_t>(end);
        z.loop_mode = 1;
        return true;
    }
    z.loop_start = static_cast<std::uint32_t>(st + len / 2);
    z.loop_end = static_cast<std::uint32_t>(q);
    z.loop_mode = 1;
    return false;
}

}  // namespace tovu::daw
