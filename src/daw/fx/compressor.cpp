#include "daw/fx/compressor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "daw/dsp/log_exp_poly.h"
#include "daw/fx/compressor_fall.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

// A bound on an envelope fallen from `env` over `frames` frames of silence
// (env r each, rounded): each rounded step is at most (1 + 2^-24) times the
// exact product while it is normal, and a subnormal is below 2^-126, so the
// fallen envelope is below 2 env (r (1 + 2^-23))^frames + 2^-126.
double fall_bound(float env, float r, std::uint64_t frames) {
    const double step = static_cast<double>(r) * (1.0 + 0x1p-23);
    return 2.0 * static_cast<double>(env) * std::pow(step, static_cast<double>(frames)) + 0x1p-126;
}

// The detector's term of an envelope step, (1 - c) d for the coefficient c
// (`rest` is 1 - c): the step is then env c + (1 - c) d, one fused
// multiply-add (see envelope_step). An infinite detector makes the term NaN,
// as (env - d) c + d is NaN there.
inline float detector_term(float rest, float detector) { return rest * detector + (detector - detector); }

// The envelope's step on one detector value: env + (1 - c)(d - env), with
// the attack coefficient a while env is below the detector and the release
// r otherwise, written env c + (1 - c) d, a fused multiply-add on a term
// that the detector alone gives. Each frame's step is then one rounded
// operation after the last (the choice a compare beside it), where
// (env - d) c + d is three. `rise` and `fall` are 1 - a and 1 - r.
inline float envelope_step(float env, float detector, float a, float r, float rise, float fall) {
    return env < detector ? std::fma(env, a, detector_term(rise, detector))
                          : std::fma(env, r, detector_term(fall, detector));
}

// True when both coefficients are in [1/2, 1]. Then 1 - c is exact, and a
// step from a finite envelope at least 0 on a finite detector at least 0
// lies between the two (below the detector the attack's exact value
// env a + (1 - a) d (1 + e), |e| <= 2^-24, is under d by more than half the
// gap to the float above it, above it the release's is over d by more), so
// the envelope stays finite; and a step never puts two envelopes in the
// other order, as each branch is monotonic and the attack's step from below
// the detector stays at or below it, the release's from at or above it at
// or above it.
inline bool steps_stay_between(float a, float r) { return a >= 0.5f && a <= 1.0f && r >= 0.5f && r <= 1.0f; }

// True when an envelope that has fallen from `env` over `frames` frames of
// silence meets a detector reading `detector` as an envelope of zero would:
// fallen a + k, k the detector's attack term, is then k, the step of zero.
// With the fallen envelope at or below k 2^-26 (fall_bound), under half the
// gap between k and the float above it, fallen a + k rounds to k, and
// fallen < k <= detector takes the attack as 0 < detector does. A term that
// is not a positive normal float is left to the steps.
bool fall_leaves_no_trace(float env, float r, std::uint64_t frames, float detector, float rise) {
    const float k = detector_term(rise, detector);
    if (!(k >= std::numeric_limits<float>::min()) || !(k <= std::numeric_limits<float>::max())) return false;
    return fall_bound(env, r, frames) * 0x1p26 <= static_cast<double>(k);
}

// True when a run's frames, from an envelope that has fallen from `env`
// over `frames` frames of silence, take the same gains and leave the same
// envelopes from some frame of the run on as they would from an envelope of
// zero. With both coefficients in [1/2, 1] a step never reorders two
// envelopes (see steps_stay_between; a detector that is not zero is held at
// 2^-100 or more, so that no term is flushed to zero on the render
// threads), so the fallen envelope's steps lie between those from zero and
// from the bound on it (see fall_leaves_no_trace). Where the two meet, the
// fallen one is with them from there on; before that every frame takes
// the makeup alone while the upper one is under the threshold. The gains
// of the run's frames are then those of an envelope of zero.
bool fall_met_in_run(float env, float r, std::uint64_t frames, const float* detectors, std::size_t run, float a,
                     float quiet_below) {
    if (!steps_stay_between(a, r)) return false;
    const double bound = fall_bound(env, r, frames);
    if (!(bound < static_cast<double>(quiet_below))) return false;
    float high = static_cast<float>(bound);
    if (static_cast<double>(high) < bound) high = std::nextafter(high, std::numeric_limits<float>::infinity());
    float low = 0.0f;
    const float rise = 1.0f - a, fall = 1.0f - r;
    for (std::size_t f = 0; f < run; ++f) {
        const float d = detectors[f];
        if (d != 0.0f && !(d >= 0x1p-100f)) return false;
        low = envelope_step(low, d, a, r, rise, fall);
        high = envelope_step(high, d, a, r, rise, fall);
        if (low == high) return true;
        if (!(high < quiet_below)) return false;
    }
    return false;
}

