// "Compressor": a peak compressor with makeup gain. With its trigger on it
// ducks by the level of the track the trigger route comes from instead of
// measuring its own signal.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "daw/fx/effect.h"

namespace tovu::daw {

class Compressor final : public Effect {
public:
    explicit Compressor(float sample_rate) : sample_rate_(sample_rate) {}
    void process(std::span<float> block) override;
    bool pass_silence(std::size_t frames) override;
    bool passes_untriggered_silence() const override {
        return envelope_ >= 0.0f && envelope_ <= std::numeric_limits<float>::max();
    }
    std::uint64_t silence_rest() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Compressor"; }
    void trigger(std::uint32_t flag, float level) override {
        trigger_on_ = flag;
        trigger_level_ = level;
    }

    float threshold_db() const { return threshold_; }
    float ratio() const { return ratio_; }
    float attack() const { return attack_; }
    float release() const { return release_; }
    float makeup_db() const { return makeup_; }
    // The envelope as processing every frame so far leaves it.
    float envelope() const;

private:
    void take_coefficients();
    // The falls over silence not yet taken, taken.
    void settle_falls();

    std::uint32_t trigger_on_ = 0;
    float trigger_level_ = 0.0f;
    float envelope_ = 0.0f;
    // Frames of silence passed whose fall (env r each) is not yet in
    // envelope_: a long silence costs nothing until the envelope is needed,
    // and nothing at all when the next sound makes its value irrelevant.
    std::uint64_t falls_ = 0;
    float threshold_ = -18.0f;  // dB
    float ratio_ = 4.0f;
    float attack_ = 0.005f;  // seconds
    float release_ = 0.12f;  // seconds
    float makeup_ = 3.0f;    // dB
    float sample_rate_;
    // The coefficients of the settings they were taken for.
    bool coefficients_ready_ = false;
    std::array<float, 6> coefficients_for_{};
    float attack_coefficient_ = 0.0f;
    float release_coefficient_ = 0.0f;
    float makeup_gain_ = 1.0f;
    float quiet_below_ = 0.0f;
};

}  // namespace tovu::daw
