/*
 * Feeds each stereo side through its own delay line, whose length is one period of the current
 * pitch, and returns a low-passed copy of the output to the input. Parameter changes set the
 * controls and renew the key link; set_link hands over keys, which the next process call turns
 * into a glide target. Pitch is worked out per frame from the fixed or followed note, the LFO and
 * the fine offset.
 */
#include "daw/fx/comb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/dsp/safe_sample.h"
#include "daw/param.h"

namespace tovu::daw {

// Sized for the longest period process asks for, that of its 15 Hz floor: 3200 samples at 48 kHz.
Comb::Comb(float sample_rate)
    : line_{delay_line_holding(sample_rate / 15.0f, 8), delay_line_holding(sample_rate / 15.0f, 8)},
      sample_rate_(sample_rate) {}

void Comb::relink() { keys_.relink(mode_ == 0 ? -1 : static_cast<int>(mode_) - 1, static_cast<int>(track_)); }

void Comb::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float x = clamp01(value);
    if (name == "mix") mix_ = x;
    else if (name == "note") note_ = 12.0f + 96.0f * x;
    else if (name == "fine") fine_ = (x - 0.5f) * 2.0f;
    else if (name == "damp") damp_ = x;
    else if (name == "rate") lfo_rate_ = 0.02f * std::exp2(9.0f * x);
    else if (name == "sweep") sweep_ = x;
    else if (name == "stereo") stereo_ = x;
    else if (name == "feedback") feedback_ = (2.0f * x - 1.0f) * 0.97f;
    else if (name == "track") {
        track_ = static_cast<unsigned>(std::round(31.0f * x));
        relink();
    } else if (name == "keytrack") {
        // Four equal steps; x = 1 would give 4, so it is capped at 3.
        mode_ = std::min(static_cast<unsigned>(std::floor(4.0f * x)), 3u);
        relink();
    } else if (name == "kt oct") {
        const int octave = static_cast<int>(std::round(4.0f * (x - 0.5f)));
        // Only the difference is added, so a held key moves at once: from octave 0 to 1 the target
        // rises by 12.
        target_ += 12.0f * static_cast<float>(octave - octave_);
        octave_ = octave;
    }
}

std::optional<EffectLink> Comb::link() const {
    if (keys_.link.kind < 0) return std::nullopt;
    return keys_.link;
}

void Comb::set_link(std::span<const std::uint8_t> keys, double beat, double span_end) {
    keys_.take(keys, beat, span_end);
}

void Comb::process(std::span<float> block) {
    const float rate = sample_rate_;
    if (mode_ != 0 && keys_.changed) {
        keys_.changed = false;
        // With no keys sounding the last target stays, so the tail keeps its pitch.
        if (keys_.count > 0) target_ = static_cast<float>(keys_.keys[0]) + 12.0f * static_cast<float>(octave_);
        // The first change jumps to its target; later ones glide with a 12 ms time constant.
        if (!valid_) {
            current_ = target_;
            valid_ = true;
        }
    }
    const bool follows = mode_ != 0 && valid_;
    const float g = std::exp(-1.0f / (0.012f * rate));
    const float c = 1.0f - 0.92f * damp_;
    // Strong feedback of either sign rings louder, so the wet level drops: at 0.7 the last factor
    // is 0.405.
    const float wet = 1.4f * mix_ * (1.0f - 0.85f * std::fabs(feedback_));
    const float dry = 1.0f - mix_;
    const float step = lfo_rate_ / rate;
    const float half = 0.35f * stereo_;
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        phase_ += step;
        phase_ -= std::floor(phase_);
        float base = note_;
        if (follows) {
            current_ += (target_ - current_) * (1.0f - g);
            base = current_;
        }
        const float pitch = std::sin(2.0f * std::numbers::pi_v<float> * phase_) * sweep_ * 12.0f + base + fine_;
        for (int ch = 0; ch < 2; ++ch) {
            const float p = ch == 0 ? pitch - half : pitch + half;
            const float freq = std::max(440.0f * std::exp2((p - 69.0f) / 12.0f), 15.0f);
            const float delay = std::max(rate / freq, 1.0f);
            const float x = safe_sample(block[2 * f + ch]);
            const float tap = delay_line_read(line_[ch], delay);
            lp_[ch] += (tap - lp_[ch]) * c;
            // The filter feeds on its own state, so one non-finite value would otherwise persist.
            if (!std::isfinite(lp_[ch])) lp_[ch] = 0.0f;
            const float w = feedback_ * lp_[ch] + x;
            line_[ch].write(std::isfinite(w) ? w : 0.0f);
            block[2 * f + ch] = safe_sample(tap * wet + x * dry);
        }
    }
}

std::unique_ptr<Effect> comb_new(float sample_rate) { return std::make_unique<Comb>(sample_rate); }

}  // namespace tovu::daw
