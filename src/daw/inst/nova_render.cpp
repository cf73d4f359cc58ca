// The Zori block render: voices sample by sample (expression ramps, the
// amplifier envelope, three oscillators with unison and warps, optionally
// at twice the rate, sub and noise, two filters, amplifier and DC blocker),
// then per chunk of at most 256 frames the instrument-wide matrix, the
// effect rack, the output level and the soft clipper.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/dsp/poly_blep.h"
#include "seqhelp/voice_pick.h"
#include "daw/dsp/tables.h"
#include "daw/wavetable/nova_bank.h"
#include "daw/inst/nova_math.h"
#include "daw/inst/nova.h"
#include "daw/inst/nova_fx.h"
#include "daw/inst/nova_table_read.h"

namespace tovu::daw {
namespace {

constexpr float kNovaRenderPi = std::numbers::pi_v<float>;

// Route 0 feeds the first filter's bus, 1 the second's, 2 both and anything else the dry bus. The
// used flags tell voice_chunk which buses carry signal in this frame, so that it can skip the
// decimators and filters of the others.
void add_route(std::uint64_t route, float l, float r, float* f1, float* f2, float* dry, bool* used) {
    switch (route) {
        case 0: f1[0] += l; f1[1] += r; used[0] = true; break;
        case 1: f2[0] += l; f2[1] += r; used[1] = true; break;
        case 2:
            f1[0] += l; f1[1] += r; f2[0] += l; f2[1] += r;
            used[0] = used[1] = true;
            break;
        default: dry[0] += l; dry[1] += r; used[2] = true; break;
    }
}

// Takes two samples at twice the rate and gives one at the base rate. The history moves down by
// two, the newer sample lands at index 30, and the 31 taps are summed over indices 0 to 30. Calls
// must follow the signal's order, since h carries over from frame to frame.
float decimate(std::array<float, 32>& h, float a, float b, std::span<const float> taps) {
    std::move(h.begin() + 2, h.begin() + 31, h.begin());
    h[29] = a;
    h[30] = b;
    float acc = 0.0f;
    for (std::size_t t = 0; t < 31; ++t) acc += taps[t] * h[t];
    return acc;
}

// Advance one stage of the amplifier envelope by one sample.
float step_env(NovaEnvState& e, float dt) {
    // Entries 0, 1, 2 and 4 are the attack, hold, decay and release times in the unit of dt, which
    // is seconds here. Entry 3 is the sustain level, and 5, 6 and 7 are the curve exponents of
    // attack, decay and release.
    const auto& s = e.set;
    switch (e.stage) {
        case 1: {
            const float p = std::min((e.time + dt) / s[0], 1.0f);
            e.time += dt;
            // The attack rises from e.start, not from zero, so a voice that begins above zero does
            // not drop first. With start 0.5, exponent 1 and half the attack gone, the level is
            // 0.75.
            e.level = e.start + (1.0f - e.start) * std::pow(p, s[5]);
            if (p >= 1.0f) {
                e.stage = 2;
                e.time = 0.0f;
            }
            break;
        }
        // Hold gives at least one sample at full level, even with a hold time of zero, because the
        // time is tested after the level is set.
        case 2:
            e.time += dt;
            e.level = 1.0f;
            if (e.time >= s[1]) {
                e.stage = 3;
                e.time = 0.0f;
            }
            break;
        case 3: {
            const float p = std::min((e.time + dt) / s[2], 1.0f);
            e.time += dt;
            e.level = s[3] + (1.0f - std::pow(p, s[6])) * (1.0f - s[3]);
            if (p >= 1.0f) e.stage = 4;
            break;
        }
        // Sustain has no end of its own; the stage has to be changed from outside for the release
        // to begin.
        case 4: e.level = s[3]; break;
        case 5: {
            // release_frames_from repeats this sum, division and comparison in the same float
            // steps to foretell the frame in which the voice falls silent. A change here must be
            // made there too, or the split render gives notes other slots than the plain one.
            const float p = std::min((e.time + dt) / s[4], 1.0f);
            e.time += dt;
            e.level = e.start * (1.0f - std::pow(p, s[7]));
            if (p >= 1.0f) {
                e.stage = 0;
                e.level = 0.0f;
            }
            break;
        }
        default: e.level = 0.0f;
    }
    return e.level;
}

// A step of zero means no ramp is running. The sign of the step tells from which side the target
// is reached, and cur is then set to the target exactly, so rounding in the repeated additions
// leaves no overshoot.
void nova_render_ramp(float& cur, float target, float& step) {
    if (step == 0.0f) return;
    cur += step;
    if ((step > 0.0f && cur >= target) || (step < 0.0f && cur <= target)) {
        cur = target;
        step = 0.0f;
    }
}

}  // namespace

// Choices 0 to 47 are bank tables and 48 is the user table. With no user table loaded, choice 48
// falls back to bank table 0, so the caller gets a valid table either way.
const Wavetable& TovuNova::osc_table(int osc) const {
    const std::size_t idx = nova_choice_index(params_[nova_layout().osc[osc].table], 49);
    if (idx < 48) return *nova_bank_table(static_cast<unsigned>(idx));
    if (user_table_) return *user_table_;
    return *nova_bank_table(0);
}

// Packs the slots that act to the front of slots_, in layout order, so later code looks at
// slot_count_ entries and not at the whole array. It has to run after a parameter change that sets
// dirty_ and before slots_ is read.
void TovuNova::rebuild_slots() {
    const NovaLayout& L = nova_layout();
    const std::size_t D = L.dest_names.size();
    slot_count_ = 0;
    for (const NovaModSlotIndex& x : L.mod_slot) {
        const auto source = static_cast<std::uint64_t>(std::lround(std::clamp(params_[x.src], 0.0f, 1.0f) * 24.0f));
        if (source == 0) continue;
        // The stored 0 to 1 value is centred on 0.5: 0.75 gives an amount of 0.5 and 0.25 gives
        // -0.5. Amounts within 0.002 of zero count as off and take no slot.
        const float amount = (params_[x.amt] - 0.5f) * 2.0f;
        if (std::abs(amount) < 0.002f) continue;
        NovaModSlot s;
        s.source = std::min<std::uint64_t>(source, 24);
        s.amount = amount;
        s.destination = std::min<std::uint64_t>(
            static_cast<std::uint64_t>(std::lround(params_[x.dst] * static_cast<float>(std::max<std::size_t>(D - 1, 1)))),
            D - 1);
        // The exponent runs from 0.25 at parameter 0 through 1 (a straight line) at 0.5 to 4 at
        // parameter 1.
        s.curve = std::exp2((params_[x.crv] - 0.5f) * 4.0f);
        s.bipolar = params_[x.bi] > 0.5f;
        s.aux = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::lround(std::clamp(params_[x.aux], 0.0f, 1.0f) * 24.0f)), 24);
        slots_[slot_count_++] = s;
    }
    dirty_ = false;
}

