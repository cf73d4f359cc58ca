/*
 * Checks how free text is turned into key and value pairs, from two sources: words typed by a
 * person and a JSON-like reply. Both readers return the pairs as a list, which is searched for
 * prompts, where other pairs may stand beside the expected one, and compared by position for
 * replies, where order and count matter. A last test covers the phrase that names the register of
 * a set of notes.
 */
#include "compose/prompt_words.h"

#include <gtest/gtest.h>

namespace tovu::compose {
namespace {

using Pair = std::pair<std::string, std::string>;

bool has_pair(const SpecPairs& pairs, const Pair& p) { return std::find(pairs.begin(), pairs.end(), p) != pairs.end(); }
bool has_key(const SpecPairs& pairs, std::string_view key) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.first == key; });
}

// One prompt can give several pairs, so some texts appear twice with different expectations. Key
// names come out in lower case, and a key without a mode is major. Numerals keep their case, which
// tells minor from major, and lose the commas, dashes and full stop between them.
TEST(PromptWords, PairsFromPlainWords) {
    struct Case {
        const char* text;
        Pair expected;
    } cases[] = {
        {"an 8 bar loop", {"bars", "8"}},
        {"an 8-bar loop", {"bars", "8"}},
        {"a 16bar loop", {"bars", "16"}},
        {"something in f# minor", {"key", "f# minor"}},
        {"in the key of f", {"key", "f major"}},
        {"key of Bb minor please", {"key", "bb minor"}},
        {"a minor-ish mood, minor", {"mode", "minor"}},
        {"play vi, IV, I, V7 twice", {"prog", "vi IV I V7"}},
        {"i – VI – III – VII.", {"prog", "i VI III VII"}},
        {"deep house groove", {"style", "deep house"}},
        {"deep house groove", {"kind", "drums"}},
        {"hyperpop lead", {"style", "hyperpop"}},
        {"a driving bass", {"density", "0.8"}},
        {"a driving bass", {"feel", "driving"}},
        {"off-beat stabs", {"feel", "offbeat"}},
        {"euclidean groove", {"pattern", "euclid"}},
        {"bright arp", {"range", "high"}},
        {"deep in the register", {"range", "low"}},
        {"seed 42", {"seed", "42"}},
        {"four on the floor", {"pattern", "fourfloor"}},
        {"a shuffle", {"swing", "0.5"}},
        {"3 octaves", {"octaves", "3"}},
        {"arp down", {"order", "down"}},
        {"in 1/16 steps", {"rate", "1/16"}},
        {"fast chords", {"cpb", "2"}},
        {"a slow chord pad", {"cpb", "0.5"}},
        {"dark melody", {"contour", "fall"}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(has_pair(read_prompt_words(c.text), c.expected)) << c.text << " -> " << c.expected.first;
}

TEST(PromptWords, WhatDoesNotCount) {
    EXPECT_FALSE(has_key(read_prompt_words("8bars"), "bars"));
    EXPECT_FALSE(has_key(read_prompt_words("vi then IV"), "prog"));
    // Two numerals in a row are too few to count as a progression.
    EXPECT_FALSE(has_key(read_prompt_words("vi IV"), "prog"));
    EXPECT_FALSE(has_key(read_prompt_words("hyperpop"), "kind"));
    // Style words match whole words only, so the "pop" inside "hyperpop" is not found.
    EXPECT_FALSE(has_pair(read_prompt_words("hyperpop"), {"style", "pop"}));
    // Here "minor" belongs to the key and gives no mode pair; standing apart from a key it does.
    EXPECT_FALSE(has_key(read_prompt_words("f# minor"), "mode"));
}

TEST(PromptWords, ReplyPairs) {
    // Names are matched without regard to case and replaced by the spec's own: Role becomes kind,
    // Rhythm becomes feel. An array is joined with spaces, and nested objects are flattened in
    // reading order.
    const SpecPairs p = parse_part_spec_text(
        R"({"Role": "Bass", "progression": ["i", "VI", "III", "VII"], "bars": 8, "ok": true, "x": null,)"
        R"( "nested": {"Rhythm": "swing", "deep": {"scale": "E minor"}}, "num": -1.5e3})");
    ASSERT_GE(p.size(), 5u);
    EXPECT_EQ(p[0], (Pair{"kind", "Bass"}));
    EXPECT_EQ(p[1], (Pair{"prog", "i VI III VII"}));
    EXPECT_EQ(p[2], (Pair{"bars", "8"}));
    EXPECT_EQ(p[3], (Pair{"feel", "swing"}));
    EXPECT_EQ(p[4], (Pair{"key", "E minor"}));
    EXPECT_EQ(p[5], (Pair{"num", "-1.5"}));
    // true and null leave no pair, nor do the two nested objects themselves.
    EXPECT_EQ(p.size(), 6u);
}

TEST(PromptWords, ReplyEscapesAreDecoded) {
    // In a raw string the escapes reach the parser as typed, while the expected values below are
    // ordinary literals already holding the characters. The last value is a surrogate pair:
    // 0x10000 + 0x3d * 0x400 + 0x200 = 0x1F600.
    const SpecPairs p = parse_part_spec_text(R"({"prog": "ii\u00b0 V i", "a\"b": "x\ny", "smile": "\ud83d\ude00"})");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].second, "ii\u00b0 V i");
    EXPECT_EQ(p[1], (Pair{"a\"b", "x\ny"}));
    EXPECT_EQ(p[2].second, "\U0001F600");
    // A reply cut off inside a value still gives its pair; one cut off inside a name gives
    // nothing.
    EXPECT_TRUE(parse_part_spec_text(R"({"key": "C)").empty() == false);
    EXPECT_TRUE(parse_part_spec_text(R"({"unterminated)").empty());
    // The text ends right after a backslash, so there is no escaped character left to read.
    EXPECT_TRUE(parse_part_spec_text("\"k\\").empty());
}

TEST(PromptWords, RegisterPhrase) {
    auto notes = [](std::initializer_list<int> keys) {
        std::vector<music::TheoryNote> out;
        for (int k : keys) out.push_back({0, 1, 1, static_cast<std::uint8_t>(k)});
        return out;
    };
    EXPECT_EQ(register_phrase(notes({60, 64, 67, 72})), "middle register");
    EXPECT_EQ(register_phrase(notes({76})), "high register");
    // The average, 45.5, is below the 47 that counts as low on its own, so a wide spread is named
    // by both its ends.
    EXPECT_EQ(register_phrase(notes({30, 61})), "low-middle register");
    EXPECT_EQ(register_phrase(notes({47})), "low register");
}

}  // namespace
}  // namespace tovu::compose