// Below this many frames of silence a fall is taken step by step at once:
// fall_met_in_run costs about as much as a fall of a few hundred frames.
constexpr std::uint64_t kFallsWorthMeeting = 2048;

#if defined(__x86_64__)
// Eight frames a register where the processor has AVX2 (see
// envelopes_and_gains_by_eight).
using CompFloats8 = float __attribute__((vector_size(32)));
using CompBits8 = std::uint32_t __attribute__((vector_size(32)));
using CompInts8 = std::int32_t __attribute__((vector_size(32)));
#endif

// True when every lane of a comparison's mask is set: the lanes' sign bits
// at once where the processor gathers them.
inline bool all_lanes(Ints4 mask) {
#if defined(__x86_64__)
    return __builtin_ia32_movmskps(reinterpret_cast<Floats4>(mask)) == 0xF;
#else
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] inline bool all_lanes(CompInts8 mask) {
    return __builtin_ia32_movmskps256(reinterpret_cast<CompFloats8>(mask)) == 0xFF;
}
#endif

// a > b ? a : b lane by lane, one instruction (maxps) where GCC writes the
// choice as a compare and a blend: the same answers, b where either is NaN
// and where both are zeros.
inline Floats4 first_if_greater(Floats4 a, Floats4 b) {
#if defined(__x86_64__)
    return __builtin_ia32_maxps(a, b);
#else
    return a > b ? a : b;
#endif
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] inline CompFloats8 first_if_greater(CompFloats8 a, CompFloats8 b) {
    return __builtin_ia32_maxps256(a, b);
}
#endif

// What the envelopes and gains of a run take.
struct GainSteps {
    float attack, release, makeup, slope, quiet_below, threshold_log2;
    float rise, fall;  // 1 - attack, 1 - release
};

// The frames of a run the engine's blocks come in (see process).
constexpr std::size_t kRun = 64;

// A float in every lane (with no +0 added, which would turn -0 into +0).
template <class F>
[[gnu::always_inline]] inline F lanes_of(float x) {
    F v;
    for (std::size_t l = 0; l < sizeof(F) / sizeof(float); ++l) v[l] = x;
    return v;
}

// One fused multiply-add of four lanes, x y + z, for the functions of
// eight lanes. GCC would fuse the polynomials' multiplications and additions
// too in a function built for FMA, which would change their bits, so those
// functions are built for AVX2 alone (on processors that have FMA too) with
// the one instruction written out.
[[gnu::always_inline]] inline Floats4 fused(Floats4 x, Floats4 y, Floats4 z) {
#if defined(__x86_64__)
    asm("vfmadd231ps %2, %1, %0" : "+x"(z) : "x"(x), "x"(y));
#endif
    return z;
}

