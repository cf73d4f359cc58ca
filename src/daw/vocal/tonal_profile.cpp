/*
 * Measures a clip's tonal content from short spectra and its voicing from a pitch curve. The key
 * path averages the stereo input down to a mono signal near 11 kHz, takes windowed FFT frames
 * across the clip, and collects spectral peaks into a chroma, a tuning angle and a count of
 * independent pitches. The voicing path runs the pitch tracker and counts voiced and steady
 * frames. The melodic test combines both results, so it needs the two measurements made first.
 */
#include "daw/vocal/tonal_profile.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

#include "daw/dsp/real_fft.h"
#include "daw/vocal/pitch_track.h"
#include "daw/vocal/vocal_lists.h"

namespace tovu::daw::vocal {

namespace {

constexpr std::size_t kTonalProfileFrame = 4096;
constexpr std::size_t kTonalProfileHop = 2048;

// Strict on the left and loose on the right, so a flat top of two equal bins counts once, at its
// lower bin. Reads both neighbours, so k must be neither the first nor the last bin.
bool is_local_peak(const std::vector<float>& mag, std::size_t k) { return mag[k] > mag[k - 1] && mag[k] >= mag[k + 1]; }

// f lies near a whole multiple (2 to 8 times) of one of the lower peaks.
bool is_overtone_of_any(double f, const std::vector<double>& lower) {
    // The tolerance is 4 percent of the multiple, about 0.7 semitone at any harmonic. Against 220
    // Hz, 670 Hz gives 3.045 and matches 3 (limit 0.12), while 700 Hz gives 3.18 and does not.
    for (double g : lower) {
        const double r = f / g, whole = std::round(r);
        if (r > 1.5 && r < 9.0 && std::fabs(r - whole) < 0.04 * whole) return true;
    }
    return false;
}

}  // namespace

AudioTonalProfile detect_audio_key(std::span<const float> x, float sample_rate) {
    AudioTonalProfile out;
    if (x.size() < 8192 || !(sample_rate >= 8000.0f)) return out;
    // Whole decimation factor: 44100 gives 4 and 48000 also gives 4, so R is 11025 or 12000. The
    // cap keeps the int cast in range for huge rates.
    const int D = std::max(1, static_cast<int>(std::min(std::round(sample_rate / 11025.0f), 1e6f)));
    const double R = static_cast<double>(sample_rate) / D;
    // One chunk is D frames of two channels, so a single average does both the downmix and a crude
    // low-pass before decimation. A partial chunk at the end is dropped.
    const std::size_t chunk = 2 * static_cast<std::size_t>(D);
    const std::size_t N = x.size() / chunk;
    if (N < kTonalProfileFrame) return out;
    std::vector<float> y(N);
    double sq = 0.0, peak = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
        float s = 0.0f;
        for (std::size_t j = 0; j < chunk; ++j) s += x[i * chunk + j];
        y[i] = s / static_cast<float>(chunk);
        sq += static_cast<double>(y[i]) * y[i];
        peak = std::max(peak, static_cast<double>(std::fabs(y[i])));
    }
    out.rms = std::sqrt(sq / static_cast<double>(N));

    const std::size_t possible = (N - kTonalProfileFrame) / kTonalProfileHop + 1;
    // Rounded up so that at most 300 frames are analysed however long the clip is: 700 possible
    // frames give a stride of 3 and 234 frames.
    const std::size_t stride = std::max<std::size_t>(1, (possible + 299) / 300);
    const std::size_t lo = static_cast<std::size_t>(std::ceil(60.0 * kTonalProfileFrame / R));
    // The band is 60 to 2500 Hz, bins 23 to 928 at R = 11025. The cap at 2046 and the floor of 1
    // below keep bins k - 1 and k + 1 inside the spectrum.
    const std::size_t hi = std::min(static_cast<std::size_t>(std::floor(2500.0 * kTonalProfileFrame / R)), std::size_t{2046});
    const std::size_t from = std::max<std::size_t>(lo, 1);

