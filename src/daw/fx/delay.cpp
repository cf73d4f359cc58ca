/*
 * Runs a stereo echo over two ring lines: each frame reads the old samples, stores the input plus
 * feedback in their place in time, and adds the scaled echo to the dry signal.
 */
#include "daw/fx/delay.h"

#include "daw/fx/sample_count.h"
#include "daw/param.h"

namespace tovu::daw {

Delay::Delay(float sample_rate)
    : left_(saturating_count(2.0f * sample_rate)),
      right_(left_.size()),
      sample_rate_(sample_rate) {}

void Delay::set_param(std::string_view name, float x) {
    if (!param_value_usable(x)) return;
    // The longest time, at x = 1, is 1.52 seconds, which fits the 2 second lines.
    if (name == "time")
        time_ = 1.5f * x + 0.02f;
    else if (name == "feedback")
        feedback_ = 0.95f * x;
    else if (name == "mix")
        mix_ = x;
}

void Delay::process(std::span<float> block) {
    const std::size_t n = left_.size();
    if (n == 0) return;  // a rate below half a sample per second holds no echo
    const std::size_t d = saturating_count(time_ * sample_rate_);
    // Kept within 1 and n - 1, because a delay of n would wrap onto the write position and read as
    // no delay.
    const std::size_t delay = d == 0 ? 1 : (d < n - 1 ? d : n - 1);
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t r = (write_ + n - delay % n) % n;
        float& l = block[2 * f];
        float& rr = block[2 * f + 1];
        const float wl = left_[r];
        const float wr = right_[r];
        left_[write_] = feedback_ * wl + l;
        right_[write_] = feedback_ * wr + rr;
        l = l + mix_ * wl;
        rr = rr + mix_ * wr;
        write_ = (write_ + 1) % n;
    }
}

std::unique_ptr<Effect> delay_new(float sample_rate) { return std::make_unique<Delay>(sample_rate); }

}  // namespace tovu::daw
