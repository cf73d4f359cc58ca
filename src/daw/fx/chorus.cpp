/*
 * Mixes the input with a copy read from a short circular line, at a delay moved by a sine. process
 * stores the incoming sample, reads behind it between two stored samples, then overwrites the
 * block in place. Both channels share one write position and one phase, kept between blocks.
 */
#include "daw/fx/chorus.h"

#include <cmath>
#include <numbers>

#include "daw/fx/sample_count.h"
#include "daw/param.h"

namespace tovu::daw {

// The 60 ms line leaves room for the longest delay, 18 ms at full depth. right_ takes its size
// from left_, which must therefore be declared first.
Chorus::Chorus(float sample_rate)
    : left_(saturating_count(0.06f * sample_rate) + 8),
      right_(left_.size()),
      sample_rate_(sample_rate) {}

void Chorus::set_param(std::string_view name, float x) {
    if (!param_value_usable(x)) return;
    if (name == "rate")
        rate_ = 4.0f * x + 0.1f;
    else if (name == "depth")
        depth_ = x;
    else if (name == "mix")
        mix_ = x;
}

void Chorus::process(std::span<float> block) {
    const std::size_t n = left_.size();
    const float nf = static_cast<float>(n);
    const std::size_t frames = block.size() / 2;
    const float step = rate_ / sample_rate_;
    float* lines[2] = {left_.data(), right_.data()};
    for (std::size_t f = 0; f < frames; ++f) {
        phase_ += step;
        phase_ -= std::floor(phase_);
        float p = phase_ + 0.5f;
        p -= std::floor(p);
        const float phases[2] = {phase_, p};
        for (int ch = 0; ch < 2; ++ch) {
            float* line = lines[ch];
            float& x = block[2 * f + ch];
            line[write_] = x;
            const float delay =
                (std::sin(2.0f * std::numbers::pi_v<float> * phases[ch]) * depth_ * 0.006f +
                 0.012f) *
                sample_rate_;
            // Adding the line length keeps the position from going negative: with n = 2888, write_
            // = 100 and a delay of 576 it is 2412.
            const float pos = static_cast<float>(write_) + nf - delay;
            const float fl = std::floor(pos);
            // The read point lies within one line length behind the write
            // point, so one subtraction wraps it; the division is the rare
            // fallback.
            std::size_t i0 = saturating_count(fl);
            i0 = i0 < n ? i0 : (i0 - n < n ? i0 - n : i0 % n);
            const std::size_t i1 = i0 + 1 == n ? 0 : i0 + 1;
            const float fr = pos - fl;
            const float wet = fr * line[i1] + (1.0f - fr) * line[i0];
            // At full mix the dry signal still passes at half level, beside 0.8 of the wet.
            x = wet * mix_ * 0.8f + x * (1.0f - 0.5f * mix_);
        }
        write_ = write_ + 1 >= n ? 0 : write_ + 1;
    }
}

std::unique_ptr<Effect> chorus_new(float sample_rate) { return std::make_unique<Chorus>(sample_rate); }

}  // namespace tovu::daw