// The envelopes and gains of the frames of a run in groups of as many
// frames as F has lanes; returns how many frames it took. The envelope is a
// chain from frame to frame: each step the attack's and the release's
// multiply-adds side by side, on the terms the detectors give before the
// chain starts, and the choice between them by a compare beside them
// (about six cycles a frame, where (env - d) c + d took eight or nine).
// The gains of a group are a longer run of independent steps (their
// polynomials' latency some forty cycles): each group's are taken after the
// next group's envelopes, so that the processor works them while the chain
// goes on; taken right after their own group's chain they waited in its
// queues for that chain's last envelope and filled them (0.86 of the time
// where the run compresses, measured). The envelope
// lives in every lane of a four-lane register; its choice of attack or
// release is a mask, not a branch that the signal makes unpredictable. In
// eight lanes each step's envelope is stored to its frame's place in a
// buffer of the group, read back as one register once the group's chain is
// done: a store beside the chain, where putting it in its lane took a
// broadcast and a select of the vector units that the chain and the
// gains share (the loop is bound by those units more than by the chain).
// Each lane of the gains does the operations of one frame in the
// one-frame order, whatever the width: the same bits.
// With kApply the run is known to keep its envelopes finite (see
// steps_stay_between): each group's gains go straight onto its samples
// `y`, each pair of a frame by the frame's gain, and nothing is stored or
// gathered for later. Otherwise the envelopes and gains are stored, and
// `finite` and `loudest` gather what the caller's choice of gains needs.
template <class F, class U, class I, bool kApply>
[[gnu::always_inline]] inline std::size_t envelopes_and_gains(const float* detectors, std::size_t run,
                                                              const GainSteps& k, float& env, bool& finite,
                                                              float& loudest, float* envs, float* gains,
                                                              float* y, const float* terms) {
    constexpr std::size_t kLanes = sizeof(F) / sizeof(float);
    const F floor = F{} + 1e-6f;
    // The gains' settings in registers: read through `k` they are loaded
    // again after every group's stores to the samples, which may alias them
    // as far as the compiler knows.
    const F makeup = F{} + k.makeup;
    const float quiet_below = k.quiet_below, threshold_log2 = k.threshold_log2;
    // -over slope as over (-slope): negation is exact, so the same bits, and
    // one operation fewer a group.
    const float neg_slope = -k.slope;
    const F largest = F{} + std::numeric_limits<float>::max();
    const U magnitude = U{} + 0x7FFFFFFFu;
    const Floats4 up = lanes_of<Floats4>(k.attack), down = lanes_of<Floats4>(k.release);
    const F rise = F{} + k.rise, fall = F{} + k.fall;
    // The detectors' terms of the whole run first, off the chain (eight
    // lanes; four take each frame's step whole): those the detectors' pass
    // took beside them (`terms`, the attack's, then from kRun on the
    // release's) or, under a key, here.
    float own_terms[2 * kRun];
    const float* const rise_terms = terms != nullptr ? terms : own_terms;
    const float* const fall_terms = rise_terms + kRun;
    const std::size_t grouped = run / kLanes * kLanes;
    for (std::size_t f = 0; kLanes == 8 && terms == nullptr && f < grouped; f += kLanes) {
        F d;
        std::memcpy(&d, detectors + f, sizeof d);
        const F up_term = rise * d + (d - d), down_term = fall * d + (d - d);
        std::memcpy(own_terms + f, &up_term, sizeof up_term);
        std::memcpy(own_terms + kRun + f, &down_term, sizeof down_term);
    }
    // The envelope in every lane of a four-lane register, each step then
    // put in its frame's lane of the group's (four lanes) or in its place
    // in the group's buffer (eight).
    Floats4 chain = lanes_of<Floats4>(env);
    I lane;
    for (std::size_t j = 0; j < kLanes; ++j) lane[j] = static_cast<std::int32_t>(j);
    I finite_lanes = I{} - 1;
    F loudest_lanes = F{};
    // The gains of the group of envelopes e_run at frame f, as a run of
    // finite envelopes takes them (see process), put on its samples or
    // stored. Each group's are taken after the next group's envelopes, so
    // that the chain goes on while they are worked: taken right after
    // their own group's chain they would wait in the processor's queues for
    // it, and fill them.
    const auto gains_of = [&](F e_run, std::size_t at) __attribute__((always_inline)) {
        const F e = first_if_greater(floor, e_run);  // e_run < floor ? floor : e_run
        const I under = e < quiet_below;
        F gain;
        if (all_lanes(under)) {
            // A group wholly under the threshold takes the makeup alone, as
            // each of its lanes would, without the polynomials.
            gain = makeup;
        } else {
            F over = log_exp_detail::log2_lean_body<F, U, I>(e) - threshold_log2;
            over = first_if_greater(F{}, over);  // over < 0 ? 0 : over
            F power = over * neg_slope;
            power = first_if_greater(F{} - 126.0f, power);  // power < -126 ? -126 : power
            gain = under ? makeup : log_exp_detail::exp2_lean_body<F, U, I>(power) * makeup;
        }
        if constexpr (kApply) {
            // Each frame's gain on both samples of its pair.
            F a, b;
            std::memcpy(&a, y + 2 * at, sizeof a);
            std::memcpy(&b, y + 2 * at + kLanes, sizeof b);
            if constexpr (kLanes == 4) {
                a *= __builtin_shufflevector(gain, gain, 0, 0, 1, 1);
                b *= __builtin_shufflevector(gain, gain, 2, 2, 3, 3);
            } else {
                a *= __builtin_shufflevector(gain, gain, 0, 0, 1, 1, 2, 2, 3, 3);
                b *= __builtin_shufflevector(gain, gain, 4, 4, 5, 5, 6, 6, 7, 7);
            }
            std::memcpy(y + 2 * at, &a, sizeof a);
            std::memcpy(y + 2 * at + kLanes, &b, sizeof b);
        } else {
            std::memcpy(gains + at, &gain, sizeof gain);
        }
    };
    F last_e = F{};
    std::size_t f = 0;
    float step_envs[kLanes];
    for (; f < grouped; f += kLanes) {
        F e_run = F{};
#pragma GCC unroll 8
        for (std::size_t j = 0; j < kLanes; ++j) {
            if constexpr (kLanes == 4) {
                // Four lanes are built for SSE2: the library's fma on the
                // branch taken, one frame at a time.
                chain = lanes_of<Floats4>(envelope_step(chain[0], detectors[f + j], k.attack, k.release, k.rise, k.fall));
            } else {
                const Floats4 detector = lanes_of<Floats4>(detectors[f + j]);
                const Floats4 attack = fused(chain, up, lanes_of<Floats4>(rise_terms[f + j]));
                const Floats4 release = fused(chain, down, lanes_of<Floats4>(fall_terms[f + j]));
                chain = chain < detector ? attack : release;
            }
            if constexpr (kLanes == 4) e_run = lane == static_cast<std::int32_t>(j) ? chain : e_run;
            else step_envs[j] = chain[0];
        }
        if constexpr (kLanes == 8) std::memcpy(&e_run, step_envs, sizeof e_run);
        if constexpr (!kApply) {
            std::memcpy(envs + f, &e_run, sizeof e_run);
            const F size = reinterpret_cast<F>(reinterpret_cast<U>(e_run) & magnitude);
            finite_lanes &= size <= largest;
            loudest_lanes = first_if_greater(e_run, loudest_lanes);
        }
        // The last group's gains, while this group's chain goes on.
        if (f != 0) gains_of(last_e, f - kLanes);
        last_e = e_run;
    }
    if (f != 0) gains_of(last_e, f - kLanes);
    if constexpr (!kApply) {
        for (std::size_t j = 0; j < kLanes; ++j) {
            finite = finite && finite_lanes[j] != 0;
            loudest = std::max(loudest, loudest_lanes[j]);
        }
    }
    env = chain[0];
    return f;
}

