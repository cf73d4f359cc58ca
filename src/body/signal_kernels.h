// Element-wise passes over flat signal lists that the spectrum, FFT
// convolution, listening and voxel code are built from. The appending forms
// add their results to `out` in input order; the others return a new list.
// Spectra come from a real transform, so a transform input holds only the
// real parts (the imaginary parts are zero by construction).
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu::body {

using Complex = std::complex<float>;

// a[i] * b[i] for i in [from, to); both lists must cover the range.
void complex_product(std::span<const Complex> a, std::span<const Complex> b, std::size_t from, std::size_t to,
                     std::vector<Complex>& out);
std::vector<Complex> spectrum_product(std::span<const Complex> a, std::span<const Complex> b, std::size_t from,
                                      std::size_t to);
// re[i] / n for the first min(k, len(re)) values.
void real_over_n(std::span<const float> re, std::size_t k, std::size_t n, std::vector<float>& out);
std::vector<float> convolution_output(std::span<const float> re, std::size_t m, std::size_t n);
// x[i] * w[i] for i in [from, to), x[i] taken as 0 past the signal; the
// window must cover the range.
void fft_window_extend(std::span<const float> window, std::span<const float> x, std::size_t from, std::size_t to,
                       std::vector<float>& out);
std::vector<float> fft_window_collect(std::span<const float> samples, std::span<const float> window, std::size_t from,
                                      std::size_t to);
// 0.5 - 0.5 cos(2 pi i / n) for i in [from, to): the periodic Hann window.
std::vector<float> hann_window_values(std::size_t n, std::size_t from, std::size_t to);
// (a[i] + b[i]) * 0.5 for i in [from, to).
void mean_of_two(std::span<const float> a, std::span<const float> b, std::size_t from, std::size_t to,
                 std::vector<float>& out);
std::vector<float> channel_average(std::span<const float> left, std::span<const float> right, std::size_t from,
                                   std::size_t to);
void power_spectrum(std::span<const Complex> x, std::vector<float>& out);
void scale_list(std::span<const float> x, float s, std::vector<float>& out);
void divide_list(std::span<const double> x, double s, std::vector<double>& out);
// A decaying white-noise burst from a 32-bit linear congruential generator
// (state updated in place): exp(-i / (0.008 sr)) * (2u - 1) for i in [from, to).
std::vector<float> noise_burst_fill(std::uint32_t& state, float sr, std::size_t from, std::size_t to);
// sqrt(mean of x^2) over consecutive frames of m samples (m at least 1),
// the last frame possibly shorter.
std::vector<float> frame_rms(std::span<const float> x, std::size_t m);
// (left[i] + right[i]) * 0.5 over the frames both channels have.
std::vector<float> stereo_to_mono(std::span<const float> left, std::span<const float> right);
void widen_indices(std::span<const std::uint32_t> in, std::vector<std::uint64_t>& out);
// base + i for i in [from, to).
void offset_range(std::uint64_t base, std::uint64_t from, std::uint64_t to, std::vector<std::uint64_t>& out);

}  // namespace tovu::body
