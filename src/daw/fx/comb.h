// "Comb": a tuned stereo comb whose delay is one period of a note, swept by
// an LFO and spread between the sides; with keytrack on it glides to the
// lowest key sounding on the track it follows. The feedback is low-passed,
// so it rings like a damped string tuned to the music.
#pragma once

#include <cstdint>
#include <memory>

#include "daw/dsp/delay_line.h"
#include "daw/fx/effect.h"
#include "daw/fx/key_link.h"

namespace tovu::daw {

class Comb final : public Effect {
public:
    explicit Comb(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Comb"; }
    std::optional<EffectLink> link() const override;
    void set_link(std::span<const std::uint8_t> keys, double beat, double span_end) override;

    float note() const { return note_; }
    float feedback() const { return feedback_; }
    // The note the comb plays now: the followed one while following.
    float current_note() const { return following() ? current_ : note_; }
    bool following() const { return mode_ != 0 && valid_; }
    float followed_target() const { return target_; }

private:
    void relink();

    KeyLink keys_;
    DelayLine line_[2];
    float lp_[2] = {};
    unsigned mode_ = 0;
    unsigned track_ = 0;
    float sample_rate_;
    float phase_ = 0.0f;
    float note_ = 48.0f;
    float fine_ = 0.0f;
    float feedback_ = 0.7f;
    float damp_ = 0.3f;
    float lfo_rate_ = 0.5f;
    float sweep_ = 0.0f;
    float stereo_ = 0.0f;
    float mix_ = 0.5f;
    int octave_ = 0;
    float target_ = 48.0f;
    float current_ = 48.0f;
    bool valid_ = false;
};

std::unique_ptr<Effect> comb_new(float sample_rate);

}  // namespace tovu::daw
