/*
 * Turns a stereo recording into a starting body: sound sources placed in space plus a set of
 * simulation parameters. body_params_from_audio trims both channels to their common length, mixes
 * them to mono and averages windowed spectra of the mix and of each side with one shared transform
 * plan. Peaks of the mix become the sources, the two side spectra give their sideways place, and a
 * second pass over short frames gives onset and phase. The RMS envelope is measured before that,
 * because the decay sets how long each source sounds. The parameters start from the caller's map
 * and are then overwritten one by one.
 */
#include "body/audio_estimate.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

#include "body/fixed_text.h"
#include "body/signal_kernels.h"
#include "daw/dsp/real_fft.h"

namespace tovu::body {

namespace {

// One windowed frame at `offset` through the frame's transform.
void frame_bins(const SpectrumFrame& plan, std::span<const float> x, std::size_t offset, std::vector<float>& frame,
                std::vector<std::complex<float>>& bins) {
    frame.clear();
    fft_window_extend(plan.window, x.subspan(std::min(offset, x.size())), 0, plan.size, frame);
    plan.fft->forward(frame, bins);
}

}  // namespace

// After the first frame, a tail that cannot fill a whole frame is left out: 5000 samples with size
// 2048 give frames at 0, 1024 and 2048, since 3072 + 2048 passes the end. The unconditional first
// frame also keeps the divisor at 1 or more.
std::vector<float> welch_power_spectrum(const SpectrumFrame& plan, std::span<const float> x) {
    std::size_t n = plan.size;
    std::vector<float> acc(n / 2 + 1, 0.0f), frame, power;
    std::vector<std::complex<float>> bins(plan.fft->bins());
    std::size_t frames = 0;
    for (std::size_t off = 0; off == 0 || off + n <= x.size(); off += n / 2) {
        frame_bins(plan, x, off, frame, bins);
        power.clear();
        power_spectrum(bins, power);
        for (std::size_t k = 0; k < acc.size(); ++k) acc[k] += power[k];
        ++frames;
    }
    for (float& v : acc) v /= static_cast<float>(frames);
    return acc;
}

std::variant<AudioBodyEstimate, std::string> body_params_from_audio(std::span<const float> left,
                                                                    std::span<const float> right,
                                                                    std::uint32_t sample_rate, const ParamMap& current) {
    std::size_t frames = std::min(left.size(), right.size());
    if (frames < 64) return std::string("audio is too short to analyse");
    if (sample_rate == 0) return std::string("the recording has no sample rate");
    left = left.first(frames);
    right = right.first(frames);
    float sr = static_cast<float>(sample_rate);
    std::vector<float> m = stereo_to_mono(left, right);
    // The smallest power of two that covers the recording, held to 256..2048: 300 samples give
    // 512, 64 give 256.
    std::size_t N = 1;
    while (N < frames) N <<= 1;
    N = std::clamp<std::size_t>(N, 256, 2048);
    SpectrumFrame plan = spectrum_frame_new(N);
    std::vector<float> P = welch_power_spectrum(plan, m), PL = welch_power_spectrum(plan, left), PR = welch_power_spectrum(plan, right);

    AudioBodyEstimate est;
    est.peaks = spectral_peaks_pick(P, N, sr);
    est.params = current;
    float height = static_cast<float>(body_param_get(current, "height"));
    float arm_span = static_cast<float>(body_param_get(current, "arm_span"));
    float sr_c = std::clamp(sr, 8000.0f, 96000.0f);
    float ref = est.peaks.empty() ? 1.0f : est.peaks[0].power;

    // Envelope: attack, decay rate and burst length.
    std::vector<float> env = frame_rms(m, 256);
    float hop_t = 256.0f / sr;
    float emax = *std::max_element(env.begin(), env.end());
    std::size_t attack = 0;
    // The attack is the first envelope frame at a fifth of the maximum, kept as a sample index; it
    // later times the impulse.
    for (std::size_t j = 0; j < env.size(); ++j)
        if (env[j] >= 0.2f * emax) {
            attack = j * 256;
            break;
        }
    std::size_t jp = 0;
    // The >= keeps the last of equal maxima, so the decay is measured from the end of a plateau.
    for (std::size_t j = 0; j < env.size(); ++j)
        if (env[j] >= env[jp]) jp = j;
    float ep = env[jp];
    std::vector<std::pair<float, float>> pts;
    // Log levels are collected while the envelope stays above a tenth of its peak, leaving out the
    // top above 80 percent. Silence has a peak of 0 and stops at once with no points.
    for (std::size_t q = 0; jp + q < env.size(); ++q) {
        float v = env[jp + q];
        if (!(v > 0.1f * ep)) break;
        if (v < 0.8f * ep) pts.emplace_back(static_cast<float>(q) * hop_t, std::log(v));
    }
    bool decayed = false;
    float decay = 0;
    if (pts.size() >= 3) {
        float n = static_cast<float>(pts.size()), st = 0, sy = 0, sty = 0, st2 = 0;
        for (auto [t, y] : pts) st += t, sy += y, sty += t * y, st2 += t * t;
        // Least-squares slope of log level over time. An exponential decay is a straight line
        // there, so the negated slope is its rate per second; the floor keeps the divisor from
        // reaching zero.
        float slope = (n * sty - st * sy) / std::max(n * st2 - st * st, 1e-12f);
        if (slope < 0) decayed = true, decay = -slope;
    }
    // ln 10 is about 2.3, so this is the time to fall to a tenth: a decay of 10 per second gives
    // 0.23 s.
    float burst = decayed ? std::clamp(2.3f / decay, 0.01f, 0.5f) : 0.1f;

    // One source per peak, placed by balance and pitch, timed by its onset.
    std::size_t hop = std::max<std::size_t>(1, N / 4);
    // Only the peaks' bins of each frame are kept, so long recordings stay small.
    std::vector<std::vector<std::complex<float>>> at_peak(est.peaks.size());
    std::vector<float> frame;
    std::vector<std::complex<float>> bins(plan.fft->bins());
    for (std::size_t off = 0; off < frames && !est.peaks.empty(); off += hop) {
        frame_bins(plan, m, off, frame, bins);
        for (std::size_t k = 0; k < est.peaks.size(); ++k) at_peak[k].push_back(bins[est.peaks[k].bin]);
    }
    for (std::size_t k = 0; k < est.peaks.size(); ++k) {
        const SpectralPeak& pk = est.peaks[k];
        std::size_t b = pk.bin;
        const auto& series = at_peak[k];
        float top = 0;
        for (const auto& v : series) top = std::max(top, std::abs(v));
        std::size_t onset = 0;
        // The onset is the first frame that reaches a quarter of this bin's largest magnitude.
        // Both phase and start are taken from that frame, so they belong together.
        for (std::size_t f = 0; f < series.size(); ++f)
            if (std::abs(series[f]) >= 0.25f * top) {
                onset = f;
                break;
            }
        BodySource src;
        src.name = "peak" + std::to_string(k);
        // Left-right balance runs from -1 to 1, positive where the left is louder: powers 3 and 1
        // give 0.5. The floor on the divisor turns a silent bin into 0.
        src.pos[0] = (PL[b] - PR[b]) / std::max(PL[b] + PR[b], 1e-30f) * 0.9f * (0.51f * height * arm_span);
        // Pitch on a log scale, where 4.6051702 is ln 100: 40 Hz gives 0, 400 Hz gives 0.5 and
        // 4000 Hz or more gives 1, so higher sounds sit higher on the body.
        float c = std::clamp(std::log(std::max(pk.freq, 40.0f) / 40.0f) / 4.6051702f, 0.0f, 1.0f);
        src.pos[1] = height * (0.06f + 0.89f * c);
        src.pos[2] = 0;
        src.freq = std::min(pk.freq, 0.4f * sr_c);
        // Power goes to amplitude by the square root, relative to the first peak, which therefore
        // gets 1.
        src.amp = std::sqrt(pk.power / ref);
        src.phase = series.empty() ? 0.0f : std::arg(series[onset]);
        src.start = static_cast<float>(onset * hop) / sr;
        // At least four full periods sound, so a 40 Hz peak lasts 0.1 s even when the burst is
        // shorter.
        src.dur = std::max(burst, 4.0f / pk.freq);
        src.waveform = pk.rel_bandwidth < 0.02f ? 1 : 0;
        est.notes.push_back("peak " + fixed_text(pk.freq, 1) + " Hz  level " + fixed_text(src.amp, 2) + "  " +
                            waveform_name(src.waveform));
        est.sources.push_back(std::move(src));
    }

    // Flatness over the audible band: noise-like sound gets an impulse.
    float flatness = 0;
    {
        std::size_t bins = N / 2 + 1;
        // Bin 0 is left out even when 40 Hz falls below bin 1, which keeps the constant offset out
        // of the flatness.
        std::size_t lo = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(40.0f * static_cast<float>(N) / sr)));
        std::size_t hi = std::min(bins, std::max(static_cast<std::size_t>(std::floor(0.4f * static_cast<float>(N))), lo + 1));
        if (lo < hi) {
            float am = 0, lg = 0;
            for (std::size_t k = lo; k < hi; ++k) am += P[k], lg += std::log(std::max(P[k], 1e-30f));
            float cnt = static_cast<float>(hi - lo);
            am /= cnt;
            // Geometric mean over arithmetic mean: near 1 for an even spectrum, near 0 when a few
            // bins hold the power.
            if (am > 0) flatness = std::exp(lg / cnt) / am;
        }
    }
    if (flatness > 0.25f || est.sources.empty()) {
        BodySource src;
        src.name = "impulse";
        src.pos[1] = 0.72f * height;
        src.freq = 1000;
        src.start = static_cast<float>(attack) / sr;
        src.dur = 0.02f;
        src.waveform = 2;
        est.sources.push_back(src);
        est.notes.push_back("broadband energy (flatness " + fixed_text(flatness, 2) + ") \u2192 impulse at chest");
    }

    float num = 0, den = 0;
    for (std::size_t k = 0; k < P.size(); ++k) num += static_cast<float>(k) * sr / static_cast<float>(N) * P[k], den += P[k];
    // The power-weighted mean frequency; silence gives 0 through the floor on the divisor.
    float centroid = num / std::max(den, 1e-30f);
    float peak_abs = 0;
    for (float v : m) peak_abs = std::max(peak_abs, std::fabs(v));

    ParamMap& p = est.params;
    body_param_set_value(p, "sr", sr_c);
    // A centroid at a tenth of the sample rate or above gives the full 2.7; at 48000 Hz a centroid
    // of 2400 Hz gives 0.2 + 2.5 * 0.5 = 1.45.
    body_param_set_value(p, "tension", 0.2 + 2.5 * std::clamp(centroid / (0.1f * sr), 0.0f, 1.0f));
    body_param_set_value(p, "coupling", 0.5 + 2.0 * std::clamp(peak_abs, 0.0f, 1.0f));
    if (decayed) {
        body_param_set_value(p, "damping", 2.0 * decay / sr_c);
        est.notes.push_back("decay " + fixed_text(decay, 1) + " /s \u2192 damping " + fixed_text(body_param_get(p, "damping"), 4));
    }
    // A quarter second of steps at most, fewer for a shorter recording, but at least 200.
    body_param_set_value(p, "steps", std::max(std::min(static_cast<double>(frames), 0.25 * sr), 200.0));
    est.notes.push_back("centroid " + fixed_text(centroid, 0) + " Hz \u2192 tension " + fixed_text(body_param_get(p, "tension"), 2));
    return est;
}

}  // namespace tovu::body
