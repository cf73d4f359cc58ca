/*
 * Keeps a sliding window of recent samples and recomputes its spectrum on each push. The queries
 * compute from what the last push left: band levels read the smoothed spectrum, the dominant
 * frequency the unsmoothed one, and the level the raw window. With a size below 2 no transform
 * exists; a push then only shifts samples, and band levels and dominant frequency are zero.
 */
#include "audioan/spectrum_analyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/dsp/real_fft.h"

namespace tovu::audioan {

SpectrumAnalyser::SpectrumAnalyser(std::size_t size, std::uint32_t sample_rate)
    : size_(size), rate_(sample_rate), window_(size, 0.0f) {
    if (size_ >= 2) {
        // The transform needs an even size; an odd one drops its last sample.
        fft_ = std::make_unique<daw::RealFft>(size_ & ~std::size_t{1});
        // Holds size / 2 bins, one fewer than the transform yields: the topmost is left out.
        magnitudes_.assign(size_ / 2, 0.0f);
        smoothed_.assign(size_ / 2, 0.0f);
        scratch_.assign(fft_->size(), 0.0f);
        mags_full_.assign(fft_->bins(), 0.0f);
        hann_.resize(size_);
        for (std::size_t i = 0; i < size_; ++i)
            hann_[i] = static_cast<float>(
                0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size_ - 1))));
    }
}

// These are defaulted here, where RealFft is a complete type; the header only declares it, and the
// owning pointer needs the full type to destroy it.
SpectrumAnalyser::~SpectrumAnalyser() = default;
SpectrumAnalyser::SpectrumAnalyser(SpectrumAnalyser&&) noexcept = default;
SpectrumAnalyser& SpectrumAnalyser::operator=(SpectrumAnalyser&&) noexcept = default;

void SpectrumAnalyser::push(std::span<const float> block) {
    const std::size_t k = std::min(block.size(), size_);
    if (k > 0) {
        // The rotation brings the k oldest samples to the end, where the copy overwrites them: 1 2
        // 3 4 with a block 5 6 becomes 3 4 1 2, then 3 4 5 6.
        std::rotate(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(k), window_.end());
        std::copy(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(k), window_.end() - static_cast<std::ptrdiff_t>(k));
    }
    if (!fft_) return;
    for (std::size_t i = 0; i < scratch_.size(); ++i) scratch_[i] = window_[i] * hann_[i];
    fft_->magnitudes(scratch_, mags_full_);
    const float scale = 2.0f / static_cast<float>(size_);
    float sum = 0;
    for (std::size_t j = 0; j < magnitudes_.size(); ++j) {
        magnitudes_[j] = mags_full_[j] * scale;
        sum += magnitudes_[j] * magnitudes_[j];
        // Smoothing advances per push, not per second, so its speed depends on how often blocks
        // arrive. A steady magnitude of 1 reads 0.18 after one push and 0.33 after two.
        smoothed_[j] = 0.18f * magnitudes_[j] + 0.82f * smoothed_[j];
    }
    power_ = sum / static_cast<float>(magnitudes_.size());
    // Far slower than the spectrum's smoothing: it covers half of a step in about 86 pushes, and
    // so serves as the background level that a beat has to exceed.
    smoothed_power_ = 0.008f * power_ + 0.992f * smoothed_power_;
}

std::vector<float> SpectrumAnalyser::bands(std::size_t n) const {
    std::vector<float> out(n, 0.0f);
    const std::size_t l = smoothed_.size();
    if (n == 0 || l == 0) return out;
    const float nyq = 0.5f * static_cast<float>(rate_);
    const float e0 = std::log2(20.0f), e1 = std::log2(nyq);
    const float fl = static_cast<float>(l), fn = static_cast<float>(n);
    for (std::size_t b = 0; b < n; ++b) {
        const float flo = std::exp2(e0 + (e1 - e0) * static_cast<float>(b) / fn);
        const float fhi = std::exp2(e0 + (e1 - e0) * static_cast<float>(b + 1) / fn);
        // Maps a frequency to its bin: for 2048 samples at 44100 Hz, 440 / 22050 * 1024 is 20.4,
        // so bin 20.
        const std::size_t lo = std::min(static_cast<std::size_t>(std::floor(flo / nyq * fl)), l - 1);
        // The bin holding the upper edge is included, so a band narrower than a bin still has one
        // to read, and neighbouring bands can share a bin.
        const std::size_t hi = std::min(static_cast<std::size_t>(std::floor(fhi / nyq * fl)) + 1, l);
        if (lo < hi) {
            float m = 0;
            for (std::size_t k = lo; k < hi; ++k)
                if (smoothed_[k] > m) m = smoothed_[k];
            out[b] = m;
        } else {
            out[b] = smoothed_[lo];
        }
    }
    return out;
}

float SpectrumAnalyser::dominant_freq() const {
    const std::size_t l = magnitudes_.size();
    if (l == 0) return 0.0f;
    std::size_t idx = 0;
    for (std::size_t j = 1; j < l; ++j)
        if (magnitudes_[j] >= magnitudes_[idx]) idx = j;
    // The answer is a bin's frequency without interpolation, so it moves in steps of about 21.5 Hz
    // for 2048 samples at 44100 Hz.
    return static_cast<float>(idx) / static_cast<float>(l) * (0.5f * static_cast<float>(rate_));
}

float SpectrumAnalyser::rms() const {
    if (window_.empty()) return 0.0f;
    float sum = 0;
    for (float v : window_) sum += v * v;
    return std::sqrt(sum / static_cast<float>(window_.size()));
}

}  // namespace tovu::audioan
