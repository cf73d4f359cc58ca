/*
 * Scales the stereo width of a block in mid/side form and can make the low end mono. With the
 * split off, process works sample by sample without filters. Otherwise it loads the saved filter
 * states into parallel lanes, runs the block and stores them back.
 */
#include "daw/fx/imager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/dsp/safe_sample.h"
#include "daw/dsp/svf_lanes.h"
#include "daw/param.h"

namespace tovu::daw {

void Imager::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float v = clamp01(value);
    // 0.5 is the original width and 0 is mono. The lowest split that is on, 20 * 2^0.1 = 21.4 Hz,
    // lies just above the 21 Hz test in process, and the highest is 640 Hz.
    if (name == "width") width_ = 2.0f * v;
    else if (name == "mono below") mono_below_ = v < 0.02f ? 0.0f : 20.0f * std::exp2(5.0f * v);
    else if (name == "out") trim_ = (v - 0.5f) * 24.0f;
}

void Imager::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    // The floor of 20 Hz keeps the coefficients valid when mono_below_ is 0, as they are computed
    // either way.
    const float f = std::min(std::max(mono_below_, 20.0f), 0.45f * sample_rate_);
    const SvfSplitCoeffs c = svf_split_coeffs(std::tan(std::numbers::pi_v<float> * f / sample_rate_));
    const float gain = std::pow(10.0f, trim_ / 20.0f);
    const bool split = mono_below_ > 21.0f;
    if (!split) {
        for (std::size_t k = 0; k < frames; ++k) {
            const float l = safe_sample(block[2 * k]);
            const float r = safe_sample(block[2 * k + 1]);
            const float m = (l + r) * 0.5f;
            const float s = (l - r) * 0.5f;
            block[2 * k] = safe_sample((m + s * width_) * gain);
            block[2 * k + 1] = safe_sample((m - s * width_) * gain);
        }
        return;
    }
    // The mid split's low and high chains and the side's high chain side
    // by side (the side keeps only its high part: its low stages never
    // sound); the fourth lane rides along on silence.
    const SvfChainKinds kinds = {0, -1, -1, 0};
    SvfChains4 chains;
    svf_chains4_load(chains, 0, mid_split_, false);
    svf_chains4_load(chains, 1, mid_split_, true);
    svf_chains4_load(chains, 2, side_split_, true);
    for (std::size_t k = 0; k < frames; ++k) {
        const float l = safe_sample(block[2 * k]);
        const float r = safe_sample(block[2 * k + 1]);
        const float m0 = (l + r) * 0.5f;
        const float s0 = (l - r) * 0.5f;
        const Floats4 y = svf_chains4_tick(chains, Floats4{m0, m0, s0, 0.0f}, kinds, c);
        // The mid's two parts are summed again, while the side returns only its highs. Below the
        // split both outputs therefore carry just the mid.
        const float m = y[0] + y[1];
        const float s = y[2];
        block[2 * k] = safe_sample((m + s * width_) * gain);
        block[2 * k + 1] = safe_sample((m - s * width_) * gain);
    }
    // Lanes and flags must match the loads above; without the stores the next block would resume
    // from stale filter states.
    svf_chains4_store(chains, 0, mid_split_, false);
    svf_chains4_store(chains, 1, mid_split_, true);
    svf_chains4_store(chains, 2, side_split_, true);
}

}  // namespace tovu::daw
