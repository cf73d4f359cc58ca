// Pieces of Rodiv E shared by its note handling and its block render.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "daw/dsp/floats4.h"
#include "daw/dsp/log_exp_poly.h"
#include "daw/inst/synth_x.h"

namespace tovu::daw::synth_x_detail {

enum P : int {
    kWave, kSub, kAdd, kFm, kCutoff, kReso, kFiltEnv, kPartials, kRolloff, kOddEven,
    kFmRatio, kFmIndex, kDetune, kNoise, kAttack, kDecay, kSustain, kRelease, kLfoRate,
    kLfoCut, kLfoPitch, kFmEnv, kGain, kFiltMode, kPulse, kString, kStrDecay, kStrBright,
    kStrPos, kClick, kInharm, kDamp, kPitchEnv, kPitchTime, kKeyTrack, kVelCut, kBreath,
    kFormant, kVowel, kLfoAmp, kVibDelay, kBend, kBendRange, kFenvAttack, kFenvDecay,
    kFenvSustain, kGlide
};

inline float fastsin_inline(float p) {
    const float x = p - std::floor(p + 0.5f);
    const float y = 8.0f * x * (1.0f - 2.0f * std::abs(x));
    return y * ((std::abs(y) - 1.0f) * 0.225f + 1.0f);
}

// Keeps a phase in [0, 1).
inline float wrap(float p) { return p - std::trunc(p); }

inline Floats4 abs4(Floats4 x) { return (Floats4)((Ints4)x & 0x7fffffff); }

// Whole part toward zero, exact for every float (values of 2^23 and more
// are whole already; NaN stays NaN).
inline Floats4 trunc4(Floats4 q) {
    const Floats4 t = __builtin_convertvector(__builtin_convertvector(q, Ints4), Floats4);
    return abs4(q) < 8388608.0f ? t : q;
}

inline Floats4 floor4(Floats4 q) {
    Floats4 t = trunc4(q);
    return t > q ? t - 1.0f : t;
}

// fastsin, four at a time, with the same operations.
inline Floats4 fastsin4(Floats4 p) {
    const Floats4 x = p - floor4(p + 0.5f);
    const Floats4 y = 8.0f * x * (1.0f - 2.0f * abs4(x));
    return y * ((abs4(y) - 1.0f) * 0.225f + 1.0f);
}

// fastsin4 of phases in [0, 1): p + 0.5 then lies in [0.5, 1.5], whose
// floor is 1 where it reaches 1 and 0 below, so the same value without the
// general floor's conversions and fix-ups.
inline Floats4 fastsin4_unit(Floats4 p) {
    const Floats4 one = {1.0f, 1.0f, 1.0f, 1.0f};
    const Floats4 x = p - (Floats4)((Ints4)(p + 0.5f >= 1.0f) & (Ints4)one);
    const Floats4 y = 8.0f * x * (1.0f - 2.0f * abs4(x));
    return y * ((abs4(y) - 1.0f) * 0.225f + 1.0f);
}

// Whether every one of the n values (a whole number of fours) lies in
// [0, 1), as fastsin4_unit needs (NaN does not).
inline bool unit_phases(const float* p, std::size_t n) {
    Ints4 in = {-1, -1, -1, -1};
    for (std::size_t i = 0; i < n; i += 4) {
        Floats4 q;
        __builtin_memcpy(&q, p + i, sizeof q);
        in &= (q >= 0.0f) & (q < 1.0f);
    }
    return (in[0] & in[1] & in[2] & in[3]) != 0;
}

// wrap for a sum of a phase in [0, 1) and a step in [0, 1): the same value
// with a shorter dependency chain.
inline Floats4 wrap_unit4(Floats4 q) { return q >= 1.0f ? q - 1.0f : q; }
inline float wrap_unit(float q) { return q >= 1.0f ? q - 1.0f : q; }

// The additive oscillator's partials at a held pitch: partial p (0-based)
// steps its phase by inc[p] a frame with the short wrap and sounds
// fastsin4 of it; each frame adds sin0 + sum over 0 < p < count of
// sin_p weight[p] (d^p where damped, d = exp(-age damp_rate) of the frame),
// in partial order, and adds sum / scale * gain * 1.4 to both rows. The
// first 4 * groups phases step (those past count too); frames from m on
// leave the phases where they are.
struct HeldPartials {
    float* phase;         // 16
    const float* inc;     // 16
    const float* weight;  // 16
    const float* age;     // one a frame
    std::size_t count, groups;
    bool unit, damped;    // unit: phases and steps in [0, 1), so fastsin4_unit
    float damp_rate, scale, gain;
};
// Frames [from, m4) four at a time (m4 = m rounded up to whole fours).
void held_partials4(const HeldPartials& h, std::size_t from, std::size_t m, std::size_t m4, float* out_l,
                    float* out_r);
// Whether the processor has AVX2, for the eight-frame form below.
inline bool held_partials_eight_lanes() {
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2;
}
// The same eight frames at a time from frame 0, for unit phases on
// processors with AVX2 only: two vectors of eight partials, each lane with
// the four-frame form's operations in its order (no fused multiply-add),
// so every row and phase keeps its bits. Returns the frames done (whole
// eights up to m4); held_partials4 goes on from there.
std::size_t held_partials8(const HeldPartials& h, std::size_t m, std::size_t m4, float* out_l, float* out_r);

// The additive partials of a moving pitch: each frame, partial p (0-based)
// at pitch kf[p] f (times stretch[p] where inharm) steps its phase by that
// over sr, wrapped, and sounds while under cap (the first one above ends
// the frame's list: the frequency rises with the partial); a frame whose
// first partial is above sounds none. Each frame adds sin0 + sum over its
// listed 0 < p < count of sin_p weight[p] (d^p where damped), over the norm
// 1 + those weights (at least 1), times gain * 1.4.
struct MovingPartials {
    float* phase;          // 16
    const float* kf;       // 16: p + 1
    const float* stretch;  // 16
    const float* weight;   // partial p's at weight[p]
    const float* pitch;    // one a frame
    const float* age;      // one a frame
    std::size_t count, groups;
    bool inharm, damped;
    float sr, cap, damp_rate, gain;
};
// Frames [from, m4) four at a time.
void moving_partials4(const MovingPartials& h, std::size_t from, std::size_t m, std::size_t m4, float* out_l,
                      float* out_r);
// The same eight frames at a time from frame 0 (AVX2, as held_partials8):
// returns the frames done (whole eights up to m4).
std::size_t moving_partials8(const MovingPartials& h, std::size_t m, std::size_t m4, float* out_l, float* out_r);

// The powers of two of a positive normal float's binade [bottom, top): its
// unit in the last place and 1 / unit, exact in doubles.
struct Binade {
    double unit, per_unit, bottom, top;
};
inline Binade binade_of(float x) {
    const std::uint64_t e = std::bit_cast<std::uint32_t>(x) >> 23;  // 1 .. 254 for a normal x
    return {std::bit_cast<double>((e + 1023 - 127 - 23) << 52), std::bit_cast<double>((1023 + 127 + 23 - e) << 52),
            std::bit_cast<double>((e + 1023 - 127) << 52), std::bit_cast<double>((e + 1023 - 127 + 1) << 52)};
}

// The step rounded to a whole number of units (unit u, per_unit 1 / u) as
// a float sum in that binade rounds it; false on an exact tie, which goes
// to the even neighbour and so is no fixed step. Every value spans at most
// 51 bits (st / u is below 2^24), so it is exact.
inline bool rounded_units(double st, double unit, double per_unit, double& d) {
    const double q = static_cast<double>(static_cast<std::int64_t>(st * per_unit)), r = st - q * unit;
    if (r == 0.5 * unit) return false;
    d = (r < 0.5 * unit ? q : q + 1.0) * unit;
    return true;
}

// Of k frames stepping by d, those (from frame 0) whose j d stays below lim.
inline std::size_t frames_below(std::size_t k, double d, double lim) {
    if (static_cast<double>(k - 1) * d < lim) return k;
    std::size_t j = static_cast<std::size_t>(lim / d);
    while (j > 0 && static_cast<double>(j) * d >= lim) --j;
    while (static_cast<double>(j + 1) * d < lim) ++j;
    return j + 1;
}

// A value moved on by `step` each frame, over m frames (m <= 64): one
// rounded float sum a frame (for a phase, wrapped by wrap_unit), frame fr's
// value to out[fr], as the frame-by-frame sums give it, to the bit, without
// their chain. While a value x lies in one binade [top / 2, top) of unit u
// (its last place), x + step rounds to x plus the step rounded to a whole
// number of units, the same d every frame, unless the step's remainder is
// exactly half a unit (a tie, which goes to the even neighbour). So while
// the sums stay below top - u, frame j's value is x + (j + 1) d: exact in
// floats (a whole number of units below top), and for a phase below 1, so
// no wrap falls inside. A step below a quarter of the unit leaves the value
// where it is. Anything else (a value below the step, a tie, the frame that
// crosses a binade or wraps, a step that is not a positive finite float)
// takes the plain sum. Returns the last value.
template <bool Wrap>
inline float stepped_run(float age, float step, std::size_t m, float* ages) {
    std::size_t fr = 0;
    while (fr < m) {
        if (!(step > 0.0f && age >= step && age >= 1e-30f && (Wrap ? age < 1.0f : age <= 1e37f))) {
            age = Wrap ? wrap_unit(age + step) : age + step;
            ages[fr++] = age;
            continue;
        }
        // age in [top / 2, top): the binade's powers of two from its
        // exponent bits.
        const auto [unit, per_unit, bottom, top] = binade_of(age);
        const double st = step;
        std::size_t k = m - fr;  // frames the stretch covers
        double d = 0.0;
        if (st >= unit / 4.0) {
            if (!rounded_units(st, unit, per_unit, d)) {
                age = Wrap ? wrap_unit(age + step) : age + step;
                ages[fr++] = age;
                continue;
            }
            // Frame j (from 0) is in the stretch while age + j d + st < top - unit.
            const double lim = top - unit - st - static_cast<double>(age);
            if (!(lim > 0.0)) {
                age = Wrap ? wrap_unit(age + step) : age + step;
                ages[fr++] = age;
                continue;
            }
            k = frames_below(k, d, lim);
        }
        const float df = static_cast<float>(d);
        const int count = static_cast<int>(k);
        float* row = ages + fr;
        for (int j = 0; j < count; ++j) row[j] = age + static_cast<float>(j + 1) * df;
        fr += k;
        age = ages[fr - 1];
    }
    return age;
}

// A value moved down by `step` each frame over m frames (x - step a frame,
// rounded), as stepped_run moves one up: within a binade [top / 2, top),
// while the differences stay above top / 2 + u, each frame takes off the
// same whole number of units. Returns the last value.
inline float stepped_down_run(float x, float step, std::size_t m, float* out) {
    std::size_t fr = 0;
    while (fr < m) {
        if (!(step > 0.0f && x >= 1e-30f && x <= 1e37f)) {
            out[fr++] = x -= step;
            continue;
        }
        const auto [unit, per_unit, bottom, top] = binade_of(x);
        const double st = step;
        // Frame j (from 0) is in the stretch while x - j d - st > bottom + unit.
        const double lim = static_cast<double>(x) - st - bottom - unit;
        if (!(lim > 0.0) || st >= bottom) {
            out[fr++] = x -= step;
            continue;
        }
        std::size_t k = m - fr;
        double d = 0.0;
        if (st >= unit / 4.0) {
            if (!rounded_units(st, unit, per_unit, d)) {
                out[fr++] = x -= step;
                continue;
            }
            k = frames_below(k, d, lim);
        }
        const float df = static_cast<float>(d);
        const int count = static_cast<int>(k);
        float* row = out + fr;
        for (int j = 0; j < count; ++j) row[j] = x - static_cast<float>(j + 1) * df;
        fr += k;
        x = out[fr - 1];
    }
    return x;
}

// A voice's age over m frames: stepped_run's plain sums.
inline float age_run(float age, float step, std::size_t m, float* ages) {
    return stepped_run<false>(age, step, m, ages);
}

// age_run's last value alone, for a caller that reads no other frame's:
// the same sums in the same order (a stretch's last frame is age + k d, as
// age_run writes it), without writing the row. m is any count: a stretch
// is at most 2^20 frames here, so its frame count is exact in a float.
inline float age_run_last(float age, float step, std::size_t m) {
    std::size_t fr = 0;
    while (fr < m) {
        if (!(step > 0.0f && age >= step && age >= 1e-30f && age <= 1e37f)) {
            age = age + step;
            ++fr;
            continue;
        }
        const auto [unit, per_unit, bottom, top] = binade_of(age);
        const double st = step;
        std::size_t k = std::min<std::size_t>(m - fr, std::size_t{1} << 20);
        double d = 0.0;
        if (st >= unit / 4.0) {
            const double lim = top - unit - st - static_cast<double>(age);
            if (!rounded_units(st, unit, per_unit, d) || !(lim > 0.0)) {
                age = age + step;
                ++fr;
                continue;
            }
            k = frames_below(k, d, lim);
        }
        age = age + static_cast<float>(k) * static_cast<float>(d);
        fr += k;
    }
    return age;
}

// A phase in [0, 1) moved on by a step in [0, 1) over m frames:
// wrap_unit(phase + step) a frame, through stepped_run. Worth it for slow
// phases (an LFO's): an audio rate's phase crosses a binade every few frames,
// where the plain loop is quicker.
inline float unit_phase_run(float phase, float step, std::size_t m, float* phases) {
    return stepped_run<true>(phase, step, m, phases);
}

// The LFO's phases over n frames (n <= 64) from `phase`, each frame's into
// `at`, as lfo_run steps them: for a caller that needs the phase alone (a
// split run's notes; its groups take the rows from each piece's first
// phase). Returns the last phase.
inline float lfo_phases(float phase, float inc, bool unit, std::size_t n, float* at) {
    if (unit)
        phase = unit_phase_run(phase, inc, n, at);
    else
        for (std::size_t fr = 0; fr < n; ++fr) at[fr] = phase = wrap(phase + inc);
    return phase;
}

// The shared LFO over n frames (n <= 64) from `phase`: each frame's phase
// moves on by `inc` (wrapped the short way where every step is `unit`),
// and its sine gives the vibrato (depth_pitch l 0.05), cutoff (depth_cut l
// 0.3) and tremolo (1 - (l + 1) 0.5 depth_amp, or 1) rows, four frames at a
// time with the frame-by-frame operations; rows are written for the whole
// 64 frames, frames past n at the last phase. Returns the last phase.
inline float lfo_run(float phase, float inc, bool unit, float depth_pitch, float depth_cut, float depth_amp,
                     std::size_t n, float* vib, float* cutmod, float* tremolo) {
    alignas(16) float at[64];
    phase = lfo_phases(phase, inc, unit, n, at);
    for (std::size_t fr = n; fr < 64; ++fr) at[fr] = phase;
    const Floats4 one = {1.0f, 1.0f, 1.0f, 1.0f};
    const bool unit_at = unit_phases(at, 64);
    for (std::size_t fr = 0; fr < 64; fr += 4) {
        Floats4 p;
        __builtin_memcpy(&p, at + fr, sizeof p);
        const Floats4 l = unit_at ? fastsin4_unit(p) : fastsin4(p);
        const Floats4 v = depth_pitch * l * 0.05f, c = depth_cut * l * 0.3f;
        const Floats4 t = depth_amp > 0.0f ? 1.0f - (l + 1.0f) * 0.5f * depth_amp : one;
        __builtin_memcpy(vib + fr, &v, sizeof v);
        __builtin_memcpy(cutmod + fr, &c, sizeof c);
        __builtin_memcpy(tremolo + fr, &t, sizeof t);
    }
    return phase;
}

// A pitch that vibrato alone moves, over m frames (m <= 64): each frame the
// age moves on by 1 / rate and the pitch is base (1 + vib fade), the fade
// min(1, age / delay) while the vibrato is delayed, else 1; the age steps
// frame by frame, the rest four frames at a time with the same operations.
// Rows are written to m rounded up to whole fours. Returns the last age.
inline float vibrato_run(float age, float rate, float base, const float* vib, bool delayed, float delay,
                         std::size_t m, float* ages, float* pitch) {
    age = age_run(age, 1.0f / rate, m, ages);
    const std::size_t m4 = (m + 3) / 4 * 4;
    for (std::size_t fr = m; fr < m4; ++fr) ages[fr] = age;
    const Floats4 one = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::size_t fr = 0; fr < m4; fr += 4) {
        Floats4 fade = one, v;
        if (delayed) {
            Floats4 a;
            __builtin_memcpy(&a, ages + fr, sizeof a);
            const Floats4 q = a / delay;
            fade = q < 1.0f ? q : one;
        }
        __builtin_memcpy(&v, vib + fr, sizeof v);
        const Floats4 f = base * (1.0f + v * fade);
        __builtin_memcpy(pitch + fr, &f, sizeof f);
    }
    return age;
}

