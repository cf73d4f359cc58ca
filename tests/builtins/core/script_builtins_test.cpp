// Scripts: loading, the checks before anything changes, reloading (only
// the functions that file added go), calls with their outcomes as data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lang/parser.h"
#include "runtime/loader.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;
namespace fs = std::filesystem;

namespace {

// Gives a test its own script directory and its own interpreter, so functions loaded by one test
// are not there in the next.
class ScriptBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's files. Anything left under the same name is removed before use.
        dir = fs::temp_directory_path() / ("tovu_script_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        in = interp_new();
        // main_helper belongs to the program and not to a script, so the tests can check that
        // script_call refuses it and that no script redefines it.
        auto parsed = tovu::lang::tokenize_and_parse("fn main_helper(x) { x + 1 }\n");
        ASSERT_TRUE(parsed.ok());
        ASSERT_FALSE(interp_load_program(*in, parsed.items));
    }
    void TearDown() override {
        in.reset();
        fs::remove_all(dir);
    }
    // Writes the text over any earlier file of that name and returns its path. The temporary
    // stream closes at the end of its statement, so the text is on disk before a test loads it.
    std::string file(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string c(std::string_view name, std::vector<Value> args = {}) { return call(*in, name, std::move(args)); }
    fs::path dir;
    std::unique_ptr<Interpreter> in;
};

}  // namespace

TEST_F(ScriptBuiltins, LoadCallAndReload) {
    const std::string enemy = file("enemy.tovu", "fn enemy_move(x) { x * 2 }\nfn enemy_hit(x) { x - 1 }\n");
    EXPECT_EQ(c("script_load", {S(enemy)}), "[true, , enemy]");
    EXPECT_EQ(c("script_functions"), "[enemy_hit, enemy_move]");
    EXPECT_EQ(c("enemy_move", {N(4)}), "8");
    EXPECT_EQ(c("script_call", {S("enemy_hit"), L({N(4)})}), "[true, 3]");
    EXPECT_EQ(c("script_call", {S("main_helper"), L({N(4)})}), "[false, no script function 'main_helper']");
    // The path in enemy stays the same, so the next load is a reload. The new text has no
    // enemy_hit, which must go, while enemy_move(4) changes from 4 * 2 = 8 to 4 * 3 = 12.
    file("enemy.tovu", "fn enemy_move(x) { x * 3 }\n");
    EXPECT_EQ(c("script_load", {S(enemy)}), "[true, , enemy]");
    EXPECT_EQ(c("script_functions"), "[enemy_move]");
    EXPECT_EQ(c("enemy_move", {N(4)}), "12");
    EXPECT_EQ(c("enemy_hit", {N(4)}).substr(0, 6), "error:");
}

TEST_F(ScriptBuiltins, ReloadingRemovesOnlyTheFileOwnFunctions) {
    const std::string boss = file("boss.tovu", "fn boss_walk() { 1 }\n");
    // The space becomes an underscore, so this file's prefix boss_ai_ also begins with boss_. A
    // reload of boss.tovu that removed functions by prefix would take boss_ai_think with it.
    const std::string boss_ai = file("boss ai.tovu", "fn boss_ai_think() { 2 }\n");
    EXPECT_EQ(c("script_load", {S(boss)}), "[true, , boss]");
    EXPECT_EQ(c("script_load", {S(boss_ai)}), "[true, , boss_ai]");
    EXPECT_EQ(c("script_load", {S(boss)}), "[true, , boss]");
    EXPECT_EQ(c("script_functions"), "[boss_ai_think, boss_walk]");
    EXPECT_EQ(c("boss_ai_think"), "2");
}

TEST_F(ScriptBuiltins, FailuresChangeNothing) {
    const std::string ok = file("unit.tovu", "fn unit_a() { 1 }\n");
    ASSERT_EQ(c("script_load", {S(ok)}), "[true, , unit]");
    struct Case {
        // An empty outcome stands for a parse error, of which only the start is compared. The last
        // row does load: the byte \xff turns into an underscore, so the name is x_ and its
        // functions start with x__.
        std::string name, text, outcome;
    } cases[] = {
        {"unit.tovu", "fn unit_a() { 5 }\nbind x = 3\n", "[false, a script may only contain fn definitions, unit]"},
        {"unit.tovu", "fn unit_b() { 1 }\nfn other() { 2 }\n",
         "[false, function 'other' must start with 'unit_' (every function in unit.tovu does), unit]"},
        {"main.tovu", "fn main_helper(x) { 0 }\n", "[false, 'main_helper' is already a function of the program, main]"},
        {"unit.tovu", "fn unit_a( { \n", ""},
        {"x\xff.tovu", "fn x__a() { 1 }\n", "[true, , x_]"},
    };
    for (const Case& cs : cases) {
        const std::string p = file(cs.name, cs.text);
        const std::string got = c("script_load", {S(p)});
        if (cs.outcome.empty())
            EXPECT_EQ(got.substr(0, 21), "[false, parse error: ") << got;
        else
            EXPECT_EQ(got, cs.outcome);
        // The unit_a loaded first must survive each row. In the first row the new body would give
        // 5, but the bind beside it rejects the whole file.
        EXPECT_EQ(c("unit_a"), "1");
    }
    EXPECT_EQ(c("main_helper", {N(1)}), "2");
    EXPECT_EQ(c("script_load", {S((dir / "gone.tovu").string())}),
              "[false, " + (dir / "gone.tovu").string() + ": No such file or directory, gone]");
    EXPECT_EQ(c("script_load", {S("")}), "[false, not a script file, ]");
    EXPECT_EQ(c("script_load"), "[false, not a script file, ]");
}

TEST_F(ScriptBuiltins, CallOutcomes) {
    // calc_nothing is not defined anywhere, yet the file loads. The call fails only when b is 0
    // and that branch runs.
    const std::string s = file("calc.tovu",
                               "fn calc_div(a, b) { if b == 0 { calc_nothing(a) } else { a / b } }\n"
                               "fn calc_early(a) { return a + 100 }\n");
    ASSERT_EQ(c("script_load", {S(s)}), "[true, , calc]");
    EXPECT_EQ(c("script_call", {S("calc_div"), L({N(6), N(3)})}), "[true, 2]");
    EXPECT_EQ(c("script_call", {S("calc_early"), L({N(1)})}), "[true, 101]");
    const std::string failed = c("script_call", {S("calc_div"), L({N(6), N(0)})});
    EXPECT_EQ(failed.substr(0, 8), "[false, ") << failed;
    // The failure was handed back as data, so it must not stay behind on the interpreter as an
    // error trace.
    EXPECT_FALSE(in->error_trace.has_value());
    EXPECT_EQ(c("script_call", {S("calc_div"), S("not a list")}).substr(0, 8), "[false, ");
}