// Adds the voice to dest, interleaved stereo, and returns early when the voice ends, leaving the
// remaining frames untouched; the caller must therefore clear dest first. It changes the voice but
// not the instrument, which lets split_render run it for different voices on different threads.
void TovuNova::voice_chunk(NovaVoice& v, std::size_t frames, std::span<const Wavetable* const, 3> tables, float* dest,
                           const NovaClock& clock) const {
    const float dt = 1.0f / sample_rate_;
    const NovaLayout& L = nova_layout();
    const float vel_amp = clock.params[L.voice.vel_amp];
    const bool parallel = nova_choice_index(clock.params[L.filter_route], 2) == 1;
    // The fade of a stolen voice has a time constant of 3 ms. It drops under the 0.0001 limit
    // after about 9.2 of these, some 28 ms or 1326 frames at 48 kHz. fade_frames_from counts with
    // the same factor and limit.
    const float fade_k = std::exp(-1.0f / (0.003f * sample_rate_));
    const auto taps = halfband_taps();
    // An oscillator's frame pair follows from its table, position and level,
    // which only the control update sets: taken again after each update.
    WavetableFramePair pairs[3];
    const auto take_pairs = [&] {
        for (int o = 0; o < 3; ++o)
            if (v.osc[o].enabled) pairs[o] = wavetable_frame_pair(*tables[o], v.osc[o].position, v.osc[o].mip);
    };
    // Needed before the loop because countdown carries over from the last chunk: the first control
    // update may still be up to 15 frames away.
    take_pairs();
    for (std::size_t n = 0; n < frames; ++n) {
        if (v.countdown == 0) {
            control_update(v, clock);
            v.countdown = 16;
            take_pairs();
        }
        v.countdown -= 1;
        nova_render_ramp(v.bend, v.bend_target, v.bend_step);
        nova_render_ramp(v.pressure, v.pressure_target, v.pressure_step);
        nova_render_ramp(v.timbre, v.timbre_target, v.timbre_step);
        const float level = step_env(v.env[0], dt);
        float bus[2][3][2] = {};  // run, bus (f1, f2, dry), channel
        bool used[3] = {false, false, false};
        const std::size_t R = v.oversample;
        for (std::size_t run = 0; run < R; ++run) {
            float* f1 = bus[run][0];
            float* f2 = bus[run][1];
            float* dry = bus[run][2];
            for (int o = 0; o < 3; ++o) {
                NovaOscSettings& s = v.osc[o];
                if (!s.enabled) continue;
                const WavetableFramePair& pair = pairs[o];
                float sum_l = 0.0f, sum_r = 0.0f, mid = 0.0f;
                const std::size_t U = s.unison;
                // Warp 11 is tested by its type, not its amount, because the loop below applies it
                // without looking at the amount.
                if (!(s.amount[0] > 0.0f) && !(s.amount[1] > 0.0f) && s.warp[0] != 11 && s.warp[1] != 11) {
                    // No warp acts: every copy reads its own phase as it is.
                    alignas(16) float ys[16];
                    nova_unison_plain(pair, s.inc.data(), v.phases.data() + o * 16, U, ys);
                    for (std::size_t m = 0; m < U; ++m) {
                        sum_l += ys[m] * s.gain_l[m];
                        sum_r += ys[m] * s.gain_r[m];
                    }
                    // The middle unison copy stands for the oscillator as a modulation source,
                    // before gain and pan. The warped path below keeps the same copy.
                    v.feedback[o] = ys[U / 2];
                    add_route(s.route, sum_l, sum_r, f1, f2, dry, used);
                    continue;
                }
                // Entries 0 to 2 are the oscillators, 3 the sub and 4 the noise. Oscillators run
                // in order, so a source with a lower number gives its value from this run, while
                // the oscillator itself or a higher one gives its previous value. Sub and noise
                // are made after the oscillators and so lag by one frame.
                const float x = v.feedback[s.fm_src];
                for (std::size_t m = 0; m < U; ++m) {
                    float inc = s.inc[m];
                    // Frequency modulation has to change the increment before the phase moves on.
                    // With amount 0.5 and x at 0.5 the factor is 2; a factor below zero runs the
                    // phase backwards.
                    for (int w = 0; w < 2; ++w)
                        if (s.warp[w] == 11) inc *= 1.0f + 4.0f * s.amount[w] * x;
                    float& ph = v.phases[o * 16 + m];
                    ph = nova_detail::frac(ph + inc);
                    float phase = ph;
                    // The edge window rises from 0 to 1 over three increments of phase, at least
                    // 0.01, and falls again before the wrap. With inc 0.01, q is 0.03 and a phase
                    // of 0.015 gives 0.5. Warp 1 uses it to silence the jump where its faster
                    // phase is cut off at the cycle's end.
                    const float q = std::max(3.0f * inc, 0.01f);
                    float g = 1.0f;
                    const float edge = std::min({phase / q, (1.0f - phase) / q, 1.0f});
                    // The two warps act in series: the second bends the phase that the first one
                    // left. Types that shape the sample instead are passed over here and handled
                    // after the table read.
                    for (int w = 0; w < 2; ++w) {
                        const float a = s.amount[w];
                        if (!(a > 0.0f)) continue;
                        switch (s.warp[w]) {
                            case 1: g *= edge; phase = nova_detail::frac(phase * (1.0f + 7.0f * a)); break;
                            case 2:
                            case 3: {
                                const float u = 2.0f * phase - 1.0f;
                                // An exponent above 1 draws the phase towards the middle of the
                                // cycle, its reciprocal pushes it to the ends. At full amount a
                                // phase of 0.75 becomes about 0.53 with warp 2 and 0.92 with warp
                                // 3.
                                const float e = s.warp[w] == 2 ? 1.0f + 3.0f * a : 1.0f / (1.0f + 3.0f * a);
                                phase = (std::copysign(std::pow(std::abs(u), e), u) + 1.0f) / 2.0f;
                                break;
                            }
                            case 4: {
                                // The whole wave is squeezed into the first k of the cycle and the
                                // rest is silent. The phase runs 1/k times faster there, so the
                                // fade at both ends is widened by the same factor.
                                const float k = 1.0f - 0.95f * a;
                                if (phase < k) {
                                    phase /= k;
                                    const float q2 = std::max(3.0f * inc / k, 0.01f);
                                    g *= std::min({phase / q2, (1.0f - phase) / q2, 1.0f});
                                } else {
                                    phase = 0.0f;
                                    g = 0.0f;
                                }
                                break;
                            }
                            case 5: {
                                // Moves the point where the table's middle is read from half the
                                // cycle down to 0.05 of it at full amount; both parts stay
                                // straight lines that meet at 0.5.
                                const float k = 0.5f - 0.45f * a;
                                phase = phase < k ? 0.5f * phase / k : 0.5f + 0.5f * (phase - k) / (1.0f - k);
                                break;
                            }
                            // At full amount the phase goes from 0 up to 0.5 and back, so the
                            // first half of the table is read forwards and then backwards.
                            case 6: phase = phase + a * ((1.0f - std::abs(2.0f * phase - 1.0f)) / 2.0f - phase); break;
                            case 7:
                                phase = nova_detail::frac(phase + 0.15f * a * std::sin(-2.0f * kNovaRenderPi * phase));
                                break;
                            case 8: {
                                const float N = std::exp2((1.0f - a) * 9.0f + 2.0f);
                                phase = std::floor(phase * N) / N;
                                break;
                            }
                            case 12: phase = nova_detail::frac(phase + a * x); break;
                            default: break;
                        }
                    }
                    float y = wavetable_pair_sample(pair, phase) * g;
                    for (int w = 0; w < 2; ++w) {
                        const float a = s.amount[w];
                        if (!(a > 0.0f)) continue;
                        switch (s.warp[w]) {
                            case 9: {
                                const float N = std::exp2((1.0f - a) * 11.0f + 1.0f);
                                y = std::round(y * N) / N;
                                break;
                            }
                            case 10: {
                                // Drives the sample by 1 to 7 and folds it back at plus and minus
                                // 1, as a triangle of period 4. A sample of 0.5 at full amount
                                // becomes 3.5, then z is 0.5 and the result -0.5. fmod keeps the
                                // sign of its argument, hence the correction below zero.
                                float z = std::fmod(y * (6.0f * a + 1.0f) + 1.0f, 4.0f);
                                if (z < 0.0f) z += 4.0f;
                                y = z < 2.0f ? z - 1.0f : 3.0f - z;
                                break;
                            }
                            case 13: y *= 1.0f - a + a * (0.5f * x + 0.5f); break;
                            case 14: y = y * x * a + (1.0f - a) * y; break;
                            default: break;
                        }
                    }
                    sum_l += y * s.gain_l[m];
                    sum_r += y * s.gain_r[m];
                    if (m == U / 2) mid = y;
                }
                v.feedback[o] = mid;
                add_route(s.route, sum_l, sum_r, f1, f2, dry, used);
            }
        }
        float f1[2], f2[2], dry[2];
        // Both runs must have filled their buses by now. A bus that got nothing is skipped and its
        // decimator history stands still.
        if (R == 2) {
            for (int c = 0; c < 2; ++c) {
                f1[c] = used[0] ? decimate(v.decim[0 + c], bus[0][0][c], bus[1][0][c], taps) : 0.0f;
                f2[c] = used[1] ? decimate(v.decim[2 + c], bus[0][1][c], bus[1][1][c], taps) : 0.0f;
                dry[c] = used[2] ? decimate(v.decim[4 + c], bus[0][2][c], bus[1][2][c], taps) : 0.0f;
            }
        } else {
            for (int c = 0; c < 2; ++c) {
                f1[c] = bus[0][0][c];
                f2[c] = bus[0][1][c];
                dry[c] = bus[0][2][c];
            }
        }
        // Sub and noise join after the decimation, so they run once per frame whatever the
        // oversampling is.
        if (v.sub_shape != 0) {
            v.sub_phase += v.sub_inc;
            if (v.sub_phase >= 1.0f) v.sub_phase -= 1.0f;
            const float p = v.sub_phase, d = std::max(v.sub_inc, 1e-6f);
            float wave;
            switch (v.sub_shape) {
                case 1: wave = std::sin(2.0f * kNovaRenderPi * p); break;
                case 2: wave = 1.0f - 4.0f * std::abs(p - 0.5f); break;
                case 3:
                    // The square has two jumps in each cycle, up at 0 and down at 0.5, and each
                    // needs its own correction.
                    wave = 0.8f *
                           ((p < 0.5f ? 1.0f : -1.0f) + poly_blep(p, d) - poly_blep(nova_detail::frac(p + 0.5f), d));
                    break;
                default: wave = 0.8f * (2.0f * p - 1.0f - poly_blep(p, d)); break;
            }
            v.feedback[3] = wave;
            const float o = v.sub_level * wave * 0.8f;
            // Equal-power pan, scaled so that the centre has unit gain: at pan 0 both sides get
            // 0.7071 times 1.4142, and at a hard side one channel gets 1.4142 and the other
            // nothing.
            const float th = (v.sub_pan + 1.0f) * kNovaRenderPi / 4.0f;
            add_route(v.sub_route, o * std::cos(th) * 1.4142135f, o * std::sin(th) * 1.4142135f, f1, f2, dry, used);
        }
        if (v.noise_type != 0) {
            const float w = nova_detail::unit(nova_detail::xorshift(v.rng)) * 2.0f - 1.0f;
            float raw = 0.0f;
            switch (v.noise_type) {
                case 1: raw = w; break;
                case 2: {
                    auto& b = v.pink;
                    b[0] = 0.99886f * b[0] + w * 0.0555179f;
                    b[1] = 0.99332f * b[1] + w * 0.0750759f;
                    b[2] = 0.969f * b[2] + w * 0.153852f;
                    b[3] = 0.8665f * b[3] + w * 0.3104856f;
                    b[4] = 0.55f * b[4] + w * 0.5329522f;
                    b[5] = -0.7616f * b[5] - w * 0.016898f;
                    raw = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362f) * 0.2f;
                    // Stored after the sum, so this term enters one frame late.
                    b[6] = w * 0.115926f;
                    break;
                }
                case 3: v.brown = (v.brown + 0.04f * w) * 0.995f; raw = 3.0f * v.brown; break;
                case 4:
                    // The noise colour raises the density of the clicks: the threshold is passed
                    // in 0.07 percent of frames at colour 0 and 0.47 percent at 1, about 34 and
                    // 226 a second at 48 kHz. A second random number is drawn for the height of a
                    // click.
                    if ((w + 1.0f) / 2.0f > 0.9993f - 0.004f * v.noise_color)
                        raw = 1.5f * (2.0f * nova_detail::unit(nova_detail::xorshift(v.rng)) - 1.0f);
                    break;
                case 5:
                    v.digital_count += 4.0f * v.noise_inc;
                    while (v.digital_count >= 1.0f) {
                        v.digital_count -= 1.0f;
                        v.digital_value = w < 0.0f ? -0.7f : 0.7f;
                    }
                    raw = v.digital_value;
                    break;
                default: {
                    static constexpr float kRatios[6] = {1.0f, 1.342f, 1.783f, 2.214f, 2.617f, 3.191f};
                    float sum = 0.0f;
                    for (int k = 0; k < 6; ++k) {
                        v.metal[k] = nova_detail::frac(v.metal[k] + 2.0f * v.noise_inc * kRatios[k]);
                        sum += v.metal[k] < 0.5f ? 1.0f : -1.0f;
                    }
                    raw = 0.15f * sum;
                    break;
                }
            }
            // One-pole low-pass whose coefficient goes from 0.02 at colour 0 to 1 at colour 1,
            // where the noise passes unchanged.
            v.noise_y += (raw - v.noise_y) * (v.noise_color * v.noise_color * 0.98f + 0.02f);
            v.feedback[4] = v.noise_y;
            const float o = v.noise_level * v.noise_y * 0.7f;
            const float th = (v.noise_pan + 1.0f) * kNovaRenderPi / 4.0f;
            add_route(v.noise_route, o * std::cos(th) * 1.414f, o * std::sin(th) * 1.414f, f1, f2, dry, used);
        }
        float res[2];
        const bool e1 = v.filter[0].enabled && used[0];
        const bool e2 = v.filter[1].enabled != 0;
        if (e1) nova_filter_sample(v.filter[0], v.filter_state[0], f1[0], f1[1]);
        if (parallel) {
            if (e2 && used[1]) nova_filter_sample(v.filter[1], v.filter_state[1], f2[0], f2[1]);
            res[0] = f1[0] + f2[0];
            res[1] = f1[1] + f2[1];
        } else {
            // In series the second filter takes the first one's output together with what was
            // routed straight to it, so it runs even when nothing was routed to the second bus.
            res[0] = f1[0] + f2[0];
            res[1] = f1[1] + f2[1];
            if (e2) nova_filter_sample(v.filter[1], v.filter_state[1], res[0], res[1]);
        }
        if (v.stolen) v.fade *= fade_k;
        // The velocity depth sets how far a soft note is lowered: velocity 0.5 with depth 0.6
        // gives 0.7, and depth 0 ignores velocity. Full pressure adds 30 percent.
        const float gain = level * (1.0f - (1.0f - v.velocity) * vel_amp) * v.amp_gain * (1.0f + 0.3f * v.pressure) * v.fade;
        for (int c = 0; c < 2; ++c) {
            const float out = gain * (dry[c] + res[c]);
            v.dc[c] += (out - v.dc[c]) * 0.0004f;
            float o = out - v.dc[c];
            if (!std::isfinite(o)) o = 0.0f;
            dest[2 * n + c] += o;
        }
        // Tested after the frame is written, so the last frame still counts; the split render's
        // frame counts include it as well.
        if (v.env[0].stage == 0 || (v.stolen && v.fade < 0.0001f)) {
            v.active = 0;
            return;
        }
    }
}