// True when the first n steps of both rows lie in [0, 1).
inline bool steps_in_unit(const float* step_a, const float* step_b, std::size_t n) {
    std::size_t at = 0;
    Ints4 inside = {-1, -1, -1, -1};
    for (; at + 4 <= n; at += 4) {
        Floats4 sa, sb;
        __builtin_memcpy(&sa, step_a + at, sizeof sa);
        __builtin_memcpy(&sb, step_b + at, sizeof sb);
        inside &= (sa >= 0.0f) & (sa < 1.0f) & (sb >= 0.0f) & (sb < 1.0f);
    }
    bool unit = (inside[0] & inside[1] & inside[2] & inside[3]) != 0;
    for (; at < n; ++at)
        unit &= (step_a[at] >= 0.0f) & (step_a[at] < 1.0f) & (step_b[at] >= 0.0f) & (step_b[at] < 1.0f);
    return unit;
}

// Moves two phases on by a step per frame, storing each frame's phases: the
// phase plus its step, wrapped. While the phases lie in [0, 1) and every
// step does too, a sum is below 2, and taking 1 off at 1 and above gives
// wrap's value with a shorter chain from frame to frame.
inline void advance_phase_pair(float& phase_a, float& phase_b, const float* step_a, const float* step_b,
                               std::size_t n, float* out_a, float* out_b) {
    float a = phase_a, b = phase_b;
    const bool unit = a >= 0.0f && a < 1.0f && b >= 0.0f && b < 1.0f && steps_in_unit(step_a, step_b, n);
    if (unit) {
        for (std::size_t i = 0; i < n; ++i) {
            a += step_a[i];
            b += step_b[i];
            a = a >= 1.0f ? a - 1.0f : a;
            b = b >= 1.0f ? b - 1.0f : b;
            out_a[i] = a;
            out_b[i] = b;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            a = wrap(a + step_a[i]);
            b = wrap(b + step_b[i]);
            out_a[i] = a;
            out_b[i] = b;
        }
    }
    phase_a = a;
    phase_b = b;
}

