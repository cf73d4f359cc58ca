/*
 * Evaluates a compiled script for one audio sample at a time, running each statement's postfix
 * code on a small local stack and storing the cleaned result in the variable it targets. The store
 * is immediate, so a later statement sees it in the same sample and an earlier one only in the
 * next. Functions go through `call`, which keeps what it must remember in the slot named by the
 * instruction; noise alone uses a state shared by the whole runtime. A runtime must be built from
 * the program it is run or reset with, because variables, slots and delay lines are sized and
 * indexed by that program.
 */
#include "daw/script/script_runtime.h"

#include <algorithm>
#include <cmath>

namespace tovu::daw {
namespace {

constexpr float kScriptRuntimeTwoPi = 6.28318530717958647692f;

// Limits that also send NaN to the lower bound, so that a bad argument
// cannot lodge in a phase or a filter state for good.
inline float limit(float x, float lo, float hi) { return x > lo ? (x < hi ? x : hi) : lo; }

// A recursive state that turned non-finite starts again from silence.
inline float keep_finite(float s) { return std::isfinite(s) ? s : 0.0f; }

// NaN counts as true, which agrees with the Not opcode: NaN == 0 is false, so its negation gives
// 0.
inline bool truthy(float x) { return x != 0.0f || std::isnan(x); }

// Worked out once per script_run, so that calls need not divide by the rate again. The last two
// are filter cutoff ceilings: at 48000 Hz, 21600 and 14400.
struct Rates {
    float sr, inv_sr, nyquist, sr45, sr30;
};

// Advances the slot's phase and returns the new value in [0, 1), so the first sample after a reset
// is already one step in: 440 Hz at 48000 gives about 0.00917. The frequency is held to half the
// rate, so a step is at most 0.5 and dropping the whole part is enough to wrap. A negative or NaN
// frequency leaves the phase where it is.
inline float osc_phase(ScriptStateSlot& s, float f, const Rates& k) {
    f = limit(f, 0.0f, k.nyquist);
    float a = s.a + f * k.inv_sr;
    a -= std::trunc(a);
    s.a = a;
    return a;
}

// `x` points at the first argument on the caller's stack, the others following in source order.
float call(std::uint8_t fn, const float* x, ScriptStateSlot& s, ScriptRuntime& rt, const Rates& k) {
    switch (static_cast<ScriptFn>(fn)) {
        case ScriptFn::Sin: return std::sin(x[0]);
        case ScriptFn::Cos: return std::cos(x[0]);
        case ScriptFn::Tan: {
            const float v = std::tan(x[0]);
            return v < -10000.0f ? -10000.0f : (v > 10000.0f ? 10000.0f : v);
        }
        case ScriptFn::Tanh: return std::tanh(x[0]);
        case ScriptFn::Atan: return std::atan(x[0]);
        case ScriptFn::Abs: return std::fabs(x[0]);
        case ScriptFn::Sign: return x[0] > 0.0f ? 1.0f : (x[0] < 0.0f ? -1.0f : 0.0f);
        case ScriptFn::Floor: return std::floor(x[0]);
        case ScriptFn::Fract: return x[0] - std::floor(x[0]);
        case ScriptFn::Sqrt: return std::sqrt(std::fmax(x[0], 0.0f));
        // The bounds keep the result finite in a float (e^60 is about 1.1e26); NaN is read as -60
        // and gives almost 0.
        case ScriptFn::Exp: return std::exp(limit(x[0], -60.0f, 60.0f));
        case ScriptFn::Log: return std::log(std::isnan(x[0]) ? 1e-20f : std::fmax(x[0], 1e-20f));
        case ScriptFn::Min: return std::fmin(x[0], x[1]);
        case ScriptFn::Max: return std::fmax(x[0], x[1]);
        // The bounds may come in either order: clamp(5, 3, 1) gives 3. If just one bound is NaN,
        // fmin and fmax both return the other, so the result is that bound.
        case ScriptFn::Clamp: {
            if (std::isnan(x[0])) return x[0];
            const float lo = std::fmin(x[1], x[2]), hi = std::fmax(x[1], x[2]);
            if (std::isnan(lo)) return x[0];  // both bounds NaN
            return std::fmin(std::fmax(x[0], lo), hi);
        }
        case ScriptFn::Pow: {
            const float v = std::pow(x[0], x[1]);
            return std::isfinite(v) ? v : 0.0f;
        }
        case ScriptFn::Mix: return x[0] + (x[1] - x[0]) * x[2];
        // Reflects the input at -1 and 1 with a period of 4: 1 stays 1, 1.5 comes back to 0.5, 2
        // gives 0 and 3 gives -1.
        case ScriptFn::Fold: {
            const float q = x[0] / 4.0f + 0.25f;
            const float v = 1.0f - 4.0f * std::fabs(q - std::floor(q) - 0.5f);
            return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
        }
        // Both branches were evaluated before this call, so an oscillator or envelope in the one
        // not chosen still advances.
        case ScriptFn::If: return truthy(x[0]) ? x[1] : x[2];
        // One low-pass state serves both: the high-pass is the input minus that state. At 48000 Hz
        // a 1000 Hz cutoff gives g of about 0.123, the share of the remaining distance covered in
        // each sample.
        case ScriptFn::Lp:
        case ScriptFn::Hp: {
            const float c = limit(x[1], 1.0f, k.sr45);
            const float g = 1.0f - std::exp(-kScriptRuntimeTwoPi * c * k.inv_sr);
            s.a = keep_finite(s.a + g * (x[0] - s.a));
            return static_cast<ScriptFn>(fn) == ScriptFn::Lp ? s.a : x[0] - s.a;
        }
        case ScriptFn::Bp: {
            const float f = limit(x[1], 20.0f, k.sr30);
            const float g = 2.0f * std::sin(3.14159265358979f * f * k.inv_sr);
            const float d = 1.0f / limit(x[2], 0.5f, 30.0f);
            for (int pass = 0; pass < 2; ++pass) {
                s.a = s.a + g * s.b;
                s.b = s.b + g * (x[0] - s.a - d * s.b);
            }
            s.a = keep_finite(s.a);
            s.b = keep_finite(s.b);
            return s.b;
        }
        case ScriptFn::Delay: {
            const std::size_t n = s.buffer.size();
            if (n < 8) return x[0];
            const std::size_t w = static_cast<std::size_t>(s.position);
            float d = limit(x[1], 0.0f, 2.0f) * k.sr;
            // At least one sample back, since the cell at `w` still holds the oldest sample when
            // it is read; at most n - 3, so the read point does not wrap round onto the write
            // point.
            d = std::max(d, 1.0f);
            d = std::min(d, static_cast<float>(n) - 3.0f);
            float pos = std::fmod(static_cast<float>(w) - d, static_cast<float>(n));
            if (pos < 0.0f) pos += static_cast<float>(n);
            const float fl = std::floor(pos);
            // Adding n to a tiny negative position can round to n itself; the modulo turns that
            // index back into 0.
            std::size_t i0 = static_cast<std::size_t>(fl) % n;
            const std::size_t i1 = i0 + 1 == n ? 0 : i0 + 1;
            const float b0 = s.buffer[i0], b1 = s.buffer[i1];
            s.buffer[w] = x[0];
            s.position = w + 1 == n ? 0 : w + 1;
            return b0 + (pos - fl) * (b1 - b0);
        }
        case ScriptFn::Osc: return std::sin(kScriptRuntimeTwoPi * osc_phase(s, x[0], k));
        case ScriptFn::Saw: return 2.0f * osc_phase(s, x[0], k) - 1.0f;
        case ScriptFn::Sqr: return osc_phase(s, x[0], k) < 0.5f ? 1.0f : -1.0f;
        case ScriptFn::Tri: return 4.0f * std::fabs(osc_phase(s, x[0], k) - 0.5f) - 1.0f;
        case ScriptFn::Lfo: return 0.5f + 0.5f * std::sin(kScriptRuntimeTwoPi * osc_phase(s, x[0], k));
        // A xorshift step, which would stay at zero for good if the state were ever zero, hence
        // the non-zero seed. Several noise calls in one sample take successive draws from the same
        // sequence, and a reset starts it over.
        case ScriptFn::Noise: {
            std::uint32_t v = rt.noise;
            v ^= v << 13;
            v ^= v >> 17;
            v ^= v << 5;
            rt.noise = v;
            return static_cast<float>(v) * 2.3283064365386963e-10f * 2.0f - 1.0f;
        }
        case ScriptFn::Env: {
            const float m = std::fabs(x[0]);
            const float T = m > s.a ? x[1] : x[2];
            // T is a time constant, not a full duration: after T seconds about 37% of the distance
            // is left. The floor keeps a zero or NaN time from spoiling the division.
            const float kk = std::exp(-1.0f / (k.sr * std::fmax(T, 0.0001f)));
            s.a = keep_finite(s.a + (1.0f - kk) * (m - s.a));
            return s.a;
        }
        case ScriptFn::Slew: {
            const float kk = std::exp(-1.0f / (k.sr * std::fmax(x[1], 0.00001f)));
            s.a = keep_finite(s.a + (1.0f - kk) * (x[0] - s.a));
            return s.a;
        }
        // Stages: 0 idle, 1 attack, 2 decay, 3 sustain, 4 release. A gate that returns during
        // release starts the attack from the present level rather than from zero, which avoids a
        // jump.
        case ScriptFn::Adsr: {
            float& level = s.a;
            float& stage = s.b;
            const float gate = x[0];
            if (gate > 0.5f) {
                if (stage == 0.0f || stage == 4.0f) stage = 1.0f;
            } else if (stage >= 1.0f && stage <= 3.0f) {
                stage = 4.0f;
            }
            const float sus = limit(x[3], 0.0f, 1.0f);
            if (stage == 1.0f) {
                level += 1.0f / (k.sr * std::fmax(x[1], 0.0001f));
                if (level >= 1.0f) {
                    level = 1.0f;
                    stage = 2.0f;
                }
            } else if (stage == 2.0f) {
                level -= (1.0f - sus) / (k.sr * std::fmax(x[2], 0.0001f));
                if (level <= sus) {
                    level = sus;
                    stage = 3.0f;
                }
            } else if (stage == 3.0f) {
                level = sus;
            } else if (stage == 4.0f) {
                // Falls in proportion to the level down to 0.02, then in a straight line, so that
                // it really reaches the end: from 1 that takes about 3.9 + 1 times the release
                // time.
                level -= std::fmax(level, 0.02f) / (k.sr * std::fmax(x[4], 0.0001f));
                if (level <= 0.0001f) {
                    level = 0.0f;
                    stage = 0.0f;
                }
            } else {
                level = 0.0f;
            }
            return level;
        }
        case ScriptFn::Sah:
            // Samples only on a rise through 0.5. The previous trigger is stored after the test;
            // stored before it, no rise would ever be seen.
            if (x[1] > 0.5f && !(s.b > 0.5f)) s.a = x[0];
            s.b = x[1];
            return s.a;
    }
    return 0.0f;
}

}  // namespace

ScriptRuntime script_runtime_new(const ScriptProgram& program, float sample_rate) {
    ScriptRuntime rt;
    rt.vars = program.initial;
    rt.slots.resize(program.slot_count);
    const float two_sr = 2.0f * sample_rate;
    // A zero, negative or NaN rate leaves 4 samples, fewer than the 8 that Delay asks for, so it
    // then passes its input through.
    const std::size_t len = (two_sr > 0.0f ? static_cast<std::size_t>(two_sr) : 0) + 4;
    for (std::uint32_t slot : program.delay_slots) rt.slots[slot].buffer.assign(len, 0.0f);
    script_runtime_reset(rt, program, sample_rate);
    return rt;
}

// Copies into storage that must already have the program's size. Knob variables return to their
// initial values too, so positions applied earlier have to be applied again.
void script_runtime_reset(ScriptRuntime& rt, const ScriptProgram& program, float sample_rate) {
    std::copy(program.initial.begin(), program.initial.end(), rt.vars.begin());
    if (rt.vars.size() > ScriptVars::sr) rt.vars[ScriptVars::sr] = sample_rate;
    for (ScriptStateSlot& s : rt.slots) {
        s.position = 0;
        s.a = s.b = 0.0f;
    }
    // Costs time in proportion to the delay lines: 96004 samples each at 48000 Hz.
    for (std::uint32_t slot : program.delay_slots)
        std::fill(rt.slots[slot].buffer.begin(), rt.slots[slot].buffer.end(), 0.0f);
    rt.noise = 0x12345678u;
}

// Has no depth check of its own: the code must stay within kScriptStackSize and leave its result
// on top. For 2 + 3 * 4 the stack goes 2 3 4, then 2 12, then 14.
void script_run(const ScriptProgram& program, ScriptRuntime& rt, float sample_rate) {
    const Rates k{sample_rate, 1.0f / sample_rate, sample_rate / 2.0f, 0.45f * sample_rate, 0.3f * sample_rate};
    float stack[kScriptStackSize];
    float* vars = rt.vars.data();
    for (const ScriptStatement& st : program.statements) {
        std::size_t top = 0;  // entries in use
        for (const ScriptOp& op : st.code) {
            switch (op.opcode) {
                case ScriptOpcode::Const: stack[top++] = op.constant; break;
                case ScriptOpcode::Var: stack[top++] = vars[op.index]; break;
                case ScriptOpcode::Neg: stack[top - 1] = -stack[top - 1]; break;
                case ScriptOpcode::Not: stack[top - 1] = stack[top - 1] == 0.0f ? 1.0f : 0.0f; break;
                case ScriptOpcode::Call: {
                    const unsigned n = script_fn_arity(op.fn);
                    // Dropping the arguments leaves `top` at the first one, where the result then
                    // goes.
                    top -= n;
                    stack[top] = call(op.fn, stack + top, rt.slots[op.index], rt, k);
                    ++top;
                    break;
                }
                default: {
                    // The right operand is on top, which matters for Sub, Div, Rem, Pow and the
                    // comparisons.
                    const float b = stack[--top];
                    const float a = stack[top - 1];
                    float v = 0.0f;
                    switch (op.opcode) {
                        case ScriptOpcode::Add: v = a + b; break;
                        case ScriptOpcode::Sub: v = a - b; break;
                        case ScriptOpcode::Mul: v = a * b; break;
                        case ScriptOpcode::Div: v = std::fabs(b) < 1e-20f ? 0.0f : a / b; break;
                        case ScriptOpcode::Rem: v = std::fabs(b) < 1e-20f ? 0.0f : std::fmod(a, b); break;
                        case ScriptOpcode::Pow: {
                            v = std::pow(a, b);
                            if (!std::isfinite(v)) v = 0.0f;
                            break;
                        }
                        case ScriptOpcode::Lt: v = a < b ? 1.0f : 0.0f; break;
                        case ScriptOpcode::Gt: v = a > b ? 1.0f : 0.0f; break;
                        case ScriptOpcode::Le: v = a <= b ? 1.0f : 0.0f; break;
                        case ScriptOpcode::Ge: v = a >= b ? 1.0f : 0.0f; break;
                        case ScriptOpcode::Eq: v = a == b ? 1.0f : 0.0f; break;
                        case ScriptOpcode::Ne: v = a != b ? 1.0f : 0.0f; break;
                        case ScriptOpcode::And: v = truthy(a) && truthy(b) ? 1.0f : 0.0f; break;
                        case ScriptOpcode::Or: v = truthy(a) || truthy(b) ? 1.0f : 0.0f; break;
                        default: break;
                    }
                    stack[top - 1] = v;
                    break;
                }
            }
        }
        // Intermediate values may be infinite or NaN, but a stored one may not, since a variable
        // read back in the next sample would carry it on. An empty statement stores 0.
        float v = top ? stack[top - 1] : 0.0f;
        if (!std::isfinite(v)) v = 0.0f;
        else v = v < -1000000.0f ? -1000000.0f : (v > 1000000.0f ? 1000000.0f : v);
        vars[st.target] = v;
    }
}

}  // namespace tovu::daw
