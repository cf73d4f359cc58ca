// "Vocoder": 8 to 32 log-spaced bands impose a modulator's spectral envelope
// on the audio passing through (the carrier). The modulator is the sidechain
// block handed over before each process, or a small formant singer of the
// effect's own (glottal pulse or noise through vowel formants, with a vowel
// sequence, consonant bursts and a rhythmic gate). On top: carrier
// whitening, alternate bands spread left and right, a formant shift,
// sibilance noise, freeze, a soft clip and a dry mix.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "daw/fx/effect.h"

namespace tovu::daw {

struct SvfCoeffs {
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 0.0f;
};

// A trapezoidal state-variable section tuned to `freq` with damping `k`.
SvfCoeffs svf_coeffs(float freq, float k, float sample_rate);

inline constexpr std::size_t kVocoderParamCount = 23;

class Vocoder final : public Effect {
public:
    explicit Vocoder(float sample_rate);

    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Vocoder"; }
    std::vector<float> meters() const override;
    void set_sidechain(std::optional<std::span<const float>> sidechain) override;

    std::size_t band_count() const { return band_count_; }
    float sample_rate() const { return sample_rate_; }
    const SvfCoeffs& analysis(std::size_t i) const { return analysis_[i]; }
    const SvfCoeffs& synthesis(std::size_t i) const { return synthesis_[i]; }
    float pan_left(std::size_t i) const { return pan_left_[i]; }
    float pan_right(std::size_t i) const { return pan_right_[i]; }
    float param(std::size_t i) const { return params_[i]; }
    // One sample of the internal voice (exposed for tests).
    float voice_sample();
    void prepare_voice();
    const std::array<SvfCoeffs, 4>& formants() const { return formant_coeffs_; }

private:
    void retune();

    std::vector<float> sidechain_;
    std::size_t band_count_ = 20;
    std::array<SvfCoeffs, 32> analysis_{}, synthesis_{};
    std::array<std::array<float, 4>, 32> mod_state_{}, car_left_{}, car_right_{};
    std::array<float, 32> env_{}, carrier_level_{}, flatten_gain_{}, pan_left_{}, pan_right_{};
    float sib_lp1_ = 0.0f, sib_lp2_ = 0.0f, hiss_lp_left_ = 0.0f, hiss_lp_right_ = 0.0f;
    float sample_rate_;
    std::array<float, kVocoderParamCount> params_{};
    std::array<SvfCoeffs, 4> formant_coeffs_{};
    std::array<float, 8> formant_state_{};
    float glottal_phase_ = 0.0f, vibrato_phase_ = 0.0f, vowel_phase_ = 0.0f;
    std::uint32_t vowel_step_ = 0;
    float gate_phase_ = 0.0f, gate_smooth_ = 0.0f, cons_env_ = 0.0f, pulse_prev_ = 0.0f, cons_lp_ = 0.0f;
    std::uint32_t formant_counter_ = 0;
    std::uint32_t rng_voice_ = 0x12345679u;
    std::uint32_t rng_hiss_ = 0x9E3779B9u;
    float sib_env_ = 0.0f;
    std::uint32_t flatten_counter_ = 0;
    bool retune_pending_ = true;
    bool has_sidechain_ = false;

    // Per-block values of the internal voice.
    struct VoicePrep {
        int mode = 0;
        float f0 = 0.0f, step_rate = 0.0f, t0 = 0.0f, gate_depth = 0.0f, gate_freq = 0.0f, shape = 0.0f;
        int a0 = 0;
        bool vibrato = true, noise = false;
        float a_gate = 0.0f, a_cons = 0.0f;
    } prep_;
};

std::unique_ptr<Effect> vocoder_new(float sample_rate);

}  // namespace tovu::daw