// Four phases in [0, 1) moved on by steps in [0, 1), each held over the
// m frames: wrap_unit(phase + step) a frame, each phase's value to its row.
// The four phases step as the lanes of one vector, so that a frame is one
// addition on the chain; the wrap, which a lane takes about once a period,
// is a branch beside it, and four frames' values are turned into the four
// rows with one store a row.
inline void advance_unit_phases4(float (&phase)[4], const float (&step)[4], std::size_t m, float* const (&rows)[4]) {
    Floats4 x = {phase[0], phase[1], phase[2], phase[3]};
    const Floats4 s = {step[0], step[1], step[2], step[3]};
    const auto next = [&s](Floats4 at) {
        const Floats4 q = at + s;
        const Ints4 over = q >= 1.0f;
        if (__builtin_expect(__builtin_ia32_movmskps((Floats4)over) != 0, 0)) return wrap_unit4(q);
        return q;
    };
    std::size_t fr = 0;
    for (; fr + 4 <= m; fr += 4) {
        Floats4 f[4];
        for (int j = 0; j < 4; ++j) f[j] = x = next(x);
        transpose4(f);
        for (int p = 0; p < 4; ++p) __builtin_memcpy(rows[p] + fr, &f[p], sizeof f[p]);
    }
    for (; fr < m; ++fr) {
        x = next(x);
        for (int p = 0; p < 4; ++p) rows[p][fr] = x[p];
    }
    for (int p = 0; p < 4; ++p) phase[p] = x[p];
}

// The FM pair's sound over a chunk: frame fr's modulator sine (of
// mod_phase[fr]; the unit form where `unit_mod`) at index scale (1 - env +
// env amp[fr]) bends the carrier's phase car_phase[fr] by mod index / 2 pi,
// and fm times the carrier's sine is added to both rows.
struct FmPair {
    const float* mod_phase;
    const float* car_phase;
    const float* amp;
    float scale, env, fm;
    bool unit_mod;
};
// Frames [from, m4) four at a time.
void fm_pair4(const FmPair& f, std::size_t from, std::size_t m4, float* out_l, float* out_r);
// The same eight frames at a time from frame 0, on processors with AVX2
// only (held_partials_eight_lanes), each lane with fm_pair4's operations in
// its order: returns the frames done (whole eights up to m4).
std::size_t fm_pair8(const FmPair& f, std::size_t m4, float* out_l, float* out_r);
// fm_pair8 of a held pair of unit steps im and ic whose phases pm and pc
// begin in [0, 1): the phases step with wrap_unit over frames [0, m) into
// mod_row and car_row, which f then reads, each eight of frames sounding as
// soon as its phases are stepped, so that the chain of steps runs beside
// the sines. f's unit_mod is set here from the rows (only those from m to
// m4, which the steps leave, can lie outside [0, 1)). Returns the frames
// sounded, as fm_pair8; every frame to m is stepped.
std::size_t fm_pair8_held(FmPair& f, float* mod_row, float* car_row, float& pm, float& pc, float im, float ic,
                          std::size_t m, std::size_t m4, float* out_l, float* out_r);

// Advances one expression ramp; `rest` is its value at rest.
inline float ramp_value(ExprRamp& r, float rest) {
    if (r.current == rest && r.target == rest) return rest;
    if (r.step != 0.0f) {
        r.current += r.step;
        if ((r.step > 0.0f && r.current >= r.target) || (r.step < 0.0f && r.current <= r.target)) {
            r.current = r.target;
            r.step = 0.0f;
        }
    }
    return r.current;
}

struct EnvRates {
    float attack_step, decay_step, sustain, release_coeff;
};

inline void env_step(float& level, EnvStage& stage, const EnvRates& r) {
    switch (stage) {
        case EnvStage::Attack:
            level += r.attack_step;
            if (level >= 1.0f) {
                level = 1.0f;
                stage = EnvStage::Decay;
            }
            break;
        case EnvStage::Decay:
            level -= r.decay_step;
            if (level <= r.sustain) {
                level = r.sustain;
                stage = EnvStage::Sustain;
            }
            break;
        case EnvStage::Sustain: level = r.sustain; break;
        case EnvStage::Release:
            level *= r.release_coeff;
            if (level <= 0.0005f) {
                level = 0.0f;
                stage = EnvStage::Idle;
            }
            break;
        case EnvStage::Idle: break;
    }
}

