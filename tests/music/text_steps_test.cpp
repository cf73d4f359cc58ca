/*
 * Checks the small text and step helpers behind composing: rhythm text, labels, string readers,
 * slot and grid arithmetic, note ordering, and seeded random choices. Most checks feed a literal
 * input to one function and compare the whole result, edge cases included. The checks on random
 * draws run two generators from one seed and compare their states afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "music/compose_steps.h"
#include "music/small_helpers.h"
#include "music/step_copies.h"

namespace tovu::music {
namespace {

std::string steps_text(const std::vector<std::uint8_t>& s) {
    std::string out;
    for (auto b : s) out += b ? 'x' : '.';
    return out;
}

// The five hits in 16 steps fall at 0, 4, 7, 10 and 13, which is i * 16 / 5 rounded up. A third
// number turns the pattern to the right. More hits than steps fill every step, and zero steps
// become one. A lone "x" is not a pattern, though "x." is.
TEST(RhythmText, NamedEuclidAndLiteral) {
    const std::pair<const char*, const char*> cases[] = {
        {"euclid:3,8", "x..x..x."}, {"euclid:3,8,1", ".x..x..x"}, {"euclid:5 16", "x...x..x..x..x.."},
        {"euclid:5/16", "x...x..x..x..x.."}, {"euclid:9,4", "xxxx"}, {"euclid:0,8", "........"},
        {"euclid:3,0", "x"},        {"euclid:x", ""},             {"euclid:3", ""},
        {"  Pulse ", "x...x...x...x..."}, {"x", ""}, {"x.", "x."}, {"x-x-", "x.x."}, {"x..o", ""},
        {"all", ""},                {"gallop", "x.xxx.xxx.xxx.xx"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(steps_text(parse_rhythm_text(text)), want) << text;
    // The step count is capped at 64.
    EXPECT_EQ(parse_rhythm_text("euclid:3,100").size(), 64u);
}

TEST(SmallHelpers, LabelsAndReaders) {
    EXPECT_EQ(harmony_line_label({0, -9, 0}), "interval below");
    // A distance of zero counts as above.
    EXPECT_EQ(harmony_line_label({0, 0, 0}), "unison above");
    EXPECT_EQ(harmony_line_label({0, -7, 0}), "octave below");
    EXPECT_EQ(harmony_line_label({0, 2, 0}), "third above");
    EXPECT_EQ(harmony_line_label({1, 0, 3}), "chord tone 3 below");
    EXPECT_EQ(harmony_line_label({2, 0, 0}), "chord root bass");
    EXPECT_EQ(harmony_line_label({3, 0, 0}), "counter line");
    // A 1 joins a syllable to the next one and a 0 ends the word; on the last syllable the 1 adds
    // nothing.
    EXPECT_EQ(join_lyric_syllables({{"hel", 1}, {"lo", 0}, {"world", 1}}), "hello world");
    EXPECT_EQ(join_lyric_syllables({}), "");
    std::u32string s = U"x\"a\\nb\\\"c\"y";
    // Reading starts on the opening quote and leaves the position just past the closing one, here
    // on the final y.
    std::size_t pos = 1;
    EXPECT_EQ(read_json_string(s, pos), "a\nb\"c");
    EXPECT_EQ(pos, s.size() - 1);
    std::u32string degree = U"\"vii\\u00b0 \\q\\ud834\\udd1e\"";
    pos = 0;
    EXPECT_EQ(read_json_string(degree, pos), "vii\u00b0 q\U0001D11E");
    EXPECT_EQ(pos, degree.size());
    std::u32string open = U"\"abc\\";
    pos = 0;
    EXPECT_EQ(read_json_string(open, pos), "abc\\");  // a lone last backslash is kept
    EXPECT_EQ(pos, open.size());
    std::vector<std::string> names;
    std::vector<float> values;
    std::unordered_map<std::string, std::size_t> index;
    EXPECT_EQ(intern_script_variable("a", 1, names, values, index), 0u);
    EXPECT_EQ(intern_script_variable("b", 2, names, values, index), 1u);
    // A known name returns its existing slot and keeps its first value, so the 5 is not stored.
    EXPECT_EQ(intern_script_variable("a", 5, names, values, index), 0u);
    EXPECT_EQ(values, (std::vector<float>{1, 2}));
    EXPECT_EQ(script_line_error(0, "bad"), "line 1: bad");
}

TEST(StepCopies, Table) {
    std::vector<std::uint64_t> slots;
    // Slot i takes the order's entry at i modulo the count. The range 4 to 6 below therefore
    // starts at entry 1, not at entry 0.
    cycle_order_over_slots({2, 0, 1}, 3, 0, 7, slots);
    EXPECT_EQ(slots, (std::vector<std::uint64_t>{2, 0, 1, 2, 0, 1, 2}));
    slots.clear();
    cycle_order_over_slots({2, 0, 1}, 3, 4, 6, slots);
    EXPECT_EQ(slots, (std::vector<std::uint64_t>{0, 1}));
    // An empty range reads neither the count nor the order (both would fail).
    slots.clear();
    cycle_order_over_slots({}, 0, 5, 5, slots);
    EXPECT_TRUE(slots.empty());
    std::vector<std::int64_t> grid;
    // Positions are eighths of a beat, with halves rounded away from zero: 1.3 * 8 = 10.4 gives
    // 10, and -0.5 gives -1. NaN becomes 0, and a value too large for the type stops at its
    // maximum.
    note_grid_positions({{0.0625, 1, 1, 60}, {-0.0625, 1, 1, 60}, {0.06, 1, 1, 60}, {1.3, 1, 1, 60},
                         {std::nan(""), 1, 1, 60}, {1e30, 1, 1, 60}},
                        grid);
    EXPECT_EQ(grid, (std::vector<std::int64_t>{1, -1, 0, 10, 0, INT64_MAX}));
    std::vector<std::string> lines;
    note_text_lines({{1, 0.5, 0.8, 60}}, lines);
    EXPECT_EQ(lines, std::vector<std::string>{"1.000,0.500,60,0.80"});
    std::size_t pos = 0;
    const std::vector<double> times{0, 0.01, 2, 3.995};
    // The first two times lie too close to the start, so 2 is found at index 2 and the position
    // moves one past it. The next call rejects 3.995 as too close to the end at 4.
    EXPECT_TRUE(next_interior_time(times, pos, 4));
    EXPECT_EQ(pos, 3u);
    EXPECT_FALSE(next_interior_time(times, pos, 4));
    EXPECT_EQ(pos, 4u);
    std::size_t none = 0;
    EXPECT_FALSE(next_interior_time({}, none, 4));
    EXPECT_EQ(spans_covered_by_template({"low"}, {{"intro", 0, 0.05}, {"intro", 2, 2.04}, {"intro", 2, 1}}),
              (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(spans_covered_by_template({"any"}, {}).empty());
    // Indices from 25 upwards share the letter Z.
    EXPECT_EQ(section_letters({0, 1, 24, 25, 300}), (std::vector<char32_t>{U'A', U'B', U'Y', U'Z', U'Z'}));
}

TEST(ComposeSteps, Orderings) {
    std::vector<StartKey> notes{{0.0, 60}, {-0.0, 60}, {std::nan(""), 50}, {1, 40}};
    std::vector<std::size_t> idx{0, 1, 2, 3};
    sort_clip_note_indices_by_start_then_key(idx, notes);
    // Negative zero sorts before positive zero and NaN comes last, so even these starts have a
    // fixed order.
    EXPECT_EQ(idx, (std::vector<std::size_t>{1, 0, 3, 2}));
    std::vector<TheoryNote> t{{1, 1, 1, 64}, {0, 1, 1, 62}, {0, 1, 1, 60}};
    sort_theory_notes_by_start(t);
    // The two notes at start 0 keep their input order, 62 before 60, until the key is compared as
    // well.
    EXPECT_EQ(t[0].key, 62);
    sort_theory_notes_by_start_then_key(t);
    EXPECT_EQ(t[0].key, 60);
}

TEST(ComposeSteps, PatternsPitchesAndDraws) {
    const std::vector<RhythmPattern> bank{{{2.505, 1}}, {{0.745, 1}}, {{0.735, 1}}, {}};
    EXPECT_EQ(keep_offbeat_patterns(bank).size(), 2u);
    EXPECT_EQ(keep_onbeat_patterns({{{0, 1}, {0.5, 1}}, {{0, 1}, {0.5, 1}, {1.5, 1}}, {}}).size(), 2u);
    // Both ends of the range are included.
    EXPECT_EQ(scale_keys_in_range({0, 0}, 60, 72), (std::vector<std::uint8_t>{60, 62, 64, 65, 67, 69, 71, 72}));
    EXPECT_EQ(scale_keys_in_range({1, 9}, 57, 60), (std::vector<std::uint8_t>{57, 59, 60}));
    EXPECT_TRUE(scale_keys_in_range({0, 0}, 70, 60).empty());
    EXPECT_EQ(chord_keys_in_range(2, 1, 60, 70), (std::vector<std::uint8_t>{62, 65, 69}));
    // Equal seeds make b a draw counter for a: if the states match after one manual draw, the
    // function drew exactly once. An extra draw would change everything later taken from the same
    // generator.
    ComposeRng a{7}, b{7};
    const auto hits = gate_hits(0, 4, 1.0, a);
    b.next();
    EXPECT_EQ(a.state, b.state);  // one draw, for step 1
    EXPECT_EQ(hits.front().start, 0);
    for (const auto& h : hits) EXPECT_NE(h.start, 0.75);
    ComposeRng c{9}, d{9};
    random_melody_steps(5, c);
    // Five melody steps cost ten draws, two for each step.
    for (int i = 0; i < 10; ++i) d.next();
    EXPECT_EQ(c.state, d.state);
    ComposeRng e{3};
    for (std::size_t i : random_tone_indices(0, 16, 3, e)) EXPECT_LT(i, 3u);
}

TEST(ComposeSteps, TextReaders) {
    EXPECT_EQ(split_request_words("4 bars (minor), slow."), (std::vector<std::string_view>{"4", "bars", "minor", "slow"}));
    EXPECT_EQ(split_chord_tokens("Am - F -> C|G\u2013D"), (std::vector<std::string_view>{"Am", "F", "C", "G", "D"}));
    // Entries split at semicolons and then at the first equals sign. Keys are trimmed and
    // lower-cased, while values are trimmed but keep their case. The entry without an equals sign
    // is dropped; the one with an empty key stays.
    const auto kv = parse_key_value_list(" Bars = 8 ;Mode=Minor;nothing;a=b=c;=x");
    ASSERT_EQ(kv.size(), 4u);
    EXPECT_EQ(kv[0], (std::pair<std::string, std::string>{"bars", "8"}));
    EXPECT_EQ(kv[1], (std::pair<std::string, std::string>{"mode", "Minor"}));
    EXPECT_EQ(kv[2], (std::pair<std::string, std::string>{"a", "b=c"}));
    EXPECT_EQ(kv[3].first, "");
    // The accented letter takes two bytes in UTF-8 but fills one step.
    EXPECT_EQ(hit_mask_from_text("x\u00E9X"), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(numbers_from_list_text("3, 8/+2 -1 x"), (std::vector<std::uint64_t>{3, 8, 2}));
    // This is 2^64, one more than the type holds, so it is dropped rather than wrapped.
    EXPECT_TRUE(numbers_from_list_text("18446744073709551616").empty());
    EXPECT_EQ(key_value_strings({{"a", "1"}}), std::vector<std::string>{"a=1"});
    EXPECT_EQ(hit_masks_as_text({{36, {true, false}}})[0].second, "x.");
}

TEST(ComposeSteps, GatherersAndSlots) {
    const auto chords = progression_chords_over_slots({{0, 0}, {5, 0}, {7, 0}, {9, 1}}, 4, 10, 0, 3);
    ASSERT_EQ(chords.size(), 3u);
    // The third chord starts at 8 and is cut from 4 beats to 2 by the total length of 10.
    EXPECT_EQ(chords[2].start, 8);
    EXPECT_EQ(chords[2].length, 2);
    // Slot 5 wraps to entry 5 mod 4 = 1, the chord on root 5.
    EXPECT_EQ(progression_chords_over_slots({{0, 0}, {5, 0}, {7, 0}, {9, 1}}, 4, 100, 5, 6)[0].root, 5);
    const std::vector<TheoryNote> drums{{0, 1, 1, 34}, {0, 1, 1, 35}, {1, 1, 1, 36}, {2, 1, 1, 37}};
    EXPECT_EQ(kick_note_refs(drums).size(), 2u);
    ChordSpan at_end;
    at_end.start = 8;
    at_end.root = 7;
    at_end.length = 4;
    ChordSpan before = at_end;
    before.start = -1;
    const std::vector<KeyRegion> regions{{0, 8, 1, {0, 0}}, {8, 16, 1, {0, 7}}};
    EXPECT_EQ(roman_labels_in_key_regions({at_end, before}, regions, {0, 0}),
              (std::vector<std::string>{"I", "I"}));
    // Without regions the fallback key applies, and G in C is V.
    EXPECT_EQ(roman_labels_in_key_regions({at_end}, {}, {0, 0}), std::vector<std::string>{"V"});
    PartNotes drum{"d", drums, 1}, keys{"k", {{0, 4, 1, 60}, {0, 4, 1, 64}, {0, 4, 1, 67}}, 0};
    EXPECT_EQ(pitched_part_notes({drum, keys}).size(), 3u);
    EXPECT_EQ(harmony_part_notes({drum, keys}).size(), 3u);
    // Notes come back in the order of the indices, not of the source.
    EXPECT_EQ(notes_at_indices({2, 0}, keys.notes)[0].key, 67);
}

}  // namespace
}  // namespace tovu::music
