/*
 * Checks how lyric events become phrases, emphasis values and expression lanes. Events are grouped
 * into words, words get moods, phrases are split at rests, sections and line starts, and these
 * together give one emphasis value per syllable. The planner then turns events, sections, tempo,
 * amount and seed into six lanes, velocities and a short report. The cases sit on the exact
 * limits, so a changed threshold or weight shows up here first.
 */
#include <gtest/gtest.h>

#include "arrange/vocal_curves.h"
#include "arrange/vocal_phrases.h"

namespace tovu::arrange {
namespace {

// An empty text or "~" makes a held note, which carries no text and cannot begin a word. Pass
// false for word when the syllable continues the word before it, as "lieve" does after "be".
LyricEvent ev(std::string text, double start, double len, std::uint8_t key = 60, bool word = true) {
    LyricEvent e;
    // Has to be settled before the text is moved from.
    e.held = text.empty() || text == "~";
    e.text = e.held ? "" : std::move(text);
    e.start = start;
    e.len = len;
    e.vel = 0.7f;
    e.word_start = word && !e.held;
    e.key = key;
    return e;
}

// Runs the stages in the order they depend on each other. The moods list gets one entry per word
// in the order of g.words, with an empty one where the word has no mood. No sections are passed,
// so phrases split on rests and line starts alone, and an empty lookup stands for having no
// dictionary.
std::vector<float> emphasis_of(const std::vector<LyricEvent>& events, const StressLookup& stress = {}) {
    const WordGroups g = group_words(events);
    std::vector<std::optional<assist::Mood>> moods;
    for (const auto& w : g.words) moods.push_back(assist::emotion_word_index(word_text(events, w)));
    return syllable_emphasis(events, g, moods, split_phrases(events, {}), stress);
}

TEST(VocalPhrases, EmptyListGivesNothing) {
    // An empty song has to pass through each stage without indexing a first or last element.
    EXPECT_TRUE(group_words({}).words.empty());
    EXPECT_TRUE(split_phrases({}, {}).empty());
    EXPECT_TRUE(emphasis_of({}).empty());
}

TEST(VocalPhrases, LoveOnTheDownbeatAndTheOnASixteenth) {
    // The same length and pitch are used for both, so the gap between 1.0 and 0.22 comes from the
    // word and its place in the beat.
    EXPECT_FLOAT_EQ(emphasis_of({ev("love", 0, 1)})[0], 1.0f);
    EXPECT_NEAR(emphasis_of({ev("the", 0.25, 1)})[0], 0.22f, 1e-6);
}

TEST(VocalPhrases, PrefixRuleWithoutADictionary) {
    // believe: be + lieve stresses the second; real: re + al the first.
    const auto b = emphasis_of({ev("be", 0.25, 1), ev("lieve", 1.25, 1, 60, false)});
    EXPECT_NEAR(b[0], 0.5f * 0.25f + 0.045f + 0.1f, 1e-6);
    EXPECT_NEAR(b[1], 0.5f * 0.9f + 0.045f + 0.1f, 1e-6);
    const auto r = emphasis_of({ev("re", 0.25, 1), ev("al", 1.25, 1, 60, false)});
    EXPECT_GT(r[0], r[1]);
    // A dictionary pattern of the right length wins; one of another length
    // falls back to the prefix rule.
    const StressLookup two = [](std::string_view) { return std::optional<std::vector<int>>({1, 0}); };
    const StressLookup three = [](std::string_view) { return std::optional<std::vector<int>>({1, 0, 0}); };
    EXPECT_GT(emphasis_of({ev("be", 0.25, 1), ev("lieve", 1.25, 1, 60, false)}, two)[0], 0.5f);
    EXPECT_LT(emphasis_of({ev("be", 0.25, 1), ev("lieve", 1.25, 1, 60, false)}, three)[0], 0.3f);
}

TEST(VocalPhrases, HeldNotesRestsSectionsAndLines) {
    // A held note with no word before it has nothing to take its emphasis from and gets a fixed
    // 0.4.
    EXPECT_FLOAT_EQ(emphasis_of({ev("~", 0, 1), ev("go", 1, 1)})[0], 0.4f);
    // The rest is measured from the end of one note to the start of the next: 1.75 less 1 is 0.75,
    // which is just enough to split.
    EXPECT_EQ(split_phrases({ev("a", 0, 1), ev("b", 1.75, 1)}, {}).size(), 2u);
    EXPECT_EQ(split_phrases({ev("a", 0, 1), ev("b", 1.74, 1)}, {}).size(), 1u);
    // The section starts slightly after the note, yet the note counts as inside it. Without that
    // tolerance, rounding in stored section bounds would lose the phrase break.
    EXPECT_EQ(split_phrases({ev("a", 0, 1), ev("b", 1, 1)}, {{1.0000005, 8}}).size(), 2u);
    LyricEvent line = ev("b", 1, 1);
    line.line_start = true;
    EXPECT_EQ(split_phrases({ev("a", 0, 1), line}, {}).size(), 2u);
    LyricEvent held_line = ev("~", 1, 1);
    held_line.line_start = true;
    // A held note continues the syllable before it, so a line mark on it must not cut the phrase.
    EXPECT_EQ(split_phrases({ev("a", 0, 1), held_line}, {}).size(), 1u);
}

TEST(VocalCurves, AmountZeroLeavesAFlatPerformance) {
    const std::vector<LyricEvent> events = {ev("so", 0, 1, 60), ev("~", 1, 1), ev("low", 2, 2, 64)};
    // The last three arguments are tempo, amount and seed. An amount of 0 still returns the full
    // set of lanes, so that resting values are written, but nothing is reported.
    const ExpressionPlan p = plan_vocal_expression(events, {}, 120, 0, 7);
    ASSERT_EQ(p.lanes.size(), 6u);
    EXPECT_TRUE(p.report.empty());
    for (const auto& pt : p.lanes[0].points) EXPECT_FLOAT_EQ(pt.value, 1.0f);
    for (const auto& pt : p.lanes[1].points) EXPECT_FLOAT_EQ(pt.value, 0.5f);
    EXPECT_FLOAT_EQ(p.velocities[0], 0.7f);
    // Without events there are no lanes at all, even at full amount.
    EXPECT_TRUE(plan_vocal_expression({}, {}, 120, 1, 7).lanes.empty());
}

TEST(VocalCurves, SeedOnlyMovesTheTuneLane) {
    const std::vector<LyricEvent> events = {ev("hold", 0, 2, 60), ev("me", 2, 1, 62), ev("close", 3, 3, 64)};
    // The first two plans share a seed and must match point for point, so a plan can be made again
    // with the same result.
    const ExpressionPlan a = plan_vocal_expression(events, {}, 100, 1, 1);
    const ExpressionPlan b = plan_vocal_expression(events, {}, 100, 1, 1);
    const ExpressionPlan c = plan_vocal_expression(events, {}, 100, 1, 2);
    for (std::size_t l = 0; l < 6; ++l) {
        EXPECT_EQ(a.lanes[l].points, b.lanes[l].points);
        if (a.lanes[l].name != "tune") {
            EXPECT_EQ(a.lanes[l].points, c.lanes[l].points) << a.lanes[l].name;
        }
    }
    // Both plans are read with one index, so a seed may change point values in this lane but not
    // how many points there are. The shift allowed is 6/400, or 0.015.
    for (std::size_t i = 0; i < a.lanes[1].points.size(); ++i)
        EXPECT_LE(std::fabs(a.lanes[1].points[i].value - c.lanes[1].points[i].value), 6.0f / 400 + 1e-6f);
}

TEST(VocalCurves, SadPhrasesFallAndCry) {
    VoiceSection sad;
    sad.start = 0;
    sad.end = 64;
    sad.valence = -0.8f;
    sad.intensity = 0.3f;
    const std::vector<LyricEvent> events = {ev("cry", 0, 2, 60), ev("alone", 2, 4, 64)};
    // The section covers both notes, so its low valence applies to the whole phrase.
    const ExpressionPlan p = plan_vocal_expression(events, {sad}, 60, 1, 3);
    ASSERT_EQ(p.report.size(), 1u);
    EXPECT_NE(p.report[0].find("1 falls"), std::string::npos) << p.report[0];
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(p.report[0].rfind("expression: 1 lines", 0), 0u) << p.report[0];
}

TEST(VocalCurves, VibratoStartsAtFortyFiveHundredths) {
    // At 60 BPM a beat is a second: 0.45 beats gets two points, 0.449 one.
    const auto vib_points = [](double len) {
        return plan_vocal_expression({ev("la", 0, len, 60)}, {}, 60, 1, 1).lanes[3].points.size();
    };
    // The limit itself counts as long enough.
    EXPECT_EQ(vib_points(0.45), 2u);
    EXPECT_EQ(vib_points(0.449), 1u);
}

}  // namespace
}  // namespace tovu::arrange