// The first of n levels at or above `lim` (kUp) or at or below it (else),
// or n: the frame-by-frame scan's answer, four levels a compare.
template <bool kUp>
inline std::size_t first_past(const float* row, std::size_t n, float lim) {
    std::size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        Floats4 v;
        __builtin_memcpy(&v, row + j, sizeof v);
        const Ints4 hit = kUp ? v >= lim : v <= lim;
        const int bits = __builtin_ia32_movmskps((Floats4)hit);
        if (bits != 0) return j + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
    }
    while (j < n && !(kUp ? row[j] >= lim : row[j] <= lim)) ++j;
    return j;
}

// Steps an envelope through up to n frames, storing each frame's level, as
// env_step does frame by frame but one stage at a time (the linear stages'
// sums by stretches, to the bit). Stops after the
// frame in which the level reaches idle; returns the frames stepped.
// Without kRows only the attack and decay stages write `out` (their ends
// are found in it): for a caller that needs the level, stage and frames
// alone (a split run's notes), the same steps without the held and falling
// levels' stores.
template <bool kRows = true>
inline std::size_t run_envelope(float& level_kept, EnvStage& stage_kept, const EnvRates& rates, float* out,
                                std::size_t n) {
    // Stepped in locals: `out` is a float array, which the compiler must
    // otherwise assume may alias the level and the rates, reloading and
    // storing them every frame.
    float level = level_kept;
    EnvStage stage = stage_kept;
    const EnvRates r = rates;
    std::size_t fr = 0;
    while (fr < n) {
        switch (stage) {
            case EnvStage::Attack: {
                // The rest of the run's sums, then the frame that reaches 1.
                const std::size_t left = n - fr;
                level = stepped_run<false>(level, r.attack_step, left, out + fr);
                const std::size_t j = first_past<true>(out + fr, left, 1.0f);
                if (j < left) {
                    out[fr + j] = level = 1.0f;
                    stage = EnvStage::Decay;
                    fr += j + 1;
                } else {
                    fr = n;
                }
                break;
            }
            case EnvStage::Decay: {
                const std::size_t left = n - fr;
                level = stepped_down_run(level, r.decay_step, left, out + fr);
                const std::size_t j = first_past<false>(out + fr, left, r.sustain);
                if (j < left) {
                    out[fr + j] = level = r.sustain;
                    stage = EnvStage::Sustain;
                    fr += j + 1;
                } else {
                    fr = n;
                }
                break;
            }
            case EnvStage::Sustain:
                level = r.sustain;
                if constexpr (kRows)
                    for (; fr < n; ++fr) out[fr] = level;
                fr = n;
                break;
            case EnvStage::Release:
                while (fr < n) {
                    // Four frames at once while the first and the fourth
                    // stay above the floor: the coefficient, an
                    // exponential, is never negative, so the levels move one
                    // way and the two between stay above it too.
                    if (fr + 4 <= n) {
                        const float l1 = level * r.release_coeff, l2 = l1 * r.release_coeff;
                        const float l3 = l2 * r.release_coeff, l4 = l3 * r.release_coeff;
                        if (l1 > 0.0005f && l4 > 0.0005f) {
                            if constexpr (kRows) {
                                out[fr] = l1;
                                out[fr + 1] = l2;
                                out[fr + 2] = l3;
                                out[fr + 3] = l4;
                            }
                            level = l4;
                            fr += 4;
                            continue;
                        }
                    }
                    level *= r.release_coeff;
                    if (level <= 0.0005f) {
                        level = 0.0f;
                        stage = EnvStage::Idle;
                        if constexpr (kRows) out[fr] = level;
                        ++fr;
                        level_kept = level;
                        stage_kept = stage;
                        return fr;
                    }
                    if constexpr (kRows) out[fr] = level;
                    ++fr;
                }
                break;
            case EnvStage::Idle:
                if constexpr (kRows)
                    for (; fr < n; ++fr) out[fr] = level;
                fr = n;
                break;
        }
    }
    level_kept = level;
    stage_kept = stage;
    return fr;
}

inline EnvRates env_rates(float a, float d, float s, float rl, float sr) {
    return {1.0f / (sr * std::max(a, 0.0001f)), std::max(1.0f - s, 0.01f) / (sr * std::max(d, 0.0001f)),
            s, std::exp(-6.9f / (sr * std::max(rl, 0.001f)))};
}

// sin x for x in [0, 0.36], lane by lane (a float alone too): its series to
// x^9 in floats, with no fused operation, so every width gives the same bits.
template <class F>
[[gnu::always_inline]] inline F sine_series9(F x) {
    const F x2 = x * x;
    const F series =
        1.0f - x2 * (1.0f / 6.0f - x2 * (1.0f / 120.0f - x2 * (1.0f / 5040.0f - x2 * (1.0f / 362880.0f))));
    return x * series;
}

// Main filter coefficients of moving cutoff controls cc in [0, 1], a lane
// each: cutoff 30 * 666.6667^cc held to 20 Hz .. 0.45 * rate, coefficient
// 2 sin(pi * cutoff / (4 * rate)) held to 0.6, worked in floats: the power
// through exp2_poly, the sine (of at most 0.36 here) by its series to x^9.
// Within a part in a million of the curve (the rounding of the power's
// argument, up to 9.4, is most of it). One body for four lanes and for
// eight: each lane takes the same operations, so a lane's bits do not
// depend on the width. Returns the lanes whose control lies in [0, 1] and
// whose argument stays within 0.36 (all ones), the others zero.
template <class F, class U, class I>
[[gnu::always_inline]] inline I moving_filter_coeff_lanes(F c, float sample_rate, F& coeff) {
    I ok = (c >= 0.0f) & (c <= 1.0f);
    constexpr float kLog2Base = 9.38082182796849f;  // log2 of 666.6667
    const F cutoff = 30.0f * log_exp_detail::exp2_body<F, U, I>(c * kLog2Base);
    const float top = 0.45f * sample_rate;
    const F low = F{} + 20.0f, high = F{} + top;
    const F held = cutoff < 20.0f ? low : (top < cutoff ? high : cutoff);
    const F x = std::numbers::pi_v<float> * held / (4.0f * sample_rate);
    ok &= (x >= 0.0f) & (x <= 0.36f);
    const F twice = 2.0f * sine_series9(x);
    const F cap = F{} + 0.6f;
    coeff = 0.6f < twice ? cap : twice;
    return ok;
}

// The breath filter's coefficient of cutoffs (Hz) at `sample_rate`, lane by
// lane (a float alone too): the cutoff held to 20 Hz .. 0.45 * rate, then
// 2 sin(pi * cutoff / (4 * rate)) held to 0.6, the sine by sine_series9 (the
// argument is at most pi * 0.45 / 4, under 0.36). Within 2.5e-7 of the
// coefficient worked in double, relative (three steps of a float, the
// argument's rounding included), over every cutoff; NaN stays NaN.
template <class F>
[[gnu::always_inline]] inline F breath_coeff_lanes(F cutoff, float sample_rate) {
    const float top = 0.45f * sample_rate;
    const F low = F{} + 20.0f, high = F{} + top;
    const F held = cutoff < 20.0f ? low : (top < cutoff ? high : cutoff);
    const F twice = 2.0f * sine_series9(std::numbers::pi_v<float> * held / (4.0f * sample_rate));
    const F cap = F{} + 0.6f;
    return 0.6f < twice ? cap : twice;
}

inline float breath_coeff(float cutoff, float sample_rate) { return breath_coeff_lanes(cutoff, sample_rate); }

// Four moving controls' coefficients. False, with nothing written, where a
// control lies outside [0, 1] or the rate puts an argument past 0.36.
inline bool moving_filter_coeffs4(const float* cc, float* out, float sample_rate) {
    Floats4 c, coeff;
    __builtin_memcpy(&c, cc, sizeof c);
    const Ints4 ok = moving_filter_coeff_lanes<Floats4, Bits4, Ints4>(c, sample_rate, coeff);
    if (!(ok[0] & ok[1] & ok[2] & ok[3])) return false;
    __builtin_memcpy(out, &coeff, sizeof coeff);
    return true;
}

