/*
 * Parses small programs, runs summarize_program on them and checks the function cards and
 * constants that come out. The tests pin the order of the cards, the names that mark an entry,
 * which expressions the call walk enters and how often, and the text of a constant. Several of
 * these rules differ from those of summarize_modules, so the two walks can't stand in for each
 * other.
 */
#include "viz/program_summary.h"

#include <cmath>

#include <gtest/gtest.h>

#include "viz_parse.h"

namespace tovu::viz {
namespace {

struct ParsedProgram {
    lang::Program items;
    ProgramSummary summary;
};

// The program is parsed into p.items first, because the summary is made from that member.
ParsedProgram program_of(const std::string& src) {
    ParsedProgram p{parse_viz_source(src), {}};
    p.summary = summarize_program(p.items);
    return p;
}

// Flattens the groups into one string, so order, names and counts are compared at once: f twice
// and then g gives "fx2 gx1 ", with the trailing space.
std::string card_groups(const FnCard& card) {
    std::string out;
    for (const CallGroup& g : card.groups) out += g.name + "x" + std::to_string(g.count) + " ";
    return out;
}

// Binds to a text, a list or another name give no constant, and a form gives no card.
TEST(VizProgramSummary, NothingToShow) {
    const auto p = program_of("use \"x\"\nbind s = \"text\"\nbind l = [1]\nbind i = s\nform P { x: num }\n");
    EXPECT_TRUE(p.summary.cards.empty());
    EXPECT_TRUE(p.summary.constants.empty());
}

TEST(VizProgramSummary, EntryCardsAndCardOrder) {
    const auto p = program_of("fn start() { 1 }\nbind start = do { print(1) }\nfn helper(a, b) { 1 }\n"
                              "bind main = do { 1 }\nbind 始 = do { 1 }\n");
    // The three binds fill cards 0 to 2 in source order, although fn start stands before them; the
    // two fn items follow as 3 and 4.
    ASSERT_EQ(p.summary.cards.size(), 5u);
    // Functions written with bind come first, then the fn items.
    EXPECT_EQ(p.summary.cards[0].name, "start");
    EXPECT_TRUE(p.summary.cards[0].is_entry);
    EXPECT_TRUE(p.summary.cards[1].is_entry);
    EXPECT_FALSE(p.summary.cards[2].is_entry);  // 始 is not an entry name here
    EXPECT_EQ(p.summary.cards[3].name, "start");
    EXPECT_FALSE(p.summary.cards[3].is_entry);  // an fn item never is
    EXPECT_EQ(p.summary.cards[4].params, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(p.summary.cards[4].groups.empty());
    EXPECT_EQ(p.summary.cards[4].tex_calls, 0u);

    for (const char* name : {"启", "main", "start", "시작", "inicio", "début", "anfang", "starten", "início",
                             "comenzar", "commencer", "начать", "начало", "เริ่ม"})
        EXPECT_TRUE(is_program_entry_name(name)) << name;
    for (const char* name : {"始", "始め", "Main", ""}) EXPECT_FALSE(is_program_entry_name(name)) << name;
}

// A while standing directly in the body is walked once ahead of the other statements and once in
// its place. With nothing between, the two walks merge into tick x 2; with print(1) before the
// loop they stay apart as tick, print, tick.
TEST(VizProgramSummary, DirectLoopsAreWalkedTwice) {
    const auto only = program_of("bind start = do { while 1 { tick() } }");
    EXPECT_EQ(card_groups(only.summary.cards[0]), "tickx2 ");
    EXPECT_TRUE(only.summary.cards[0].has_loop);
    const auto after = program_of("bind start = do { print(1) while 1 { tick() } }");
    EXPECT_EQ(card_groups(after.summary.cards[0]), "tickx1 printx1 tickx1 ");
}

TEST(VizProgramSummary, WhatTheWalkEnters) {
    const auto p = program_of(
        "fn a() { for i in f() { g() } }\n"
        "fn b() { if 1 { while 0 { h() } } }\n"
        "fn c() {\n bind m1 = match k() { _ => m() }\n bind m2 = x.n(o())\n bind m3 = [p(q())]\n"
        " bind m4 = r[s()]\n bind m5 = |z| t()\n}\n"
        "fn d() { f() g() f() }\n"
        "fn e() { f() f() g() vtex_star(1) audio_tone(2) }\n");
    const auto& cards = p.summary.cards;
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(card_groups(cards[0]), "fx1 gx1 ");
    // A for adds the calls of its range and body but does not set has_loop here.
    EXPECT_FALSE(cards[0].has_loop);
    // Nested in an if, the while is walked just once, yet it still sets the flag.
    EXPECT_EQ(card_groups(cards[1]), "hx1 ");
    EXPECT_TRUE(cards[1].has_loop);
    // Of the five binds only the list m3 is entered; calls inside the match, the method call, the
    // index and the lambda are left out.
    EXPECT_EQ(card_groups(cards[2]), "px1 qx1 ");
    EXPECT_EQ(card_groups(cards[3]), "fx1 gx1 fx1 ");
    EXPECT_EQ(card_groups(cards[4]), "fx2 gx1 vtex_starx1 audio_tonex1 ");
    EXPECT_EQ(cards[4].tex_calls, 1u);
    EXPECT_EQ(cards[4].audio_calls, 1u);
}

TEST(VizProgramSummary, ConstantTexts) {
    const auto p = program_of("bind A = 42\nbind B = 3.14159\nbind C = 0.5\nbind D = 1.0\nbind E = 2.005\n"
                              "bind F = 100000000000000000000\n");
    std::vector<std::string> got;
    for (const ConstEntry& c : p.summary.constants) got.push_back(c.name + "=" + c.value);
    // Whole numbers lose their decimals and others get two. 2.005 gives 2.00 because the nearest
    // double lies just below it, and 1e20 is held at the largest 64-bit integer.
    EXPECT_EQ(got, (std::vector<std::string>{"A=42", "B=3.14", "C=0.50", "D=1", "E=2.00", "F=9223372036854775807"}));
    EXPECT_EQ(constant_value_text(-0.0), "0");
    EXPECT_EQ(constant_value_text(-1e20), "-9223372036854775808");
    EXPECT_EQ(constant_value_text(std::nan("")), "NaN");
    EXPECT_EQ(constant_value_text(HUGE_VAL), "inf");
    EXPECT_EQ(constant_value_text(-HUGE_VAL), "-inf");
}

}  // namespace
}  // namespace tovu::viz