// Adds the block to what the buffer holds. During a split run it notes the piece and its clock
// instead, and the sound is made later by split_render and split_add or by the run's own buffer.
void TovuNova::render(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    if (dirty_) rebuild_slots();
    split_taking();
    if (splitting_) {
        // The piece is noted with the clock its voices read; its sound comes
        // when the run's voices render.
        const std::size_t offset = split_next_offset(pieces_);
        pieces_.push_back({offset, block.size(), steps_, {tempo_, lfo_phase_}, values_.empty() ? 0 : values_.size() - 1});
        // Rounds up to whole chunks: 600 frames are three steps, of 256, 256 and 88. The loop
        // below and those of split_render and split_add must cut blocks in the same way, as the
        // stored step numbers rest on it.
        steps_ += (frames + 255) / 256;
        run_clock_ += frames;
        if (!apart_) {
            // Rendered as it comes, into the run's own buffer.
            split_render_as_it_comes(piece_out_, offset, block.size(), run_samples_, splitting_,
                                     [this](std::span<float> to) { render(to); });
            return;
        }
        advance_idle(frames);
        return;
    }
    ensure_tables();
    const Wavetable* tables[3] = {&osc_table(0), &osc_table(1), &osc_table(2)};
    const float F = frames > 0 ? static_cast<float>(frames) : 1.0f;
    for (NovaVoice& v : voices_) {
        if (!v.active) continue;
        // The ramp is spread over the whole block, not over one chunk, so expression arrives at
        // its target at the block's end. split_render forms the steps with the same expressions to
        // stay equal to the bit.
        v.bend_step = v.bend == v.bend_target ? 0.0f : (v.bend_target - v.bend) / F;
        v.pressure_step = v.pressure == v.pressure_target ? 0.0f : (v.pressure_target - v.pressure) / F;
        v.timbre_step = v.timbre == v.timbre_target ? 0.0f : (v.timbre_target - v.timbre) / F;
    }
    const NovaClock clock = this->clock();
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t n = std::min<std::size_t>(256, frames - done);
        std::fill(mix_.begin(), mix_.begin() + 2 * n, 0.0f);
        for (NovaVoice& v : voices_) {
            if (!v.active) continue;
            voice_chunk(v, n, tables, mix_.data(), clock);
        }
        // Picked once the voices have rendered, so the matrix below reads the sources as this
        // chunk left them. split_add does the same from the sources stored for each step.
        seqhelp::SerialPick<const NovaVoice> pick;
        seqhelp::nova_newest_voice(std::span<const NovaVoice>(voices_), pick);
        take_sources(pick.voice ? &pick.voice->sources : nullptr, params_.data());
        finish_step(n, block.data() + 2 * done, clock);
        done += n;
    }
    advance_idle(frames);
}