inline constexpr float kVowels[5][2] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {300, 870}};

}  // namespace tovu::daw::synth_x_detail

namespace tovu::daw {

// Work buffers of one render chunk. The voices are rendered one after the
// other into per-voice rows; the main filters of all voices then run side by
// side (left and right of voice i are lanes 2i and 2i+1), four lanes at a time.
// Settings-derived constants of the render (valid while the settings do not
// change).
struct SynthXConstants {
    std::size_t partials;
    float fm_ratio, pitch_coeff, click_coeff, str_time, str_b, str_comp, f1_hz, f2_hz;
    float glide_coeff, bend_factor;
    synth_x_detail::EnvRates amp_rates, fenv_rates;
    float w3, pulse, pulse_offset, inharm, damp_rate, fm_scale, detune_ratio, pitch_depth;
    float lfo_inc, vib_delay, nyquist_cap;
    std::array<float, 17> weight;
};

// The settings a split run's pieces render with, from the piece they were
// first noted at.
struct SynthX::SplitValues {
    std::array<float, SynthX::kParamCount> params;
    float fenv_release;
    SynthXConstants k;
};

struct SynthXScratch {
    static constexpr std::size_t kChunk = 64;
    static constexpr std::size_t kLanes = 2 * SynthX::kVoices;
    static constexpr int kVoices = SynthX::kVoices;

    using Constants = SynthXConstants;
    Constants k{};

    // Frames each voice renders in the chunk: 0 for an idle voice, fewer
    // than the chunk for one whose release ends inside it.
    std::array<std::size_t, kVoices> frames{};
    alignas(16) float vib[kChunk], cutmod[kChunk], tremolo[kChunk];
    alignas(16) float sum_l[kChunk], sum_r[kChunk];
    alignas(16) float amp[kVoices][kChunk], fenv[kVoices][kChunk];
    alignas(16) float pitch[kVoices][kChunk], pressure[kVoices][kChunk], timbre[kVoices][kChunk];
    // Noise draws, taken in the order the voices interleave them per frame.
    alignas(16) float noise_sub[kVoices][kChunk], noise_breath[kVoices][kChunk];
    alignas(16) float breath[kVoices][kChunk];  // the breath filter's outputs
    alignas(16) float click[kVoices][kChunk];  // click value per frame (0: none)
    alignas(16) float age[kChunk], phase_a[kChunk], phase_b[kChunk];
    alignas(16) float out_l[kChunk], out_r[kChunk];
    alignas(16) float cc[kChunk], cutoff[kChunk];
    alignas(16) float x[kChunk][kLanes]{}, y[kChunk][kLanes];
    // Each voice's main filter map per frame, and for a voice taking the
    // high-pass output, that output's two factors (synth_x_filter.h).
    alignas(16) float map[kChunk][kVoices][4]{}, high[kChunk][kVoices][4]{};
    // For each voice, the first frame from which its x, map and high rows
    // are all zero (a voice's frames past its last must be: they leave its
    // filter state as it stood), so that a voice that is silent chunk after
    // chunk beside a sounding one has its rows cleared once.
    std::array<std::size_t, kVoices> rows_clear_from{};
    // For each sounding voice, whether its control held still over the
    // chunk, so that its map (and high-pass factors) of frame 0 hold for its
    // frames and the later frames' rows are not written.
    std::array<bool, kVoices> map_held{};
    // Each voice's pan gains, kept with the pan (its bits) they were made for.
    std::array<std::uint32_t, kVoices> pan_of{};
    std::array<bool, kVoices> pan_made{};
    std::array<float, kVoices> pan_l{}, pan_r{};
    // Whether vib, cutmod and tremolo hold the rows of an LFO nothing
    // listens to (0, 0 and 1): only the LFO writes them.
    bool lfo_rows_idle = false;
};

}  // namespace tovu::daw

