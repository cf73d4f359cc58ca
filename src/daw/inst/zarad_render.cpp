// The Zarad's block render: clocks, LFOs and the talk sequencer, then per
// voice envelopes, modulation, sources and shaping, then the output chain.
// Everything that the original design refreshes "every few frames of a
// block" runs on a frame counter that spans blocks, so the sound does not
// depend on how the host cuts the stream into blocks.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/dsp/poly_blep.h"
#include "daw/dsp/tables.h"
#include "daw/fx/comb_reverb.h"
#include "daw/inst/synth_support.h"
#include "daw/inst/zarad.h"
#include "daw/inst/zarad_index.h"

namespace tovu::daw {
namespace {

constexpr float kZaradRenderPi = std::numbers::pi_v<float>;
// Positions within the detune spread. Render uses the first 3, 5, 7 or 9 entries, and the position
// modulo 3 also selects the note of the stack, so the order decides which copies play which note.
constexpr float kUniOffset[9] = {-1.0f, 1.0f, 0.35f, -0.5f, 0.5f, -0.8f, 0.8f, -0.2f, 0.2f};
constexpr float kStackCents[5][3] = {
    {0, 0, 0}, {0, 700, 1200}, {0, 1200, -1200}, {0, 300, 700}, {0, 400, 700},
};
constexpr float kZaradFmRatio[16] = {0.5f, 1, 1.5f, 2, 2.5f, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16};
constexpr float kBRatio[8] = {0.5f, 1, 1.5f, 2, 3, 4, 5, 7};
// One row per vowel, three formants each. A position of 0..1 is spread over the four gaps between
// rows, and neighbouring rows are blended.
constexpr float kFormantHz[5][3] = {
    {300.0f, 870.0f, 2240.0f}, {570.0f, 840.0f, 2410.0f}, {730.0f, 1090.0f, 2440.0f},
    {530.0f, 1840.0f, 2480.0f}, {270.0f, 2290.0f, 3010.0f},
};
// Coefficients of two all-pass chains whose outputs, with one of them delayed by a frame, stay
// close to 90 degrees apart. The frequency shifter depends on that relation, so the two sets
// belong together.
constexpr float kApA[4] = {0.48078665f, 0.8762184f, 0.97659755f, 0.9974991f};
constexpr float kApB[4] = {0.16175847f, 0.7330289f, 0.9453495f, 0.99059916f};
constexpr double kLfoLengths[6] = {0.5, 1, 2, 4, 8, 16};
constexpr double kTalkRates[5] = {0.5, 1, 2, 4, 8};

// Rounds to the nearest of k + 1 choices: 0.4 with k = 4 is 1.6 and gives 2. Only the upper end is
// limited, so v must not be negative where the result is an index.
int zarad_render_choice(float v, int k) { return std::min(static_cast<int>(std::round(v * static_cast<float>(k))), k); }

inline float wrap01(float x) { return x - std::floor(x); }

struct ZaradRenderSvfOut {
    float b, l;
};
// State-variable filter in trapezoidal form, where g is the tangent-warped cutoff and k is 1/Q.
// The band output is not scaled; callers multiply it by k for unity gain at the centre and form
// high-pass and notch by subtraction.
inline ZaradRenderSvfOut zarad_render_svf(GrowlSvf& s, float g, float k, float x) {
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float h = x - s.s2;
    const float b = a1 * s.s1 + a2 * h;
    const float l = s.s2 + a2 * s.s1 + a3 * h;
    s.s1 = 2.0f * b - s.s1;
    s.s2 = 2.0f * l - s.s2;
    return {b, l};
}

// Fixed corner frequencies (the compressor's 160 Hz, the multiband
// crossover) would pass Nyquist at very low rates; the filters stay stable.
inline float tan_g(float fc, float sr) { return std::tan(kZaradRenderPi * std::min(fc, 0.49f * sr) / sr); }

// Takes a phase in cycles, of either sign, so adding 0.25 reads a cosine. The mask matters when a
// tiny negative x rounds up to a full cycle and the position becomes 2048.
inline float sine_read(std::span<const float> table, float x) {
    const float p = (x - std::floor(x)) * 2048.0f;
    const float fl = std::floor(p);
    const std::size_t i = static_cast<std::size_t>(fl) & 2047u;
    const float r = p - fl;
    return table[i] + (table[(i + 1) & 2047u] - table[i]) * r;
}

inline float cycle_read(const std::vector<float>& c, float phase) {
    const float x = 2048.0f * phase;
    const float fl = std::floor(x);
    // The phase is not wrapped before the call. Masking the signed integer handles positions past
    // one cycle, which formant mode produces by multiplying the phase by q: 1.5 reads at index
    // 1024.
    const std::size_t i = static_cast<std::size_t>(static_cast<std::int64_t>(fl) & 2047);
    const float r = x - fl;
    return c[i] + (c[(i + 1) & 2047u] - c[i]) * r;
}

inline float line_read(const std::vector<float>& line, std::size_t w, float d) {
    const float len = static_cast<float>(line.size());
    // Limits the delay to what the line can hold with room for the interpolation neighbour. With w
    // as the next slot to write, a distance of 1 is the newest sample.
    d = std::min(d, len - 2.0f);
    float p = static_cast<float>(w) - d;
    if (p < 0.0f) p += len;
    const float fl = std::floor(p);
    const std::size_t i = static_cast<std::size_t>(fl) % line.size();
    const std::size_t j = (i + 1) % line.size();
    return line[i] + (p - fl) * (line[j] - line[i]);
}

// One envelope step; S is the sustain level.
inline void env_step(float& value, std::uint8_t& stage, float attack_inc, float decay_coef, float release_coef,
                     float s) {
    // Stage 0 is idle, 1 attack, 2 decay, 3 sustain and 4 release. A sustain level of zero leaves
    // the stage at 3, so such a voice still counts as active until it is released.
    switch (stage) {
        case 1:
            value += attack_inc;
            if (value >= 1.0f) {
                value = 1.0f;
                stage = 2;
            }
            break;
        case 2:
            value += (s - value) * decay_coef;
            // The exponential approach would not land on the level by itself, so it snaps once the
            // gap is inaudibly small. Release does the same at 0.0001 and sets stage 0, the test
            // used for an active voice.
            if (std::fabs(value - s) < 0.0005f) {
                value = s;
                stage = 3;
            }
            break;
        case 3: value = s; break;
        case 4:
            value -= value * release_coef;
            if (value < 0.0001f) {
                value = 0.0f;
                stage = 0;
            }
            break;
        default: break;
    }
}

// A ramp of zero means there is nothing left to do. Crossing the target in either direction snaps
// to it, so rounding in the repeated additions can't overshoot.
inline void ramp_to(float& current, float target, float& ramp) {
    if (ramp == 0.0f) return;
    current += ramp;
    if ((ramp > 0.0f && current >= target) || (ramp < 0.0f && current <= target)) {
        current = target;
        ramp = 0.0f;
    }
}

}  // namespace

// What one block derives once from the patch.
struct Zarad::Frame {
    float sr = 48000.0f;
    double beats = 0.0;  // per frame
    bool mono = false;
    int n_poly = 8;
    float poly_scale = 1.0f;
    float amp_att = 0, amp_dec = 0, amp_rel = 0, env_att = 0, env_dec = 0, env_rel = 0;
    float glide = 0, sub_glide = 0;
    // Selects the voices whose sub oscillator sounds: all of them in mono, otherwise the lowest
    // held one.
    std::array<float, 8> mask{};
    int newest = 0;
    bool refresh = false;
    // sources
    float b_ratio = 1, wt_on = 1;
    int b_wave = 0;
    int n_uni = 3;
    std::array<float, 9> uni_ratio{};
    bool formant_on = false;
    float formant_q = 1;
    const std::array<std::array<std::vector<float>, 6>, 2>* builtin = nullptr;
    std::span<const float> sine;
    // Borrowed pointer. render holds a shared reference for the length of the block, which keeps
    // the table alive behind it.
    const Wavetable* user = nullptr;
    bool fm_on = false;
    std::array<float, 4> fm_ratio{};
    int fm_alg = 0;
    float sub_ratio = 0.5f, sub_g = 1, sub_tanh = 1;
    bool sub_sat = false;
    float pe_amount = 0, pe_time = 1;
    // shaping
    int ftype = 0;
    float fold_base = 0, gain_base = 0, bias = 0;
    int shape = 0;
    float crush_levels = 0;
    // Counts frames per held sample and must be at least 1; a value of 1 updates on each frame.
    std::uint32_t crush_hold = 1;
    float mb = 0, mb_g_lo = 0, mb_g_hi = 0;
    float aa_g = 0;
    float talk_shift = 1, talk_k = 0.2f;
    // output
    float out_gain = 0;
    float delay_d = 1;
    float ott_g_lo = 0, ott_g_mid = 0;
    std::array<float, 3> ott_att{}, ott_rel{};
    float tilt_coef = 0, tilt_gain = 1, air_coef = 0, mono_coef = 0;
    bool tilt_on = false, air_on = false, width_on = false, mono_on = false;
};

// Clocks count beats, not cycles, so changing an LFO's length does not need a clock reset.
// Modulation reaches just the first clock: 1200 cents doubles its speed.
void Zarad::step_clocks(double b, float r_cents) {
    lfo_clock_[0] += b * std::exp2(static_cast<double>(r_cents) / 1200.0);
    for (std::size_t k = 1; k < 4; ++k) lfo_clock_[k] += b;
}

// Below the threshold the sequencer stands still, and it resumes from the same step and vowel when
// the amount is raised.
void Zarad::step_talk(double b) {
    if (!(patch_[gz::talk] > 0.002f)) return;
    talk_clock_ += kTalkRates[zarad_render_choice(patch_[gz::t_rate], 4)] * b;
    // Gives 1 to 16 steps, never zero, so the modulo below is defined. With 16 steps a clock of
    // 17.3 reads step 1.
    const int n = static_cast<int>(std::round(patch_[gz::t_len] * 15.0f)) + 1;
    const auto step = static_cast<std::size_t>(static_cast<std::int64_t>(std::floor(talk_clock_)) % n);
    const float g = patch_[gz::t_glid];
    // Slews towards the step's vowel with a time constant of 2 to 152 ms; a glide of 0.5 gives
    // 39.5 ms. The coefficient is meant for one call per frame.
    const float coef = 1.0f - std::exp(-1.0f / (sample_rate_ * (g * g * 0.15f + 0.002f)));
    talk_vowel_ += (patch_[kGrowlTalkSteps + step] - talk_vowel_) * coef;
}

// Depends on nothing but the clocks and the patch, so it can be called after any jump in time and
// leaves no history behind.
void Zarad::compute_lfo_values() {
    for (std::size_t k = 0; k < 4; ++k) {
        // Zero keeps the LFO's own length; 1 to 16 choose a tempo division instead. The enum names
        // just the first of these controls, and those of the other three LFOs follow it directly.
        const int d = std::min(static_cast<int>(std::round(patch_[gz::l1_div + k] * 16.0f)), 16);
        const double len = d >= 1 ? static_cast<double>(kTempoDivisions[static_cast<std::size_t>(d - 1)].beats)
                                  : kLfoLengths[zarad_render_choice(patch_[gz::lfo_len(k)], 5)];
        const double x = lfo_clock_[k] / len;
        const int interp = zarad_render_choice(patch_[gz::lfo_int(k)], 2);
        auto pt = [&](std::size_t i) { return patch_[gz::lfo_point(k, i)]; };
        auto blend = [&](float a, float b, double h, std::size_t i) {
            float t = static_cast<float>(h - static_cast<double>(i));
            if (interp == 2) t = (1.0f - std::cos(kZaradRenderPi * t)) / 2.0f;
            return a + (b - a) * t;
        };
        float v;
        if (patch_[gz::lfo_loop(k)] > 0.5f) {
            const double phase = x - std::floor(x);
            const double h = 16.0 * phase;
            const auto i = std::min(static_cast<std::size_t>(h), std::size_t{15});
            // A loop has sixteen segments, the last leading back to point 0. At phase 0.99 the
            // position is 15.84, so the value is 84 percent of the way from point 15 to point 0.
            v = interp == 0 ? pt(i) : blend(pt(i), pt((i + 1) % 16), h, i);
        } else {
            // A one-shot stops at the end of its cycle and holds the last point.
            const double g = std::min(x, 1.0);
            if (interp == 0) {
                v = pt(std::min(static_cast<std::size_t>(std::max(0.0, 16.0 * g)), std::size_t{15}));
            } else {
                // Fifteen segments instead of sixteen, because there is no way back to point 0.
                // Limiting the index to 14 keeps i + 1 in range, and at the end the blend factor
                // is 1, which gives point 15 exactly.
                const double h = 15.0 * std::max(g, 0.0);
                const auto i = std::min(static_cast<std::size_t>(h), std::size_t{14});
                v = blend(pt(i), pt(i + 1), h, i);
            }
        }
        lfo_value_[k] = v;
    }
}

// Moves time forward without producing sound. It leaves early on the same idle test as render, so
// a sleeping instrument's clocks stand still in both. The first LFO's rate modulation is taken as
// constant over the skipped span.
void Zarad::skip_frames(std::uint64_t frames) {
    const bool active = std::any_of(voices_.begin(), voices_.end(), [](const GrowlVoice& v) { return v.amp_stage != 0; });
    if (!active && static_cast<float>(idle_) > 6.0f * sample_rate_) return;
    const double b = (static_cast<double>(patch_[gz::tempo]) * 140.0 + 60.0) / 60.0 / sample_rate_;
    lfo_clock_[0] += static_cast<double>(frames) * b * std::exp2(static_cast<double>(sums_[gz::tr]) / 1200.0);
    for (std::size_t k = 1; k < 4; ++k) lfo_clock_[k] += static_cast<double>(frames) * b;
    time_ += static_cast<float>(static_cast<double>(frames) / sample_rate_);
    // The vowel slews a little on each frame and its target changes along the way, so this part is
    // stepped through. The LFO values need just one evaluation at the end.
    if (patch_[gz::talk] > 0.002f)
        for (std::uint64_t f = 0; f < frames; ++f) step_talk(b);
    compute_lfo_values();
    // Adds in 64 bits and caps the result; a wrapped counter would make a long idle instrument
    // look freshly active.
    idle_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{idle_} + frames, 0xFFFFFFFFull));
}