std::size_t envelopes_and_gains_by_four(const float* detectors, std::size_t run, const GainSteps& k, float& env,
                                        bool& finite, float& loudest, float* envs, float* gains) {
    return envelopes_and_gains<Floats4, Bits4, Ints4, false>(detectors, run, k, env, finite, loudest, envs, gains,
                                                             nullptr, nullptr);
}

std::size_t gains_onto_samples_by_four(const float* detectors, std::size_t run, const GainSteps& k, float& env,
                                       float* y) {
    bool finite = true;
    float loudest = 0.0f;
    return envelopes_and_gains<Floats4, Bits4, Ints4, true>(detectors, run, k, env, finite, loudest, nullptr,
                                                            nullptr, y, nullptr);
}

#if defined(__x86_64__)
// Eight frames' gains a register where the processor has AVX2 and FMA (the
// build itself targets SSE2; AVX2 for the polynomials' whole-number steps,
// FMA for the envelope's step alone, see fused): the same bits as four
// lanes and as one frame.

[[gnu::target("avx2")]] std::size_t envelopes_and_gains_by_eight(const float* detectors, std::size_t run,
                                                                const GainSteps& k, float& env, bool& finite,
                                                                float& loudest, float* envs, float* gains,
                                                                const float* terms) {
    return envelopes_and_gains<CompFloats8, CompBits8, CompInts8, false>(detectors, run, k, env, finite, loudest,
                                                                        envs, gains, nullptr, terms);
}

