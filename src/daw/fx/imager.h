// "Imager": stereo width. Scales the side signal, can remove the side below
// a chosen frequency so the low end stays mono, and trims the output.
#pragma once

#include "daw/dsp/svf.h"
#include "daw/fx/effect.h"

namespace tovu::daw {

class Imager final : public Effect {
public:
    explicit Imager(float sample_rate) : sample_rate_(sample_rate) {}
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Imager"; }

    float width() const { return width_; }
    float mono_below_hz() const { return mono_below_; }
    float trim_db() const { return trim_; }

private:
    SvfState mid_split_;
    SvfState side_split_;
    float sample_rate_;
    float width_ = 1.0f;
    float mono_below_ = 120.0f;  // Hz; 0 is off
    float trim_ = 0.0f;          // dB
};

}  // namespace tovu::daw