    RealFft fft(kTonalProfileFrame);
    std::vector<float> window(kTonalProfileFrame), frame(kTonalProfileFrame), re(kTonalProfileFrame / 2 + 1), im(kTonalProfileFrame / 2 + 1);
    std::vector<std::complex<float>> spectrum(kTonalProfileFrame / 2 + 1);
    hann_window(window);
    double poly_sum = 0.0, sin_sum = 0.0, cos_sum = 0.0;
    std::size_t poly_frames = 0;
    std::vector<double> kept, counted;
    for (std::size_t start = 0; start + kTonalProfileFrame <= N; start += stride * kTonalProfileHop) {
        float frame_peak = 0.0f;
        for (std::size_t i = 0; i < kTonalProfileFrame; ++i) {
            frame_peak = std::max(frame_peak, std::fabs(y[start + i]));
            frame[i] = y[start + i] * window[i];
        }
        fft.forward(frame, spectrum);
        for (std::size_t k = 0; k < spectrum.size(); ++k) re[k] = spectrum[k].real(), im[k] = spectrum[k].imag();
        const std::vector<float> mag = bin_magnitudes(re, im, 0, spectrum.size());
        if (lo > hi) continue;
        float B = 0.0f;
        for (std::size_t k = lo; k <= hi; ++k) B = std::max(B, mag[k]);
        // Peak thresholds are relative to B, so a nearly silent frame would otherwise add its
        // noise at full weight.
        if (B <= 1e-4f) continue;

        // Polyphony is averaged over frames that reach 15 percent of the clip's peak, so quiet
        // tails do not pull it down. Each such frame counts as at least one pitch.
        if (frame_peak > 0.15 * peak) {
            kept.clear();
            std::vector<SpectralPeak> peaks = spectral_peaks(mag, B, R, from, hi);
            peak_order(peaks);
            for (const SpectralPeak& p : peaks)
                if (!is_overtone_of_any(p.hz, kept)) kept.push_back(p.hz);
            poly_sum += static_cast<double>(std::max<std::size_t>(kept.size(), 1));
            ++poly_frames;
        }

        // The chroma counts the notes that sound, not their overtones: a
        // peak near a whole multiple of a lower counted peak is the same
        // note's harmonic. Counting those too pulls every line towards the
        // keys of its fifths and thirds (an A major scale in a bright timbre
        // read as C# minor).
        counted.clear();
        // Bins must be walked upwards: a fundamental has to be in `counted` before its overtones
        // are tested against it.
        for (std::size_t k = from; k <= hi; ++k) {
            if (!(mag[k] >= 0.04f * B) || !is_local_peak(mag, k)) continue;
            const double bin_hz = static_cast<double>(k) * R / kTonalProfileFrame;
            if (is_overtone_of_any(bin_hz, counted)) continue;
            counted.push_back(bin_hz);
            const double a = std::log(std::max<double>(mag[k - 1], 1e-9));
            const double b = std::log(std::max<double>(mag[k], 1e-9));
            const double c = std::log(std::max<double>(mag[k + 1], 1e-9));
            // Fits a parabola through three log magnitudes to place the peak between bins. Logs of
            // 0, 1 and 0.5 give 0.5 * -0.5 / -1.5 = 0.17 bin upwards. The bound on the divisor
            // prevents division by zero on a flat top.
            const double delta = std::clamp(0.5 * (a - c) / std::min(a - 2.0 * b + c, -1e-9), -0.5, 0.5);
            const double f = (static_cast<double>(k) + delta) * R / kTonalProfileFrame;
            const double m = 69.0 + 12.0 * std::log2(f / 440.0);
            const double rm = std::round(m);
            const int pc = ((static_cast<int>(rm) % 12) + 12) % 12;
            // The power below 1 lets weaker notes count for more than their share of amplitude;
            // notes under about 165 Hz get a further boost.
            double weight = std::pow(static_cast<double>(mag[k]) / B, 0.7);
            if (m < 52.0) weight *= 1.6;
            out.chroma[static_cast<std::size_t>(pc)] += weight;
            // Deviations from the nearest semitone are summed as angles, one semitone to a full
            // turn, because +49 and -49 cents are neighbours and a plain mean would give 0. Peaks
            // all 0.2 semitone sharp give 0.4 pi, read back as 20 cents.
            sin_sum += weight * std::sin(2.0 * std::numbers::pi * (m - rm));
            cos_sum += weight * std::cos(2.0 * std::numbers::pi * (m - rm));
        }
    }
    out.polyphony = poly_frames > 0 ? poly_sum / static_cast<double>(poly_frames) : 1.0;
    double total = 0.0;
    for (double c : out.chroma) total += c;
    if (total > 0.0) {
        for (double& c : out.chroma) c /= total;
        out.tuning_cents = std::clamp(std::atan2(sin_sum, cos_sum) / (2.0 * std::numbers::pi) * 100.0, -50.0, 50.0);
    }
    return out;
}

VoicingStats voicing_stats(std::span<const float> stereo, float sample_rate) {
    VoicingStats v;
    const std::vector<float> mono = downmix_to_mono(stereo);
    const double need = std::floor(0.3 * static_cast<double>(sample_rate));
    // Clips under 0.3 s keep zero fractions, which the melodic test rejects. The negated
    // comparison also catches a NaN rate.
    if (!(static_cast<double>(mono.size()) >= need)) return v;
    const PitchCurve curve = track_vocal_pitch(mono, sample_rate);
    std::size_t voiced = 0, pairs = 0, steady = 0;
    for (std::size_t k = 0; k < curve.hz.size(); ++k) {
        if (curve.hz[k] > 0.0f) ++voiced;
        // Steadiness looks only at neighbouring frames that are both voiced, so pauses between
        // notes do not count as jumps.
        if (k > 0 && curve.hz[k] > 0.0f && curve.hz[k - 1] > 0.0f) {
            ++pairs;
            if (std::fabs(12.0 * std::log2(static_cast<double>(curve.hz[k]) / curve.hz[k - 1])) < 1.0) ++steady;
        }
    }
    v.voiced_fraction = static_cast<double>(voiced) / static_cast<double>(curve.hz.size());
    v.steady_fraction = pairs > 0 ? static_cast<double>(steady) / static_cast<double>(pairs) : 0.0;
    return v;
}

bool is_melodic_audio(const VoicingStats& v, const AudioTonalProfile& p) {
    return v.voiced_fraction >= 0.3 && v.steady_fraction >= 0.72 && p.polyphony <= 1.7;
}

}  // namespace tovu::daw::vocal