[[gnu::target("avx2")]] std::size_t gains_onto_samples_by_eight(const float* detectors, std::size_t run,
                                                               const GainSteps& k, float& env, float* y,
                                                               const float* terms) {
    bool finite = true;
    float loudest = 0.0f;
    return envelopes_and_gains<CompFloats8, CompBits8, CompInts8, true>(detectors, run, k, env, finite, loudest,
                                                                       nullptr, nullptr, y, terms);
}

bool compressor_eight_lanes() {
    static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
    return yes;
}
#endif

// Each frame's detector, the louder of its two samples, a NaN right sample
// falling back to the left one: (|right| > |left|) ? |right| : |left|, the
// choice std::max(|left|, |right|) makes, with a NaN right sample's
// comparison false. As many frames a step as F has lanes, each frame's pair
// side by side in a register: the right sample's magnitude moved beside
// the left's, the choice made in the left lanes, the left lanes of two
// registers gathered. Returns how many frames it took. With `terms` each
// frame's envelope terms too (see envelopes_and_gains): the attack's
// (1 - a) d at terms[f], the release's at terms[kRun + f], from the
// detectors while they are in a register, where a pass of their own loads
// them again.
template <class F, class U, class I>
[[gnu::always_inline]] inline std::size_t detectors_by_lanes(const float* y, std::size_t run, float* detectors,
                                                             bool& sound, bool& finite, float rise = 0.0f,
                                                             float fall = 0.0f, float* terms = nullptr) {
    constexpr std::size_t kLanes = sizeof(F) / sizeof(float);
    const U magnitude = U{} + 0x7FFFFFFFu;
    const F largest = F{} + std::numeric_limits<float>::max();
    I some = I{}, all = I{} - 1;
    std::size_t f = 0;
    for (; f + kLanes <= run; f += kLanes) {
        F a, b;
        std::memcpy(&a, y + 2 * f, sizeof a);
        std::memcpy(&b, y + 2 * f + kLanes, sizeof b);
        a = reinterpret_cast<F>(reinterpret_cast<U>(a) & magnitude);
        b = reinterpret_cast<F>(reinterpret_cast<U>(b) & magnitude);
        F d;
        if constexpr (kLanes == 4) {
            const F a_right = __builtin_shufflevector(a, a, 1, 0, 3, 2);
            const F b_right = __builtin_shufflevector(b, b, 1, 0, 3, 2);
            const F a_louder = a_right > a ? a_right : a;
            const F b_louder = b_right > b ? b_right : b;
            d = __builtin_shufflevector(a_louder, b_louder, 0, 2, 4, 6);
        } else {
            const F a_right = __builtin_shufflevector(a, a, 1, 0, 3, 2, 5, 4, 7, 6);
            const F b_right = __builtin_shufflevector(b, b, 1, 0, 3, 2, 5, 4, 7, 6);
            const F a_louder = a_right > a ? a_right : a;
            const F b_louder = b_right > b ? b_right : b;
            d = __builtin_shufflevector(a_louder, b_louder, 0, 2, 4, 6, 8, 10, 12, 14);
        }
        std::memcpy(detectors + f, &d, sizeof d);
        if (terms != nullptr) {
            const F up_term = rise * d + (d - d), down_term = fall * d + (d - d);
            std::memcpy(terms + f, &up_term, sizeof up_term);
            std::memcpy(terms + kRun + f, &down_term, sizeof down_term);
        }
        some |= d != 0.0f;
        all &= d <= largest;
    }
    sound = sound || !all_lanes(some == 0);
    finite = finite && all_lanes(all);
    return f;
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] std::size_t detectors_by_eight(const float* y, std::size_t run, float* detectors, bool& sound,
                                                      bool& finite, float rise, float fall, float* terms) {
    return detectors_by_lanes<CompFloats8, CompBits8, CompInts8>(y, run, detectors, sound, finite, rise, fall, terms);
}
#endif

