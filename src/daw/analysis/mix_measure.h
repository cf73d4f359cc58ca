// What the mixing decisions and the reference reading measure of a stereo
// buffer: levels, six spectral bands, centroid, activity, stereo image and
// integrated loudness. Pure functions of the buffer and its rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <complex>
#include <memory>
#include <span>
#include <vector>

namespace tovu::daw {

class RealFft;

// Levels in dB relative to full scale; the defaults are what a buffer of
// fewer than 2,048 frames gets.
struct MixMeasure {
    float band_sub = -120;       // 20..60 Hz, share of the spectral energy in dB
    float band_low = -120;       // 60..250 Hz
    float band_low_mid = -120;   // 250..800 Hz
    float band_mid = -120;       // 800..2,500 Hz
    float band_presence = -120;  // 2,500..6,000 Hz
    float band_air = -120;       // 6,000..20,000 Hz
    std::uint64_t clipped_frames = 0;
    float peak_db = -120;
    float rms_db = -120;
    float active_level_db = -120;
    float loudness_lufs = -70;
    float crest_db = 0;
    float centroid_hz = 0;
    float side_to_mid_db = 0;
    float active_share = 0;
    float correlation = 0;
    float true_peak_db = 0;  // left for the caller that oversamples
};

// The K-weighting of ITU-R BS.1770 as the mix measurements run it: the
// pre-filter shelf then the high-pass, designed at the buffer's rate and run
// in single precision (transposed direct form II).
struct KWeightBiquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
    float tick(float x) {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// One channel's filter pair, state at zero.
struct KWeightChannel {
    KWeightBiquad shelf, high_pass;
    float tick(float x) { return high_pass.tick(shelf.tick(x)); }
};

KWeightChannel kweight_channel(float sample_rate);

// Gated integrated loudness fed a piece at a time (interleaved stereo, whole
// frames): the result is the one of the whole buffer at once.
class LoudnessBlocks {
public:
    explicit LoudnessBlocks(float sample_rate);
    void add(std::span<const float> stereo);
    float result() const;

private:
    void mark();
    float rate_;
    std::size_t block_ = 0, hop_ = 0, frames_ = 0;
    KWeightChannel left_, right_;
    double running_ = 0;
    std::vector<double> starts_, ends_;
};

// measure_mix fed a piece at a time, so that a long render is measured as
// it is made and never held whole; the result is the same to the bit as
// measure_mix of the pieces joined. Pieces are interleaved stereo of whole
// frames.
class MixMeter {
public:
    explicit MixMeter(float sample_rate);
    ~MixMeter();
    MixMeter(MixMeter&&) noexcept;
    MixMeter& operator=(MixMeter&&) noexcept;
    void add(std::span<const float> stereo);
    MixMeasure result() const;

private:
    void spectrum_step();
    float rate_;
    std::size_t frames_ = 0;
    double peak_ = 0, power_sum_ = 0, mid_ = 0, side_ = 0, lr_ = 0, ll_ = 0, rr_ = 0;
    std::uint64_t clipped_ = 0;
    LoudnessBlocks loudness_;
    std::size_t level_block_ = 0, level_fill_ = 0, level_blocks_ = 0, level_playing_ = 0;
    double level_q_ = 0, level_energy_ = 0;
    std::vector<float> window_, spectrum_block_, spectrum_x_;
    std::size_t spectrum_fill_ = 0;
    bool counted_ = false;
    std::unique_ptr<RealFft> fft_;
    std::vector<std::complex<float>> spectrum_bins_;
    std::vector<double> power_;
};

// Interleaved stereo; an odd last value is ignored.
MixMeasure measure_mix(std::span<const float> stereo, float sample_rate);

// Gated integrated loudness (LUFS) of interleaved stereo; -70 for silence
// or too little audio.
float analysis_loudness(std::span<const float> stereo, float sample_rate);

}  // namespace tovu::daw
