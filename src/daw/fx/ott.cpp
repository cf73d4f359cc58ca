/*
 * Runs a block in place through one to three compressor stages, each of which splits the stereo
 * pair into low, mid and high, takes one gain per band from ott_band_gains and adds the bands up
 * again. A stage finishes the whole block before the next one starts, so the block itself carries
 * the signal between them. Filter memory, envelopes and the last gain changes stay in stage_ from
 * block to block. Settings are stored as they arrive and turned into coefficients at the start of
 * the next process call.
 */
#include "daw/fx/ott.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/dsp/safe_sample.h"
#include "daw/dsp/svf_lanes.h"
#include "daw/fx/ott_gains.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

// In dB, in lane order low, mid, high. With the default downward of 0.8 and depth of 0.6, a low
// band steady at -8 dB is 20 dB over, so its change is 20 * -65/66 * 0.8 * 0.6, about -9.5 dB.
constexpr float kThreshold[3] = {-28.0f, -30.0f, -34.0f};

}  // namespace

std::array<float, 3> ott_band_meters(unsigned stages,
                                     std::span<const std::array<float, 3>> gain_changes) {
    std::array<float, 3> out{};
    for (int b = 0; b < 3; ++b) {
        float sum = 0.0f;
        // The stages run in series, so their dB changes add. The second bound keeps a stage count
        // larger than the span from reading past its end.
        for (unsigned s = 0; s < stages && s < gain_changes.size(); ++s) sum += gain_changes[s][b];
        // No change sits in the middle: 0 dB gives 0.5 and +12 dB gives 0.75.
        out[b] = clamp01((sum + 24.0f) / 48.0f);
    }
    return out;
}

void Ott::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float v = clamp01(value);
    // Half way is 0 dB and the ends are -12 and +12 dB.
    const float db = (v - 0.5f) * 24.0f;
    if (name == "in") in_ = db;
    else if (name == "low") low_ = db;
    else if (name == "mid") mid_ = db;
    else if (name == "high") high_ = db;
    else if (name == "out") out_ = db;
    else if (name == "time") time_ = v;
    else if (name == "depth") depth_ = v;
    else if (name == "upward") upward_ = v;
    else if (name == "downward") downward_ = v;
    else if (name == "stages") {
        // The range is cut into thirds: 0.5 gives floor(1.5) + 1 = 2 stages. At v = 1 the floor is
        // 3, and the min keeps that from indexing a fourth stage.
        const unsigned m = std::min(static_cast<unsigned>(std::floor(3.0f * v)), 2u) + 1;
        // Stages that come back into use start from silence.
        for (unsigned i = stages_; i < m; ++i) stage_[i] = OttStage{};
        stages_ = m;
    }
}

