/*
 * Builds a reverb tail that shifts in pitch as it recirculates. set_param writes into p_, and
 * process reads that table once at the start of a block. Within a frame the tank runs before the
 * pitch shifter, whose result waits in last_shift_ for the next frame's tank input. Filters, delay
 * lines and phases carry over between blocks.
 */
#include "daw/fx/shimmer_verb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "daw/param.h"

namespace tovu::daw {
namespace {

// These values index both kShimmerVerbNames and p_, so the three orders must change together.
enum Param { kShimmerVerbMix, kShimmerVerbSize, kDecay, kShimmer, kInterval, kDamp, kMod, kPredelay, kLowCut, kShimmerVerbFreeze, kShimmerVerbWidth };

constexpr std::array<std::string_view, 11> kShimmerVerbNames = {
    "mix", "size", "decay", "shimmer", "interval", "damp", "mod", "predelay", "low cut", "freeze", "width",
};

// Pitch steps in semitones: octave up, fifth, octave and fifth, two
// octaves, octave down.
constexpr float kSteps[5] = {12.0f, 7.0f, 19.0f, 24.0f, -12.0f};

// Used in the coefficients and again in the high-pass output; the two must agree or the low and
// band parts no longer cancel properly.
constexpr float kDampingK = 1.4f;

// Exponential range: 0 gives 0.5 s, 0.5 gives 4 s and 1 gives 32 s.
float decay_seconds(float decay) { return 0.5f * std::exp2(6.0f * decay); }

struct ShimmerVerbCoeffs {
    float a1, a2, a3;
};

// f must stay below half the rate, where the tangent blows up; process caps it at 0.45 of the
// rate.
ShimmerVerbCoeffs filter_coeffs(float f, float rate) {
    const float g = std::tan(std::numbers::pi_v<float> * f / rate);
    const float a1 = 1.0f / (1.0f + g * (g + kDampingK));
    const float a2 = g * a1;
    return {a1, a2, g * a2};
}

// One trapezoidal high-pass step; a state that stops being finite restarts
// from zero, the output already computed stands.
template <class F>
float shimmer_verb_high_pass(F& s, float x, const ShimmerVerbCoeffs& c) {
    const float u = x - s.s2;
    const float bp = c.a1 * s.s1 + c.a2 * u;
    const float lp = s.s2 + c.a2 * s.s1 + c.a3 * u;
    s.s1 = 2.0f * bp - s.s1;
    s.s2 = 2.0f * lp - s.s2;
    if (!std::isfinite(s.s1) || !std::isfinite(s.s2)) s.s1 = s.s2 = 0.0f;
    return x - kDampingK * bp - lp;
}

}  // namespace

// The two channels get different shifter windows, 2880 and 3408 samples at 48 kHz, so their taps
// do not wrap in step.
ShimmerVerb::ShimmerVerb(float sample_rate)
    : core_(reverb_core_new(sample_rate)),
      pitch_{PitchLine{delay_line_holding(std::max(0.06f * sample_rate, 64.0f), 16),
                       std::max(0.06f * sample_rate, 64.0f)},
             PitchLine{delay_line_holding(std::max(0.071f * sample_rate, 64.0f), 16),
                       std::max(0.071f * sample_rate, 64.0f)}},
      predelay_{delay_line_holding(0.25f * sample_rate), delay_line_holding(0.25f * sample_rate)},
      sample_rate_(sample_rate) {
    reverb_core_set(core_, p_[kShimmerVerbSize], decay_seconds(p_[kDecay]), 0.8f * p_[kDamp]);
}

void ShimmerVerb::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    for (std::size_t i = 0; i < kShimmerVerbNames.size(); ++i) {
        if (kShimmerVerbNames[i] == name) {
            p_[i] = clamp01(value);
            return;
        }
    }
}

