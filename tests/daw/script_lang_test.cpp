// The script-DSP compiler's messages and limits, and what one run of a
// compiled program computes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "daw/script/script_devices.h"
#include "daw/script/script_program.h"
#include "daw/script/script_runtime.h"

using namespace tovu::daw;

namespace {

// Compiles short scripts and compares either the exact message or the numbers the compiled program
// produces. compile_error reduces a compile to its message, empty on success, while run_out
// compiles an effect, runs a new runtime sample by sample and returns `out`. A program is
// read-only and can serve several runtimes; variables, oscillator phases and delay lines live in
// the runtime. Tests that need an input therefore write rt.vars before each script_run and read
// the outputs from the same array after it. Messages and limits come first, computed values after
// them.
std::string compile_error(const std::string& src, bool instrument) {
    auto r = script_compile(src, instrument);
    if (auto* e = std::get_if<std::string>(&r)) return *e;
    return "";
}

// The value of `out` after `runs` samples of an effect program at `sr`.
float run_out(const std::string& src, int runs = 1, float sr = 44100.0f) {
    auto r = script_compile(src, false);
    // The streamed text is evaluated only when the expectation fails, which is when r holds a
    // message; on success the same std::get would throw.
    EXPECT_TRUE(std::holds_alternative<ScriptProgram>(r)) << src << ": " << std::get<std::string>(r);
    // NaN compares unequal to everything, so the caller's check fails as well instead of passing
    // by chance.
    if (!std::holds_alternative<ScriptProgram>(r)) return NAN;
    const ScriptProgram& p = std::get<ScriptProgram>(r);
    ScriptRuntime rt = script_runtime_new(p, sr);
    for (int i = 0; i < runs; ++i) script_run(p, rt, sr);
    return rt.vars[ScriptVars::out];
}

// An empty error means the source must compile. The instrument flag decides whether writing no
// output is an error.
struct ErrCase {
    const char* src;
    bool instrument;
    const char* error;
};

TEST(ScriptCompile, MessagesOfEveryKind) {
    // Some near pairs here show how text is split. `2e` reads as the number 2 followed by a name,
    // while `1e+` is one bad number. Comment lines and blank lines count toward the line number,
    // and \r\n counts as a single line end. Names and spaces may lie outside ASCII, and an
    // unexpected character is reported whole, not as its first byte.
    const ErrCase cases[] = {
        {"", true, "an instrument must write out (or out_l / out_r)"},
        {"", false, ""},
        {"# only a comment\n\n", false, ""},
        {"out = 1", true, ""},
        {"out = sin(1, 2)", true, "line 1: sin() takes 1 argument(s), not 2"},
        {"out = noise()", true, ""},
        {"out = noise", true, "line 1: unknown name 'noise' (assign it first)"},
        {"out = 1 +", false, "line 1: unexpected None"},
        {"out = 1 2", false, "line 1: unexpected text after the expression"},
        {"out = (1", false, "line 1: missing )"},
        {"out = )", false, "line 1: unexpected Some(Sym(\")\"))"},
        {"out = 1 + * 2", false, "line 1: unexpected Some(Sym(\"*\"))"},
        {"out = ,", false, "line 1: unexpected Some(Sym(\",\"))"},
        {"$", false, "line 1: unexpected character '$'"},
        {"out = 1.2.3", false, "line 1: bad number '1.2.3'"},
        {"out = 1e+", false, "line 1: bad number '1e+'"},
        {"out = 2e", false, "line 1: unexpected text after the expression"},
        {"freq = 1", false, "line 1: 'freq' is an input: it cannot be assigned"},
        {"sr = 1", false, "line 1: 'sr' is an input: it cannot be assigned"},
        {"param cut 0.5\ncut = 1", false, "line 2: 'cut' is a knob: it cannot be assigned"},
        {"param cut 0.5 1 0", false, "line 1: param cut: the range must go up"},
        {"param freq 1", false, "line 1: 'freq' is already a name"},
        {"param", false, "line 1: param needs a name"},
        {"param 3", false, "line 1: param needs a name"},
        {"param cut", false, "line 1: param cut needs a default value"},
        {"param cut x", false, "line 1: param cut wants numbers: param name default [lo hi]"},
        {"param a 1\nparam a 2", false, "line 2: 'a' is already a name"},
        {"state x 3", false, "line 1: state x = <number>"},
        {"state x = y", false, "line 1: state x = <number>"},
        {"state x = 3 4", false, "line 1: state x = <number>"},
        {"state x = -3 4", false, ""},
        {"state", false, "line 1: state needs a name"},
        {"state out = 1", false, "line 1: 'out' is already a name"},
        {"x 3", false, "line 1: expected  name = expression,  param ...  or  state ..."},
        {"x = x + 1", false, "line 1: unknown name 'x' (assign it first)"},
        {"out = foo(1)", false, "line 1: unknown function 'foo'"},
        {"out = min(1 2)", false, "line 1: expected , or ) in min(...)"},
        {"out = min(1,", false, "line 1: unexpected None"},
        {"out = max(1", false, "line 1: expected , or ) in max(...)"},
        {"out = pi(1)", false, "line 1: unknown function 'pi'"},
        {"# c\n\nout = q", false, "line 3: unknown name 'q' (assign it first)"},
        {"out = 1\r\nout_l = $", false, "line 2: unexpected character '$'"},
        // Pass one reports a knob error before any assignment error.
        {"out = q\n\n\n\n\n\n\n\nparam k", false, "line 9: param k needs a default value"},
        {"out = k\nparam k 0.5", true, ""},
        {"เสียง = 1\nout = เสียง", true, ""},
        {"out = 1 ～ 2", false, "line 1: unexpected character '～'"},
        {"out\u3000=\u20031", true, ""},
    };
    for (const ErrCase& c : cases) EXPECT_EQ(compile_error(c.src, c.instrument), c.error) << c.src;
}

// Messages quote the offending token in a fixed form: None stands for the end of the line and
// Some(Sym("...")) for a symbol. Two-character operators are single tokens, so `<= >=` is reported
// as ">=" and not as ">".
TEST(ScriptCompile, UnexpectedTokensAreNamedByTheirSymbol) {
    EXPECT_EQ(compile_error("out = 1 + (2 3)", false), "line 1: missing )");
    EXPECT_EQ(compile_error("out = (", false), "line 1: unexpected None");
    EXPECT_EQ(compile_error("out = min(,)", false), "line 1: unexpected Some(Sym(\",\"))");
    EXPECT_EQ(compile_error("out = - )", false), "line 1: unexpected Some(Sym(\")\"))");
    EXPECT_EQ(compile_error("out = 1 <= >= 2", false), "line 1: unexpected Some(Sym(\">=\"))");
    EXPECT_EQ(compile_error("param k 1 ( 2", false), "line 1: param k wants numbers: param name default [lo hi]");
}

TEST(ScriptCompile, KnobRangesAndDefaults) {
    struct Case {
        const char* src;
        float def, lo, hi;
    } cases[] = {
        {"param cut 5 0 1", 1.0f, 0.0f, 1.0f},
        {"param cut -1 -2 2", -1.0f, -2.0f, 2.0f},
        {"param cut 1 2", 1.0f, 0.0f, 1.0f},
        {"param cut 0.25 0 1 99 98", 0.25f, 0.0f, 1.0f},
        {"param cut - 3 -10 10", -3.0f, -10.0f, 10.0f},
    };
    // A default outside the range is moved to its nearest end, so 5 in 0..1 becomes 1. A single
    // number after the default is no range and leaves 0..1, numbers past the fourth value are
    // ignored, and a minus sign may stand apart from its digits.
    for (const Case& c : cases) {
        auto r = script_compile(c.src, false);
        ASSERT_TRUE(std::holds_alternative<ScriptProgram>(r)) << c.src;
        // at() throws if the program has no knob, so a lost knob fails the test instead of reading
        // past the end.
        const ScriptParam& k = std::get<ScriptProgram>(r).params.at(0);
        EXPECT_EQ(k.def, c.def) << c.src;
        EXPECT_EQ(k.lo, c.lo) << c.src;
        EXPECT_EQ(k.hi, c.hi) << c.src;
    }
}

TEST(ScriptCompile, VariableLayoutAndCallSlots) {
    auto r = script_compile("param b 0.5\nstate acc = -2\nparam a 1\ny = osc(saw(1) + tri(2))\nout = y", true);
    ASSERT_TRUE(std::holds_alternative<ScriptProgram>(r));
    const ScriptProgram& p = std::get<ScriptProgram>(r);
    // Eleven built-in names come first, then knobs, then states, then plain variables. The state
    // declared between the two knobs therefore still lands after both, at 13, and y takes 14.
    // `out` is built in and adds no entry, which makes 15.
    ASSERT_EQ(p.names.size(), 15u);
    EXPECT_EQ(p.names[7], "sr");
    EXPECT_EQ(p.names[11], "b");
    EXPECT_EQ(p.names[12], "a");
    EXPECT_EQ(p.names[13], "acc");
    EXPECT_EQ(p.initial[13], -2.0f);
    EXPECT_EQ(p.names[14], "y");
    // One slot for each of osc, saw and tri, since each call keeps its own state.
    EXPECT_EQ(p.slot_count, 3u);
    // Nested calls take the smaller slots: the outer call's slot comes last.
    EXPECT_EQ(p.statements[0].code.back().index, 2u);
    EXPECT_TRUE(p.writes_out);
    EXPECT_FALSE(p.writes_out_l);
}

// Inputs a recursive parser or an unbounded allocation would not survive.
TEST(ScriptCompile, NestingStackAndDelayLimits) {
    EXPECT_EQ(compile_error("out = " + std::string(200000, '-') + "1", false),
              "line 1: the expression is nested too deeply");
    EXPECT_EQ(compile_error("out = " + std::string(200000, '(') + "1", false),
              "line 1: the expression is nested too deeply");
    // Parentheses alone take no stack entries: 200 pairs compile although the stack limit is 48.
    EXPECT_EQ(compile_error("out = " + std::string(200, '(') + "1" + std::string(200, ')'), false), "");
    std::string deep = "out = 1";
    // substr(6) drops "out = " so the old expression can be wrapped again. Each wrap leaves one 1
    // waiting on the stack while the inner part is computed, so 47 wraps need 48 entries, exactly
    // the limit, and the next wrap needs 49.
    for (int i = 0; i < 47; ++i) deep = "out = 1 + (" + deep.substr(6) + ")";
    EXPECT_EQ(compile_error(deep, false), "");
    deep = "out = 1 + (" + deep.substr(6) + ")";
    EXPECT_EQ(compile_error(deep, false),
              "line 1: the expression needs more than 48 stack entries: split it over several lines");
    std::string delays;
    for (int i = 0; i < 16; ++i) delays += "d" + std::to_string(i) + " = delay(l, 0.1)\n";
    EXPECT_EQ(compile_error(delays, false), "");
    EXPECT_EQ(compile_error(delays + "out = delay(l, 1)", false),
              "line 17: too many delay() calls: a script may hold 16");
}

// Every instruction runs once per sample and voice: a program past the
// bound is refused at the line that crosses it, whether the terms stand on
// one line or on many, and a program at the bound compiles.
TEST(ScriptCompile, InstructionsPerSampleAreBounded) {
    // The separator goes before every piece but the first, so n pieces joined by newlines make
    // exactly n lines with no empty one at the end.
    auto repeated = [](const std::string& piece, int n, const std::string& between) {
        std::string out;
        for (int i = 0; i < n; ++i) out += (i ? between : "") + piece;
        return out;
    };
    const std::string too_long = "the script needs more than 2048 instructions per sample: make it shorter";
    struct Case {
        std::string src, error;
    };
    const Case cases[] = {
        // 20,000 oscillators on one line.
        {"out = " + repeated("osc(freq)", 20000, " + "), "line 1: " + too_long},
        // 50,000 lines of two instructions each: line 1025 crosses 2048.
        {repeated("out = osc(freq)", 50000, "\n"), "line 1025: " + too_long},
        {repeated("out = osc(freq)", 1024, "\n"), ""},
        // Knob and comment lines run nothing but count as lines.
        {"param k 0.5\n# two a line\n" + repeated("out = osc(freq)", 1025, "\n"), "line 1027: " + too_long},
    };
    // Some sources here are hundreds of kilobytes long, so a failure prints only their first 40
    // characters.
    for (const Case& c : cases) EXPECT_EQ(compile_error(c.src, true), c.error) << c.src.substr(0, 40);
}

// `expected` is the value of `out` after the last of `runs` samples, which matters for scripts
// that carry state from one sample to the next.
struct RunCase {
    const char* src;
    float expected;
    int runs = 1;
};

TEST(ScriptRun, OperatorsAndFunctions) {
    // Power groups to the right and binds tighter than a leading minus: 2^3^2 is 2^9 = 512 and
    // -2^2 is -4. Comparisons yield 0 or 1 and group to the left. Results are kept finite:
    // dividing by zero gives 0, large products stop at a million either way, and 1e39, too large
    // for a float, ends as 0 once it makes a NaN. clamp accepts its bounds in either order, so
    // clamp(5, 2, 1) holds 5 to 1..2 and gives 2.
    const RunCase cases[] = {
        {"out = -2^2", -4.0f},
        {"out = 2^3^2", 512.0f},
        {"out = 2^-1", 0.5f},
        {"out = 1 < 2 < 3", 1.0f},
        {"out = 1 / 0", 0.0f},
        {"out = 5 % 0", 0.0f},
        {"out = -7 % 3", -1.0f},
        {"out = 0 ^ -1", 0.0f},
        {"out = 1000 * 1000 * 1000", 1000000.0f},
        {"out = -1000 * 1000 * 1000", -1000000.0f},
        {"out = sqrt(-4)", 0.0f},
        {"out = log(0)", -46.0517f},
        {"out = fold(1.5)", 0.5f},
        {"out = fold(3)", -1.0f},
        {"out = fold(-0.25)", -0.25f},
        {"out = if(0, 1, 2)", 2.0f},
        {"out = 1 < 2", 1.0f},
        {"out = !3", 0.0f},
        {"out = !0", 1.0f},
        {"out = 1 && 0 || 1", 1.0f},
        {"out = 2 == 2 != 0", 1.0f},
        {"out = sign(-3) + sign(0)", -1.0f},
        {"out = fract(-0.25)", 0.75f},
        {"out = clamp(5, 2, 1)", 2.0f},
        {"out = clamp(0, 3, 1)", 1.0f},
        {"out = mix(1, 3, 0.5)", 2.0f},
        {"out = tan(pi / 2)", -10000.0f},
        {"out = exp(100)", 1000000.0f},
        {"out = log(exp(-100))", -46.0517f},  // e^-60 is below the 1e-20 floor
        {"out = log(exp(-20))", -20.0f},
        {"out = pow(0, -1)", 0.0f},
        {"out = min(2, 3) + max(2, 3)", 5.0f},
        {"out = tau / pi", 2.0f},
        {"out = sqr(0)", 1.0f, 5},
        {"out = sr", 44100.0f},
        {"out = freq + note + vel + gate + t", 440.0f + 69.0f + 1.0f},
        // `state` accumulates; a plain assignment starts over each sample.
        {"state x = 0\nx = x + 1\nout = x", 3.0f, 3},
        {"x = 0\nx = x + 1\nout = x", 1.0f, 3},
        {"state x = 0\nout = x\nx = x + 1", 2.0f, 3},
        {"pi = 3\nout = pi", 3.14159274f},
        {"out = 1e39 - 1e39", 0.0f},
        {"out = sin(1e39)", 0.0f},
    };
    for (const RunCase& c : cases) EXPECT_NEAR(run_out(c.src, c.runs), c.expected, 1e-4f) << c.src;
}

TEST(ScriptRun, OscillatorsStartOneStepIn) {
    EXPECT_FLOAT_EQ(run_out("out = osc(441)"), std::sin(6.28318530717958647692f * 0.01f));
    // The phase advances before it is read, so the first sample is not phase 0: 441 / 44100 = 0.01
    // gives a saw of -0.98, and 11025 Hz gives a phase of 0.25 and a triangle of 0.
    EXPECT_FLOAT_EQ(run_out("out = saw(441)"), 2.0f * 0.01f - 1.0f);
    EXPECT_FLOAT_EQ(run_out("out = tri(11025)"), 4.0f * 0.25f - 1.0f);
    EXPECT_FLOAT_EQ(run_out("out = lfo(0)"), 0.5f);
    // 30 kHz is held at the Nyquist frequency: the phase alternates 0.5, 0.
    EXPECT_FLOAT_EQ(run_out("out = saw(30000)", 1), 0.0f);
    // The second step takes the phase from 0.5 to 1, which wraps to 0, where the saw is -1.
    EXPECT_FLOAT_EQ(run_out("out = saw(30000)", 2), -1.0f);
}

TEST(ScriptRun, NoiseSequenceRepeatsPerRuntime) {
    // A new runtime starts its noise from a fixed point, so the first value is a constant that can
    // be compared.
    EXPECT_NEAR(run_out("out = noise()"), 0.0593370f, 1e-6f);
    // `out` takes the first of the two calls, so its first value equals that of the one-call
    // script above. Comparing the whole variable array covers the second call too.
    auto r = script_compile("a = noise()\nb = noise()\nout = a", false);
    const ScriptProgram& p = std::get<ScriptProgram>(r);
    ScriptRuntime one = script_runtime_new(p, 48000.0f), two = script_runtime_new(p, 48000.0f);
    for (int i = 0; i < 50; ++i) {
        script_run(p, one, 48000.0f);
        script_run(p, two, 48000.0f);
        ASSERT_EQ(one.vars, two.vars);
    }
    // A reset runtime starts the same sequence again.
    script_runtime_reset(one, p, 48000.0f);
    script_run(p, one, 48000.0f);
    EXPECT_NEAR(one.vars[ScriptVars::out], 0.0593370f, 1e-6f);
}

TEST(ScriptRun, DelayOfOneSampleAndOfTwoSeconds) {
    auto r = script_compile("out = delay(l, 0)\nout_r = delay(l, 10)", false);
    const ScriptProgram& p = std::get<ScriptProgram>(r);
    const float sr = 1000.0f;
    ScriptRuntime rt = script_runtime_new(p, sr);
    // Two seconds at 1000 Hz are 2000 samples, and the line holds four more.
    ASSERT_EQ(rt.slots[p.delay_slots[0]].buffer.size(), 2004u);
    std::vector<float> outs, longs;
    for (int i = 0; i < 2005; ++i) {
        // A single 1 goes in at sample 0, so the index at which it reappears is the delay in
        // samples. A delay of 0 still takes one sample, and the requested ten seconds are held to
        // two, hence index 2000.
        rt.vars[ScriptVars::l] = i == 0 ? 1.0f : 0.0f;
        script_run(p, rt, sr);
        outs.push_back(rt.vars[ScriptVars::out]);
        longs.push_back(rt.vars[ScriptVars::out_r]);
    }
    EXPECT_EQ(outs[1], 1.0f);
    EXPECT_EQ(outs[0] + outs[2], 0.0f);
    EXPECT_EQ(longs[2000], 1.0f);
    EXPECT_EQ(longs[1999] + longs[2001], 0.0f);
}

TEST(ScriptRun, AdsrStagesAtOneKilohertz) {
    auto r = script_compile("g = gate\nout = adsr(g, 0.01, 0.1, 0.5, 0.2)", true);
    const ScriptProgram& p = std::get<ScriptProgram>(r);
    ScriptRuntime rt = script_runtime_new(p, 1000.0f);
    rt.vars[ScriptVars::gate] = 1.0f;
    std::vector<float> lv;
    for (int i = 0; i < 400; ++i) {
        script_run(p, rt, 1000.0f);
        lv.push_back(rt.vars[ScriptVars::out]);
    }
    // At 1 kHz the attack of 0.01 s takes 10 samples, 0.1 each, reaching 1.0 at index 9. The decay
    // covers the 0.5 down to the sustain in 100 samples, so index 10 is 1 - 0.005 = 0.995.
    EXPECT_NEAR(lv[0], 0.1f, 1e-6f);
    EXPECT_NEAR(lv[9], 1.0f, 1e-6f);
    EXPECT_NEAR(lv[10], 0.995f, 1e-5f);
    EXPECT_NEAR(lv[399], 0.5f, 1e-6f);
    rt.vars[ScriptVars::gate] = 0.0f;
    script_run(p, rt, 1000.0f);
    // The release starts from the level held at that moment: 0.5 over 200 samples makes the first
    // step 0.0025.
    EXPECT_NEAR(rt.vars[ScriptVars::out], 0.5f - 0.5f / 200.0f, 1e-6f);
    int steps = 0;
    // The level must reach exactly 0 and not just approach it; the step cap keeps a release that
    // never gets there from hanging the test.
    while (rt.vars[ScriptVars::out] > 0.0f && steps < 100000) {
        script_run(p, rt, 1000.0f);
        ++steps;
    }
    EXPECT_EQ(rt.vars[ScriptVars::out], 0.0f);
    EXPECT_LT(steps, 2000);
    // A negative sustain settles at 0, never below.
    EXPECT_NEAR(run_out("out = adsr(1, 0.001, 0.001, -1, 1)", 1000), 0.0f, 0.0f);
}

TEST(ScriptRun, SampleAndHoldTakesRisingEdges) {
    auto r = script_compile("g = gate\nout = sah(noise(), g)", true);
    const ScriptProgram& p = std::get<ScriptProgram>(r);
    ScriptRuntime rt = script_runtime_new(p, 1000.0f);
    std::vector<float> held;
    // The gate rises at samples 1 and 6. The noise value taken at 1 must survive both the steady
    // gate and its fall at 4, and be replaced only at 6; before the first rise the output is 0.
    const float gates[] = {0, 1, 1, 1, 0, 0, 1, 1};
    for (float g : gates) {
        rt.vars[ScriptVars::gate] = g;
        script_run(p, rt, 1000.0f);
        held.push_back(rt.vars[ScriptVars::out]);
    }
    EXPECT_EQ(held[0], 0.0f);
    EXPECT_NE(held[1], 0.0f);
    EXPECT_EQ(held[1], held[3]);
    EXPECT_EQ(held[3], held[5]);
    EXPECT_NE(held[6], held[5]);
}

// A non-finite argument cannot lodge in a filter or a phase for good.
TEST(ScriptRun, FiltersRecoverFromNonFiniteArguments) {
    // One sample of NaN input must not leave a recursive state NaN for good:
    // every later sample would store 0 and the voice or effect fall silent.
    for (const char* src : {"out = lp(l, 100)", "out = hp(l, 100) + 0.5", "out = bp(l + 1, 100, 1) + 0.5",
                            "out = env(l, 0.01, 0.1)", "out = slew(l, 0.01)", "out = osc(l * 1000) + 0.5"}) {
        SCOPED_TRACE(src);
        auto r = script_compile(src, false);
        ASSERT_TRUE(std::holds_alternative<ScriptProgram>(r));
        const ScriptProgram& p = std::get<ScriptProgram>(r);
        ScriptRuntime rt = script_runtime_new(p, 1000.0f);
        // One bad sample goes in, then 200 ordinary ones, which is 0.2 s at this rate for the
        // state to settle.
        rt.vars[ScriptVars::l] = NAN;
        script_run(p, rt, 1000.0f);
        rt.vars[ScriptVars::l] = 0.25f;
        for (int i = 0; i < 200; ++i) script_run(p, rt, 1000.0f);
        // Each source makes a single stateful call, so its state is in slot 0.
        EXPECT_TRUE(std::isfinite(rt.slots[0].a));
        EXPECT_TRUE(std::isfinite(rt.slots[0].b));
        // A statement that yields NaN stores 0, so a nonzero output shows recovery. The + 0.5 in
        // some sources is there because a working high-pass or band-pass fed a constant settles at
        // 0, and the oscillator crosses it.
        EXPECT_NE(rt.vars[ScriptVars::out], 0.0f);
    }
}

TEST(ScriptRun, ADelayLineReplaysWhatItWasGiven) {
    // A NaN written into the line comes out one delay later, and that
    // sample's statement stores 0; the line then carries on.
    auto r = script_compile("out = delay(l, 0.001) + 1", false);
    ASSERT_TRUE(std::holds_alternative<ScriptProgram>(r));
    const ScriptProgram& p = std::get<ScriptProgram>(r);
    ScriptRuntime rt = script_runtime_new(p, 1000.0f);
    // 0.001 s at 1 kHz is one sample, so each output is the previous input plus 1. Sample 0 reads
    // the empty line and gives 1, sample 1 meets the NaN and stores 0, and sample 2 gives 0.5 + 1
    // = 1.5.
    const float in[] = {NAN, 0.5f, 0.25f, 0.25f};
    const float want[] = {1.0f, 0.0f, 1.5f, 1.25f};
    for (int i = 0; i < 4; ++i) {
        rt.vars[ScriptVars::l] = in[i];
        script_run(p, rt, 1000.0f);
        EXPECT_EQ(rt.vars[ScriptVars::out], want[i]) << "sample " << i;
    }
}

}  // namespace
