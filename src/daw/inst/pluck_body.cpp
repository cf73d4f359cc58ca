// Tovu Pluck's body and sympathetic strings: five resonant modes per channel
// from six body types, twelve never-plucked strings tuned to a root and a
// scale, then the output level and a soft limit.
#include <cmath>

#include "daw/inst/pluck.h"

namespace tovu::daw {
namespace {

// f is the centre in Hz, q sets how narrow the resonance is (bandwidth about f / q) and gain
// weights the mode in the body sum.
struct Mode {
    float f, q, gain;
};

constexpr Mode kBodies[6][5] = {
    {{98, 6, 1.0f}, {200, 8, 0.9f}, {400, 10, 0.5f}, {1100, 8, 0.3f}, {2400, 6, 0.2f}},
    {{180, 4, 1.0f}, {420, 5, 0.6f}, {900, 6, 0.5f}, {1800, 5, 0.4f}, {3200, 4, 0.3f}},
    {{130, 8, 0.8f}, {260, 10, 0.9f}, {520, 10, 0.6f}, {1000, 8, 0.4f}, {2000, 6, 0.2f}},
    {{140, 12, 1.0f}, {290, 14, 0.8f}, {580, 12, 0.6f}, {1250, 8, 0.4f}, {2700, 6, 0.3f}},
    {{110, 5, 1.0f}, {230, 7, 0.8f}, {330, 8, 0.7f}, {700, 8, 0.5f}, {1500, 6, 0.3f}},
    {{320, 3, 0.7f}, {640, 4, 1.0f}, {1100, 5, 0.8f}, {1900, 4, 0.6f}, {3000, 3, 0.3f}},
};

// Semitones above the root, one per sympathetic string. The last row repeats offsets, so several
// resonators share a frequency there and their ringing adds up.
constexpr int kScales[4][12] = {
    {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26},
    {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19},
    {0, 1, 4, 5, 7, 8, 11, 12, 13, 16, 17, 19},
    {0, 7, 12, 19, 24, 7, 12, 19, 0, 12, 7, 24},
};

constexpr float kPluckBodyTwoPi = 6.28318530717958647692f;

}  // namespace

// Rebuilds the coefficients of both filter banks from the body type, scale and root. Each filter
// is replaced whole, with its state at zero, so whatever was still ringing stops. It has to run
// after any change to parameters 11, 21 or 22, because output_stage reads only the results.
void TovuPluck::retune() {
    const float sr = sample_rate_;
    // Rounds to the nearest of six rows: 0.4 * 5 = 2 picks the third body.
    const int body = std::min(static_cast<int>(std::round(params_[11] * 5.0f)), 5);
    for (std::size_t m = 0; m < 5; ++m) {
        const Mode& mode = kBodies[body][m];
        BodyFilter* filters[2] = {&body_left_[m], &body_right_[m]};
        // The left channel sits 2.5 % low and the right 2.5 % high, so a 98 Hz mode rings at 95.55
        // and 100.45 Hz and the body sounds wide. The cap keeps the modes below half the sample
        // rate.
        const float freqs[2] = {std::min(0.975f * mode.f, 0.4f * sr), std::min(1.025f * mode.f, 0.4f * sr)};
        for (int ch = 0; ch < 2; ++ch) {
            const float w = kPluckBodyTwoPi * freqs[ch] / sr;
            // Band-pass with a peak gain of 1 at its centre. Its middle feed-forward term is zero
            // and its last is -b0, so b0 alone is stored.
            const float alpha = std::sin(w) / (2.0f * mode.q);
            const float a0 = 1.0f + alpha;
            *filters[ch] = BodyFilter{alpha / a0, -2.0f * std::cos(w) / a0, (1.0f - alpha) / a0, 0.0f, 0.0f};
        }
        body_gain_[m] = mode.gain;
    }
    const int scale = std::min(static_cast<int>(std::round(params_[21] * 3.0f)), 3);
    // Gives keys 48 to 59; a root of 0.1 rounds 1.1 to 1 and yields 49.
    const int root = static_cast<int>(std::round(params_[22] * 11.0f)) + 48;
    // 6.908 is ln 1000, so a string falls by 60 dB in 3 seconds at any sample rate.
    const float r = std::exp(-6.908f / (3.0f * sr));
    for (std::size_t k = 0; k < 12; ++k) {
        const float key = static_cast<float>(root + kScales[scale][k]);
        const float f = std::min(440.0f * std::exp2((key - 69.0f) / 12.0f), 0.4f * sr);
        const float w = kPluckBodyTwoPi * f / sr;
        res_freq_[k] = f;
        // The input factor 2 (1 - r) sin w offsets the resonance's own gain, so low and high
        // strings peak at about the same level.
        resonators_[k] = Resonator{2.0f * (1.0f - r) * std::sin(w), 2.0f * r * std::cos(w), r * r, 0.0f, 0.0f};
    }
}

// Takes `frames` samples per channel and adds to `out`, which is interleaved stereo and must hold
// 2 * frames values.
void TovuPluck::output_stage(const float* dry_l, const float* dry_r, std::size_t frames, float* out) {
    const float body_amt = 1.5f * params_[10];
    const float sym_amt = 8.0f * params_[9];
    const float gain = 2.0f * params_[20];
    bool marked = false;
    for (std::size_t i = 0; i < frames; ++i) {
        const float xl = dry_l[i], xr = dry_r[i];
        float bl = 0.0f, br = 0.0f;
        // Below this amount the modes are skipped and their state stays as it is.
        if (body_amt > 0.001f) {
            for (std::size_t m = 0; m < 5; ++m) {
                BodyFilter& fl = body_left_[m];
                const float yl = fl.b0 * xl + fl.s1;
                // s1 needs the old s2, so it is updated first.
                fl.s1 = fl.s2 - fl.a1 * yl;
                fl.s2 = -fl.b0 * xl - fl.a2 * yl;
                BodyFilter& fr = body_right_[m];
                const float yr = fr.b0 * xr + fr.s1;
                fr.s1 = fr.s2 - fr.a1 * yr;
                fr.s2 = -fr.b0 * xr - fr.a2 * yr;
                bl += body_gain_[m] * yl;
                br += body_gain_[m] * yr;
            }
        }
        float ring = 0.0f;
        if (sym_amt > 0.001f) {
            const float in = 0.5f * (xl + xr);
            for (Resonator& rs : resonators_) {
                const float y = rs.g * in + rs.c * rs.y1 - rs.r2 * rs.y2;
                rs.y2 = rs.y1;
                rs.y1 = y;
                ring += y;
            }
        }
        float ol = gain * (xl + body_amt * bl + 0.5f * sym_amt * ring);
        float orr = gain * (xr + body_amt * br + 0.5f * sym_amt * ring);
        // One bad sample in a filter's state would feed back for good. The frame is muted here and
        // the states are cleared after the loop, so the rest of the block can stay silent too.
        if (!std::isfinite(ol) || !std::isfinite(orr)) {
            ol = orr = 0.0f;
            marked = true;
        }
        for (float* o : {&ol, &orr}) {
            const float a = std::fabs(*o);
            // Up to 1 the signal passes unchanged; above that it bends towards 2. An input of 1.5
            // gives 1.333 and 3 gives 1.667.
            if (a > 1.0f) {
                const float t = std::min(a - 1.0f, 1e6f);
                *o = std::copysign(1.0f + t / (1.0f + t), *o);
            }
        }
        out[2 * i] += ol;
        out[2 * i + 1] += orr;
    }
    if (marked) {
        for (auto* bank : {&body_left_, &body_right_})
            for (BodyFilter& f : *bank) f.s1 = f.s2 = 0.0f;
        for (Resonator& rs : resonators_) rs.y1 = rs.y2 = 0.0f;
    }
}

}  // namespace tovu::daw