// With no voice sounding, the entries set here go to zero or to the current wheel and macro
// parameters, so these still move the effects. The other entries keep their last values.
void TovuNova::take_sources(const std::array<float, kNovaSources>* newest, const float* P) {
    if (newest) {
        mod_sources_ = *newest;
    } else {
        const NovaLayout& L = nova_layout();
        for (int k = 1; k <= 4; ++k) mod_sources_[k] = 0.0f;
        mod_sources_[16] = 0.0f;
        mod_sources_[15] = P[L.voice.wheel];
        for (int m = 0; m < 8; ++m) mod_sources_[17 + m] = P[L.voice.macros[m]];
    }
}

void TovuNova::finish_step(std::size_t n, float* out, const NovaClock& clock) {
    const NovaLayout& L = nova_layout();
    const float level = clock.params[L.voice.level];
    // The squared level gives a finer range at the quiet end: 1 gives 1.65 and 0.5 gives about
    // 0.41.
    const float out_gain = level * level * 1.65f;
    // The matrix goes first because the effects read mod_out_. Effects and output filters keep
    // state between calls, so steps must be finished in time order.
    evaluate_matrix(clock.slots, mod_sources_, mod_out_);
    fx_->process(std::span<float>(mix_.data(), 2 * n), std::span<const float>(clock.params, params_.size()), mod_out_,
                 clock.tempo);
    // The effects include one-sided ones (asymmetric drive, folding):
    // the output is centred again after them.
    const float dc_pole = dc_blocker_pole(kVoiceDcCutoffHz, sample_rate_);
    for (std::size_t i = 0; i < 2 * n; ++i) {
        float y = out_dc_[i & 1].process(mix_[i], dc_pole) * out_gain;
        const float a = std::abs(y);
        // Below 0.8 the sample passes unchanged; above it the curve bends smoothly towards 1, so
        // that 1.0 becomes about 0.95. The limit holds for this instrument's own signal, before it
        // is added to the buffer.
        if (a >= 0.8f) y = std::copysign(0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f), y);
        out[i] += y;
    }
}

}  // namespace tovu::daw
