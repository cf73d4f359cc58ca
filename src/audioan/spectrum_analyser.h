// A running spectrum for visualisers: programs push blocks of samples, the
// analyser keeps the latest window, its magnitudes, an exponentially
// smoothed spectrum and power, and answers band levels, the dominant
// frequency, the level and a simple energy beat between pushes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovu::daw {
class RealFft;
}

namespace tovu::audioan {

class SpectrumAnalyser {
public:
    SpectrumAnalyser(std::size_t size = 2048, std::uint32_t sample_rate = 44100);
    ~SpectrumAnalyser();
    SpectrumAnalyser(SpectrumAnalyser&&) noexcept;
    SpectrumAnalyser& operator=(SpectrumAnalyser&&) noexcept;

    // Shifts in at most `size` samples (the block's first ones), then
    // transforms the Hann-windowed window and advances the smoothing; an
    // empty block still transforms and smooths.
    void push(std::span<const float> block);

    // n levels on a logarithmic axis from 20 Hz to half the rate: the
    // largest smoothed magnitude of each band's bins.
    std::vector<float> bands(std::size_t n) const;
    // The bin of the largest magnitude (a later bin wins a tie) in Hz.
    float dominant_freq() const;
    // Level of the whole window, zeros of a window not yet full included.
    float rms() const;
    bool beat() const { return power_ > 1.5f * smoothed_power_; }
    float beat_ratio() const { return power_ / std::max(smoothed_power_, 1e-6f); }

    const std::vector<float>& window() const { return window_; }
    const std::vector<float>& magnitudes() const { return magnitudes_; }

private:
    std::size_t size_;
    std::uint32_t rate_;
    std::unique_ptr<daw::RealFft> fft_;
    std::vector<float> hann_, window_, magnitudes_, smoothed_, scratch_, mags_full_;
    float power_ = 0.0f, smoothed_power_ = 0.001f;
};

}  // namespace tovu::audioan
