// The workstation's radix-2 FFT on separate real and imaginary f32 lists.
// Its butterfly order and twiddle values are fixed, so spectra and the
// band-limited wavetable copies built from them are bit-exact from run to
// run and machine to machine. Use it wherever an exact power-of-two
// transform is wanted (wavetables, spectral tools, analysis windows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu::daw {

// In place; n = re.size() must be a power of two and im.size() >= n.
// Forward: X[k] = sum x[j] e^(-2 pi i jk/n), unscaled. Inverse: the
// conjugate kernel, then both lists multiplied by 1/n. The twiddle of a
// butterfly is cos/sin of its angle computed in double and rounded to f32.
void fft_radix2(std::span<float> re, std::span<float> im, bool inverse);
// The same transform with every twiddle computed as it is needed (no
// shared plan, whatever n): what fft_radix2 must give, kept for the tests.
void fft_radix2_computing_twiddles(std::span<float> re, std::span<float> im, bool inverse);

// A 2048-point transform with every twiddle precomputed: built once by its
// owner and shared read-only.
struct Fft2048Plan {
    static constexpr std::size_t kSize = 2048;
    std::array<float, kSize / 2> cos_table{};  // cos(2 pi k / 2048)
    std::array<float, kSize / 2> sin_table{};  // -sin(2 pi k / 2048)
    std::array<std::uint16_t, kSize> bit_reverse{};
};

// The process-wide plan, built on first use.
const Fft2048Plan& fft2048_plan();

// Both 2048-value lists transformed in place; neither direction scales (a
// forward-then-inverse round trip returns the input times 2048). Allocates
// nothing. Gives the same values as fft_radix2 without its inverse scaling.
void fft2048_planned(const Fft2048Plan& plan, std::span<float> re, std::span<float> im,
                     bool inverse);

// sqrt(re^2 + im^2) / 512 for bins first..last inclusive (empty when
// first > last or the lists are too short); a full-scale sine centred on a
// bin of a forward 2048-point transform reads 2.0.
std::vector<float> spectrum_magnitudes(std::span<const float> re, std::span<const float> im,
                                       std::size_t first, std::size_t last);

// Every value v of every 24-band record becomes sqrt(v / divisor) * 1.5.
using BandRecord = std::array<float, 24>;
std::vector<BandRecord> band_magnitudes(std::span<const BandRecord> records, float divisor);

}  // namespace tovu::daw
