/*
 * Averages samples down to a lower rate, cuts them into half-overlapping windows and writes one
 * row of spectral measures for each. onset_curves turns those rows into four curves scaled to
 * 0..1, and find_bar_grid slides a beat grid of known tempo over the curves to place the first
 * downbeat. Later steps count time in frames, so frame_rate must accompany any conversion to
 * seconds.
 */
#include "songan/audio_frames.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "daw/dsp/real_fft.h"

namespace tovu::songan {

namespace {

constexpr std::size_t kSize = 1024;
constexpr std::size_t kHop = 512;
constexpr std::size_t kBins = 512;
// Well above the window size, so the subtraction that counts frames can't wrap below zero.
constexpr std::size_t kMinDecimated = 4096;

// Bin tables: band index and pitch class of each bin, -1 for none.
struct BinTables {
    std::array<int, kBins> band{};
    std::array<int, kBins> pitch_class{};
    std::array<double, kBins> hz{};
};

// Precomputes what each bin feeds, because the frame loop visits every bin. The 12 bands are
// spaced evenly in pitch from 40 Hz up to half the rate, at most 5500 Hz; bins outside them keep
// -1.
BinTables bin_tables(double analysis_rate) {
    BinTables t;
    const double nyquist = std::min(analysis_rate * 0.5, 5500.0);
    std::array<double, 13> edges{};
    for (int i = 0; i <= 12; ++i) edges[static_cast<std::size_t>(i)] = 40.0 * std::pow(nyquist / 40.0, i / 12.0);
    for (std::size_t k = 0; k < kBins; ++k) {
        const double f = static_cast<double>(k) * analysis_rate / kSize;
        t.hz[k] = f;
        t.band[k] = -1;
        for (std::size_t i = 0; i < 12; ++i)
            if (edges[i] <= f && f < edges[i + 1]) {
                t.band[k] = static_cast<int>(i);
                break;
            }
        t.pitch_class[k] = -1;
        if (f >= 80 && f < 2000) {
            // The nearest semitone, folded to an octave: 440 Hz gives 69, which is class 9. Below
            // 80 Hz the bins are too wide to tell notes apart.
            const long m = std::lround(12.0 * std::log2(f / 440.0) + 69.0);
            t.pitch_class[k] = static_cast<int>(((m % 12) + 12) % 12);
        }
    }
    return t;
}

void normalise_curve(std::vector<double>& c) {
    double largest = 0;
    for (double v : c)
        if (v > largest) largest = v;
    // A curve that is practically silent becomes all zeros; scaling it would blow noise up to full
    // strength.
    if (!(largest > 1e-12)) {
        std::fill(c.begin(), c.end(), 0.0);
        return;
    }
    for (double& v : c) {
        const double x = v / largest;
        v = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
    }
}

}  // namespace

// The whole factor that brings the rate nearest to 11025 Hz: 44100 and 48000 both give 4, and 8000
// gives 1.
std::uint32_t analysis_decimation(std::uint32_t sample_rate) {
    const double d = std::round(static_cast<double>(sample_rate) / 11025.0);
    return d < 1 ? 1u : static_cast<std::uint32_t>(d);
}

std::optional<AudioFrames> analyse_audio_frames(std::span<const float> mono, std::uint32_t sample_rate) {
    if (sample_rate == 0) return std::nullopt;
    const std::uint32_t d = analysis_decimation(sample_rate);
    std::vector<float> dec;
    dec.reserve(mono.size() / d + 1);
    for (std::size_t i = 0; i < mono.size(); i += d) {
        const std::size_t end = std::min(mono.size(), i + d);
        float sum = 0;
        for (std::size_t j = i; j < end; ++j) sum += mono[j];
        // Averaging softens the highs that would otherwise fold into the lower rate. The last
        // group can be shorter, so it is divided by its own size.
        dec.push_back(sum / static_cast<float>(end - i));
    }
    if (dec.size() < kMinDecimated) return std::nullopt;

    AudioFrames out;
    out.analysis_rate = static_cast<double>(sample_rate) / d;
    out.frame_rate = out.analysis_rate / kHop;
    // Only windows that fit completely count: 4096 samples give 7 frames.
    out.count = (dec.size() - kSize) / kHop + 1;
    out.values.assign(out.count * kFrameMeasures, 0.0f);

    const BinTables tables = bin_tables(out.analysis_rate);
    std::vector<float> window(kSize);
    daw::hann_window(window);
    daw::RealFft fft(kSize);
    std::vector<float> buf(kSize);
    std::vector<float> mags(fft.bins());
    // Starts at zero, so the first frame's flux is its entire spectrum.
    std::array<float, kBins> previous{};
    for (std::size_t i = 0; i < out.count; ++i) {
        for (std::size_t j = 0; j < kSize; ++j) buf[j] = dec[i * kHop + j] * window[j];
        fft.magnitudes(buf, mags);
        float* f = out.values.data() + i * kFrameMeasures;
        double mag_sum = 0, weighted = 0, log_sum = 0, flat_sum = 0;
        std::size_t flat_bins = 0;
        float chroma_sum = 0;
        // Skips bin 0, the constant offset, which carries no sound.
        for (std::size_t k = 1; k < kBins; ++k) {
            const float m = mags[k];
            const float p = m * m;
            const double hz = tables.hz[k];
            if (tables.band[k] >= 0) f[kFrameBands + static_cast<std::size_t>(tables.band[k])] += p;
            if (tables.pitch_class[k] >= 0) f[kFrameChroma + static_cast<std::size_t>(tables.pitch_class[k])] += m;
            f[kFramePower] += p;
            mag_sum += m;
            weighted += hz * m;
            if (hz >= 1500 && hz < 5000) {
                // The addend keeps the logarithm finite in silence. It goes into both sums, so a
                // silent frame has a flatness of 1, not 0.
                log_sum += std::log(static_cast<double>(p) + 1e-12);
                flat_sum += static_cast<double>(p) + 1e-12;
                ++flat_bins;
            }
            if (hz < 120) f[kFrameSub] += p;
            else if (hz < 400) f[kFrameLowMid] += p;
            // Only growing bins count, so a note that ends is not taken for an onset.
            const float rise = std::max(m - previous[k], 0.0f);
            f[kFrameFlux] += rise;
            if (hz < 150) f[kFrameLowFlux] += rise;
            if (hz >= 1500 && hz < 5000) f[kFrameHighFlux] += rise;
            previous[k] = m;
        }
        for (std::size_t c = 0; c < 12; ++c) chroma_sum += f[kFrameChroma + c];
        // Scaled to a sum of 1, so frames compare by harmony rather than loudness; a frame without
        // pitch stays at zero.
        if (chroma_sum > 0)
            for (std::size_t c = 0; c < 12; ++c) f[kFrameChroma + c] /= chroma_sum;
        f[kFrameCentroid] = mag_sum > 0 ? static_cast<float>(weighted / mag_sum / 5500.0) : 0.0f;
        if (flat_bins > 0) {
            const double n = static_cast<double>(flat_bins);
            // Geometric mean over arithmetic mean of the power: near 1 for noise, near 0 for a few
            // clear tones.
            f[kFrameFlatness] = static_cast<float>(std::exp(log_sum / n) / (flat_sum / n));
        }
    }
    return out;
}

OnsetCurves onset_curves(const AudioFrames& frames) {
    OnsetCurves c;
    const std::size_t n = frames.count;
    c.flux.resize(n);
    c.low.resize(n);
    c.high.resize(n);
    c.chord.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const float* f = frames.frame(i);
        c.flux[i] = f[kFrameFlux];
        c.low[i] = f[kFrameLowFlux];
        c.high[i] = f[kFrameHighFlux];
        // Windows two hops apart share no samples, so the change isn't blurred by overlap. The
        // first two frames stay 0.
        if (i >= 2) {
            const float* g = frames.frame(i - 2);
            double change = 0;
            for (std::size_t k = 0; k < 12; ++k) change += std::fabs(f[kFrameChroma + k] - g[kFrameChroma + k]);
            // Weighted by level, so random chroma changes in quiet passages don't look like new
            // chords.
            c.chord[i] = std::min(std::sqrt(static_cast<double>(f[kFramePower])), 1e9) * change;
        }
    }
    normalise_curve(c.flux);
    normalise_curve(c.low);
    normalise_curve(c.high);
    normalise_curve(c.chord);
    return c;
}