namespace tovu::daw::synth_x_detail {

// The plucked string over m frames: each frame reads its line d = sr / f -
// comp samples back (held to 2 .. len - 2; linear between two samples),
// smooths the loop by str_b, writes it back at the loop gain
// e^(-6.9 / (str_time f)) and adds x amount 1.6 to both rows. Stepped in
// locals (the line and the rows are float arrays the compiler must otherwise
// assume alias the state); the delay and the loop gain depend on the pitch
// alone, so they are taken again only when it moves.
inline void pluck_run(float* line, std::size_t len, std::uint64_t& write_index, float& loop_state, const float* pitch,
                      std::size_t m, float sr, float comp, float str_b, float str_time, float amount, float* out_l,
                      float* out_r) {
    const float nf = static_cast<float>(len);
    std::size_t write = static_cast<std::size_t>(write_index);
    float state = loop_state;
    float gain_hz = -1.0f, loop_gain = 0.0f, delay_hz = -1.0f, d = 0.0f;
    for (std::size_t fr = 0; fr < m; ++fr) {
        const float f = pitch[fr];
        if (f != delay_hz) {
            delay_hz = f;
            d = std::clamp(sr / f - comp, 2.0f, nf - 2.0f);
        }
        float pos = static_cast<float>(write) - d;
        if (pos < 0.0f) pos += nf;
        const std::size_t at = static_cast<std::size_t>(pos);
        const float t = pos - static_cast<float>(at);
        const std::size_t a0 = at < len ? at : at % len;
        const std::size_t a1 = a0 + 1 < len ? a0 + 1 : 0;
        const float x = (1.0f - t) * line[a0] + t * line[a1];
        state += (x - state) * str_b;
        if (f != gain_hz) {
            gain_hz = f;
            loop_gain = std::exp(-6.9f / (str_time * f));
        }
        line[write] = state * loop_gain;
        write = write + 1 < len ? write + 1 : 0;
        out_l[fr] += x * amount * 1.6f;
        out_r[fr] += x * amount * 1.6f;
    }
    write_index = write;
    loop_state = state;
}

// A plucked string's run in two passes, to pluck_run's bits, where every
// frame's delay is longer than the run (at most 64 frames): each frame then
// reads only samples the run writes after it or not at all (the delays are
// at most len - 2, so no read reaches the run's earlier writes). The reads,
// their blends and the rows come first, four frames at a time
// (pluck_reads); the smoothing's chain from frame to frame and the line's
// writes, which only later runs read, are left for pluck_chains, which
// steps several strings' chains side by side: alone, a string's run waits
// on its chain of a subtraction, a multiplication and an addition a frame.
struct PluckChain {
    float* line;
    std::size_t len;
    std::uint64_t* write_index;
    float* loop_state;
    const float* x;     // each frame's blend of its two reads
    const float* gain;  // each frame's loop gain
    std::size_t m;
};

// The first pass over m frames: each frame's blend to x and its loop gain
// to gain, x amount 1.6 added to both rows, as pluck_run takes them. False,
// with nothing done, where a delay is not longer than the run (or m is
// more than 64, or the line too long for exact positions in floats).
inline bool pluck_reads(const float* line, std::size_t len, std::uint64_t write_index, const float* pitch,
                        std::size_t m, float sr, float comp, float str_time, float amount, float* out_l, float* out_r,
                        float* x_row, float* gain_row) {
    constexpr std::size_t kMost = 64;
    const float nf = static_cast<float>(len);
    const std::size_t m4 = (m + 3) / 4 * 4;
    if (m == 0 || m4 > kMost || len >= (1u << 24)) return false;
    // Each frame's delay, std::clamp's choices lane by lane; the frames past
    // m take the last one's, so that their reads stay in the line.
    alignas(16) float delay[kMost];
    const Floats4 lo = {2.0f, 2.0f, 2.0f, 2.0f}, hi = Floats4{} + (nf - 2.0f);
    Ints4 long_enough = {-1, -1, -1, -1};
    const float run = static_cast<float>(m + 1);
    for (std::size_t fr = 0; fr < m4; fr += 4) {
        Floats4 f;
        if (fr + 4 <= m) {
            __builtin_memcpy(&f, pitch + fr, sizeof f);
        } else {
            for (std::size_t k = 0; k < 4; ++k) f[k] = pitch[std::min(fr + k, m - 1)];
        }
        Floats4 d = sr / f - comp;
        d = d < lo ? lo : d;
        d = hi < d ? hi : d;
        long_enough &= d >= run;
        __builtin_memcpy(delay + fr, &d, sizeof d);
    }
    if ((long_enough[0] & long_enough[1] & long_enough[2] & long_enough[3]) == 0) return false;
    const std::int32_t n = static_cast<std::int32_t>(len);
    const std::int32_t w0 = static_cast<std::int32_t>(write_index);
    for (std::size_t fr = 0; fr < m4; fr += 4) {
        Ints4 at_write = Ints4{0, 1, 2, 3} + (w0 + static_cast<std::int32_t>(fr));
        at_write = at_write >= n ? at_write - n : at_write;  // a run wraps the line once at most
        Floats4 d;
        __builtin_memcpy(&d, delay + fr, sizeof d);
        Floats4 pos = __builtin_convertvector(at_write, Floats4) - d;
        pos = pos < 0.0f ? pos + nf : pos;
        const Ints4 at = __builtin_convertvector(pos, Ints4);
        const Floats4 t = pos - __builtin_convertvector(at, Floats4);
        const Ints4 a0 = at >= n ? at - n : at;  // a position rounded up to the length reads the start
        const Ints4 a1 = a0 + 1 >= n ? Ints4{} : a0 + 1;
        // At a held pitch the four frames mostly read four neighbours and
        // the four after each: two loads.
        Floats4 l0, l1;
        const std::int32_t base = a0[0];
        const Ints4 in_step = a0 == Ints4{0, 1, 2, 3} + base;
        if (__builtin_ia32_movmskps((Floats4)in_step) == 0xF && base + 4 < n) {
            __builtin_memcpy(&l0, line + base, sizeof l0);
            __builtin_memcpy(&l1, line + base + 1, sizeof l1);
        } else {
            alignas(16) std::int32_t i0[4], i1[4];
            __builtin_memcpy(i0, &a0, sizeof i0);
            __builtin_memcpy(i1, &a1, sizeof i1);
            for (std::size_t k = 0; k < 4; ++k) {
                l0[k] = line[i0[k]];
                l1[k] = line[i1[k]];
            }
        }
        const Floats4 x = (1.0f - t) * l0 + t * l1;
        __builtin_memcpy(x_row + fr, &x, sizeof x);
        const Floats4 add = x * amount * 1.6f;
        if (fr + 4 <= m) {
            Floats4 l, r;
            __builtin_memcpy(&l, out_l + fr, sizeof l);
            __builtin_memcpy(&r, out_r + fr, sizeof r);
            l += add;
            r += add;
            __builtin_memcpy(out_l + fr, &l, sizeof l);
            __builtin_memcpy(out_r + fr, &r, sizeof r);
        } else {
            for (std::size_t k = 0; fr + k < m; ++k) {
                out_l[fr + k] += add[k];
                out_r[fr + k] += add[k];
            }
        }
    }
    float gain_hz = -1.0f, loop_gain = 0.0f;
    for (std::size_t fr = 0; fr < m; ++fr) {
        const float f = pitch[fr];
        if (f != gain_hz) {
            gain_hz = f;
            loop_gain = std::exp(-6.9f / (str_time * f));
        }
        gain_row[fr] = loop_gain;
    }
    return true;
}

// The second pass of `count` strings (up to 16): each frame the loop state
// moves by (x - state) str_b and goes into the line at the loop gain, as
// pluck_run steps it. Four strings a register while they all have frames
// left; the frames past the shortest run, one string at a time.
inline void pluck_chains(const PluckChain* c, std::size_t count, float str_b) {
    for (std::size_t first = 0; first < count; first += 4) {
        const std::size_t lanes = std::min<std::size_t>(4, count - first);
        const PluckChain* q = c + first;
        std::size_t write[4] = {}, shortest = q[0].m;
        Floats4 state = {};
        for (std::size_t j = 0; j < lanes; ++j) {
            write[j] = static_cast<std::size_t>(*q[j].write_index);
            state[j] = *q[j].loop_state;
            shortest = std::min(shortest, q[j].m);
        }
        std::size_t fr = 0;
        for (; fr + 4 <= shortest; fr += 4) {
            Floats4 x[4] = {}, g[4] = {}, y[4];
            for (std::size_t j = 0; j < lanes; ++j) {
                __builtin_memcpy(&x[j], q[j].x + fr, sizeof x[j]);
                __builtin_memcpy(&g[j], q[j].gain + fr, sizeof g[j]);
            }
            transpose4(x);
            transpose4(g);
            for (std::size_t k = 0; k < 4; ++k) {
                state += (x[k] - state) * str_b;
                y[k] = state * g[k];
            }
            transpose4(y);
            for (std::size_t j = 0; j < lanes; ++j) {
                float* line = q[j].line;
                const std::size_t len = q[j].len;
                std::size_t w = write[j];
                if (w + 4 <= len) {
                    __builtin_memcpy(line + w, &y[j], sizeof y[j]);
                    w += 4;
                } else {
                    for (std::size_t k = 0; k < 4; ++k) {
                        line[w] = y[j][k];
                        w = w + 1 < len ? w + 1 : 0;
                    }
                }
                write[j] = w == len ? 0 : w;
            }
        }
        for (std::size_t j = 0; j < lanes; ++j) {
            const PluckChain& s = q[j];
            float st = state[j];
            std::size_t w = write[j];
            for (std::size_t f = fr; f < s.m; ++f) {
                st += (s.x[f] - st) * str_b;
                s.line[w] = st * s.gain[f];
                w = w + 1 < s.len ? w + 1 : 0;
            }
            *s.write_index = w;
            *s.loop_state = st;
        }
    }
}

// One xorshift32 draw in [0, 1), as the synth's own generator draws.
inline float noise_draw(std::uint32_t& state) {
    std::uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return static_cast<float>(static_cast<double>(x) * (1.0 / 4294967296.0));
}

// xorshift32 is linear over the bits: n steps are one 32 x 32 bit matrix.
// The matrices of 2^j steps are tabled by the images of the sixteen values
// of each four-bit slice of a state, so that draws nobody hears are skipped
// with eight lookups and XORs per set bit of n.
struct NoiseJumps {
    static constexpr int kPowers = 12;
    // [power][slice][value of the slice's four bits]: the slice's part of
    // the state after 2^power steps.
    std::array<std::array<std::array<std::uint32_t, 16>, 8>, kPowers> slice{};
    NoiseJumps() {
        std::array<std::uint32_t, 32> unit{};  // the 32 unit states after 2^j steps
        for (int b = 0; b < 32; ++b) {
            std::uint32_t x = 1u << b;
            noise_draw(x);
            unit[static_cast<std::size_t>(b)] = x;
        }
        for (int j = 0; j < kPowers; ++j) {
            for (std::size_t q = 0; q < 8; ++q)
                for (std::uint32_t v = 0; v < 16; ++v) {
                    std::uint32_t out = 0;
                    for (std::size_t i = 0; i < 4; ++i)
                        if ((v >> i) & 1u) out ^= unit[4 * q + i];
                    slice[static_cast<std::size_t>(j)][q][v] = out;
                }
            // 2^(j + 1) steps are 2^j steps twice.
            if (j + 1 < kPowers)
                for (std::uint32_t& u : unit) u = apply(j, u);
        }
    }
    std::uint32_t apply(int j, std::uint32_t st) const {
        const auto& t = slice[static_cast<std::size_t>(j)];
        std::uint32_t out = 0;
        for (std::size_t q = 0; q < 8; ++q) out ^= t[q][(st >> (4 * q)) & 15u];
        return out;
    }
};

inline const NoiseJumps& noise_jumps() {
    static const NoiseJumps jumps;
    return jumps;
}

// The generator's state after `steps` draws.
inline std::uint32_t noise_skip(std::uint32_t st, std::size_t steps) {
    const NoiseJumps& jumps = noise_jumps();
    for (int j = 0; j < NoiseJumps::kPowers && steps > 0; ++j, steps >>= 1)
        if (steps & 1u) st = jumps.apply(j, st);
    // Beyond the table (never within one chunk): 2^kPowers steps at a time.
    for (std::size_t big = steps; big > 0; --big) {
        st = jumps.apply(NoiseJumps::kPowers - 1, st);
        st = jumps.apply(NoiseJumps::kPowers - 1, st);
    }
    return st;
}

// The generator's next draws, each the value noise_draw gives, drawn as
// sixteen runs side by side: one generator is a chain of six dependent
// operations a draw, sixteen of them in the lanes of vectors overlap. Run r
// takes the draws from r * 2^shift on, its first state the one before it
// moved on by the jump table; a draw's value is kept at its step and run.
struct NoiseRun {
    static constexpr std::size_t kRuns = 16;
    static constexpr unsigned kMaxShift = 7;  // up to 2,048 draws
    static constexpr std::size_t kMax = kRuns << kMaxShift;
    alignas(64) float value[kMax];  // [step][run]
    unsigned shift = 0;
    // The q-th draw (from 0).
    float at(std::size_t q) const {
        return value[((q & ((std::size_t{1} << shift) - 1)) * kRuns) | (q >> shift)];
    }
};

// Sixteen generators from start[0..15] stepped `steps` times side by side,
// step t's sixteen draws to value + 16 t, each the value noise_draw gives;
// returns generator `last`'s state after `last_steps` steps.
inline std::uint32_t noise_runs16(const std::uint32_t* start, std::size_t steps, float* value, std::size_t last,
                                  std::size_t last_steps) {
    using Bits16 = std::uint32_t __attribute__((vector_size(64)));
    using Ints16 = std::int32_t __attribute__((vector_size(64)));
    using Floats16 = float __attribute__((vector_size(64)));
    Bits16 x;
    __builtin_memcpy(&x, start, sizeof x);
    Bits16 end = x;
    for (std::size_t t = 0; t < steps; ++t) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        if (t + 1 == last_steps) end = x;
        // x / 2^32 rounded once to a float, as the draw's exact double
        // rounds: the high and low halves are exact floats, their sum
        // rounds once and the power of two scales it exactly.
        const Floats16 hi = __builtin_convertvector((Ints16)(x >> 16), Floats16);
        const Floats16 lo = __builtin_convertvector((Ints16)(x & 0xFFFFu), Floats16);
        const Floats16 v = (hi * 65536.0f + lo) * (1.0f / 4294967296.0f);
        __builtin_memcpy(value + t * NoiseRun::kRuns, &v, sizeof v);
    }
    return end[last];
}

