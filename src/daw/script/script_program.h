// The script-DSP language: a user's sound program, one `param`, `state` or
// assignment per line, compiled into flat postfix instruction lists that the
// runtime (script_runtime.h) runs once per audio sample without a tree walk
// or an allocation. Compiling happens on the command side only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovu::daw {

enum class ScriptOpcode : std::uint8_t {
    Const = 0, Var = 1, Neg = 2, Not = 3, Add = 4, Sub = 5, Mul = 6, Div = 7, Rem = 8,
    Pow = 9, Lt = 10, Gt = 11, Le = 12, Ge = 13, Eq = 14, Ne = 15, And = 16, Or = 17, Call = 18,
};

// Function ids as stored in call instructions.
enum class ScriptFn : std::uint8_t {
    Sin, Cos, Tan, Tanh, Atan, Abs, Sign, Floor, Fract, Sqrt, Exp, Log, Min, Max, Clamp, Pow,
    Mix, Fold, If, Lp, Hp, Bp, Delay, Osc, Saw, Sqr, Tri, Noise, Env, Slew, Adsr, Lfo, Sah,
};
inline constexpr std::size_t kScriptFnCount = 33;

struct ScriptOp {
    ScriptOpcode opcode = ScriptOpcode::Const;
    std::uint8_t fn = 0;         // calls only
    float constant = 0.0f;       // push-constant only
    std::uint32_t index = 0;     // variable index, or the call's state slot
};

struct ScriptStatement {
    std::vector<ScriptOp> code;  // postfix
    std::uint32_t target = 0;
};

struct ScriptParam {
    std::string name;
    float def = 0.0f;  // already inside [lo, hi]
    float lo = 0.0f;
    float hi = 1.0f;
};

// Fixed indices of the built-in variables.
struct ScriptVars {
    static constexpr std::uint32_t l = 0, r = 1, freq = 2, note = 3, vel = 4, gate = 5, t = 6,
                                   sr = 7, out = 8, out_l = 9, out_r = 10;
    static constexpr std::uint32_t first_knob = 11;
};

struct ScriptProgram {
    std::vector<ScriptParam> params;
    std::vector<std::string> names;  // a variable's index is its place here
    std::vector<ScriptStatement> statements;
    std::vector<float> initial;      // one per variable
    std::uint32_t slot_count = 0;    // one state slot per call site
    std::vector<std::uint32_t> delay_slots;  // the slots of `delay` calls
    bool writes_out = false;
    bool writes_out_l = false;
    bool writes_out_r = false;
};

// Limits that keep every program's run and memory bounded: the run's value
// stack, the nesting the parser follows, the delay lines (2 s each) a
// runtime holds, and the instructions one sample runs over all statements
// (a script of a few dozen lines needs a few hundred; each costs every
// voice every sample, so a text of thousands of terms would make a bounce
// take minutes).
inline constexpr std::size_t kScriptStackSize = 48;
inline constexpr std::size_t kScriptMaxOps = 2048;
inline constexpr std::size_t kScriptMaxNesting = 256;
inline constexpr std::size_t kScriptMaxDelays = 16;

// The name of function id `fn` and its argument count.
std::string_view script_fn_name(std::uint8_t fn);
unsigned script_fn_arity(std::uint8_t fn);

// The program, or the first error ("line N: ..." for an error of one line).
// An instrument must assign out, out_l or out_r.
std::variant<ScriptProgram, std::string> script_compile(std::string_view source, bool is_instrument);

}  // namespace tovu::daw