// Advances the voice's oscillators by one frame and returns the part that goes through filter and
// drive. The sub is handed back separately because it bypasses voice_shape and is added
// afterwards.
float Zarad::voice_sources(GrowlVoice& v, const Frame& fr, const std::array<float, 16>& sum, float f, float& sub_out) {
    const float sr = fr.sr;
    // Oscillator B.
    const float fb = f * fr.b_ratio;
    const float inc = fb / sr;
    v.b_phase = wrap01(v.b_phase + inc);
    const float ph = v.b_phase;
    const float dt = std::fabs(inc);
    float osc_b;
    switch (fr.b_wave) {
        case 0: osc_b = sine_read(fr.sine, ph); break;
        case 1: osc_b = 4.0f * std::fabs(ph - std::floor(ph + 0.5f)) - 1.0f; break;
        // The naive saw jumps when the phase wraps, and the correction rounds that jump to reduce
        // aliasing. The pulse below has two edges and so takes two corrections, half a cycle
        // apart.
        case 2: osc_b = 2.0f * ph - 1.0f - poly_blep(ph, dt); break;
        default: osc_b = (ph < 0.5f ? 1.0f : -1.0f) + poly_blep(ph, dt) - poly_blep(wrap01(ph + 0.5f), dt); break;
    }
    const float p = std::clamp(sum[gz::tw] + patch_[gz::pos], 0.0f, 1.0f);
    // Sine and cosine are computed again only when the position has moved. As a pair they
    // crossfade the two frames at constant power.
    if (p != v.last_pos) {
        v.last_pos = p;
        v.pos_c0 = std::cos(p * kZaradRenderPi / 2.0f);
        v.pos_c1 = std::sin(p * kZaradRenderPi / 2.0f);
    }
    const float c0 = v.pos_c0, c1 = v.pos_c1;
    const float depth = 6.0f * std::clamp(sum[gz::tf] + patch_[gz::b_fm], 0.0f, 1.0f);
    float ratio = 1.0f;
    if (patch_[gz::sync] > 0.005f) {
        // The ratio of the synced oscillators to the note stays within 1 to 9. Sync 0.5 without
        // modulation gives 4.5.
        ratio = std::clamp((patch_[gz::s_mod] * lfo_value_[2] + patch_[gz::sync]) * 7.0f + 1.0f, 1.0f, 9.0f);
        if (ratio > 1.0001f) {
            v.sync_phase += f / sr;
            if (v.sync_phase >= 1.0f) {
                // The hidden master runs at the note's own frequency. On its wrap the unison
                // phases restart, so the pitch stays put while the ratio changes the timbre.
                v.sync_phase = wrap01(v.sync_phase);
                v.uni.fill(0.0f);
            }
        } else {
            ratio = 1.0f;
        }
    }
    float wt = 0.0f;
    if (fr.wt_on > 0.0f) {
        const float q = fr.formant_q;
        const float hq = fr.formant_on && q > 1.0f ? q : 1.0f;
        // Number of harmonics that fit below 0.45 of the sample rate. At 48 kHz a 2000 Hz note
        // leaves 10, so the built-in table uses level 2 with 8 partials. The 10 Hz floor keeps the
        // divisor positive.
        const float h = std::floor(0.45f * sr / std::max(f * ratio * hq, 10.0f));
        const bool use_user = fr.user != nullptr;
        std::size_t level;
        if (!use_user) {
            level = h >= 32 ? 0 : h >= 16 ? 1 : h >= 8 ? 2 : h >= 4 ? 3 : h >= 2 ? 4 : 5;
        } else {
            level = h >= 256 ? 0 : h >= 128 ? 1 : h >= 64 ? 2 : h >= 32 ? 3 : h >= 16 ? 4 : h >= 8 ? 5 : h >= 4 ? 6 : h >= 2 ? 7 : 8;
        }
        const std::vector<float>* a = nullptr;
        const std::vector<float>* b = nullptr;
        float ub = 0.0f;
        if (use_user) {
            const std::size_t m = fr.user->frames.size();
            // Blending needs two frames. Capping k at m - 2 keeps k + 1 valid: with 5 frames,
            // position 0.6 lies at 2.4 and mixes 40 percent of frame 3 into frame 2. A single
            // frame leaves b null and is read alone.
            if (m >= 2) {
                const float pm = p * static_cast<float>(m - 1);
                const std::size_t k = std::min(static_cast<std::size_t>(pm), m - 2);
                a = &fr.user->mip(k, level);
                b = &fr.user->mip(k + 1, level);
                ub = pm - static_cast<float>(k);
            } else {
                a = &fr.user->mip(0, level);
            }
        } else {
            a = &(*fr.builtin)[0][level];
            b = &(*fr.builtin)[1][level];
        }
        const float fm_hz = depth * fb * osc_b;
        for (int j = 0; j < fr.n_uni; ++j) {
            const float fj = ratio * f * fr.uni_ratio[static_cast<std::size_t>(j)];
            float& phase = v.uni[static_cast<std::size_t>(j)];
            // Strong FM can make the increment negative, so the phase may run backwards; wrap01
            // handles both directions.
            phase = wrap01(phase + (fj + fm_hz) / sr);
            float w = 1.0f, rp = phase;
            if (fr.formant_on) {
                // The window is zero where the phase wraps, which hides the jump left by reading q
                // cycles per period. The pitch thus stays with the phase while q moves the
                // spectrum.
                w = 1.6f * (0.5f - 0.5f * sine_read(fr.sine, phase + 0.25f));
                rp = phase * q;
            }
            const float va = cycle_read(*a, rp);
            float value;
            if (use_user)
                value = b ? va + ub * (cycle_read(*b, rp) - va) : va;
            else
                value = c0 * va + c1 * cycle_read(*b, rp);
            wt += w * value;
        }
        // Scales by the square root of the copy count, with three copies as the reference, so more
        // unison voices do not simply get louder.
        wt *= 0.5f * std::sqrt(3.0f / static_cast<float>(fr.n_uni));
    }
    // Noise.
    v.noise ^= v.noise << 13;
    v.noise ^= v.noise >> 17;
    v.noise ^= v.noise << 5;
    const float nz = (2.0f * (static_cast<float>(v.noise) / 4294967296.0f) - 1.0f) * patch_[gz::nois] * 0.5f;
    float main;
    if (!fr.fm_on) {
        main = wt + 0.36f * patch_[gz::b_lvl] * osc_b + nz;
    } else {
        const auto sine = fr.sine;
        const float idx = std::clamp(sum[gz::ti] + patch_[gz::fm_idx], 0.0f, 1.0f);
        // Squaring gives finer control at low settings; full modulation offsets a phase by up to
        // 2.5 cycles.
        const float index = 2.5f * idx * idx;
        const float l2 = patch_[gz::fm_2], l3 = patch_[gz::fm_3], l4 = patch_[gz::fm_4];
        const float feedback = 0.45f * patch_[gz::fm_fb];
        float ticks[2];
        // The operators run twice per frame at half the phase increment, since phase modulation
        // creates partials well above the note.
        for (float& y : ticks) {
            for (std::size_t k = 0; k < 4; ++k) v.fm_phase[k] = wrap01(v.fm_phase[k] + 0.5f * f * fr.fm_ratio[k] / sr);
            const auto& ph4 = v.fm_phase;
            // Feeds back the mean of the operator's last two outputs, which damps the alternation
            // that feedback from a single sample tends to fall into.
            const float y4 = sine_read(sine, ph4[3] + feedback * (v.fm_h1 + v.fm_h2) / 2.0f);
            v.fm_h1 = v.fm_h2;
            v.fm_h2 = y4;
            // Operator 1 is the output. Algorithm 0 is a chain 4, 3, 2, 1; 1 lets 2 and the pair
            // 4-3 modulate it; 2 lets 2, 3 and 4 do so side by side; the last mixes the pairs 2-1
            // and 4-3.
            switch (fr.fm_alg) {
                case 0: {
                    const float y3 = sine_read(sine, ph4[2] + index * l4 * y4);
                    const float y2 = sine_read(sine, ph4[1] + index * l3 * y3);
                    y = sine_read(sine, ph4[0] + index * l2 * y2);
                    break;
                }
                case 1: {
                    const float y3 = sine_read(sine, ph4[2] + index * l4 * y4);
                    const float y2 = sine_read(sine, ph4[1]);
                    y = sine_read(sine, ph4[0] + index * l3 * y3 + index * l2 * y2);
                    break;
                }
                case 2: {
                    const float y3 = sine_read(sine, ph4[2]);
                    const float y2 = sine_read(sine, ph4[1]);
                    y = sine_read(sine, ph4[0] + index * l4 * y4 + index * l3 * y3 + index * l2 * y2);
                    break;
                }
                default: {
                    const float y3 = sine_read(sine, ph4[2] + index * l4 * y4);
                    const float y1 = sine_read(sine, ph4[0] + index * l2 * sine_read(sine, ph4[1]));
                    y = (l3 * y3 + y1) / (l3 + 1.0f);
                    break;
                }
            }
        }
        // Three-tap low-pass that brings the doubled rate back to one sample. The second tick is
        // kept because it is also the first input of the next frame.
        const float fm_out = 0.25f * v.fm_prev + 0.5f * ticks[0] + 0.25f * ticks[1];
        v.fm_prev = ticks[1];
        const float amount = patch_[gz::fm];
        main = 0.36f * patch_[gz::b_lvl] * osc_b + (wt + nz) * (1.0f - amount) + 0.6f * amount * fm_out;
    }
    // Sub.
    v.sub_phase = wrap01(v.sub_phase + f * fr.sub_ratio / sr);
    float s = sine_read(fr.sine, v.sub_phase);
    if (fr.sub_sat) s = std::tanh(s * fr.sub_g) / fr.sub_tanh;
    s *= patch_[gz::sub] * 0.8f;
    if (!fr.mono) s *= v.sub_gain;
    sub_out = s;
    return main;
}

