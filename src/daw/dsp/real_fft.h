// Spectra of real signals for analysis (pitch, onsets, key, tempo): any even
// transform size, backed by kissfft. Use fft.h instead wherever a result must
// be bit-exact across machines (wavetables, spectra stored in project files).
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace tovu::daw {

class RealFft {
public:
    // n must be even and at least 2; anything else throws std::invalid_argument.
    explicit RealFft(std::size_t n);
    ~RealFft();
    RealFft(RealFft&&) noexcept;
    RealFft& operator=(RealFft&&) noexcept;
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t size() const { return n_; }
    std::size_t bins() const { return n_ / 2 + 1; }

    // X[k] = sum x[j] e^(-2 pi i jk/n) for k = 0..n/2, unscaled.
    // in.size() must be n and out.size() n/2+1 (std::invalid_argument otherwise).
    void forward(std::span<const float> in, std::span<std::complex<float>> out) const;

    // The inverse of forward without the 1/n scaling: a round trip returns
    // the input times n. The imaginary parts of bins 0 and n/2 are ignored.
    void inverse(std::span<const std::complex<float>> in, std::span<float> out) const;

    // |X[k]| for k = 0..n/2 (out.size() must be n/2+1). Allocates nothing.
    void magnitudes(std::span<const float> in, std::span<float> out) const;

private:
    struct Plans;
    std::size_t n_ = 0;
    std::unique_ptr<Plans> plans_;
};

// A Hann window of n points, w[i] = 0.5 - 0.5 cos(2 pi i / n) (periodic form,
// the usual choice for overlapping analysis frames).
void hann_window(std::span<float> w);

}  // namespace tovu::daw
