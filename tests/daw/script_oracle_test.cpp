// Independent readers of what the script language and the vocal filters
// compute: a numpy float32 evaluator of random expressions, and scipy's
// Butterworth designs against the vocal effects' filter cascades. Both run
// Debian's python3 (the dependency script installs numpy and scipy).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "daw/fx/vox_effects.h"
#include "daw/script/script_program.h"
#include "daw/script/script_runtime.h"
#include "platform/process_runner.h"

using namespace tovu::daw;

namespace {

// Hands the same inputs to the code under test and to a Python child process, then compares the
// two answers. Each test skips itself when its module cannot be imported, gathers its cases into
// one input text, runs its oracle script once and reads back one line per case. Nothing but order
// ties a case to its answer, so cases must be read in the order they were written.
const std::string kPython = "/usr/bin/python3";

bool python_has(const char* module) {
    // Imports the module in a child of the same interpreter that runs the oracles, so a missing
    // interpreter and a missing module both give false and the test is skipped.
    const auto probe = tovu::platform::run_process({kPython, "-c", std::string("import ") + module});
    return probe.started && probe.exit_code == 0;
}

std::string oracle_path(const char* name) { return std::string(TOVU_SOURCE_DIR) + "/tests/daw/data/" + name; }

// A random expression over the stateless part of the language.
std::string random_expr(std::mt19937& rng, int depth) {
    std::uniform_int_distribution<int> pick(0, 99);
    const int r = pick(rng);
    // Depth 0 forces a literal, which bounds the recursion. Above it, r below 25 gives a literal,
    // 25 to 69 a binary operator, 70 to 79 a unary one and the rest a function call.
    if (depth == 0 || r < 25) {
        static const char* kLits[] = {"0", "1", "2", "3", "0.5", "1.5", "7", "0.1", "1e3", "2.5e-2", "10", "0.333"};
        return kLits[pick(rng) % 12];
    }
    if (r < 70) {
        static const char* kOps[] = {"+", "-", "*", "/", "%", "^", "<", ">", "<=", ">=", "==", "!=", "&&", "||"};
        // Each binary node brings its own parentheses, so the grouping does not rest on either
        // parser's precedence.
        return "(" + random_expr(rng, depth - 1) + " " + kOps[pick(rng) % 14] + " " + random_expr(rng, depth - 1) + ")";
    }
    if (r < 80) return (pick(rng) % 2 ? "-" : "!") + random_expr(rng, depth - 1);
    static const char* kOne[] = {"abs", "floor", "fract", "sqrt", "sign"};
    static const char* kTwo[] = {"min", "max"};
    static const char* kThree[] = {"mix", "clamp", "if"};
    const int k = pick(rng) % 3;
    if (k == 0) return std::string(kOne[pick(rng) % 5]) + "(" + random_expr(rng, depth - 1) + ")";
    if (k == 1)
        return std::string(kTwo[pick(rng) % 2]) + "(" + random_expr(rng, depth - 1) + ", " + random_expr(rng, depth - 1) + ")";
    return std::string(kThree[pick(rng) % 3]) + "(" + random_expr(rng, depth - 1) + ", " +
           random_expr(rng, depth - 1) + ", " + random_expr(rng, depth - 1) + ")";
}

TEST(ScriptOracle, RandomExpressionsAgreeWithNumpyFloat32) {
    if (!python_has("numpy")) GTEST_SKIP() << "python3-numpy missing";
    std::mt19937 rng(20261218);
    std::vector<std::string> exprs;
    std::string input;
    for (int i = 0; i < 400; ++i) {
        exprs.push_back(random_expr(rng, 4));
        input += exprs.back() + "\n";
    }
    const auto run = tovu::platform::run_process({kPython, oracle_path("script_expr_oracle.py")}, input);
    ASSERT_TRUE(run.started && run.exit_code == 0) << run.out;
    std::istringstream lines(run.out);
    for (const std::string& e : exprs) {
        std::string hex;
        ASSERT_TRUE(std::getline(lines, hex)) << e;
        // The answer arrives as the float's bit pattern in hex, 3f800000 for 1.0, so no decimal
        // rounding comes between the two sides.
        const std::uint32_t bits = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
        float theirs;
        std::memcpy(&theirs, &bits, 4);
        auto compiled = script_compile("out = " + e, false);
        // The message is evaluated on failure only; on success std::get of the string would throw.
        ASSERT_TRUE(std::holds_alternative<ScriptProgram>(compiled)) << e << ": " << std::get<std::string>(compiled);
        const ScriptProgram& p = std::get<ScriptProgram>(compiled);
        ScriptRuntime rt = script_runtime_new(p, 48000.0f);
        script_run(p, rt, 48000.0f);
        const float ours = rt.vars[ScriptVars::out];
        // Relative above 1 and absolute below: a result of 1000 may be off by 0.001, one of 0.5 by
        // 0.000001. A NaN on either side fails.
        EXPECT_NEAR(ours, theirs, 1e-6f * std::max(1.0f, std::fabs(theirs))) << e;
    }
}

// Sections of a filter as the oracle reads them.
std::string sections_text(int order, const char* btype, double freq, double rate, const std::vector<VoxBiquad>& s) {
    char line[256];
    std::snprintf(line, sizeof line, "%d %s %.17g %.17g\n", order, btype, freq, rate);
    std::string out = line;
    for (const VoxBiquad& b : s) {
        // Seventeen significant digits bring a double back exactly.
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g %.17g %.17g\n", b.b0, b.b1, b.b2, b.a1, b.a2);
        out += line;
    }
    // An empty line closes the cascade, after its header and one line per section.
    return out + "\n";
}

TEST(VoxOracle, CascadesMatchScipyButterworthDesigns) {
    if (!python_has("scipy.signal")) GTEST_SKIP() << "python3-scipy missing";
    std::string input;
    int count = 0;
    for (float sr : {44100.0f, 48000.0f, 96000.0f}) {
        for (float slope : {0.2f, 0.5f, 0.9f}) {
            VoxFilter f(sr);
            f.set_param("res", 0.0f);
            f.set_param("slope", slope);
            f.set_param("hp", 0.4f);
            f.set_param("lp", 0.9f);
            f.design(f.hp_hz());
            std::vector<VoxBiquad> hp;
            for (unsigned i = 0; i < f.hp_sections(); ++i) hp.push_back(f.hp_section(i));
            // Each section is second order, so two sections are announced as order 4.
            input += sections_text(2 * static_cast<int>(f.hp_sections()), "highpass", f.hp_hz(), sr, hp);
            std::vector<VoxBiquad> lp = {f.lp_section(0)};
            // The lowpass is read as two sections at most, even where the highpass has more.
            if (f.hp_sections() > 1) lp.push_back(f.lp_section(1));
            input += sections_text(2 * static_cast<int>(lp.size()), "lowpass", f.lp_hz(), sr, lp);
            count += 2;
        }
        VoxBiquad hp, lp;
        highpass_design(hp, 116.3, sr);
        lowpass_design(lp, 11247.0, sr);
        input += sections_text(2, "highpass", 116.3, sr, {hp});
        input += sections_text(2, "lowpass", 11247.0, sr, {lp});
        count += 2;
    }
    const auto run = tovu::platform::run_process({kPython, oracle_path("vox_butter_oracle.py")}, input);
    ASSERT_TRUE(run.started && run.exit_code == 0) << run.out;
    std::istringstream lines(run.out);
    // Each rate adds eight cascades, highpass and lowpass in turn, so index 13 is the lowpass of
    // slope 0.9 at 48000.
    for (int i = 0; i < count; ++i) {
        std::string diff;
        ASSERT_TRUE(std::getline(lines, diff));
        EXPECT_LT(std::stod(diff), 0.01) << "cascade " << i;
    }
}

}  // namespace
