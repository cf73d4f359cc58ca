#include "daw/fx/comb_reverb.h"

#include <array>

#include "daw/param.h"

namespace tovu::daw {
namespace {

constexpr std::array<unsigned, 6> kCombs = {1116, 1188, 1277, 1356, 1422, 1491};
constexpr std::array<unsigned, 3> kAllPasses = {556, 441, 341};
constexpr unsigned kStereoSpread = 23;

// Lines too short to hold a sample (rates far below audio) are skipped
// rather than indexed.
inline float run_channel(std::vector<CombLine>& combs, std::vector<AllPassLine>& all_passes,
                         float in, float feedback, float damp) {
    float sum = 0.0f;
    for (auto& c : combs) {
        const std::size_t n = c.line.size();
        if (n == 0) continue;
        const float t = c.line[c.index];
        c.store = c.store * damp + t * (1.0f - damp);
        c.line[c.index] = c.store * feedback + in;
        if (++c.index == n) c.index = 0;
        sum += t;
    }
    float s = sum;
    for (auto& a : all_passes) {
        const std::size_t n = a.line.size();
        if (n == 0) continue;
        const float t = a.line[a.index];
        const float v = s + 0.5f * t;
        a.line[a.index] = v;
        s = t - 0.5f * v;
        if (++a.index == n) a.index = 0;
    }
    return s;
}

}  // namespace

CombReverb::CombReverb(float sample_rate) {
    const float scale = sample_rate / 44100.0f;
    left_combs_ = make_reverb_lines<CombLine>(kCombs, 0, scale);
    left_all_passes_ = make_reverb_lines<AllPassLine>(kAllPasses, 0, scale);
    right_combs_ = make_reverb_lines<CombLine>(kCombs, kStereoSpread, scale);
    right_all_passes_ = make_reverb_lines<AllPassLine>(kAllPasses, kStereoSpread, scale);
}

void CombReverb::set_param(std::string_view name, float x) {
    if (!param_value_usable(x)) return;
    if (name == "mix")
        mix_ = x;
    else if (name == "size")
        feedback_ = 0.48f * x + 0.5f;
    else if (name == "damp")
        damp_ = x;
}

void CombReverb::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        float& l = block[2 * f];
        float& r = block[2 * f + 1];
        const float in = (l + r) * 0.5f * 0.15f;
        const float wl = run_channel(left_combs_, left_all_passes_, in, feedback_, damp_);
        const float wr = run_channel(right_combs_, right_all_passes_, in, feedback_, damp_);
        l = l + wl * mix_;
        r = r + wr * mix_;
    }
}

std::unique_ptr<Effect> comb_reverb_new(float sample_rate) {
    return std::make_unique<CombReverb>(sample_rate);
}

}  // namespace tovu::daw