// What the detectors of a run say about it.
struct DetectorReading {
    bool sound;   // some detector is not zero
    bool finite;  // every detector is at least 0 and at most the largest float
};

// With eight lanes the envelope's terms of the run's groups too, into
// `terms` (see detectors_by_lanes).
inline DetectorReading take_detectors(const float* y, std::size_t run, float* detectors, bool eight_lanes, float rise,
                                      float fall, float* terms) {
    bool any = false, all = true;
    std::size_t f = 0;
#if defined(__x86_64__)
    if (eight_lanes) f = detectors_by_eight(y, run, detectors, any, all, rise, fall, terms);
#else
    (void)rise, (void)fall, (void)terms;
#endif
    f += detectors_by_lanes<Floats4, Bits4, Ints4>(y + 2 * f, run - f, detectors + f, any, all);
    for (; f < run; ++f) {
        const float left = std::abs(y[2 * f]);
        const float right = y[2 * f + 1];
        const float louder = std::max(left, std::abs(right));
        const float d = std::isnan(right) ? left : louder;
        detectors[f] = d;
        any = any || d != 0.0f;
        all = all && d <= std::numeric_limits<float>::max();
    }
    return {any, all};
}

}  // namespace

void Compressor::set_param(std::string_view name, float x) {
    if (!param_value_usable(x)) return;
    if (name == "threshold")
        threshold_ = 60.0f * x - 60.0f;
    else if (name == "ratio")
        ratio_ = 19.0f * x + 1.0f;
    else if (name == "attack")
        attack_ = (199.0f * x + 1.0f) / 1000.0f;
    else if (name == "release")
        release_ = (990.0f * x + 10.0f) / 1000.0f;
    else if (name == "makeup")
        makeup_ = 24.0f * x - 12.0f;
}

// The coefficients follow the settings; a block of the engine's is 64
// frames, so they are taken again only when a setting moves. The settings
// are compared by their bytes, a few loads rather than six comparisons and
// branches: equal bytes are equal settings, and the only equal settings with
// other bytes, 0 and -0, give the same coefficients when taken again.
void Compressor::take_coefficients() {
    const std::array<float, 6> settings = {attack_, release_, makeup_, ratio_, threshold_, sample_rate_};
    if (coefficients_ready_ && std::memcmp(settings.data(), coefficients_for_.data(), sizeof settings) == 0) return;
    // A fall still owed is by the release it was owed under.
    if (coefficients_ready_) settle_falls();
    coefficients_ready_ = true;
    coefficients_for_ = settings;
    attack_coefficient_ = std::exp(-1.0f / (attack_ * sample_rate_));
    release_coefficient_ = std::exp(-1.0f / (sample_rate_ * release_));
    makeup_gain_ = std::pow(10.0f, makeup_ / 20.0f);
    // Below this envelope the level is surely under the threshold (a
    // margin of 0.01 dB against rounding), the gain is the makeup alone.
    quiet_below_ = std::pow(10.0f, (threshold_ - 0.01f) / 20.0f);
}

float Compressor::envelope() const {
    return falls_ == 0 ? envelope_ : compressor_fall(envelope_, release_coefficient_, falls_);
}

void Compressor::settle_falls() {
    if (falls_ == 0) return;
    envelope_ = compressor_fall(envelope_, release_coefficient_, falls_);
    falls_ = 0;
}

