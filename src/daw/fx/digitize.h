// "Digitize": digital degradation. One macro, "transform", brings in seven
// stages one after another: a band voicing (band limit, resonance, drive,
// hiss), a spectral codec (bin dropouts, level steps, smearing, frame
// holds), a spectral robot (phase removed), a bit and rate crusher, a ring
// modulator, a glitch repeater and a tuned comb.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "daw/dsp/delay_line.h"
#include "daw/fx/effect.h"

namespace tovu::daw {

class Digitize final : public Effect {
public:
    static constexpr std::size_t kFft = 512;

    explicit Digitize(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Digitize"; }
    // The seven current stage amounts, in stage order.
    std::vector<float> meters() const override;

    // Where each stage amount is heading for the current settings.
    std::array<float, 7> band_mix() const;
    // The stored value of "band", "bits", "rate", "ring", "comb" or "seed"; 0 otherwise.
    float param_by_name(std::string_view name) const;
    // The 512-point transform in place; the inverse scales by 1/512.
    void fft(float* re, float* im, bool inverse) const;

private:
    void hop(std::size_t i, float a2, float a3);

    std::array<float, 256> cos_{}, sin_{};
    std::array<std::uint16_t, kFft> bitrev_{};
    std::array<float, kFft> window_{};
    std::array<float, kFft> in_[2]{}, out_[2]{};
    std::array<float, kFft> re_{}, im_{};
    std::array<float, 257> memory_[2]{};
    std::vector<float> glitch_[2];
    DelayLine comb_[2];
    float filt_[2][10] = {};  // hp1, lp1, hp2, lp2, peak: two states each
    std::size_t ring_ = 0;
    unsigned hop_count_ = 0;
    std::uint64_t hop_number_ = 0;
    float held_[2] = {};
    std::size_t glitch_write_ = 0, slice_pos_ = 0;
    std::uint64_t slice_counter_ = 0;
    std::size_t replay_start_ = 0;
    unsigned replays_ = 0;
    bool glitching_ = false;
    float comb_z_[2] = {}, dc_[2] = {};
    float sample_rate_;
    // transform, character, band, codec, robot, bits, rate, ring, ring hz,
    // glitch, glitch len, comb, comb hz, noise, seed, mix, out
    float p_[17] = {0.7f, 0.3f, 1.0f, 0.6f, 0.0f, 0.4f, 0.3f, 0.2f, 0.4f, 0.25f, 0.3f, 0.25f, 0.5f, 0.3f, 0.0f, 1.0f, 0.5f};
    float amount_[7] = {};
    float hold_count_ = 0.0f;
    float ring_phase_ = 0.0f;
    std::uint32_t noise_ = 0x2545F491u;
    float env_ = 0.0f;
};

std::unique_ptr<Effect> digitize_new(float sample_rate);

}  // namespace tovu::daw