// Sends one sample through the shaping stages in a fixed order. Filter coefficients are refreshed
// every fourth frame while the filter states move on each frame.
float Zarad::voice_shape(GrowlVoice& v, const Frame& fr, const std::array<float, 16>& sum, float f, float x) {
    const float sr = fr.sr;
    const float nyq = 0.45f * sr;
    // A voice whose coefficients are marked invalid computes them at once; otherwise its first
    // frames would run on values from earlier use.
    if (fr.refresh || !v.coef_valid) {
        v.coef_valid = true;
        if (fr.ftype < 4) {
            // Spans about 9 octaves above 30 Hz: a cutoff of 0.4 without modulation gives 30 *
            // 2^3.68, roughly 385 Hz. The limits keep heavy modulation below the range where the
            // tangent grows without bound.
            const float fc = std::clamp(30.0f * std::exp2(9.2f * patch_[gz::cut] + sum[gz::tc] / 1200.0f), 20.0f, nyq);
            const float q = 18.0f * patch_[gz::res] * patch_[gz::res] + 0.5f + sum[gz::tq];
            // Modulation can push q to zero or below, and the floor keeps k finite and positive.
            v.filt_k = 1.0f / std::max(q, 0.3f);
            v.filt_g = tan_g(fc, sr);
        } else {
            const float vp = std::clamp(sum[gz::tv] + patch_[gz::vow], 0.0f, 1.0f);
            // In vowel mode the cutoff control is no corner frequency but shifts the formants by
            // up to an octave either way, neutral at 0.5.
            const float shift = std::exp2((sum[gz::tc] + (patch_[gz::cut] - 0.5f) * 2400.0f) / 1200.0f);
            // Capping the row at 3 leaves a row above to blend with. Position 0.6 becomes 2.4, so
            // the formants lie 40 percent of the way from row 2 to row 3; position 1 reaches row 4
            // through t = 1.
            const std::size_t i = std::min(static_cast<std::size_t>(4.0f * vp), std::size_t{3});
            const float t = 4.0f * vp - static_cast<float>(i);
            for (std::size_t k = 0; k < 3; ++k) {
                const float hz = (kFormantHz[i][k] + t * (kFormantHz[i + 1][k] - kFormantHz[i][k])) * shift;
                v.vowel_g[k] = tan_g(std::clamp(hz, 40.0f, nyq), sr);
            }
            v.vowel_k = 1.0f / (12.0f * patch_[gz::res] + 5.0f);
        }
        if (patch_[gz::talk] > 0.002f) {
            const float vp = std::clamp(talk_vowel_, 0.0f, 1.0f);
            const std::size_t i = std::min(static_cast<std::size_t>(4.0f * vp), std::size_t{3});
            const float t = 4.0f * vp - static_cast<float>(i);
            for (std::size_t k = 0; k < 3; ++k) {
                const float hz = (kFormantHz[i][k] + t * (kFormantHz[i + 1][k] - kFormantHz[i][k])) * fr.talk_shift;
                v.talk_g[k] = tan_g(std::clamp(hz, 40.0f, nyq), sr);
            }
            v.talk_k = fr.talk_k;
        }
    }
    // 1. Filter.
    if (fr.ftype < 4) {
        const ZaradRenderSvfOut o = zarad_render_svf(v.filt, v.filt_g, v.filt_k, x);
        const float bp = v.filt_k * o.b;
        // Choices 0 to 3 are low-pass, band-pass, high-pass and notch, the last two made by
        // subtracting from the input.
        switch (fr.ftype) {
            case 0: x = o.l; break;
            case 1: x = bp; break;
            case 2: x = x - bp - o.l; break;
            default: x = x - bp; break;
        }
    } else {
        const float b1 = v.vowel_k * zarad_render_svf(v.vowel[0], v.vowel_g[0], v.vowel_k, x).b;
        const float b2 = v.vowel_k * zarad_render_svf(v.vowel[1], v.vowel_g[1], v.vowel_k, x).b;
        const float b3 = v.vowel_k * zarad_render_svf(v.vowel[2], v.vowel_g[2], v.vowel_k, x).b;
        x = 1.6f * b1 + 1.1f * b2 + 0.7f * b3;
    }
    // 2. Talk formants.
    const float talk_amount = patch_[gz::talk];
    if (talk_amount > 0.002f) {
        const float b1 = v.talk_k * zarad_render_svf(v.talk[0], v.talk_g[0], v.talk_k, x).b;
        const float b2 = v.talk_k * zarad_render_svf(v.talk[1], v.talk_g[1], v.talk_k, x).b;
        const float b3 = v.talk_k * zarad_render_svf(v.talk[2], v.talk_g[2], v.talk_k, x).b;
        x = x * (1.0f - talk_amount) + (1.6f * b1 + 1.1f * b2 + 0.7f * b3) * talk_amount * 1.8f;
    }
    // 3. Comb.
    const float cm = patch_[gz::comb];
    if (cm > 0.001f) {
        const std::size_t len = v.comb.size();
        // The comb follows the note, with a tuning range of 24 semitones either way plus the
        // modulation in cents.
        const float fc = std::clamp(f * std::exp2((sum[gz::tk] / 100.0f + (patch_[gz::c_tune] - 0.5f) * 48.0f) / 12.0f),
                                    20.0f, 0.4f * sr);
        const float period = std::max(sr / fc, 1.0f);
        // Pitches whose period exceeds the line stay at its longest delay.
        const float d = std::min(period, static_cast<float>(len) - 2.0f);
        float p = static_cast<float>(v.comb_w) - d;
        if (p < 0.0f) p += static_cast<float>(len);
        const float fl = std::floor(p);
        const std::size_t i = static_cast<std::size_t>(fl) % len;
        const std::size_t j = (i + 1) % len;
        const float r = v.comb[i] + (p - fl) * (v.comb[j] - v.comb[i]);
        v.comb_s += (r - v.comb_s) * (1.0f - 0.92f * patch_[gz::c_damp]);
        // The value feeds back into the line, so one non-finite sample would otherwise circulate
        // forever.
        if (!std::isfinite(v.comb_s)) v.comb_s = 0.0f;
        // Ranges from -0.97 to 0.97 with no feedback at 0.5; 0.8 gives 0.582. Staying under 1
        // makes the ringing decay.
        const float fb = 0.97f * (2.0f * patch_[gz::c_fb] - 1.0f);
        v.comb[v.comb_w] = std::clamp(x + v.comb_s * fb, -8.0f, 8.0f);
        v.comb_w = (v.comb_w + 1) % len;
        // Strong feedback of either sign makes the comb resonate, so the wet level falls as its
        // magnitude grows.
        x = x * (1.0f - cm) + r * (1.0f - 0.85f * std::fabs(fb)) * 1.4f * cm;
    }
    // 4. Frequency shifter.
    const float fsh = 2.0f * (patch_[gz::fshift] - 0.5f);
    // Squaring with the sign restored makes small shifts easy to set: 0.75 gives 0.5 squared times
    // 2000, which is 500 Hz up.
    const float shift = sum[gz::ts] + (fsh < 0.0f ? -1.0f : 1.0f) * fsh * fsh * 2000.0f;
    if (std::fabs(shift) > 0.5f) {
        auto chain = [x](std::array<GrowlAllpass, 4>& ap, const float* c) {
            float y = x;
            for (std::size_t k = 0; k < 4; ++k) {
                GrowlAllpass& s = ap[k];
                const float out = c[k] * (y + s.y2) - s.x2;
                s.x2 = s.x1;
                s.x1 = y;
                s.y2 = s.y1;
                s.y1 = out;
                y = out;
            }
            return y;
        };
        const float a_now = chain(v.ap_a, kApA);
        float b = chain(v.ap_b, kApB);
        float a = v.ap_delay;
        v.ap_delay = a_now;
        // The chains are recursive, so a bad value would stay in them; clearing the states costs
        // one silent sample.
        if (!std::isfinite(a) || !std::isfinite(b)) {
            v.ap_a = {};
            v.ap_b = {};
            v.ap_delay = 0.0f;
            a = b = 0.0f;
        }
        v.shift_phase += static_cast<double>(shift) / sr;
        v.shift_phase -= std::floor(v.shift_phase);
        const float ph = static_cast<float>(v.shift_phase);
        // Single-sideband mixing: the two quadrature signals times cosine and sine cancel one
        // sideband. A negative shift turns the phase backwards and selects the other.
        x = a * sine_read(fr.sine, ph + 0.25f) + b * sine_read(fr.sine, ph);
    }
    // 5. Fold, drive and shaper at double rate.
    const float w = std::clamp(sum[gz::to] + fr.fold_base, 0.0f, 1.0f);
    const float gain = 1.0f + std::max(0.0f, fr.gain_base + sum[gz::td]);
    auto shaped = [&](float z) {
        if (w > 0.001f) z = z * (1.0f - w) + w * std::sin(z * (1.0f + 5.0f * w) * kZaradRenderPi / 2.0f);
        const float u = z * gain + fr.bias;
        float s;
        switch (fr.shape) {
            // The divisor is tanh(2.5), so an input of 1 comes out as exactly full scale before
            // the common factor of 0.4.
            case 0: s = std::tanh(2.5f * u) / 0.9866143f; break;
            case 1: s = std::sin(u * 3.5f * kZaradRenderPi / 24.0f); break;
            default: s = std::clamp(4.0f * u, -1.0f, 1.0f); break;
        }
        return 0.4f * s;
    };
    const float c1 = shaped(x);
    // The curve is also evaluated halfway between the previous and the current input. Weighting
    // previous, middle and current result by a quarter, a half and a quarter filters the doubled
    // rate down again.
    const float cmid = shaped((x + v.drive_prev) / 2.0f);
    const float y = 0.25f * v.shaped_prev + 0.5f * cmid + 0.25f * c1;
    // Stores the unshaped input, so it has to happen before x is overwritten with the result.
    v.drive_prev = x;
    v.shaped_prev = c1;
    x = y;
    // 6. DC blocker after asymmetry.
    if (patch_[gz::asym] > 0.0f) {
        const float o = x - v.dc1_x + 0.995f * v.dc1_y;
        v.dc1_x = x;
        v.dc1_y = o;
        x = o;
    }
    // 7. Crush.
    if (fr.crush_levels > 0.0f) {
        if (++v.crush_count >= fr.crush_hold) {
            v.crush_count = 0;
            // Dividing by 0.4 brings the signal back to the shaper's unit range, so the levels are
            // spread over that range.
            v.crush_held = std::round(x / 0.4f * fr.crush_levels) / fr.crush_levels * 0.4f;
        }
        x = v.crush_held;
    }
    // 8. Multiband drive.
    if (fr.mb > 0.002f) {
        const float m = fr.mb;
        const float low = zarad_render_svf(v.mb[0], fr.mb_g_lo, 1.414f, x).l;
        const float rest = x - low;
        // Bands are made by subtraction, so low, mid and high add up to the input again. The low
        // band bypasses the drive, and the other two fade from untouched to saturated.
        const float mid = zarad_render_svf(v.mb[1], fr.mb_g_hi, 1.414f, rest).l;
        const float high = rest - mid;
        const float gm = 1.0f + 14.0f * m, gh = 1.0f + 5.0f * m;
        x = low + (1.0f - m) * (mid + high) + m * (std::tanh(mid * gm) / std::sqrt(gm) + std::tanh(high * gh) / std::sqrt(gh));
    }
    // 9. Anti-aliasing low-pass.
    return zarad_render_svf(v.aa, fr.aa_g, 1.4144272f, x).l;
}