// Interpolates between frames: a quarter of the way from 0.2 to 0.6 gives 0.3. Positions before
// the start, from the last frame on, or NaN give 0, so callers may probe past either end.
double curve_at(const std::vector<double>& curve, double x) {
    if (!(x >= 0)) return 0;
    const double fl = std::floor(x);
    if (fl + 1 >= static_cast<double>(curve.size())) return 0;
    const std::size_t i = static_cast<std::size_t>(fl);
    const double frac = x - fl;
    return frac * curve[i + 1] + (1 - frac) * curve[i];
}

// Works in two steps: first the offset within a beat that collects the most flux, then which of
// the four beats starts the bar.
std::optional<AudioBarGrid> find_bar_grid(const OnsetCurves& curves, double tempo, double frame_rate,
                                          std::size_t frame_count) {
    AudioBarGrid g;
    g.beat_period = (60.0 / tempo) * frame_rate;
    // Also rejects a zero, negative or NaN tempo. A period below one frame could not be resolved.
    if (!(g.beat_period >= 1.0) || !std::isfinite(g.beat_period)) return std::nullopt;
    g.bar_length = 4 * g.beat_period;
    const double n = static_cast<double>(frame_count);
    const double p = g.beat_period;

    double best_phase = 0, best_score = -1;
    for (double phi = 0; phi < p; phi += 0.25) {
        double score = 0;
        // Each position is computed from the beat number instead of being added up, so rounding
        // doesn't build up over a long song.
        for (double j = 0, t = phi; t < n; t = phi + ++j * p)
            score += std::max({curve_at(curves.flux, t), curve_at(curves.flux, t - 1), curve_at(curves.flux, t + 1)});
        if (best_score < 0 || score > best_score) {
            best_score = score;
            best_phase = phi;
        }
    }
    int best_k = 0;
    best_score = -1;
    for (int k = 0; k < 4; ++k) {
        double score = 0;
        const double from = best_phase + k * p;
        // Chord changes count most, with bass onsets in support. The chord curve compares with two
        // frames earlier, so it is read at and after the beat.
        for (double j = 0, t = from; t < n; t = from + ++j * g.bar_length)
            score += 1.5 * std::max({curve_at(curves.chord, t), curve_at(curves.chord, t + 1),
                                     curve_at(curves.chord, t + 2)}) +
                     std::max(curve_at(curves.low, t), curve_at(curves.low, t + 1));
        if (best_score < 0 || score > best_score) {
            best_score = score;
            best_k = k;
        }
    }
    g.first_downbeat = best_phase + best_k * p;
    g.downbeat_seconds = g.first_downbeat / frame_rate;
    // Only complete bars count: 1000 frames with a downbeat at 10 and bars of 43 frames give 23.
    const double bars = std::floor((n - g.first_downbeat) / g.bar_length);
    g.bar_count = bars > 0 ? static_cast<std::uint64_t>(bars) : 0;
    return g;
}

}  // namespace tovu::songan
