/*
 * Computes each output element from the input elements at the same index, or in frame_rms from one
 * frame of them, so results come out in input order. The range loops use absolute indices over a
 * half-open range, which lets consecutive ranges be appended to one list and equal a single longer
 * run. The list-returning functions reserve space and mostly delegate to an appending loop. The
 * noise generator's state is the one value carried from call to call, and it belongs to the
 * caller.
 */
#include "body/signal_kernels.h"

#include <algorithm>
#include <cmath>

namespace tovu::body {

void complex_product(std::span<const Complex> a, std::span<const Complex> b, std::size_t from, std::size_t to,
                     std::vector<Complex>& out) {
    // Neither span is bounds-checked here, so `to` must not exceed the length of either list.
    for (std::size_t i = from; i < to; ++i) {
        // Written out so the product is the plain formula, without the
        // library's special handling of infinities.
        out.emplace_back(a[i].real() * b[i].real() - a[i].imag() * b[i].imag(),
                         a[i].real() * b[i].imag() + a[i].imag() * b[i].real());
    }
}

std::vector<Complex> spectrum_product(std::span<const Complex> a, std::span<const Complex> b, std::size_t from,
                                      std::size_t to) {
    std::vector<Complex> out;
    // The lengths are unsigned, so a reversed range would wrap to a huge reservation; the test
    // makes it an empty result instead.
    out.reserve(to > from ? to - from : 0);
    complex_product(a, b, from, to, out);
    return out;
}

void real_over_n(std::span<const float> re, std::size_t k, std::size_t n, std::vector<float>& out) {
    const float nf = static_cast<float>(n);
    // The second bound lets k exceed the data: k = 10 with 6 values appends 6.
    for (std::size_t i = 0; i < k && i < re.size(); ++i) out.push_back(re[i] / nf);
}

std::vector<float> convolution_output(std::span<const float> re, std::size_t m, std::size_t n) {
    std::vector<float> out;
    out.reserve(std::min(m, re.size()));
    real_over_n(re, m, n, out);
    return out;
}

void fft_window_extend(std::span<const float> window, std::span<const float> x, std::size_t from, std::size_t to,
                       std::vector<float>& out) {
    // Only the signal is zero-padded; the window is indexed without a check.
    for (std::size_t i = from; i < to; ++i) out.push_back((i < x.size() ? x[i] : 0.0f) * window[i]);
}

std::vector<float> fft_window_collect(std::span<const float> samples, std::span<const float> window, std::size_t from,
                                      std::size_t to) {
    std::vector<float> out;
    out.reserve(to > from ? to - from : 0);
    fft_window_extend(window, samples, from, to, out);
    return out;
}

std::vector<float> hann_window_values(std::size_t n, std::size_t from, std::size_t to) {
    std::vector<float> out;
    out.reserve(to > from ? to - from : 0);
    // Dividing by n rather than n - 1 leaves out the closing zero: n = 4 gives 0, 0.5, 1, 0.5.
    for (std::size_t i = from; i < to; ++i)
        out.push_back(0.5f - 0.5f * std::cos(6.2831855f * static_cast<float>(i) / static_cast<float>(n)));
    return out;
}

void mean_of_two(std::span<const float> a, std::span<const float> b, std::size_t from, std::size_t to,
                 std::vector<float>& out) {
    for (std::size_t i = from; i < to; ++i) out.push_back((a[i] + b[i]) * 0.5f);
}

std::vector<float> channel_average(std::span<const float> left, std::span<const float> right, std::size_t from,
                                   std::size_t to) {
    std::vector<float> out;
    out.reserve(to > from ? to - from : 0);
    mean_of_two(left, right, from, to, out);
    return out;
}

void power_spectrum(std::span<const Complex> x, std::vector<float>& out) {
    for (const Complex& c : x) out.push_back(c.real() * c.real() + c.imag() * c.imag());
}

void scale_list(std::span<const float> x, float s, std::vector<float>& out) {
    for (float v : x) out.push_back(v * s);
}

void divide_list(std::span<const double> x, double s, std::vector<double>& out) {
    for (double v : x) out.push_back(v / s);
}

std::vector<float> noise_burst_fill(std::uint32_t& state, float sr, std::size_t from, std::size_t to) {
    std::vector<float> out;
    out.reserve(to > from ? to - from : 0);
    for (std::size_t i = from; i < to; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The advanced state
        // goes back to the caller, so the next range continues the same sequence.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so u stays below 1 and 2u - 1 lies in [-1, 1).
        float u = static_cast<float>(state >> 8) / 16777216.0f;
        out.push_back(std::exp(-static_cast<float>(i) / (0.008f * sr)) * (2 * u - 1));
    }
    return out;
}

std::vector<float> frame_rms(std::span<const float> x, std::size_t m) {
    // A frame length of 0 would never advance the loop below and would divide by zero in the
    // reservation.
    m = std::max<std::size_t>(m, 1);
    std::vector<float> out;
    out.reserve((x.size() + m - 1) / m);
    for (std::size_t i = 0; i < x.size(); i += m) {
        std::size_t end = std::min(x.size(), i + m);
        float s = 0;
        // With x = 3, 4, 2 and m = 2, the frames give sqrt(25 / 2), about 3.54, and 2; the short
        // last frame is divided by its own length.
        for (std::size_t k = i; k < end; ++k) s += x[k] * x[k];
        out.push_back(std::sqrt(s / static_cast<float>(end - i)));
    }
    return out;
}

std::vector<float> stereo_to_mono(std::span<const float> left, std::span<const float> right) {
    // The shorter channel sets the length, which keeps both reads in channel_average within
    // bounds.
    return channel_average(left, right, 0, std::min(left.size(), right.size()));
}

void widen_indices(std::span<const std::uint32_t> in, std::vector<std::uint64_t>& out) {
    for (std::uint32_t i : in) out.push_back(i);
}

void offset_range(std::uint64_t base, std::uint64_t from, std::uint64_t to, std::vector<std::uint64_t>& out) {
    for (std::uint64_t i = from; i < to; ++i) out.push_back(base + i);
}

}  // namespace tovu::body