// Runs one voice for one frame: envelopes, glide and modulation first, then sound. It is also
// called for the newest voice when that is idle, which then updates the modulation and leaves
// before the oscillators.
void Zarad::voice_frame(std::size_t index, const Frame& fr, float& out_l, float& out_r) {
    GrowlVoice& v = voices_[index];
    // Taken before the envelope step, so the frame in which release ends is still processed and
    // the voice's DC blocker sees the final zero.
    const bool was_active = v.amp_stage != 0;
    env_step(v.amp, v.amp_stage, fr.amp_att, fr.amp_dec, fr.amp_rel, patch_[gz::amp_s]);
    env_step(v.env, v.env_stage, fr.env_att, fr.env_dec, fr.env_rel, patch_[gz::env_s]);
    v.pitch += (v.target - v.pitch) * fr.glide;
    // The order must match the source order of depth(): four LFOs, envelope, velocity, wheel.
    const float src[7] = {lfo_value_[0], lfo_value_[1], lfo_value_[2],  lfo_value_[3],
                          v.env,         v.velocity,    patch_[gz::whl]};
    std::array<float, 16> sum{};
    for (std::size_t s = 0; s < 7; ++s) {
        if (src[s] == 0.0f) continue;
        for (std::size_t t = 0; t < 16; ++t) sum[t] += src[s] * depths_[16 * s + t];
    }
    // The newest voice supplies the modulation of the shared parts: first LFO rate, delay and
    // reverb sends. The copy is taken before pressure and timbre, which stay with their voice.
    if (static_cast<int>(index) == fr.newest) sums_ = sum;
    ramp_to(v.pressure, v.pressure_target, v.pressure_ramp);
    if (v.pressure != 0.0f) {
        sum[gz::td] += 6.0f * v.pressure;
        sum[gz::ta] += 0.3f * v.pressure;
        sum[gz::tc] += 1800.0f * v.pressure;
    }
    ramp_to(v.timbre, v.timbre_target, v.timbre_ramp);
    // Timbre rests at 0.5; its ends move the cutoff by an octave and the table position by 0.4.
    if (v.timbre != 0.5f) {
        sum[gz::tw] += 0.8f * (v.timbre - 0.5f);
        sum[gz::tc] += 2400.0f * (v.timbre - 0.5f);
    }
    if (v.bend != 0.0f || v.bend_ramp != 0.0f) v.bend += v.bend_ramp;
    // Fades over about 12 ms, so the sub moves from one voice to another without a click.
    if (!fr.mono) v.sub_gain += (fr.mask[index] - v.sub_gain) * fr.sub_glide;
    if (v.amp == 0.0f && !was_active) return;
    float pe = 0.0f;
    // After eight time constants less than a thousandth of the sweep is left, and the exponential
    // is skipped.
    if (fr.pe_amount != 0.0f && v.since < 8.0f * fr.pe_time) pe = fr.pe_amount * std::exp(-v.since / fr.pe_time);
    v.since += 1.0f / fr.sr;
    // Adds up in semitones, hence the division of the cents by 100. The bend control spans 400
    // cents, two semitones each way.
    const float n = v.pitch + pe + (sum[gz::tp] + 400.0f * (patch_[gz::bend] - 0.5f)) / 100.0f + v.bend;
    // The exponential is evaluated only when the pitch has changed.
    if (n != v.last_note) {
        v.last_note = n;
        v.note_hz = 440.0f * std::exp2((n - 69.0f) / 12.0f);
    }
    const float f = v.note_hz;
    float sub_level = 0.0f;
    const float main = voice_sources(v, fr, sum, f, sub_level);
    const float y = voice_shape(v, fr, sum, f, main);
    const float a =
        (y + sub_level) * std::clamp(1.0f + sum[gz::ta], 0.0f, 2.0f) * v.amp * (0.7f * v.velocity + 0.3f) * fr.poly_scale;
    // Removes this voice's offset before panning; without it, offsets of several voices would add
    // up in the mix.
    const float o = a - v.dc2_x + 0.9995f * v.dc2_y;
    v.dc2_x = a;
    v.dc2_y = o;
    const float p = std::clamp(sum[gz::tn], -1.0f, 1.0f);
    // Constant-power panning. The factor of root two makes the centre unity gain on both sides.
    const float angle = (p + 1.0f) * kZaradRenderPi / 4.0f;
    out_l += std::numbers::sqrt2_v<float> * std::cos(angle) * o;
    out_r += std::numbers::sqrt2_v<float> * std::sin(angle) * o;
}