// Draws `count` values (at most NoiseRun::kMax) into `run` and moves the
// generator on by as many.
inline void draw_noise_run(std::uint32_t& state, std::size_t count, NoiseRun& run) {
    unsigned shift = 0;
    while ((NoiseRun::kRuns << shift) < count) ++shift;
    run.shift = shift;
    if (count == 0) return;
    const std::size_t last = (count - 1) >> shift;  // the run of the last draw
    alignas(64) std::uint32_t start[NoiseRun::kRuns];
    start[0] = state;
    const NoiseJumps& jumps = noise_jumps();
    for (std::size_t r = 1; r < NoiseRun::kRuns; ++r)
        start[r] = r <= last ? jumps.apply(static_cast<int>(shift), start[r - 1]) : 1u;
    state = noise_runs16(start, std::size_t{1} << shift, run.value, last, count - (last << shift));
}

// The generator moved on by 4 s draws at once, for every s up to 32: the
// length of a run when sixteen runs take the 64 frames of a chunk whose
// frames each take s draws.
struct NoiseFrameJumps {
    static constexpr std::size_t kMaxStride = 32;
    std::array<std::array<std::array<std::uint32_t, 16>, 8>, kMaxStride + 1> slice{};
    NoiseFrameJumps() {
        for (std::size_t stride = 1; stride <= kMaxStride; ++stride) {
            std::array<std::uint32_t, 32> unit{};
            for (std::size_t b = 0; b < 32; ++b) unit[b] = noise_skip(1u << b, 4 * stride);
            for (std::size_t q = 0; q < 8; ++q)
                for (std::uint32_t v = 0; v < 16; ++v) {
                    std::uint32_t out = 0;
                    for (std::size_t i = 0; i < 4; ++i)
                        if ((v >> i) & 1u) out ^= unit[4 * q + i];
                    slice[stride][q][v] = out;
                }
        }
    }
    std::uint32_t apply(std::size_t stride, std::uint32_t st) const {
        const auto& t = slice[stride];
        std::uint32_t out = 0;
        for (std::size_t q = 0; q < 8; ++q) out ^= t[q][(st >> (4 * q)) & 15u];
        return out;
    }
};

// A chunk of 64 frames each taking `stride` draws (1 to 32) in order, drawn
// as sixteen runs of four frames each: run r takes frames 4 r to 4 r + 3,
// so the draw d of frame 4 r + f (d < stride) is run.value[16 (f stride + d)
// + r]. Moves the generator on by 64 stride draws.
inline void draw_noise_frames(std::uint32_t& state, std::size_t stride, NoiseRun& run) {
    static const NoiseFrameJumps jumps;
    alignas(64) std::uint32_t start[NoiseRun::kRuns];
    start[0] = state;
    for (std::size_t r = 1; r < NoiseRun::kRuns; ++r) start[r] = jumps.apply(stride, start[r - 1]);
    state = noise_runs16(start, 4 * stride, run.value, NoiseRun::kRuns - 1, 4 * stride);
}

// The releasing envelopes of `kBlocks` registers of four voices each (the
// lanes in `on` set) over up to n frames, each lane as run_envelope steps a
// release: the level times the coefficient a frame, and idle with level 0
// at the frame it falls to 0.0005 or below. A lane's frames stepped are the
// frames it began releasing; a lane off at the start counts none and comes
// back with level 0, as one fallen idle does.
template <std::size_t kBlocks>
inline void release_blocks(Floats4* level, Ints4* on, Ints4* frames, float coeff, std::size_t n) {
    Floats4 lv[kBlocks];
    Ints4 live[kBlocks], count[kBlocks];
    for (std::size_t b = 0; b < kBlocks; ++b) {
        lv[b] = level[b];
        live[b] = on[b];
        count[b] = Ints4{0, 0, 0, 0};
    }
    // Every lane's level is multiplied each frame, so that the chain of
    // multiplications waits on nothing else; the lanes fallen idle are
    // dropped from it by mask (to 0) only every eight frames and at the end,
    // and are then stepped no further.
    const auto step = [&] {
        for (std::size_t b = 0; b < kBlocks; ++b) {
            lv[b] *= coeff;
            const Ints4 was = live[b];
            count[b] -= was;
            live[b] = was & ~(lv[b] <= 0.0005f);
        }
    };
    const auto drop_idle = [&] {
        Ints4 any = {0, 0, 0, 0};
        for (std::size_t b = 0; b < kBlocks; ++b) {
            lv[b] = (Floats4)((Ints4)lv[b] & live[b]);
            any |= live[b];
        }
        return (any[0] | any[1] | any[2] | any[3]) != 0;
    };
    std::size_t fr = 0;
    for (; fr + 8 <= n; fr += 8) {
        for (int k = 0; k < 8; ++k) step();
        if (!drop_idle()) break;
    }
    if (fr + 8 > n) {
        for (; fr < n; ++fr) step();
        drop_idle();
    }
    for (std::size_t b = 0; b < kBlocks; ++b) {
        level[b] = lv[b];
        on[b] = live[b];
        frames[b] = count[b];
    }
}

