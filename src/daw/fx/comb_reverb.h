// "Reverb": six damped combs and three all-passes per channel on one mono
// feed; the dry signal passes at full level. The synthesizers run their own
// copies of this reverb.
#pragma once

#include <memory>
#include <vector>

#include "daw/dsp/reverb_lines.h"
#include "daw/fx/effect.h"

namespace tovu::daw {

class CombReverb final : public Effect {
public:
    explicit CombReverb(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Reverb"; }

    float mix() const { return mix_; }
    float feedback() const { return feedback_; }
    float damp() const { return damp_; }
    const std::vector<CombLine>& left_combs() const { return left_combs_; }
    const std::vector<AllPassLine>& left_all_passes() const { return left_all_passes_; }
    const std::vector<CombLine>& right_combs() const { return right_combs_; }
    const std::vector<AllPassLine>& right_all_passes() const { return right_all_passes_; }
    // Whether the processor has the eight-lane form, which the reverb takes
    // when it can; it gives the four-lane form's values to the bit, so the
    // choice only changes the speed (off: the four-lane form).
    static bool wide_lanes_available();
    void use_wide_lanes(bool on);
    bool wide_lanes() const { return wide_lanes_; }

private:
    std::vector<CombLine> left_combs_;
    std::vector<AllPassLine> left_all_passes_;
    std::vector<CombLine> right_combs_;
    std::vector<AllPassLine> right_all_passes_;
    float mix_ = 0.25f;
    float feedback_ = 0.8f;
    float damp_ = 0.4f;
    bool wide_lanes_ = wide_lanes_available();
};

std::unique_ptr<Effect> comb_reverb_new(float sample_rate);

}  // namespace tovu::daw
