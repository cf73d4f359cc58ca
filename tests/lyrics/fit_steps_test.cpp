// The steps the lyric fitter is built from, each on the cases that pin its
// rule (grid weights, tie-breaks, the hold and no-syllable marks).
#include "lyrics/fit_steps.h"
#include "lyrics/lyric_chars.h"
#include "lyrics/lyric_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovu::lyrics {
namespace {

// Builds a group of one note, index 0, whose end is start plus len, so the gap to the next onset
// follows from the two arguments alone.
MelodyOnset onset(double start, double len) { return MelodyOnset{{0}, start, len, start + len, 0}; }

TEST(FitSteps, OnsetBreakScores) {
    struct Case {
        MelodyOnset prev, cur;
        double score;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {
             // The previous onset ends at 5.9 + 1.5 = 7.4, which leaves a rest of 0.6 before 8.0.
             // The bar line gives 2.5, the rest 3, the current length 0.8, and the long previous
             // note the other 0.8.
             Case{onset(5.9, 1.5), onset(8.0, 1), 2.5 + 3 + 0.8 + 0.8},  // bar line after a rest
             Case{onset(9.0, 0.5), onset(9.5, 0.1), 0.6 - 2},             // an eighth, no gap, very short
             Case{onset(0, 0.3), onset(1.0, 0.5), 1.5 + 3},               // beat after 0.7 beat of rest
             Case{onset(0, 0.7), onset(1.0, 0.5), 1.5 + 1},               // a gap of 0.3 beat
             Case{onset(0, 0.25), onset(0.26, 0.5), 0},                   // off the grid
             Case{onset(0, 0.25), onset(nan, nan), 0},                    // nothing is true of NaN
         }) {
        // The onsets are stored in reverse and the order {1, 0} puts them right. Scores follow
        // that order and not the storage, so s[1] belongs to c.cur.
        const std::vector<MelodyOnset> onsets{c.cur, c.prev};
        const std::vector<double> s = onset_break_scores(onsets, {1, 0});
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0], 0.0);  // the first entry always scores 0
        EXPECT_NEAR(s[1], c.score, 1e-12) << c.cur.start;
    }
    EXPECT_TRUE(onset_break_scores({}, {}).empty());
    // Alone, an onset scores its grid weight and its own length.
    EXPECT_NEAR(phrase_start_score(onset(8.0, 1), nullptr), 2.5 + 0.8, 1e-12);
    // With no previous onset there is no gap to score: the half beat gives 0.6 and the very short
    // length takes off 2.
    EXPECT_NEAR(phrase_start_score(onset(0.5, 0.1), nullptr), 0.6 - 2, 1e-12);
}

using Syl = std::optional<std::vector<std::string>>;

TEST(FitSteps, SyllableDistributions) {
    const std::vector<std::string> five{"a", "b", "c", "d", "e"};
    // Five syllables in two groups are cut at 5 * 1 / 2 = 2, so the odd one falls to the later
    // group.
    EXPECT_EQ(syllables_spread_in_groups(five, 2), (NoteSyllables{Syl{{"a", "b"}}, Syl{{"c", "d", "e"}}}));
    EXPECT_EQ(syllables_cycled({"la", "di"}, 5),
              (NoteSyllables{Syl{{"la"}}, Syl{{"di"}}, Syl{{"la"}}, Syl{{"di"}}, Syl{{"la"}}}));
    // With nothing to cycle through, both notes stay without a value; the empty list must not be
    // used as a divisor.
    EXPECT_EQ(syllables_cycled({}, 2), NoteSyllables(2));
    EXPECT_EQ(syllables_one_per_note({"x", "y"}, 3), (NoteSyllables{Syl{{"x"}}, Syl{{"y"}}, std::nullopt}));
    // Syllables beyond the last note are dropped: c, d and e appear nowhere.
    EXPECT_EQ(syllables_one_per_note(five, 2), (NoteSyllables{Syl{{"a"}}, Syl{{"b"}}}));
    // A count of 0 is an empty share, unlike a note the syllables never reach.
    EXPECT_EQ(syllables_by_counts(five, {2, 0, 3}), (NoteSyllables{Syl{{"a", "b"}}, Syl{std::vector<std::string>{}},
                                                                   Syl{{"c", "d", "e"}}}));
    // The counts ask for two syllables and only one exists, so the second note is never reached
    // and has no value, rather than an empty share.
    EXPECT_EQ(syllables_by_counts({"a"}, {1, 1}), (NoteSyllables{Syl{{"a"}}, std::nullopt}));
}

TEST(FitSteps, NotesByOnsetThenKey) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Notes 0 and 2 start together, so the lower key, 60, goes first.
    EXPECT_EQ(order_notes_by_onset({{1.0, 1, 64}, {0.0, 1, 60}, {1.0, 1, 60}}), (std::vector<std::size_t>{1, 2, 0}));
    // Negative zero sorts before positive zero, and notes equal in both start and key keep their
    // input order, 0 before 2.
    EXPECT_EQ(order_notes_by_onset({{0.0, 1, 60}, {-0.0, 1, 60}, {0.0, 1, 60}}), (std::vector<std::size_t>{1, 0, 2}));
    // NaN has a fixed place by its sign: negative before every number, positive after. A plain
    // less-than on NaN would give the sort an inconsistent order.
    EXPECT_EQ(order_notes_by_onset({{nan, 1, 60}, {1e300, 1, 60}, {-nan, 1, 60}}), (std::vector<std::size_t>{2, 1, 0}));
}