// Processes the summed voices in place through widening and delay, band compression, tilt, air,
// stereo width and a DC blocker. It must run once per frame even without sounding voices, so that
// delays and filters ring out.
void Zarad::output_frame(const Frame& fr, float& l, float& r) {
    const float sr = fr.sr;
    const float yd = std::clamp(sums_[gz::ty] + patch_[gz::dely], 0.0f, 1.0f);
    const float mono = (l + r) / 2.0f;
    // Both lines get the same mono sample, and the index moves on before the taps are read, so a
    // distance of at least 1 reaches samples already written.
    for (auto& line : wide_lines_) line[wide_w_] = mono;
    wide_w_ = (wide_w_ + 1) % wide_lines_[0].size();
    time_ += 1.0f / sr;
    // The taps sway by 0.7 ms around 11 and 19 ms at different speeds. Adding one to the left and
    // the other to the right makes the sides differ.
    const float da = std::max(1.0f, 0.011f * sr + 0.0007f * sr * std::sin(1.9477875f * time_));
    const float db = std::max(1.0f, 0.019f * sr + 0.0007f * sr * std::sin(1.4451327f * time_ + 1.3f));
    const float tap_a = line_read(wide_lines_[0], wide_w_, da);
    const float tap_b = line_read(wide_lines_[1], wide_w_, db);
    // Read before this slot is written, so the echo comes from earlier frames. The low-pass in the
    // feedback path makes each repeat darker, and a factor of 0.42 makes it quieter.
    const float dr = line_read(delay_line_, delay_w_, fr.delay_d);
    delay_lp_ += (dr - delay_lp_) * 0.32f;
    delay_line_[delay_w_] = mono * yd * 0.7f + delay_lp_ * 0.42f;
    delay_w_ = (delay_w_ + 1) % delay_line_.size();
    const float wd = 0.7f * patch_[gz::wide];
    l += wd * tap_a + dr;
    r += wd * tap_b + dr;
    if (patch_[gz::ott] > 0.002f) {
        float band[2][3];
        float* ch[2] = {&l, &r};
        for (std::size_t c = 0; c < 2; ++c) {
            const float x = *ch[c];
            const float lo = zarad_render_svf(ott_filt_[c][0], fr.ott_g_lo, 1.414f, x).l;
            const float rest = x - lo;
            const float mid = zarad_render_svf(ott_filt_[c][1], fr.ott_g_mid, 1.414f, rest).l;
            band[c][0] = lo;
            band[c][1] = mid;
            band[c][2] = rest - mid;
        }
        for (std::size_t k = 0; k < 3; ++k) {
            // Both channels share one level per band, so they get the same gain and the stereo
            // image does not wander.
            const float level = std::max(std::fabs(band[0][k]), std::fabs(band[1][k]));
            const float c = level > ott_level_[k] ? fr.ott_att[k] : fr.ott_rel[k];
            ott_level_[k] += (level - ott_level_[k]) * (1.0f - c);
        }
        // The costly power runs every eighth frame, on a counter that carries over between blocks.
        // Bands below their threshold are raised and those above are lowered: at full amount a
        // low-band level of 0.36 gives about 0.62. The small offset keeps silence from dividing by
        // zero.
        if (ott_count_ % 8 == 7) {
            constexpr float kT[3] = {0.18f, 0.1f, 0.04f};
            for (std::size_t k = 0; k < 3; ++k)
                ott_target_[k] =
                    std::clamp(std::pow(kT[k] / (ott_level_[k] + 0.0002f), 0.7f * patch_[gz::ott]), 0.2f, 4.0f);
        }
        ++ott_count_;
        // The gain slides towards its target on each frame, which hides the coarser steps in which
        // targets change.
        for (std::size_t k = 0; k < 3; ++k) ott_gain_[k] += (ott_target_[k] - ott_gain_[k]) * 0.03f;
        for (std::size_t c = 0; c < 2; ++c)
            *ch[c] = band[c][0] * ott_gain_[0] + band[c][1] * ott_gain_[1] + band[c][2] * ott_gain_[2];
    }
    if (fr.tilt_on) {
        float* ch[2] = {&l, &r};
        for (std::size_t c = 0; c < 2; ++c) {
            float& x = *ch[c];
            tilt_lp_[c] += (x - tilt_lp_[c]) * fr.tilt_coef;
            // The low part is divided by the gain that the high part is multiplied by, so one
            // control tilts the spectrum both ways.
            x = tilt_lp_[c] / fr.tilt_gain + (x - tilt_lp_[c]) * fr.tilt_gain;
        }
    }
    if (fr.air_on) {
        float* ch[2] = {&l, &r};
        for (std::size_t c = 0; c < 2; ++c) {
            float& x = *ch[c];
            air_lp_[c] += (x - air_lp_[c]) * fr.air_coef;
            x = x + (x - air_lp_[c]) * 1.8f * patch_[gz::air];
        }
    }
    if (fr.width_on || fr.mono_on) {
        const float mid = (l + r) / 2.0f;
        float side = (l - r) / 2.0f;
        if (fr.width_on) side *= 2.0f * patch_[gz::s_width];
        if (fr.mono_on)
            for (float& lp : mono_lp_) {
                // Each stage takes the low frequencies out of the side signal, so the bass ends up
                // the same in both channels.
                lp += (side - lp) * fr.mono_coef;
                side -= lp;
            }
        l = mid + side;
        r = mid - side;
    }
    // The compressor's moving band gains and the drive leave a slow offset.
    const float dc_pole = dc_blocker_pole(kVoiceDcCutoffHz, sr);
    l = out_dc_[0].process(l, dc_pole);
    r = out_dc_[1].process(r, dc_pole);
}

