// "Vizazed Aridizarud": turns any stereo input into a growling, resonant
// texture. A wave folder, ring modulator and bit crusher drive a 24-band
// resonator bank whose spectral shape morphs with an LFO, the input level,
// a drift and the bands of a source sound; a sub octave, a tuned comb, a
// 32-grain layer and a short-time spectral stage join in, and a mid/side
// width stage and soft clip finish the chain.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "daw/fx/effect.h"
#include "daw/fx/vizazed_source.h"

namespace tovu::daw {

// One of the twelve band shapes at band position a (0..1) and morph m.
float band_shape_gain(unsigned shape, float a, float m);

class RainbowRurarevadi final : public Effect {
public:
    static constexpr std::size_t kParamCount = 52;
    static constexpr std::size_t kBands = 24;
    static constexpr std::size_t kGrains = 32;

    explicit RainbowRurarevadi(float sample_rate);

    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Vizazed Aridizarud"; }
    std::vector<float> meters() const override;
    // A path loads that file as the source; the empty text restores the growl.
    bool load_text(std::string_view text) override;
    std::string state_text() const override { return source_.name; }

    void control_update();
    const GrowlSource& source() const { return source_; }
    float scan_position(int side) const { return scan_[side]; }
    float lfo_output() const { return lfo_out_; }
    float band_gain(int side, std::size_t b) const { return gains_[side][b]; }
    float param(std::size_t i) const { return params_[i]; }
    std::size_t active_grains() const;

private:
    struct Band {
        float s1 = 0.0f, s2 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 0.0f;
    };
    struct Grain {
        float pos = 0.0f, rate = 0.0f;
        std::uint32_t age = 0, length = 0;
        float gain_l = 0.0f, gain_r = 0.0f;
        bool from_table = false, active = false;
    };
    struct Channel {
        float prev_b = 0.0f, prev_y1 = 0.0f;
        float crush_hold = 0.0f;
        std::uint32_t crush_left = 0;
        float dc_in = 0.0f, dc_out = 0.0f;
        float lp = 0.0f, prev_lp = 0.0f, m1 = 0.0f, m2 = 0.0f;
        bool flip = false;
        std::vector<float> comb, history;
        std::array<float, 2048> in_ring{}, ola{}, dry{};
        std::array<float, 1025> blur{}, frozen_mag{}, frozen_phase{}, xsyn{};
        float feedback = 0.0f;
    };

    float lfo_value(unsigned shape, float phase) const;
    float draw();
    void spectral_frame(Channel& ch);
    void reset_state();
    void spawn_grain(float spawn_lfo2);

    float sample_rate_;
    std::array<float, kParamCount> params_{};
    std::array<float, 2048> window_{};
    std::array<float, 2048> work_re_{}, work_im_{};
    std::array<float, 1025> work_env_{}, work_mag_{};
    std::array<Channel, 2> ch_;
    std::array<std::array<Band, kBands>, 2> bands_{};
    std::array<std::array<float, kBands>, 2> gains_{};
    std::array<float, 2> bank_gain_{1.0f, 1.0f};
    std::array<float, 2> scan_{0.4f, 0.4f};
    std::array<Grain, kGrains> grains_{};
    GrowlSource source_;
    float lfo_phase_ = 0.0f, sh_value_ = 0.5f, lfo_out_ = 0.5f, lfo2_ = 0.5f;
    float drift_target_ = 0.0f, drift_ = 0.0f, env_ = 0.0f, ring_phase_ = 0.0f, spawn_acc_ = 0.0f;
    std::uint32_t rng_ = 0x12345678u;
    std::uint64_t counter_ = 0;
    std::size_t comb_w_ = 0, hist_w_ = 0, ring_pos_ = 0, hop_ = 0;
};

}  // namespace tovu::daw