TEST(FitSteps, LineSyllablesTokensAndCounts) {
    const LyricFitOptions opt;
    // The first sung syllable of a line carries a newline and a space, the first of a later word a
    // space, and one inside a word nothing.
    EXPECT_EQ(line_syllable_tokens({"hello world"}, opt),
              (std::vector<std::vector<std::string>>{{"\n hel", "lo", " world"}}));
    // The empty line leaves no entry, so results can't be matched to input lines by index.
    EXPECT_EQ(line_syllable_tokens({"", "la la"}, opt), (std::vector<std::vector<std::string>>{{"\n la", " la"}}));
    // A hold is an empty token; the first sung syllable still opens the line.
    const auto held = line_syllable_tokens({"~ la"}, opt);
    ASSERT_EQ(held.size(), 1u);
    ASSERT_EQ(held[0].size(), 2u);
    EXPECT_EQ(held[0][0], "");
    EXPECT_EQ(held[0][1], "\n la");
    // Holds are not counted, so the first line has 2, and the line that is only a hold gives no
    // count at all.
    EXPECT_EQ(line_syllable_counts({"la ~ la", "~", "na"}, opt), (std::vector<std::size_t>{2, 1}));
    const auto sung = line_sung_syllables({"la ~ la", ""}, opt);
    // Here the hold keeps its place as an empty string, so the line has three entries where
    // line_syllable_counts would say 2.
    ASSERT_EQ(sung.size(), 1u);
    ASSERT_EQ(sung[0].size(), 3u);
    EXPECT_FALSE(sung[0][0].empty());
    EXPECT_EQ(sung[0][1], "");
    EXPECT_EQ(sung[0][2], sung[0][0]);
}

TEST(FitSteps, EnglishVowelFlags) {
    struct Case {
        std::string word;
        std::vector<bool> flags;
    };
    for (const Case& c : {Case{"snowy", {false, false, true, false, true}}, Case{"yes", {false, true, false}},
                          Case{"saw", {false, true, true}},
                          Case{"playing", {false, false, true, false, true, false, false}},
                          Case{"zoo", {false, true, true}}, Case{"keys", {false, true, true, false}},
                          Case{"flywheel", {false, false, true, false, false, true, true, false}}}) {
        // The letters w and y are judged by their neighbours. The w that ends "saw" is flagged,
        // but the w before the y of "snowy" is not; the y of "keys" is flagged, but the y before
        // the i of "playing" is not.
        EXPECT_EQ(english_vowel_flags(collect_chars(c.word), 0, c.word.size()), c.flags) << c.word;
    }
    // The range is half open and the result has one flag per character in it: positions 3 and 4
    // are the w and the y.
    EXPECT_EQ(english_vowel_flags(collect_chars("snowy"), 3, 5), (std::vector<bool>{false, true}));
    // A capital, an accented letter and a digit are all unflagged, so callers need lower-case
    // plain letters to get vowels.
    EXPECT_EQ(english_vowel_flags(collect_chars("Aé1"), 0, 3), (std::vector<bool>{false, false, false}));
}

TEST(FitSteps, CharacterFilterLinesAndSpacedSyllables) {
    const std::string filtered = lyric_char_filter("Don\u2019t stop (2x)!");
    EXPECT_EQ(filtered, "Don\u2019t stop   x  ");
    // Each rejected character becomes one space instead of vanishing, so a position in the
    // filtered text is the same position in the original.
    EXPECT_EQ(collect_chars(filtered).size(), collect_chars("Don\u2019t stop (2x)!").size());
    // The literal is split after \x01 because a hex escape takes every hex digit that follows and
    // would swallow the c.
    EXPECT_EQ(lyric_char_filter("a\tb\x01" "c_d~e'f-g\u00e9"), "a\tb c_d~e'f-g\u00e9");
    EXPECT_EQ(nonblank_trimmed_lines("a\r\n\n  b  \n"), (std::vector<std::string>{"a", "b"}));
    // The ideographic space U+3000 counts as blank too, so a line holding only that is dropped.
    EXPECT_TRUE(nonblank_trimmed_lines(" \n\u3000\n").empty());
    // Unlike the token lists above, this keeps the empty line, so the output has one entry per
    // input line.
    EXPECT_EQ(line_syllables_spaced({"wonderful baby", ""}), (std::vector<std::string>{"won-der-ful ba-by", ""}));
    EXPECT_EQ(lyric_line_pieces("to-geth-er fire"), (std::vector<std::string>{"to-geth-er", "fire"}));
}

}  // namespace
}  // namespace tovu::lyrics
