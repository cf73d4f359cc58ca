/*
 * Finds the pitch of a buffer by comparing it with itself shifted by each lag in the range. One
 * forward and one inverse FFT give the products for all lags, which are then normalised by the
 * energy of the overlapping parts. The first peak close to the strongest wins, not the strongest
 * itself, because multiples of the true period match about as well and would read octaves too low.
 */
#include "audioan/pitch_estimate.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "daw/dsp/real_fft.h"

namespace tovu::audioan {

std::optional<float> music_pitch_estimate(std::span<const float> x, std::uint32_t rate, float fmin, float fmax) {
    const std::size_t n = x.size();
    if (n < 256 || rate == 0) return std::nullopt;
    float energy = 0;
    for (float v : x) energy += v * v;
    const float rms = std::sqrt(energy / static_cast<float>(n));
    if (rms < 0.001f) return std::nullopt;
    const float fr = static_cast<float>(rate);
    // A lag is a period in samples: 55..1000 Hz at 44100 Hz gives lags 44..802. Capping at n / 2
    // keeps at least half the buffer overlapping.
    const std::size_t lag_min = std::max<std::size_t>(static_cast<std::size_t>(std::max(0.0f, std::floor(fr / fmax))), 2);
    const std::size_t lag_max = std::min<std::size_t>(static_cast<std::size_t>(std::max(0.0f, std::ceil(fr / fmin))), n / 2);
    if (lag_max <= lag_min) return std::nullopt;
    // The lag products of every lag at once through the FFT (zero-padded so
    // that no lag wraps around), and the energies of the two overlapping
    // spans from running sums of squares.
    std::size_t size = 2;
    while (size < 2 * n) size <<= 1;
    std::vector<float> padded(size, 0.0f);
    std::copy(x.begin(), x.end(), padded.begin());
    const daw::RealFft fft(size);
    std::vector<std::complex<float>> spectrum(fft.bins());
    fft.forward(padded, spectrum);
    // The inverse transform of the power spectrum is the autocorrelation.
    for (std::complex<float>& c : spectrum) c = std::norm(c);
    fft.inverse(spectrum, padded);  // padded[tau] = size * sum x[i] x[i + tau]
    std::vector<double> squares(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) squares[i + 1] = squares[i] + double{x[i]} * x[i];
    const float scale = 1.0f / static_cast<float>(size);
    std::vector<float> r(lag_max + 2, 0.0f);
    float rmax = 0;
    for (std::size_t tau = lag_min; tau <= lag_max; ++tau) {
        const float acf = padded[tau] * scale;
        // Energy of the first n - tau samples plus that of the last n - tau; with it r is 1 when
        // the two spans are equal.
        const float m = static_cast<float>(squares[n - tau] + (squares[n] - squares[tau]));
        r[tau] = m > 0 ? 2.0f * acf / m : 0.0f;
        if (r[tau] > rmax) rmax = r[tau];
    }
    if (rmax < 0.3f) return std::nullopt;
    for (std::size_t tau = lag_min + 1; tau + 1 <= lag_max; ++tau) {
        if (!(r[tau] > 0.85f * rmax && r[tau] >= r[tau - 1] && r[tau] >= r[tau + 1])) continue;
        const float a = r[tau - 1], b = r[tau], c = r[tau + 1];
        // Vertex of the parabola through three points: 0.8, 1.0, 0.9 give d = -0.3 and delta =
        // +0.17, towards the higher neighbour. A nearly straight line gives no shift.
        const float d = a - 2.0f * b + c;
        const float delta = std::fabs(d) > 1e-9f ? 0.5f * (a - c) / d : 0.0f;
        const float lag = static_cast<float>(tau) + delta;
        if (lag <= 0.0f) return std::nullopt;
        return fr / lag;
    }
    return std::nullopt;
}

std::optional<float> music_mic_pitch(std::span<const float> samples, std::uint32_t rate) {
    return music_pitch_estimate(samples, rate, 55.0f, 1000.0f);
}

}  // namespace tovu::audioan
