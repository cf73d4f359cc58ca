/*
 * Gates and filters interleaved stereo in step with the song position. set_param stores the knobs;
 * process turns them into constants for the block and then walks the frames. The position in
 * clock_ picks a pattern step, which sets the gate target and restarts the punch and pluck
 * envelopes; these, the LFO and the follower move the cutoff used by both channels. set_tempo
 * supplies tempo and position, and process advances the position itself, frame by frame.
 */
#include "daw/fx/articulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/dsp/svf.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

struct Pattern {
    const char* name;
    float levels[16];
};

constexpr Pattern kPatterns[12] = {
    {"Chop 16ths", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"Eighths", {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
    {"Offbeat pump", {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}},
    {"Trance 3-3-2", {1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0}},
    {"Gallop", {1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1}},
    {"Stutter", {1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0, 1, 0}},
    {"Syncopated", {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}},
    {"Accents", {1, 0.45f, 0.7f, 0.45f, 1, 0.45f, 0.7f, 0.45f, 1, 0.45f, 0.7f, 0.45f, 1, 0.45f, 0.7f, 0.45f}},
    {"Triplet feel", {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
    {"Build", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1}},
    {"Sparse", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1}},
    {"Half time", {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
};

// set_param passes the last index of each table (4 here, 7 for kCycleBeats, 11 for kPatterns), so
// a changed length needs the matching number there.
constexpr double kStepBeats[5] = {1.0, 0.5, 1.0 / 3.0, 0.25, 0.125};
constexpr double kCycleBeats[8] = {16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125};

// n is the highest index, not the number of choices: with n = 4, a value of 0.3 gives round(1.2) =
// 1.
unsigned articulator_index_of(float v, unsigned n) { return std::min(static_cast<unsigned>(std::round(v * static_cast<float>(n))), n); }

}  // namespace

// An unusable value leaves the setting as it was. env is stored as -1 to 1, so a knob at 0.5 takes
// the follower off the cutoff and lower values close the filter as the input gets louder.
void Articulator::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float v = clamp01(value);
    if (name == "mode") mode_ = articulator_index_of(v, 4);
    else if (name == "rate") rate_ = articulator_index_of(v, 7);
    else if (name == "shape") shape_ = articulator_index_of(v, 4);
    else if (name == "pattern") pattern_ = articulator_index_of(v, 11);
    else if (name == "steps") steps_ = articulator_index_of(v, 4);
    else if (name == "cutoff") cutoff_ = v;
    else if (name == "res") res_ = v;
    else if (name == "drive") drive_ = v;
    else if (name == "env") env_ = (v - 0.5f) * 2.0f;
    else if (name == "follow") follow_ = v;
    else if (name == "lfo") lfo_ = v;
    else if (name == "gate") gate_ = v;
    else if (name == "length") length_ = v;
    else if (name == "smooth") smooth_ = v;
    else if (name == "swing") swing_ = v;
    else if (name == "accent") accent_ = v;
    else if (name == "punch") punch_ = v;
    else if (name == "pluck") pluck_ = v;
}

std::vector<float> Articulator::meters() const {
    std::vector<float> out(meter_, meter_ + 5);
    out.push_back(static_cast<float>(current_step_) / 16.0f);
    for (float l : kPatterns[pattern_].levels) out.push_back(l);
    return out;
}

std::string Articulator::query(std::string_view key) const {
    if (key == "pattern") return kPatterns[pattern_].name;
    if (key != "patterns") return {};
    std::string out;
    for (const Pattern& p : kPatterns) {
        if (!out.empty()) out += '|';
        out += p.name;
    }
    return out;
}

void Articulator::process(std::span<float> block) {
    const float sr = sample_rate_;
    const double step_len = kStepBeats[steps_];
    // Share of a step for which the gate stays open: 8 % at length 0, the whole step at 1. It also
    // stretches the pluck decay.
    const float lo = length_ * 0.92f + 0.08f;
    const float c1 = std::exp(-1.0f / (0.06f * sr));
    const float c2 = std::exp(-1.0f / ((0.4f * lo + 0.04f) * sr));
    const float ta = smooth_ * 0.03f + 0.0008f, tr = smooth_ * 0.09f + 0.0015f;
    const float attack = std::exp(-1.0f / (ta * sr)), release = std::exp(-1.0f / (tr * sr));
    const float cf = std::exp(-1.0f / (((1.0f - follow_) * 0.25f + 0.002f) * sr));
    const float kd = drive_ * 9.0f + 1.0f;
    // Undoes the level change of the tanh, so a full-scale input leaves the drive stage at full
    // scale.
    const float nd = 1.0f / std::max(std::tanh(kd), 0.2f);
    // Damping, the inverse of resonance: 2 at res 0, 0.06 at res 1. kb follows it down to 0.3;
    // past that the band-pass peak grows instead of staying at unity.
    const float k = std::max(2.0f * (1.0f - 0.97f * res_), 0.04f);
    const float kb = std::max(2.0f * (1.0f - 0.97f * res_), 0.3f);
    const float fb = 30.0f * std::exp2(9.5f * cutoff_);
    const double sp = swing_ * 0.25 + 0.5;
    const double per_sample = clock_.tempo / 60.0 / sr;
    const double cycle = kCycleBeats[rate_];
    const float* levels = kPatterns[pattern_].levels;
    constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        const double pos = clock_.position;
        // Steps are handled in pairs so that swing can delay the second one; sp is the split
        // within the pair, 0.5 without swing and 0.75 at full. With 0.25-beat steps and no swing,
        // position 1.3 gives x = 2.6, n = 2, fr = 0.6, hence step 5 at phase 0.2.
        const double x = pos / step_len * 0.5;
        const double n = std::floor(x);
        const double fr = x - n;
        // The clamp keeps the cast in range and clear of INT64_MIN, the start value of last_step_,
        // so the first frame counts as a new step.
        const std::int64_t s = static_cast<std::int64_t>(std::clamp(2.0 * n + (fr >= sp ? 1.0 : 0.0), -9.0e18, 9.0e18));
        // The mask also wraps positions before zero: step -1 reads column 15.
        const unsigned idx = static_cast<unsigned>(s & 15);
        const float level = levels[idx];
        const double phase = fr < sp ? fr / sp : (fr - sp) / (1.0 - sp);
        float target = 0.0f;
        if (s != last_step_) {
            last_step_ = s;
            current_step_ = idx;
            // A rest does not restart the envelopes; they go on decaying from the last hit.
            if (level > 0.0f) punch_env_ = pluck_env_ = level;
        }
        // Accent blends from equal hits to the pattern's own levels: level 0.45 at accent 0.5
        // opens the gate to 0.725.
        if (level > 0.0f) target = phase < lo ? level * accent_ + (1.0f - accent_) : 0.0f;
        const float coef = target > gate_level_ ? attack : release;
        gate_level_ = target + (gate_level_ - target) * coef;

        float in[2] = {block[2 * f], block[2 * f + 1]};
        for (float& v : in)
            if (!std::isfinite(v)) v = 0.0f;

        const double y = pos / cycle;
        const float t = static_cast<float>(y - std::floor(y));
        float lfo = 0.0f;
        switch (shape_) {
            case 0: lfo = std::sin(two_pi * t); break;
            case 1: lfo = 1.0f - 4.0f * std::fabs(t - 0.5f); break;
            case 2: lfo = 1.0f - 2.0f * t; break;
            case 3: lfo = t < 0.5f ? 1.0f : -1.0f; break;
            default: {
                const double cyc = std::floor(y);
                const std::int64_t c = static_cast<std::int64_t>(std::clamp(cyc, -9.0e18, 9.0e18));
                // Sample and hold: a new xorshift value is drawn when the cycle number changes.
                // The generator would stick at zero, which its non-zero seed rules out.
                if (c != last_cycle_) {
                    last_cycle_ = c;
                    random_ ^= random_ << 13;
                    random_ ^= random_ >> 17;
                    random_ ^= random_ << 5;
                    held_ = static_cast<float>(static_cast<double>(random_) / 4294967296.0 * 2.0 - 1.0);
                }
                lfo = held_;
            }
        }
        clock_.position += per_sample;
        punch_env_ *= c1;
        pluck_env_ *= c2;
        const float peak = std::max(std::fabs(in[0]), std::fabs(in[1]));
        follower_ = peak + (follower_ - peak) * cf;

        // Cutoff shift in octaves: up to 5 either way from the follower, 3 either way from the
        // LFO, 4 up from pluck and 1.5 up from punch.
        const float m = 5.0f * env_ * std::min(2.5f * follower_, 1.0f) + 3.0f * lfo_ * lfo +
                        4.0f * pluck_ * pluck_env_ + 1.5f * punch_ * punch_env_;
        const float p2 = std::isfinite(m) ? std::exp2(m) : 1.0f;
        // Staying below half the sample rate keeps the tangent finite and positive.
        const float fc = std::min(0.45f * sr, std::max(20.0f, fb * p2));
        const float g = std::tan(std::numbers::pi_v<float> * fc / sr);
        const float a1 = 1.0f / (1.0f + g * (g + k));
        const float a2 = g * a1, a3 = g * a2;
        // gate_ is the depth: at 0.8 a closed gate still passes 0.2 of the signal.
        const float level_gain = (1.0f - (1.0f - std::clamp(gate_level_, 0.0f, 1.0f)) * gate_) *
                                 (1.0f + 0.9f * punch_ * punch_env_);
        for (int ch = 0; ch < 2; ++ch) {
            const float u = std::tanh(in[ch] * kd) * nd;
            const SvfStageOut first = svf_stage(s_[ch][0], s_[ch][1], u, a1, a2, a3);
            const float band = first.bp, low = first.lp;
            float out;
            // High-pass and notch are what remains of the driven input u after subtraction. The
            // default case filters the low-pass output again for a steeper slope, and s2_ moves in
            // that mode alone.
            switch (mode_) {
                case 0: out = low; break;
                case 1: out = u - k * band - low; break;
                case 2: out = band * kb; break;
                case 3: out = u - k * band; break;
                default: out = svf_stage(s2_[ch][0], s2_[ch][1], low, a1, a2, a3).lp;
            }
            if (!std::isfinite(out)) out = 0.0f;
            const float v = out * level_gain;
            block[2 * f + ch] = std::isfinite(v) ? v : 0.0f;
        }
        // Logarithmic scale: 1024 Hz shows as 10 / 15 = 0.67.
        meter_[0] = std::min(std::log2(std::max(fc, 20.0f)), 15.0f) / 15.0f;
        meter_[1] = std::clamp(gate_level_, 0.0f, 1.0f);
        meter_[2] = std::clamp(lfo * 0.5f + 0.5f, 0.0f, 1.0f);
        meter_[3] = std::min(2.0f * follower_, 1.0f);
        meter_[4] = std::min(punch_env_, 1.0f);
    }
}

}  // namespace tovu::daw