// Adds the instrument's sound to an interleaved stereo block and leaves what is already there.
// Settings are derived once per block in Frame, the voices and output chain run frame by frame,
// and the reverb processes the finished block.
void Zarad::render(std::span<float> block) {
    // Has to come first, since the voices read the depths that this call refreshes.
    if (matrix_dirty_) update_matrix();
    const std::size_t frames = block.size() / 2;
    if (frames == 0) return;
    const float sr = sample_rate_;
    const bool active = std::any_of(voices_.begin(), voices_.end(), [](const GrowlVoice& v) { return v.amp_stage != 0; });
    // After six silent seconds without an active voice nothing is computed and the block stays
    // untouched.
    if (!active && static_cast<float>(idle_) > 6.0f * sr) return;
    const auto& P = patch_;
    Frame fr;
    fr.sr = sr;
    const double bpm = 60.0 + 140.0 * P[gz::tempo];
    fr.beats = bpm / 60.0 / sr;
    const int m = zarad_render_choice(P[gz::poly], 5);
    fr.mono = m == 0;
    constexpr int kPoly[5] = {2, 3, 4, 6, 8};
    // Choice 0 is mono, so the polyphony list starts at choice 1 and is indexed by m - 1.
    fr.n_poly = fr.mono ? 1 : kPoly[m - 1];
    fr.poly_scale = !fr.mono && fr.n_poly >= 3 ? std::sqrt(2.0f / static_cast<float>(fr.n_poly)) : 1.0f;
    // Attack is a linear step per frame over 2v² + 0.002 seconds. The decay formula covers about
    // 98 percent of the distance in 3v² + 0.01 seconds: a setting of 0.4 takes 0.49 s.
    auto att = [sr](float v) { return 1.0f / (sr * std::max(2.0f * v * v + 0.002f, 0.0001f)); };
    auto dec = [sr](float v) { return 1.0f - std::exp(-4.0f / (sr * std::max(3.0f * v * v + 0.01f, 0.001f))); };
    fr.amp_att = att(P[gz::amp_a]);
    fr.amp_dec = dec(P[gz::amp_d]);
    fr.amp_rel = dec(P[gz::amp_r]);
    fr.env_att = att(P[gz::env_a]);
    fr.env_dec = dec(P[gz::env_d]);
    fr.env_rel = dec(P[gz::env_r]);
    fr.glide = 1.0f - std::exp(-1.0f / (sr * (P[gz::glid] * P[gz::glid] * 0.35f + 0.005f)));
    fr.sub_glide = 1.0f - std::exp(-1.0f / (0.012f * sr));
    if (fr.mono) {
        fr.mask.fill(1.0f);
    } else {
        int low = -1;
        for (int i = 0; i < kGrowlVoices; ++i) {
            const GrowlVoice& v = voices_[static_cast<std::size_t>(i)];
            // Compares target notes, not gliding pitches, so the sub does not change hands during
            // a glide. Released voices lose their claim, and on equal notes the first voice keeps
            // it.
            if (v.amp_stage != 0 && v.gate && (low < 0 || v.target < voices_[static_cast<std::size_t>(low)].target)) low = i;
        }
        if (low >= 0) fr.mask[static_cast<std::size_t>(low)] = 1.0f;
    }
    const float fframes = static_cast<float>(frames);
    for (auto& v : voices_) {
        // Host values arrive per block, so they are spread over its frames to avoid audible steps.
        v.bend_ramp = (v.bend_target - v.bend) / fframes;
        v.pressure_ramp = v.pressure_target == v.pressure ? 0.0f : (v.pressure_target - v.pressure) / fframes;
        v.timbre_ramp = v.timbre_target == v.timbre ? 0.0f : (v.timbre_target - v.timbre) / fframes;
    }
    // Read once, so the same voice drives the shared modulation for the whole block even if
    // another thread changes it meanwhile.
    fr.newest = std::clamp(newest_.load(std::memory_order_acquire), 0, kGrowlVoices - 1);
    // Sources.
    fr.b_ratio = kBRatio[zarad_render_choice(P[gz::b_rat], 7)];
    fr.b_wave = zarad_render_choice(P[gz::b_wave], 3);
    fr.wt_on = P[gz::fm] > 0.998f ? 0.0f : 1.0f;
    constexpr int kUni[4] = {3, 5, 7, 9};
    fr.n_uni = kUni[zarad_render_choice(P[gz::uni], 3)];
    const int st = zarad_render_choice(P[gz::stack], 4);
    for (std::size_t j = 0; j < 9; ++j)
        fr.uni_ratio[j] = std::exp2((kUniOffset[j] * P[gz::detn] * 40.0f + kStackCents[st][j % 3]) / 1200.0f);
    const float fmt = (P[gz::formant] - 0.5f) * 2.0f;
    fr.formant_q = std::exp2(1.5f * fmt);
    fr.formant_on = std::fabs(fmt) > 0.004f;
    const WavetablePtr user_hold = user_table_;  // the block's own reference
    if (P[gz::user] > 0.5f && user_hold && !user_hold->frames.empty()) fr.user = user_hold.get();
    fr.builtin =
        &growl_builtin_tables().cycles[static_cast<std::size_t>(std::min(zarad_render_choice(P[gz::table], 3), 3))];
    fr.sine = sine_table();
    fr.fm_on = P[gz::fm] > 0.002f;
    for (std::size_t k = 0; k < 4; ++k) fr.fm_ratio[k] = kZaradFmRatio[zarad_render_choice(P[gz::fm_r1 + k], 15)];
    fr.fm_alg = zarad_render_choice(P[gz::fm_alg], 3);
    fr.sub_ratio = P[gz::sub_oct] > 0.5f ? 1.0f : 0.5f;
    fr.sub_sat = P[gz::sub_sat] > 0.002f;
    fr.sub_g = 1.0f + 5.0f * P[gz::sub_sat];
    fr.sub_tanh = std::tanh(fr.sub_g);
    fr.pe_amount = (P[gz::penv] - 0.5f) * 96.0f;
    fr.pe_time = 0.8f * P[gz::pdec] * P[gz::pdec] + 0.004f;
    // Shaping.
    fr.ftype = zarad_render_choice(P[gz::ftype], 4);
    fr.fold_base = P[gz::fold];
    fr.gain_base = 30.0f * P[gz::drv];
    fr.bias = 0.8f * P[gz::asym];
    fr.shape = zarad_render_choice(P[gz::shaper], 2);
    if (P[gz::crush] > 0.001f) {
        const float c = P[gz::crush];
        fr.crush_hold = static_cast<std::uint32_t>(std::floor(24.0f * c * c)) + 1;
        fr.crush_levels = std::exp2(12.0f - 9.0f * c);
    }
    fr.mb = P[gz::mb_drv];
    const float xo = 60.0f * std::exp2(4.0f * P[gz::mb_xo]);
    fr.mb_g_lo = tan_g(xo, sr);
    fr.mb_g_hi = tan_g(std::min(8.0f * xo, 0.4f * sr), sr);
    fr.aa_g = tan_g(std::min(0.45f * sr, 11000.0f), sr);
    fr.talk_shift = std::exp2(2.0f * (P[gz::t_sh] - 0.5f));
    fr.talk_k = 1.0f / (4.0f + 14.0f * P[gz::t_res]);
    // Output.
    fr.out_gain = 0.9f * P[gz::out] * P[gz::out];
    const float dl = static_cast<float>(delay_line_.size());
    // An echo lasts three quarters of a beat, 0.32 s at 140 BPM, shortened if the line can't hold
    // it.
    fr.delay_d = std::min(dl - 2.0f, std::max(1.0f, std::min(dl - 4.0f, static_cast<float>(0.75 * 60.0 / bpm * sr))));
    fr.ott_g_lo = tan_g(160.0f, sr);
    fr.ott_g_mid = tan_g(std::min(0.4f * sr, 2500.0f), sr);
    fr.ott_att = {std::exp(-1.0f / (0.004f * sr)), std::exp(-1.0f / (0.0015f * sr)), std::exp(-1.0f / (0.0015f * sr))};
    fr.ott_rel = {std::exp(-1.0f / (0.08f * sr)), std::exp(-1.0f / (0.05f * sr)), std::exp(-1.0f / (0.05f * sr))};
    auto one_pole = [sr](float hz) { return 1.0f - std::exp(-2.0f * kZaradRenderPi * hz / sr); };
    fr.tilt_on = std::fabs(2.0f * (P[gz::tilt] - 0.5f)) > 0.004f;
    fr.tilt_coef = one_pole(std::min(0.45f * sr, 700.0f));
    fr.tilt_gain = std::pow(10.0f, 2.0f * (P[gz::tilt] - 0.5f) * 6.0f / 20.0f);
    fr.air_on = P[gz::air] > 0.01f;
    fr.air_coef = one_pole(std::min(0.45f * sr, 8000.0f));
    fr.width_on = std::fabs(P[gz::s_width] - 0.5f) > 0.002f;
    fr.mono_on = P[gz::mono_lo] > 0.02f;
    fr.mono_coef = one_pole(std::min(0.45f * sr, 40.0f * std::pow(10.0f, P[gz::mono_lo])));

    send_.assign(block.size(), 0.0f);
    dry_.assign(block.size(), 0.0f);
    gains_.assign(frames, 1.0f);
    double silence = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        // The first LFO's speed uses the sums left by the previous frame, because the voices that
        // write them run later. The LFO values in turn must be ready before any voice reads them.
        step_clocks(fr.beats, sums_[gz::tr]);
        compute_lfo_values();
        step_talk(fr.beats);
        fr.refresh = frame_count_ % 4 == 0;
        ++frame_count_;
        float l = 0.0f, r = 0.0f;
        for (std::size_t k = 0; k < static_cast<std::size_t>(kGrowlVoices); ++k)
            if (voices_[k].amp_stage != 0 || static_cast<int>(k) == fr.newest) voice_frame(k, fr, l, r);
        output_frame(fr, l, r);
        const float e = std::clamp(sums_[gz::te] + P[gz::verb], 0.0f, 1.0f);
        // The send is taken ahead of the limiter, whose gain is stored per frame and applied to
        // the wet signal later.
        send_[2 * i] = 0.9f * e * l;
        send_[2 * i + 1] = 0.9f * e * r;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        const float t = peak > 0.95f ? 0.95f / peak : 1.0f;
        // The gain drops at once and recovers slowly. A peak of 1.9 gives 0.5 in the same frame,
        // so no look-ahead is needed.
        if (t < limiter_gain_)
            limiter_gain_ = t;
        else
            limiter_gain_ += (1.0f - limiter_gain_) * 0.0008f;
        gains_[i] = limiter_gain_;
        dry_[2 * i] = l * limiter_gain_ * fr.out_gain;
        dry_[2 * i + 1] = r * limiter_gain_ * fr.out_gain;
        silence += std::fabs(dry_[2 * i]) + std::fabs(dry_[2 * i + 1]);
    }
    for (auto& v : voices_) {
        // Sets the bend exactly on its target, which removes the rounding left by the per-frame
        // additions.
        v.bend = v.bend_target;
        v.bend_ramp = 0.0f;
    }
    bool any_e = false;
    // A reverb depth from a single source is enough to need the reverb, even with the send control
    // at zero.
    for (std::size_t s = 0; s < 7; ++s) any_e = any_e || depths_[16 * s + gz::te] != 0.0f;
    if (P[gz::verb] > 0.001f || any_e) {
        // The wet part follows the limiter frame by frame, so the result
        // does not depend on where a block ends.
        std::vector<float>& wet = send_;
        wet_copy_.assign(wet.begin(), wet.end());
        const std::vector<float>& copy = wet_copy_;
        reverb_->process(wet);
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t c = 0; c < 2; ++c) {
                const std::size_t at = 2 * i + c;
                // The reverb works in place, so subtracting the saved input leaves just what it
                // added; the dry path is not counted twice.
                const float w = gains_[i] * (wet[at] - copy[at]) * fr.out_gain;
                silence += std::fabs(w);
                block[at] += w + dry_[at];
            }
    } else {
        for (std::size_t at = 0; at < 2 * frames; ++at) block[at] += dry_[at];
    }
    const bool still = std::any_of(voices_.begin(), voices_.end(), [](const GrowlVoice& v) { return v.amp_stage != 0; });
    // The sum includes the reverb, so idle time starts counting only after tails have faded, and a
    // single audible block sets it back to zero.
    if (silence < 0.00001 && !still)
        idle_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{idle_} + frames, 0xFFFFFFFFull));
    else
        idle_ = 0;
}

}  // namespace tovu::daw