void ShimmerVerb::process(std::span<float> block) {
    const float rate = sample_rate_;
    reverb_core_set(core_, p_[kShimmerVerbSize], decay_seconds(p_[kDecay]), 0.8f * p_[kDamp]);
    core_.depth = p_[kMod];
    const bool frozen = p_[kShimmerVerbFreeze] > 0.5f;
    core_.freeze = frozen;

    // An interval of 0.5 gives floor(2.5) = 2, which is 19 semitones. The min catches 1.0, which
    // would otherwise index past the table.
    const int step = std::min(static_cast<int>(std::floor(5.0f * p_[kInterval])), 4);
    const float ratio = std::exp2(kSteps[step] / 12.0f);
    // The low cut spans 20 to 640 Hz.
    const float fc = std::min(std::max(20.0f * std::exp2(5.0f * p_[kLowCut]), 10.0f), 0.45f * rate);
    const float ffb = std::min(120.0f, 0.45f * rate);
    const float feed = 0.55f * p_[kShimmer];
    core_.feed_compensation = 0.12f * feed * feed;
    const ShimmerVerbCoeffs low_cut = filter_coeffs(fc, rate);
    const ShimmerVerbCoeffs fb_cut = filter_coeffs(ffb, rate);
    const float predelay = std::max(1.0f, 1.0f + 0.2f * p_[kPredelay] * rate);
    const float mix = p_[kShimmerVerbMix];
    // Even at full mix the dry signal keeps half its level.
    const float dry = 1.0f - 0.5f * mix;
    const float blend = 0.7f * p_[kShimmer];
    const float width = p_[kShimmerVerbWidth];
    constexpr float pi = std::numbers::pi_v<float>;

    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        float x[2] = {safe_sample(block[2 * f]), safe_sample(block[2 * f + 1])};
        float tank_in[2];
        for (int ch = 0; ch < 2; ++ch) {
            predelay_[ch].write(x[ch]);
            const float p = delay_line_read(predelay_[ch], predelay);
            const float h = shimmer_verb_high_pass(low_cut_[ch], p, low_cut);
            // Uses the previous frame's shifted sample, because this frame's does not exist until
            // the tank has run.
            const float fb = shimmer_verb_high_pass(feedback_cut_[ch], last_shift_[ch], fb_cut);
            // tanh bounds the fed-back part. Freezing silences the tank input, but the predelay
            // and filters keep running, so their state stays current for the release.
            tank_in[ch] = frozen ? 0.0f : h + std::tanh(feed * fb);
        }
        const auto [wet_l, wet_r] = cinefx_tick(core_, tank_in[0], tank_in[1]);
        const float wet[2] = {wet_l, wet_r};
        float shim[2];
        for (int ch = 0; ch < 2; ++ch) {
            PitchLine& pl = pitch_[ch];
            pl.line.write(wet[ch]);
            // The step is below one window, so this is the remainder mod 1.
            float ph = pl.phase + (1.0f - ratio) / pl.window;
            // Going up, the phase falls and the floor wraps negatives to just below 1; going down,
            // it rises and wraps at 1. An octave up shortens the delay by one sample per frame, so
            // the tap reads at double speed.
            ph -= std::floor(ph);
            pl.phase = ph;
            float p2 = ph + 0.5f;
            p2 -= std::floor(p2);
            const float a = delay_line_read(pl.line, pl.window * ph + 2.0f);
            const float b = delay_line_read(pl.line, pl.window * p2 + 2.0f);
            const float sa = std::sin(pi * ph);
            const float sb = std::sin(pi * p2);
            // The taps sit half a window apart, so the squared sines sum to 1, and each tap is
            // silent at the moment its delay jumps.
            shim[ch] = a * sa * sa + b * sb * sb;
            last_shift_[ch] = shim[ch];
        }
        const float l = wet[0] + blend * shim[0];
        const float r = wet[1] + blend * shim[1];
        const float mid = (l + r) * 0.5f;
        // Width 0 makes the wet signal mono; about 0.71 leaves its sides unchanged and 1 widens
        // them by 1.4.
        const float side = (l - r) * 0.5f * width * 1.4f;
        block[2 * f] = safe_sample((mid + side) * mix * 1.2f + x[0] * dry);
        block[2 * f + 1] = safe_sample((mid - side) * mix * 1.2f + x[1] * dry);
    }
}

std::unique_ptr<Effect> shimmer_verb_new(float sample_rate) {
    return std::make_unique<ShimmerVerb>(sample_rate);
}

}  // namespace tovu::daw
