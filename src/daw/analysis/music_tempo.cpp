/*
 * Estimates tempo in three stages: windowed magnitude spectra, a curve of how much they rise from
 * frame to frame, and a search for the delay at which that curve best matches itself. music_bpm
 * calls music_onset_envelope, which calls music_stft_frames, and an empty result from either ends
 * as a tempo of 0.
 */
#include "daw/analysis/music_tempo.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "daw/dsp/real_fft.h"

namespace tovu::daw {

namespace {

constexpr std::size_t kFrame = 1024;
constexpr std::size_t kHop = 512;

}  // namespace

std::vector<std::vector<float>> music_stft_frames(std::span<const float> mono) {
    std::vector<std::vector<float>> frames;
    if (mono.size() < kFrame) return frames;
    std::vector<float> window(kFrame);
    for (std::size_t i = 0; i < kFrame; ++i)
        window[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / 1023.0)));
    RealFft fft(kFrame);
    std::vector<float> buf(kFrame);
    std::vector<float> mags(fft.bins());
    for (std::size_t off = 0; off + kFrame <= mono.size(); off += kHop) {
        for (std::size_t i = 0; i < kFrame; ++i) buf[i] = mono[off + i] * window[i];
        fft.magnitudes(buf, mags);
        frames.emplace_back(mags.begin(), mags.begin() + kFrame / 2);
    }
    return frames;
}

std::vector<float> music_onset_envelope(std::span<const float> mono) {
    const auto frames = music_stft_frames(mono);
    std::vector<float> env;
    if (frames.size() <= 1) return env;
    // Frame 0 has no predecessor and keeps 0, so envelope indices stay equal to frame indices.
    env.assign(frames.size(), 0.0f);
    for (std::size_t j = 1; j < frames.size(); ++j) {
        float sum = 0;
        for (std::size_t k = 0; k < kFrame / 2; ++k) sum += std::max(0.0f, frames[j][k] - frames[j - 1][k]);
        env[j] = sum;
    }
    float peak = 0;
    for (float v : env)
        if (v > peak) peak = v;
    if (peak > 0)
        for (float& v : env) v /= peak;
    return env;
}

float music_bpm(std::span<const float> mono, std::uint32_t sample_rate) {
    const std::vector<float> env = music_onset_envelope(mono);
    const std::size_t n = env.size();
    if (n < 16 || sample_rate == 0) return 0;
    // Envelope frames per minute. At 44,100 Hz this is about 5,168, so tempos of 200 down to 60
    // become lags 25 to 87.
    const float fpm = static_cast<float>(sample_rate) * (1.0f / 512.0f) * 60.0f;
    const std::size_t lag_min = std::max<std::size_t>(static_cast<std::size_t>(std::floor(fpm / 200.0f)), 1);
    // Capping at n / 2 leaves each lag at least half the envelope to compare.
    const std::size_t lag_max = std::min<std::size_t>(static_cast<std::size_t>(std::ceil(fpm / 60.0f)), n / 2);
    if (lag_min >= lag_max) return 0;
    // Without removing the mean, the envelope's constant part would add to the score at every lag.
    float mean = 0;
    for (float v : env) mean += v;
    mean /= static_cast<float>(n);
    std::vector<float> d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = env[i] - mean;
    const float middle = static_cast<float>(lag_min + lag_max) / 2.0f;
    const float span = static_cast<float>(lag_max - lag_min);
    float best_score = std::numeric_limits<float>::lowest();
    std::size_t best_lag = lag_min;
    for (std::size_t lag = lag_min; lag <= lag_max; ++lag) {
        float s = 0;
        for (std::size_t m = 0; m + lag < n; ++m) s += d[m] * d[m + lag];
        // The weight is 1 for the middle lag and falls to 0.925 at both ends, a mild pull away
        // from extreme tempos.
        const float score = (1.0f - 0.15f * std::fabs(static_cast<float>(lag) - middle) / span) * s;
        if (score > best_score) {
            best_score = score;
            best_lag = lag;
        }
    }
    // Folds by octaves: 200 becomes 100. The range spans more than an octave, so halving cannot
    // drop below 70.
    float bpm = fpm / static_cast<float>(best_lag);
    while (bpm < 70.0f) bpm *= 2.0f;
    while (bpm > 170.0f) bpm *= 0.5f;
    return std::round(bpm * 10.0f) / 10.0f;
}

}  // namespace tovu::daw