void Ott::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const float sr = sample_rate_;
    // Both split frequencies stay under half the sample rate, where the tangent below runs to
    // infinity. At 4000 Hz the upper split would move down to 1800 Hz.
    const float top = 0.45f * sr;
    const float pi = std::numbers::pi_v<float>;
    const SvfSplitCoeffs g1 = svf_split_coeffs(std::tan(pi * std::min(88.0f, top) / sr));
    const SvfSplitCoeffs g2 = svf_split_coeffs(std::tan(pi * std::min(2500.0f, top) / sr));
    // A time scale from 0.05 to 2. The default time of 0.3 gives 0.635, which makes the low band's
    // 48 ms attack about 30 ms.
    const float t = 1.95f * time_ + 0.05f;
    // The share of the distance to the peak that is left after one frame, for a time constant of
    // tau seconds; closer to 1 is slower.
    auto coeff = [&](float tau) { return std::exp(-1.0f / (tau * sr)); };
    OttBandSettings bands;
    bands.attack = Floats4{coeff(0.048f * t), coeff(0.022f * t), coeff(0.0135f * t), 0.0f};
    bands.release = Floats4{coeff(0.28f * t), coeff(0.28f * t), coeff(0.13f * t), 0.0f};
    bands.threshold = Floats4{kThreshold[0], kThreshold[1], kThreshold[2], 0.0f};
    // These act in every running stage, unlike in_gain and out_gain: +6 dB on the low band over
    // three stages comes to +18 dB.
    bands.band_gain = Floats4{std::pow(10.0f, low_ / 20.0f), std::pow(10.0f, mid_ / 20.0f),
                              std::pow(10.0f, high_ / 20.0f), 0.0f};
    bands.fast = coeff(0.0005f);
    bands.downward = downward_;
    bands.upward = upward_;
    bands.depth = depth_;
    const float in_gain = std::pow(10.0f, in_ / 20.0f);
    const float out_gain = std::pow(10.0f, out_ / 20.0f);
    const unsigned run = std::clamp(stages_, 1u, 3u);

    for (unsigned s = 0; s < run; ++s) {
        OttStage& st = stage_[s];
        const bool first = s == 0;
        const bool last = s + 1 == run;
        Floats4 env_a{st.env_a[0], st.env_a[1], st.env_a[2], 0.0f};
        Floats4 env_b{st.env_b[0], st.env_b[1], st.env_b[2], 0.0f};
        Floats4 gc{st.gain_change[0], st.gain_change[1], st.gain_change[2], 0.0f};
        // Each split's low and high chains of both channels side by side:
        // lanes left low, left high, right low, right high.
        const SvfChainKinds kinds = {0, -1, 0, -1};
        SvfChains4 low_split, high_split, low_allpass;
        for (int ch = 0; ch < 2; ++ch)
            for (int h = 0; h < 2; ++h) {
                svf_chains4_load(low_split, 2 * ch + h, st.low_split[ch], h != 0);
                svf_chains4_load(high_split, 2 * ch + h, st.high_split[ch], h != 0);
                svf_chains4_load(low_allpass, 2 * ch + h, st.low_allpass[ch], h != 0);
            }
        for (std::size_t k = 0; k < frames; ++k) {
            float xl = safe_sample(block[2 * k]);
            float xr = safe_sample(block[2 * k + 1]);
            if (first) {
                xl *= in_gain;
                xr *= in_gain;
            }
            // The 88 Hz split: lp1 and the rest of each channel.
            const Floats4 split = svf_chains4_tick(low_split, Floats4{xl, xl, xr, xr}, kinds, g1);
            // The rest into mid and high, lp1 through the all-pass split.
            const Floats4 rest = __builtin_shufflevector(split, split, 1, 1, 3, 3);
            const Floats4 lp1 = __builtin_shufflevector(split, split, 0, 0, 2, 2);
            const Floats4 upper = svf_chains4_tick(high_split, rest, kinds, g2);
            const Floats4 pass = svf_chains4_tick(low_allpass, lp1, kinds, g2);
            // Adding each channel's swapped pair puts its low plus high in both of its lanes, so
            // lane 0 holds the whole left low band and lane 2 the right one.
            const Floats4 low = pass + __builtin_shufflevector(pass, pass, 1, 0, 3, 2);
            // Each channel's low, mid and high band (the fourth lane rides along).
            const Floats4 band[2] = {__builtin_shufflevector(low, upper, 0, 4, 5, 1),
                                     __builtin_shufflevector(low, upper, 2, 6, 7, 3)};
            // The louder channel's magnitude (a band that is not a number
            // counts as silent).
            const Floats4 l = ott_magnitude(band[0]);
            const Floats4 r = ott_magnitude(band[1]);
            // Comparisons with a NaN are false, so the operand order matters: a NaN in l falls to
            // 0 and a NaN in r leaves peak0. Both channels then share one gain per band, which
            // keeps the stereo balance.
            const Floats4 peak0 = l > 0.0f ? l : Floats4{};
            const Floats4 peak = r > peak0 ? r : peak0;
            const Floats4 gain = ott_band_gains(bands, peak, env_a, env_b, gc);
            for (int ch = 0; ch < 2; ++ch) {
                float y = band[ch][0] * gain[0] + band[ch][1] * gain[1] + band[ch][2] * gain[2];
                if (last) y *= out_gain;
                block[2 * k + ch] = safe_sample(y);
            }
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int h = 0; h < 2; ++h) {
                svf_chains4_store(low_split, 2 * ch + h, st.low_split[ch], h != 0);
                svf_chains4_store(high_split, 2 * ch + h, st.high_split[ch], h != 0);
                svf_chains4_store(low_allpass, 2 * ch + h, st.low_allpass[ch], h != 0);
            }
        // gc holds the last frame's change, so that is what meters() shows until the next block.
        for (int b = 0; b < 3; ++b) {
            st.env_a[b] = env_a[b];
            st.env_b[b] = env_b[b];
            st.gain_change[b] = gc[b];
        }
    }
}

std::vector<float> Ott::meters() const {
    std::array<std::array<float, 3>, 3> gc{};
    // A stage out of use keeps its last change, so stages_ is passed along to leave it out of the
    // sum.
    for (int s = 0; s < 3; ++s) gc[s] = stage_[s].gain_change;
    const auto m = ott_band_meters(stages_, gc);
    return {m.begin(), m.end()};
}

}  // namespace tovu::daw
