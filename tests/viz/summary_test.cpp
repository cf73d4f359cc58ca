/*
 * Parses source text, condenses it with summarize_modules and checks the resulting functions,
 * declarations, uses and legend line. The call walk is followed through nested expressions, and
 * neighbouring calls of the same name merge into one group. The remaining tests cover the sums per
 * kind, entry names, value texts, and which modules are kept.
 */
#include "viz/ast_summary.h"

#include <cmath>

#include <gtest/gtest.h>

#include "viz_parse.h"

namespace tovu::viz {
namespace {

struct Summarized {
    lang::Program items;
    RenderContext ctx;
};

// The module refers to s.items by address, so the program has to be parsed into that member before
// summarize_modules reads it. The directory in the default path is there to be cut off.
Summarized summarize_source(const std::string& src, std::string path = "dir/main.tovu") {
    Summarized s{parse_viz_source(src), {}};
    s.ctx = summarize_modules("t", {SourceModule{std::move(path), &s.items}});
    return s;
}

// Writes the groups as name, x and count with a trailing space, which makes their order part of
// the comparison.
std::string group_line(const FnSummary& fn) {
    std::string out;
    for (const CallGroup& g : fn.calls) out += g.name + "x" + std::to_string(g.count) + " ";
    return out;
}

// A group ends as soon as another name is called, so the last g starts a new group instead of
// raising the first to 3.
TEST(VizSummary, GroupsNeighbouringCallsOnly) {
    const auto s = summarize_source("fn f() { g() g() h() g() }");
    ASSERT_EQ(s.ctx.modules.size(), 1u);
    ASSERT_EQ(s.ctx.modules[0].fns.size(), 1u);
    EXPECT_EQ(group_line(s.ctx.modules[0].fns[0]), "gx2 hx1 gx1 ");
}

TEST(VizSummary, WalkOrderOfNestedCalls) {
    const auto s = summarize_source(
        "fn f(x) {\n"
        "    a(b(1), [c()])\n"
        "    x.m1().m2(d())\n"
        "    make()(e())\n"
        "    if p() { q() } else if r() { t() } else { u() }\n"
        "    match v() { 1 => w(), _ => y() }\n"
        "    bind k = |z| z2(z)\n"
        "    return std::ret_me(1)\n"
        "}");
    const FnSummary& fn = s.ctx.modules[0].fns[0];
    // A called name is recorded before its arguments, but a method comes after its receiver: a, b,
    // c, then m1, m2, d. Conditions and match subjects precede their branches, lambda bodies are
    // entered, and std::ret_me is recorded by its last part.
    EXPECT_EQ(group_line(fn),
              "ax1 bx1 cx1 m1x1 m2x1 dx1 makex1 ex1 px1 qx1 rx1 tx1 ux1 vx1 wx1 yx1 z2x1 ret_mex1 ");
    EXPECT_EQ(fn.params, (std::vector<std::string>{"x"}));
    EXPECT_FALSE(fn.has_loop);
}

// Both for and while set the flag, even when the loop sits in a lambda passed as an argument, as
// in b.
TEST(VizSummary, LoopsAnywhereSetTheFlag) {
    const auto s = summarize_source(
        "fn a() { for i in 0..3 { print(i) } }\n"
        "fn b() { run(|x| do { while x < 1 { x } }) }\n"
        "fn c() { print(1) }\n");
    const auto& fns = s.ctx.modules[0].fns;
    ASSERT_EQ(fns.size(), 3u);
    EXPECT_TRUE(fns[0].has_loop);
    EXPECT_TRUE(fns[1].has_loop);
    EXPECT_FALSE(fns[2].has_loop);
}

TEST(VizSummary, KindSumsAndEntryNames) {
    const auto s = summarize_source(
        "bind start = do { vtex_rings(1) vtex_rings(2) audio_tone(1) blake3(\"x\") rb_step() nn_run() tex_x() }\n"
        "fn main2() { 1 }\n"
        "mod m { fn main() { 1 } }\n");
    const auto& fns = s.ctx.modules[0].fns;
    ASSERT_EQ(fns.size(), 3u);
    EXPECT_EQ(fns[0].name, "start");
    EXPECT_TRUE(fns[0].is_entry);
    EXPECT_TRUE(fns[0].params.empty());
    // The five sums add up to 6 for seven calls, so a call may count towards none of them.
    EXPECT_EQ(fns[0].tex_calls, 2u);
    EXPECT_EQ(fns[0].audio_calls, 1u);
    EXPECT_EQ(fns[0].crypto_calls, 1u);
    EXPECT_EQ(fns[0].physics_calls, 1u);
    EXPECT_EQ(fns[0].ai_calls, 1u);
    EXPECT_FALSE(fns[1].is_entry);
    // A function in a mod carries the module's name in front, while the entry check still
    // recognises its plain main.
    EXPECT_EQ(fns[2].name, "m::main");
    EXPECT_TRUE(fns[2].is_entry);
    // The name set holds plain names, not the ones prefixed with a module.
    EXPECT_EQ(s.ctx.fn_name_set.count("main"), 1u);
    EXPECT_EQ(s.ctx.fn_name_set.count("m::main"), 0u);
    EXPECT_EQ(astviz_legend(s.ctx.modules), "1 files \xC2\xB7 3 fns \xC2\xB7 2 vtex \xC2\xB7 1 audio \xC2\xB7 1 crypto "
                                            "\xC2\xB7 1 physics \xC2\xB7 1 ai");

    for (const char* name : {"main", "start", "启", "始", "시작", "始め", "inicio", "início", "début", "anfang",
                             "starten", "comenzar", "commencer", "начать", "начало", "เริ่ม"})
        EXPECT_TRUE(is_entry_name(name)) << name;
    // Names are compared whole and with their case.
    for (const char* name : {"Main", "main2", "", "Start"}) EXPECT_FALSE(is_entry_name(name)) << name;
}

TEST(VizSummary, DeclarationsAndUses) {
    const auto s = summarize_source(
        "use \"state\"\n"
        "bind A = 42\n"
        "bind B = 0.5\n"
        "bind C = \"text\"\n"
        "bind D = [1, 2]\n"
        "bind E = true\n"
        "bind F = 100000000000000000000\n"
        "bind H = x\n"
        "form Point { x: num, y: num }\n"
        "choose Shape { Circle(num), Empty }\n");
    const auto& m = s.ctx.modules[0];
    EXPECT_TRUE(m.fns.empty());
    std::vector<std::string> lines;
    for (const DeclSummary& d : m.decls) lines.push_back(d.name + "=" + d.text);
    // Strings, lists and other expressions shrink to an ellipsis, while numbers and booleans keep
    // their value. Forms and choices list the names of fields and variants without their types.
    EXPECT_EQ(lines, (std::vector<std::string>{"A=42", "B=0.50", "C=\"…\"", "D=[…]", "E=true",
                                               "F=9223372036854775807", "H=…", "Point=form {x, y}",
                                               "Shape=choose {Circle | Empty}"}));
    EXPECT_EQ(m.uses, (std::vector<std::string>{"state"}));
}

TEST(VizSummary, NumberTexts) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{42, "42"}, {-0.0, "0"}, {3.14159, "3.14"}, {0.5, "0.50"}, {2.005, "2.00"},
                          {1e20, "9223372036854775807"}, {-1e20, "-9223372036854775808"}, {1.0, "1"},
                          {std::nan(""), "NaN"}, {HUGE_VAL, "inf"}, {-HUGE_VAL, "-inf"}};
    for (const Case& c : cases) {
        lang::Expr e;
        // The node is built by hand, so NaN, infinities and negative zero reach decl_value_text
        // without going through the parser.
        e.node = lang::NumberExpr{c.value};
        EXPECT_EQ(decl_value_text(e), c.text) << c.value;
    }
}

TEST(VizSummary, ModuleNamesAndEmptyModules) {
    EXPECT_EQ(module_file_name("C:\\proj\\x.tovu"), "x.tovu");
    EXPECT_EQ(module_file_name("a/b/c.tovu"), "c.tovu");
    EXPECT_EQ(module_file_name("plain.tovu"), "plain.tovu");
    // A path ending in a separator has an empty last part, and no earlier part is used in its
    // place.
    EXPECT_EQ(module_file_name("dir/"), "");

    const lang::Program empty;
    const auto only_use = parse_viz_source("use \"x\"");
    const auto ctx = summarize_modules("t", {{"a/empty.tovu", &empty}, {"b\\u.tovu", &only_use}});
    // The module without items is dropped, while a single use line is enough to keep the other.
    ASSERT_EQ(ctx.modules.size(), 1u);
    EXPECT_EQ(ctx.modules[0].name, "u.tovu");
    // Files and functions are written even at zero; the sums per kind appear only when there is
    // something to count.
    EXPECT_EQ(astviz_legend(ctx.modules), "1 files \xC2\xB7 0 fns");
    EXPECT_EQ(astviz_legend({}), "0 files \xC2\xB7 0 fns");
}

}  // namespace
}  // namespace tovu::viz
