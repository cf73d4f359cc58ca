/*
 * Drives the program runner, module loader, item registration and collect helpers from syntax
 * trees built by hand, so no real parser is involved. Runner tests build a Program, run it on an
 * Interpreter and then read the error text, the trace and the globals left behind. Module tests
 * write small files whose whole content is a key: the loader hands that content to fake_parse,
 * which looks up the prepared program in a shared map. Both the map entry and the file must
 * therefore exist before a load starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "ast_builders.h"
#include "builtins/core/format_text.h"
#include "runtime/collect.h"
#include "runtime/display.h"
#include "runtime/eval.h"
#include "runtime/interpreter.h"
#include "runtime/loader.h"
#include "runtime/runner.h"
#include "runtime/scope.h"

using namespace tovu::runtime;
using namespace tovu::testing_ast;
using tovu::lang::BinaryOp;
using tovu::lang::Program;

namespace {

// A fake front end: module texts map to prepared programs.
std::map<std::string, Program>& fake_sources() {
    // Static, so entries outlive the test that added them. Each module test uses its own keys;
    // assigning to a key already present replaces its program for the tests that follow.
    static std::map<std::string, Program> m;
    return m;
}
tovu::lang::ParseResult fake_parse(std::string_view src) {
    tovu::lang::ParseResult r;
    // The whole file text must equal the key, so even an added trailing newline would end in the
    // "unexpected text" error below.
    auto it = fake_sources().find(std::string(src));
    if (it == fake_sources().end()) r.error = "unexpected text";
    else r.items = it->second;
    return r;
}

// The parser hook is set through a free function, not on an Interpreter, so each test installs it
// and takes it out again.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_program_parser(&fake_parse);
        // The process id keeps parallel test processes apart, and the test name keeps tests within
        // one process apart, so no test finds another's module files.
        dir_ = std::filesystem::temp_directory_path() /
               ("tovu_mod_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        set_program_parser(nullptr);
        std::filesystem::remove_all(dir_);
    }
    // Parent folders come first because an ofstream does not create them; "sub/outer.tovu" depends
    // on this.
    void write(const std::string& rel, const std::string& text) {
        auto p = dir_ / rel;
        std::filesystem::create_directories(p.parent_path());
        // Binary mode keeps the bytes equal to the map key. The temporary stream closes at the end
        // of this statement, so the text is on disk before a loader opens the file.
        std::ofstream(p, std::ios::binary) << text;
    }
    std::filesystem::path dir_;
};

// The failing programs call functions that are not defined, so the name in the error shows which
// block was chosen as the entry.
TEST(Runner, EntrySelection) {
    struct Case {
        Program prog;
        const char* expect_error;  // "" for success
        const char* expect_x;      // display of global "ran" set by the entry... via trace
    };
    // main and start both present: start runs (start fails on purpose to show which ran)
    {
        Interpreter in;
        // main stands first here yet start must win: between these two names the choice goes by
        // name, not by source order.
        Program p = {bind_item("main", do_block({expr_stmt(call("main_ran", {}))})),
                     bind_item("start", do_block({expr_stmt(call("start_ran", {}))}))};
        EXPECT_EQ(run_program(in, p).value_or(""), "unknown function 'start_ran'");
        EXPECT_EQ(in.error_trace.value(), std::vector<std::string>{"start"});
    }
    // found as main: the trace still says start
    {
        Interpreter in;
        Program p = {bind_item("main", do_block({expr_stmt(call("boom", {}))}))};
        EXPECT_EQ(run_program(in, p).value_or(""), "unknown function 'boom'");
        EXPECT_EQ(in.error_trace.value(), std::vector<std::string>{"start"});
    }
    // a do block under another name, first in source order
    {
        Interpreter in;
        // zeta comes before alpha, so picking by sorted name would report 'alpha_ran' instead.
        Program p = {bind_item("zeta", do_block({expr_stmt(call("zeta_ran", {}))})),
                     bind_item("alpha", do_block({expr_stmt(call("alpha_ran", {}))}))};
        EXPECT_EQ(run_program(in, p).value_or(""), "unknown function 'zeta_ran'");
    }
    // Thai entry name
    {
        Interpreter in;
        Program p = {bind_item("เริ่ม", do_block({expr_stmt(num(1))}))};
        EXPECT_FALSE(run_program(in, p));
    }
}

TEST(Runner, Failures) {
    struct Case {
        Program prog;
        std::string expect;
    };
    // An empty program and one holding only plain values both lack an entry. The two return rows
    // show that a return is refused directly in the entry block and also when it has to travel out
    // of a loop first.
    const Case cases[] = {
        {{}, std::string(kNoEntryMessage)},
        {{bind_item("x", num(1)), bind_item("y", str("t"))}, std::string(kNoEntryMessage)},
        {{bind_item("start", do_block({ret(num(1))}))}, "unexpected top-level return"},
        {{bind_item("start", do_block({expr_stmt(while_expr(boolean(true), {ret(num(1))}))}))}, "unexpected top-level return"},
        {{bind_item("start", do_block({expr_stmt(id("nope"))}))}, "undefined: 'nope'"},
    };
    for (const auto& c : cases) {
        Interpreter in;
        // The "<ok>" fallback makes an unexpected success differ from every expected message.
        EXPECT_EQ(run_program(in, c.prog).value_or("<ok>"), c.expect);
        // Frames must be popped on the error path too, so a failed run leaves nothing on the
        // stack.
        EXPECT_TRUE(in.call_stack.empty());
    }
}

TEST(Runner, TraceKeepsTheDeepestCallAndTheFirstError) {
    Interpreter in;
    Program p = {fn_item("inner", {}, {expr_stmt(call("missing", {}))}),
                 fn_item("outer", {}, {expr_stmt(call("inner", {}))}),
                 bind_item("start", do_block({expr_stmt(call("outer", {}))}))};
    EXPECT_EQ(run_program(in, p).value_or(""), "unknown function 'missing'");
    // Names run from the outermost call inwards, ending at the function whose body failed.
    EXPECT_EQ(in.error_trace.value(), (std::vector<std::string>{"start", "outer", "inner"}));
    // a second failing run keeps the first trace
    Program p2 = {bind_item("start", do_block({expr_stmt(id("q"))}))};
    EXPECT_EQ(run_program(in, p2).value_or(""), "undefined: 'q'");
    // The second program calls no functions, so three names can only be the trace of the first
    // run.
    EXPECT_EQ(in.error_trace->size(), 3u);
}

TEST(Runner, TopLevelBindingsInAnyOrder) {
    Interpreter in;
    // b is written before the a it reads, so its value depends on a being worked out first: a = 1,
    // then b = 1 + 1 = 2.
    Program p = {bind_item("b", bin(BinaryOp::Add, id("a"), num(1))), bind_item("a", num(1)),
                 bind_item("bad", call("nope", {})),
                 bind_item("start", do_block({expr_stmt(bin(BinaryOp::Add, id("a"), id("b")))}))};
    EXPECT_FALSE(run_program(in, p));
    EXPECT_EQ(value_to_string(in.globals.at("a")), "1");
    EXPECT_EQ(value_to_string(in.globals.at("b")), "2");
    // A top-level binding that fails does not fail the run; it is just left out of the globals.
    EXPECT_EQ(in.globals.count("bad"), 0u);
    EXPECT_EQ(in.globals.count("start"), 0u);
    auto pending = collect_pending_globals(in.pending_globals);
    // The three are b, a and bad, with b first as in the source; the start block is not among
    // them.
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].first, "b");
}

// A binding met again moves to the later place: the entry search and the
// evaluation order see it there, as the compiled road's merged list does.
TEST(Runner, BindingBoundAgainTakesTheLaterPlace) {
    Interpreter in;
    Program p = {bind_item("run", do_block({expr_stmt(call("first_run", {}))})),
                 bind_item("x", num(1)),
                 bind_item("go", do_block({expr_stmt(call("go_ran", {}))})),
                 bind_item("run", do_block({expr_stmt(call("second_run", {}))})),
                 bind_item("x", num(3))};
    const auto err = run_program(in, p);
    ASSERT_TRUE(err);
    // With the second run binding moved behind go, go is the first do block. Had run kept its
    // first place, the error would name first_run or second_run.
    EXPECT_NE(err->find("go_ran"), std::string::npos) << *err;
    EXPECT_EQ(value_to_string(in.globals.at("x")), "3");
    auto pending = collect_pending_globals(in.pending_globals);
    // Only x is collected, although the pending table itself still holds the go and run blocks, as
    // the next check shows.
    ASSERT_EQ(pending.size(), 1u);
    std::vector<std::string> order;
    for (const auto& [name, e] : in.pending_globals.entries()) order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"go", "run", "x"}));
    EXPECT_NE(in.pending_globals.find("run"), nullptr);
}

TEST(Runner, DeepRecursionOnTheProgramThread) {
    // down has no base case, so only the depth limit can end it; the test needs an error returned
    // before the real stack runs out.
    Program p = {fn_item("down", {"n"}, {ret(call("down", {bin(BinaryOp::Add, id("n"), num(1))}))}),
                 bind_item("start", do_block({expr_stmt(call("down", {num(0)}))}))};
    auto out = run_program_in_new_interpreter(p, std::nullopt);
    EXPECT_EQ(out.error.value_or(""), "call depth limit exceeded");
    ASSERT_GT(out.trace.size(), 2u);
    EXPECT_EQ(out.trace[0], "start");
    EXPECT_EQ(out.trace[1], "down");
}

TEST_F(ModuleTest, UseFindsTovuFileFirstAndRegistersUnderAlias) {
    fake_sources()["util-tovu"] = {fn_item("f", {}, {ret(num(1))})};
    fake_sources()["util-bare"] = {fn_item("g", {}, {ret(num(2))})};
    write("util.tovu", "util-tovu");
    write("util", "util-bare");
    Interpreter in;
    in.base_dir = dir_.string();
    // The enclosing mod name and the alias are joined in nesting order: m, then u, then the
    // function f gives m::u::f.
    Program p = {Item{tovu::lang::ModItem{"m", {use_item("util", "u")}}}};
    ASSERT_FALSE(interp_load_program(in, p));
    EXPECT_EQ(in.functions.count("m::u::f"), 1u);
    EXPECT_EQ(in.functions.count("g"), 0u);
}

TEST_F(ModuleTest, ModuleLoadedOnceWhateverTheAlias) {
    fake_sources()["lib-src"] = {fn_item("f", {}, {ret(num(1))})};
    write("lib.tovu", "lib-src");
    Interpreter in;
    in.base_dir = dir_.string();
    // The first use registers f without a prefix. The second finds the module already loaded and
    // registers nothing, so l::f never appears.
    Program p = {use_item("lib"), use_item("lib", "l")};
    ASSERT_FALSE(interp_load_program(in, p));
    EXPECT_EQ(in.functions.count("f"), 1u);
    EXPECT_EQ(in.functions.count("l::f"), 0u);
    EXPECT_EQ(in.loaded_modules.size(), 1u);
    EXPECT_FALSE(in.base_dir != dir_.string());
}

TEST_F(ModuleTest, NestedUseResolvesAgainstTheModuleFolder) {
    fake_sources()["outer-src"] = {use_item("inner", "i")};
    fake_sources()["inner-src"] = {fn_item("h", {}, {ret(num(3))})};
    write("sub/outer.tovu", "outer-src");
    write("sub/inner.tovu", "inner-src");
    Interpreter in;
    in.base_dir = dir_.string();
    // inner.tovu exists only in sub, so looking it up from the starting folder would fail. The
    // aliases stack the same way as the folders: o, then i, then h.
    ASSERT_FALSE(interp_load_program(in, {use_item("sub/outer", "o")}));
    EXPECT_EQ(in.functions.count("o::i::h"), 1u);
}

TEST_F(ModuleTest, Failures) {
    write("broken.tovu", "not a program");
    std::filesystem::create_directories(dir_ / "folder");
    // One interpreter serves all three failures, so a failed load must not disturb the next one.
    Interpreter in;
    in.base_dir = dir_.string();
    EXPECT_EQ(interp_load_program(in, {use_item("missing")}).value_or(""), "use: cannot find module 'missing'");
    EXPECT_EQ(interp_load_program(in, {use_item("broken")}).value_or(""),
              "use: parse error in '" + (dir_ / "broken.tovu").string() + "': unexpected text");
    // A folder matches the module name during the search and fails only when it is read, so the
    // error differs from the one for a module that is not found.
    auto folder = interp_load_program(in, {use_item("folder")}).value_or("");
    // rfind from position 0 is a starts-with test; the reason after the colon is left unchecked.
    EXPECT_EQ(folder.rfind("use: failed to read '" + (dir_ / "folder").string() + "': ", 0), 0u) << folder;
}

TEST(Registration, EnumsFormsAndModules) {
    Interpreter in;
    auto choose = Item{tovu::lang::ChooseItem{"Shape", {{"Circle", 1}, {"Dot", 0}}}};
    auto form = Item{tovu::lang::FormItem{"P", {"x", "y"}}};
    ASSERT_FALSE(register_item(in, "", choose));
    ASSERT_FALSE(register_item(in, "", form));
    EXPECT_EQ(in.variant_defs.count("Circle"), 1u);
    EXPECT_EQ(in.variant_defs.count("Shape::Circle"), 1u);
    // Each variant is stored under its short and its qualified name: Circle, Shape::Circle, Dot
    // and Shape::Dot.
    EXPECT_EQ(in.variant_defs.size(), 4u);
    EXPECT_EQ(in.struct_defs.size(), 1u);
    Interpreter in2;
    ASSERT_FALSE(register_item(in2, "", Item{tovu::lang::ModItem{"geo", {choose, form}}}));
    EXPECT_EQ(in2.variant_defs.count("geo::Shape::Circle"), 1u);
    EXPECT_EQ(in2.struct_defs.count("geo::P"), 1u);
    // A form inside a module is reachable by its bare name as well as by geo::P.
    EXPECT_EQ(in2.struct_defs.count("P"), 1u);
    // a payload-less variant resolves as a value by name
    Scope scope;
    auto v = resolve_name(in, "Shape::Dot", scope);
    ASSERT_TRUE(v);
    EXPECT_EQ(value_debug(v.value()), "Variant { enum_name: \"Shape\", variant: \"Dot\", payload: [] }");
    // Circle carries one payload item, so its name alone is not a value.
    EXPECT_FALSE(resolve_name(in, "Circle", scope));
}

TEST(CollectSteps, Table) {
    // The brackets make empty pieces visible and countable.
    auto texts = [](const std::vector<Value>& vs) {
        std::string s;
        for (const auto& v : vs) s += "<" + value_to_string(v) + ">";
        return s;
    };
    EXPECT_EQ(texts(split_collect("a,,b,", ",")), "<a><><b><>");
    EXPECT_EQ(texts(split_collect("abc", ",")), "<abc>");
    // At one byte and at longer separators: empty pieces at both ends and
    // between, an empty text, pieces of multi-byte characters.
    struct SplitCase {
        const char *text, *sep, *pieces;
    };
    // Every separator found adds one piece. Matches are taken from the left without overlap: "aaa"
    // by "aa" matches at 0 and leaves "a", while "aaaa" matches at 0 and 2 and leaves three empty
    // pieces. An empty separator returns the text whole.
    const SplitCase splits[] = {
        {"", ",", "<>"},           {",", ",", "<><>"},         {",,a", ",", "<><><a>"},
        {"é,ü,", ",", "<é><ü><>"}, {"x\n", "\n", "<x><>"},     {"a::b:::c", "::", "<a><b><:c>"},
        {"naïve", "ï", "<na><ve>"}, {"aaa", "aa", "<><a>"},     {"aaaa", "aa", "<><><>"},
        {"ab", "abc", "<ab>"},      {"ab", "ab", "<><>"},        {"a,b", "", "<a,b>"},
        {"a piece longer than a short text|b", "|", "<a piece longer than a short text><b>"},
    };
    for (const SplitCase& c : splits) EXPECT_EQ(texts(split_collect(c.text, c.sep)), c.pieces) << c.text;
    // Joined: lists of texts only (measured first) and lists holding any
    // other kind (each item shown as it is displayed), by separators of no
    // byte, one byte, several bytes and a multi-byte character.
    struct JoinCase {
        std::vector<Value> items;
        const char *sep, *text;
    };
    // Separators stand only between items, so an empty item still counts: "a", "" and "b" by "::"
    // give "a::::b". An empty list and a list of one empty text both give an empty result.
    const JoinCase joins[] = {
        {{}, ",", ""},
        {{Value::str("")}, ",", ""},
        {{Value::str(""), Value::str("")}, ",", ","},
        {{Value::str("a"), Value::str(""), Value::str("b")}, "::", "a::::b"},
        {{Value::str("é"), Value::str("日本")}, "ï", "éï日本"},
        {{Value::str("a"), Value::str("b")}, "", "ab"},
        {{Value::str("a piece longer than a short text"), Value::str("b")}, " ", "a piece longer than a short text b"},
        {{Value::str("x"), Value::number(4), Value::boolean(true), Value::unit()}, "-", "x-4-true-()"},
        {{Value::number(2.5), Value::str("y")}, ", ", "2.5, y"},
        {{Value::list({Value::str("n"), Value::number(1)}), Value::str("z")}, " ", "[n, 1] z"},
    };
    for (const JoinCase& c : joins) EXPECT_EQ(join_display(c.items, c.sep), c.text) << c.text;
    // A separator with no bytes behind it (the JIT road's `join(xs)`).
    EXPECT_EQ(join_display({Value::str("a"), Value::str("b")}, std::string_view()), "ab");
    EXPECT_EQ(mnemonic_collect_words("  one \t two  "), (std::vector<std::string>{"one", "two"}));
    // Lines are trimmed, including the carriage return, and collecting stops at the first empty
    // line, so "three" is not returned.
    EXPECT_EQ(stt_collect_items("one\r\n two \n\nthree"), (std::vector<std::string>{"one", "two"}));
    // Text is read two characters at a time and a pair that is not hex is skipped: "zz" is dropped
    // and "11" gives 0x11.
    EXPECT_EQ(hex_pairs_collect("zz11"), (std::vector<std::uint8_t>{0x11}));
    // The odd last character has no partner and is dropped.
    EXPECT_EQ(hex_pairs_collect("abc"), (std::vector<std::uint8_t>{0xab}));
    // A leading plus is accepted as a sign, so this pair reads as 0x0f instead of being skipped.
    EXPECT_EQ(hex_pairs_collect("+f"), (std::vector<std::uint8_t>{0x0f}));
    EXPECT_EQ(upnp_collect_items("10.0.x.1"), (std::vector<std::uint8_t>{10, 0, 1}));
    // 256 does not fit in a byte, so the part is dropped, not wrapped to 0.
    EXPECT_EQ(upnp_collect_items("256.1.1.1"), (std::vector<std::uint8_t>{1, 1, 1}));
    // Commas and blanks both separate, and a run of them yields no extra number.
    EXPECT_EQ(convert_svg_collect_points("1,2 3 ,, 4.5"), (std::vector<float>{1, 2, 3, 4.5f}));
    // Arguments that are not numbers are skipped, not turned into zero, so later values move up.
    EXPECT_EQ(collect_f32_args({Value::number(1), Value::str("x"), Value::number(2.5)}), (std::vector<float>{1, 2.5f}));
    // Splitting goes by character, not by byte: the two bytes of é stay together.
    EXPECT_EQ(texts(collect_char_values("héllo")), "<h><é><l><l><o>");
}

}  // namespace