// The releasing envelopes of the voices in `releasing` (a bit a voice, of
// `levels`' 16) over up to n frames side by side, each as run_envelope
// steps a release. Each voice's release is a chain of multiplications that
// must wait for the last; side by side the chains share the waits. The
// releasing voices are packed into as few registers of four as they fill.
// `frames` gets each releasing voice's frames stepped; returns the bits of
// those still releasing. Levels and frames of the other voices are left.
inline std::uint32_t release_runs(float* levels, std::uint32_t releasing, float coeff, std::size_t n,
                                  std::size_t* frames) {
    alignas(16) float packed[16] = {};
    alignas(16) std::int32_t on[16] = {};
    std::uint8_t voice[16];
    std::size_t count = 0;
    for (std::size_t i = 0; i < 16; ++i)
        if ((releasing >> i) & 1u) {
            voice[count] = static_cast<std::uint8_t>(i);
            packed[count] = levels[i];
            on[count] = -1;
            ++count;
        }
    if (count == 1) {
        // One chain alone is quicker frame by frame than packed.
        const std::size_t i = voice[0];
        float level = levels[i];
        std::size_t fr = 0;
        bool releasing_still = true;
        while (fr < n) {
            level *= coeff;
            ++fr;
            if (level <= 0.0005f) {
                level = 0.0f;
                releasing_still = false;
                break;
            }
        }
        levels[i] = level;
        frames[i] = fr;
        return releasing_still ? 1u << i : 0u;
    }
    Floats4 level[4];
    Ints4 live[4], stepped[4];
    __builtin_memcpy(level, packed, sizeof level);
    __builtin_memcpy(live, on, sizeof live);
    switch ((count + 3) / 4) {
        case 0: return 0;
        case 1: release_blocks<1>(level, live, stepped, coeff, n); break;
        case 2: release_blocks<2>(level, live, stepped, coeff, n); break;
        case 3: release_blocks<3>(level, live, stepped, coeff, n); break;
        default: release_blocks<4>(level, live, stepped, coeff, n); break;
    }
    std::uint32_t still = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t i = voice[j];
        levels[i] = level[j / 4][j % 4];
        frames[i] = static_cast<std::size_t>(stepped[j / 4][j % 4]);
        if (live[j / 4][j % 4] != 0) still |= 1u << i;
    }
    return still;
}

// What a chunk's voices draw from the shared noise generator, per voice and
// frame in this order: a waveform value when the waveform pair sounds, a
// click value while the voice's click is above its floor, a breath value.
struct NoiseUse {
    bool sub, sub_heard, click, breath;
    float click_coeff, click_amount;
};

// draw_chunk_noise's draws when no click draws: each frame of each of the
// `count` voices in `active` (in index order) takes a waveform value, a
// breath value or both, so the chunk's draws are known before and drawn
// side by side (draw_noise_run), then laid out frame by frame, voice by
// voice as the generator gives them. Unclicking voices' click rows are 0.
inline void draw_chunk_noise_unclicked(std::uint32_t& state, SynthXScratch& s, std::size_t n, const NoiseUse& use,
                                       const int* active, int count, std::size_t frames) {
    NoiseRun run;
    const std::size_t per = (use.sub ? 1 : 0) + (use.breath ? 1 : 0);
    if (use.click)
        for (int j = 0; j < count; ++j) std::fill_n(s.click[active[j]], s.frames[active[j]], 0.0f);
    const std::size_t stride = per * static_cast<std::size_t>(count);
    if (count > 0 && n == SynthXScratch::kChunk && frames == n * static_cast<std::size_t>(count)) {
        // A whole chunk that every voice sounds: sixteen runs of four frames,
        // so that a voice's row of the draws is four vectors of sixteen
        // runs, turned a four of runs at a time.
        draw_noise_frames(state, stride, run);
        for (int j = 0; j < count; ++j) {
            const int i = active[j];
            for (std::size_t d = 0; d < per; ++d) {
                float* out = d == 0 && use.sub ? s.noise_sub[i] : s.noise_breath[i];
                const float* from = run.value + NoiseRun::kRuns * (per * static_cast<std::size_t>(j) + d);
                for (std::size_t r = 0; r < NoiseRun::kRuns; r += 4) {
                    Floats4 v[4];
                    for (std::size_t f = 0; f < 4; ++f)
                        __builtin_memcpy(&v[f], from + NoiseRun::kRuns * f * stride + r, sizeof v[f]);
                    transpose4(v);
                    for (std::size_t k = 0; k < 4; ++k) __builtin_memcpy(out + 4 * (r + k), &v[k], sizeof v[k]);
                }
            }
        }
        return;
    }
    draw_noise_run(state, frames * per, run);
    if (frames == n * static_cast<std::size_t>(count)) {
        // Every voice sounds the whole chunk: frame fr of the j-th voice
        // takes draws per (fr count + j) on.
        const std::size_t mask = (std::size_t{1} << run.shift) - 1;
        for (int j = 0; j < count; ++j) {
            const int i = active[j];
            for (int row = 0; row < static_cast<int>(per); ++row) {
                float* out = row == 0 && use.sub ? s.noise_sub[i] : s.noise_breath[i];
                std::size_t q = per * static_cast<std::size_t>(j) + static_cast<std::size_t>(row);
                for (std::size_t fr = 0; fr < n; ++fr, q += stride)
                    out[fr] = run.value[((q & mask) * NoiseRun::kRuns) | (q >> run.shift)];
            }
        }
        return;
    }
    std::size_t q = 0;
    for (std::size_t fr = 0; fr < n; ++fr)
        for (int j = 0; j < count; ++j) {
            const int i = active[j];
            if (fr >= s.frames[i]) continue;
            if (use.sub) s.noise_sub[i][fr] = run.at(q++);
            if (use.breath) s.noise_breath[i][fr] = run.at(q++);
        }
}

// Draws a chunk's noise frame by frame, voice by voice (in index order, each
// voice for its own frames), into the scratch rows, and steps each voice's
// click. When no drawn value would be heard (only unheard waveform values,
// every click below its floor), nothing is drawn: the click rows are zero
// and the count of draws the generator must still move on by is returned.
// `voices` reads as each voice's click_env and velocity: the voices, or a
// split run's shadows of them.
template <class Voices>
std::size_t draw_chunk_noise(std::uint32_t& state, Voices& voices, SynthXScratch& s, std::size_t n,
                             const NoiseUse& use) {
    int active[SynthX::kVoices];
    int count = 0;
    std::size_t frames = 0;
    bool clicking = false;
    for (int i = 0; i < SynthX::kVoices; ++i) {
        if (s.frames[i] == 0) continue;
        active[count++] = i;
        frames += s.frames[i];
        clicking |= voices[i].click_env > 0.001f;
    }
    clicking &= use.click;
    if (!use.sub_heard && !use.breath && !clicking) {
        if (use.click)
            for (int j = 0; j < count; ++j)
                for (std::size_t fr = 0; fr < s.frames[active[j]]; ++fr) s.click[active[j]][fr] = 0.0f;
        return use.sub ? frames : 0;
    }
    if (!clicking) {
        draw_chunk_noise_unclicked(state, s, n, use, active, count, frames);
        return 0;
    }
    for (std::size_t fr = 0; fr < n; ++fr)
        for (int j = 0; j < count; ++j) {
            const int i = active[j];
            if (fr >= s.frames[i]) continue;
            auto& v = voices[i];
            if (use.sub) s.noise_sub[i][fr] = noise_draw(state);
            if (use.click) {
                float c = 0.0f;
                if (v.click_env > 0.001f) {
                    v.click_env *= use.click_coeff;
                    c = (2.0f * noise_draw(state) - 1.0f) * v.click_env * use.click_amount * (v.velocity + 0.3f);
                }
                s.click[i][fr] = c;
            }
            if (use.breath) s.noise_breath[i][fr] = noise_draw(state);
        }
    return 0;
}

}  // namespace tovu::daw::synth_x_detail