// What process does with a silent run: the detector reads zero on every
// frame (its own signal, or a trigger level of zero), the envelope only
// falls and the samples are left alone. The fall is counted, and taken
// when the envelope is next needed.
bool Compressor::pass_silence(std::size_t frames) {
    if (trigger_on_ != 0 && trigger_level_ != 0.0f) return false;
    if (!(envelope_ >= 0.0f && envelope_ <= std::numeric_limits<float>::max())) return false;
    take_coefficients();
    falls_ = frames > ~falls_ ? ~std::uint64_t{0} : falls_ + frames;
    return true;
}

// Once a silent piece has passed, the next ones' calls change nothing but
// the count of falls: the trigger stays off, the points, tempo and
// sidechain are not kept, and the envelope and settings that pass_silence
// looks at stay as they are (the count adds up, saturating). So the rest
// lasts for good.
std::uint64_t Compressor::silence_rest() const {
    const bool untriggered = trigger_on_ == 0 || trigger_level_ == 0.0f;
    return untriggered && passes_untriggered_silence() ? std::numeric_limits<std::uint64_t>::max() : 0;
}

void Compressor::process(std::span<float> block) {
    take_coefficients();
    const float a = attack_coefficient_;
    const float r = release_coefficient_;
    const float g = makeup_gain_;
    const float h = 1.0f - 1.0f / ratio_;
    const float quiet_below = quiet_below_;
    // The threshold on the base-2 scale of log2_poly: level - threshold in
    // dB is (log2(env) - this) * 20 log10(2), and the gain
    // 10^(-over dB * h / 20) is 2^(-over octaves * h).
    constexpr float kDbPerOctave = 6.0205999132796239f;
    const float threshold_log2 = threshold_ / kDbPerOctave;
    const std::size_t frames = block.size() / 2;
    // The envelope is one chain from frame to frame: kept in a register, not
    // stored to the member and read back on every frame (the block may alias
    // it as far as the compiler knows).
    float env = envelope_;
    // Frames of silence env has yet to fall by (see fall_leaves_no_trace).
    std::uint64_t falls = falls_;
    const bool triggered = trigger_on_ != 0;
    const float trigger = trigger_level_;
    const float threshold = threshold_;
    float* x = block.data();
    // Runs of frames: the detectors of a run first, then its envelopes and
    // gains eight or four frames at a time, then the samples.
#if defined(__x86_64__)
    const bool eight_lanes = compressor_eight_lanes();
#else
    constexpr bool eight_lanes = false;
#endif
    float envs[kRun];
    float gains[kRun];
    // 1 - c is exact for both (see steps_stay_between), or the steps are
    // those of whatever it rounds to.
    const float rise = 1.0f - a, fall = 1.0f - r;
    // A run whose detectors and first envelope are finite and at least 0
    // keeps every envelope finite (see steps_stay_between).
    const bool finite_steps = steps_stay_between(a, r);
    constexpr float kLargest = std::numeric_limits<float>::max();
    for (std::size_t at = 0; at < frames; at += kRun) {
        const std::size_t run = std::min(kRun, frames - at);
        float* y = x + 2 * at;
        // Detectors first (no chain between frames).
        float detectors[kRun];
        // The envelope's terms, taken in the detectors' pass (eight lanes).
        float terms[2 * kRun];
        const float* taken_terms = nullptr;
        DetectorReading reading;
        if (triggered) {
            std::fill(detectors, detectors + run, trigger);
            reading = {trigger != 0.0f, trigger >= 0.0f && trigger <= kLargest};
            // A key of level zero reads silence, but the track's own samples
            // still take the makeup gain wherever they sound.
            for (std::size_t i = 0; i < 2 * run && !reading.sound; ++i) reading.sound = y[i] != 0.0f;
        } else {
            reading = take_detectors(y, run, detectors, eight_lanes, rise, fall, terms);
            taken_terms = terms;
        }
        // Over silence the envelope only falls, env r + (1 - r) 0 = env r,
        // and the silence times any finite gain is the same silence: no
        // gain is needed, and a settled envelope stays at zero.
        if (!reading.sound && env >= 0.0f && env <= kLargest) {
            falls += run;
            continue;
        }
        if (falls != 0) {
            // The silent frames before the run's first sound fall as well;
            // where the sound makes the fallen value irrelevant, zero
            // stands for it (the silent frames' samples are zeros, which
            // any finite gain leaves as they are).
            std::size_t quiet = 0;
            while (quiet < run && detectors[quiet] == 0.0f) ++quiet;
            // (Under a key of level zero no detector of the run meets the fall.)
            const bool no_trace =
                quiet < run &&
                (fall_leaves_no_trace(env, r, falls + quiet, detectors[quiet], rise) ||
                 (falls >= kFallsWorthMeeting && fall_met_in_run(env, r, falls, detectors, run, a, quiet_below)));
            env = no_trace ? 0.0f : compressor_fall(env, r, falls);
            falls = 0;
        }
        const GainSteps steps = {a, r, g, h, quiet_below, threshold_log2, rise, fall};
        if (reading.finite && finite_steps && env >= 0.0f && env <= kLargest) {
            // Every envelope of the run finite: the polynomials' gains, each
            // group's put on its samples at once.
            std::size_t f = 0;
#if defined(__x86_64__)
            if (eight_lanes) f = gains_onto_samples_by_eight(detectors, run, steps, env, y, taken_terms);
#endif
            f += gains_onto_samples_by_four(detectors + f, run - f, steps, env, y + 2 * f);
            for (; f < run; ++f) {
                env = envelope_step(env, detectors[f], a, r, rise, fall);
                const float e = std::max(env, 1e-6f);
                const float over = std::max(log2_lean(e) - threshold_log2, 0.0f);
                const float gain = e < quiet_below ? g : exp2_lean(std::max(-over * h, -126.0f)) * g;
                y[2 * f] *= gain;
                y[2 * f + 1] *= gain;
            }
            continue;
        }
        bool finite = true;
        float loudest = 0.0f;
        std::size_t f = 0;
#if defined(__x86_64__)
        if (eight_lanes) f = envelopes_and_gains_by_eight(detectors, run, steps, env, finite, loudest, envs, gains,
                                                         taken_terms);
#endif
        f += envelopes_and_gains_by_four(detectors + f, run - f, steps, env, finite, loudest, envs + f, gains + f);
        const std::size_t grouped = f;
        float last = env;
        for (; f < run; ++f) {
            last = envelope_step(last, detectors[f], a, r, rise, fall);
            envs[f] = last;
            finite &= std::abs(last) <= std::numeric_limits<float>::max();
            loudest = std::max(loudest, last);
        }
        env = last;
        if (finite && std::max(loudest, 1e-6f) < quiet_below) {
            // The whole run under the threshold, the gains' floor of 1e-6
            // as well: the makeup alone.
            std::fill(gains, gains + run, g);
        } else if (!finite) {
            // Infinite or NaN envelopes: the library's functions, whose
            // answers for them the polynomials do not give.
            for (std::size_t k = 0; k < run; ++k) {
                const float e = std::max(envs[k], 1e-6f);
                const float over = 20.0f * std::log10(e) - threshold;
                gains[k] = e < quiet_below ? g : std::pow(10.0f, -std::max(over, 0.0f) * h / 20.0f) * g;
            }
        } else {
            // The frames after the last group, one by one.
            for (std::size_t k = grouped; k < run; ++k) {
                const float e = std::max(envs[k], 1e-6f);
                const float over = std::max(log2_lean(e) - threshold_log2, 0.0f);
                const float gain = exp2_lean(std::max(-over * h, -126.0f)) * g;
                gains[k] = e < quiet_below ? g : gain;
            }
        }
        for (std::size_t f = 0; f < run; ++f) {
            y[2 * f] *= gains[f];
            y[2 * f + 1] *= gains[f];
        }
    }
    envelope_ = env;
    falls_ = falls;
}

}  // namespace tovu::daw
