/*
 * Checks lyric text turned into timed lines, the lookup of the line current at a given time, and
 * the scoring of sung pitch and timing errors. The lookup test feeds on parsed lines, which the
 * parser returns sorted by time; the two scoring tests need no lyrics. Unusable input gives an
 * empty result, a zero score or the worst grade.
 */
#include "audioan/lyric_timing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu::audioan {
namespace {

TEST(LyricTiming, ReadsTimeTagsAndSkipsOtherLines) {
    struct Case {
        const char* text;
        std::vector<std::pair<float, std::string>> lines;
    };
    // The third field of "[01:02:03]" adds nothing: 1 * 60 + 2 = 62. A tag must open its line, so
    // a leading blank discards it, though another tag may come first. Equal times keep file order.
    const Case cases[] = {
        {"[00:12.50]Hello", {{12.5f, "Hello"}}},
        {"[01:02:03] x", {{62.0f, "x"}}},
        {"[00:10][00:20] Chorus", {{10.0f, "Chorus"}, {20.0f, "Chorus"}}},
        {"[ti:Title]\nplain text\n", {}},
        {" [00:01]late", {}},
        {"[00:05]", {{5.0f, ""}}},
        {"[00:20]B\r\n[00:10]A\r\n", {{10.0f, "A"}, {20.0f, "B"}}},
        {"[00:03]one\n[00:03]two", {{3.0f, "one"}, {3.0f, "two"}}},
        {"[00:04 unclosed", {}},
        {"[ar:Name][00:07]  after tag  ", {{7.0f, "after tag"}}},
    };
    for (const Case& c : cases) {
        const auto got = music_lrc(c.text);
        ASSERT_EQ(got.size(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].time, c.lines[i].first) << c.text;
            EXPECT_EQ(got[i].text, c.lines[i].second) << c.text;
        }
    }
}

TEST(LyricTiming, CurrentLineIsTheLastOneStarted) {
    const auto lines = music_lrc("[00:10]a\n[00:20]b");
    EXPECT_FALSE(lyric_index_at(lines, 5.0f));
    EXPECT_EQ(lyric_index_at(lines, 10.0f), 0u);
    EXPECT_EQ(lyric_index_at(lines, 19.9f), 0u);
    EXPECT_EQ(lyric_index_at(lines, 25.0f), 1u);
    EXPECT_FALSE(lyric_index_at({}, 25.0f));
    // NaN compares false with any time, so it needs an empty answer of its own.
    EXPECT_FALSE(lyric_index_at(lines, std::nanf("")));
}

TEST(LyricTiming, PitchScoreFoldsOctavesAndFallsOverOneSemitone) {
    struct Case {
        float a, b, score, tolerance;
    };
    // 880 against 440 is twelve semitones, which folds to 0 and scores 1. 452.893 is half a
    // semitone above 440 and scores 0.5.
    const Case cases[] = {
        {440, 880, 1, 1e-5f}, {880, 440, 1, 1e-5f}, {440, 452.893f, 0.5f, 1e-3f}, {440, 466.16f, 0, 1e-3f},
        {440, 300, 0, 0},     {0, 440, 0, 0},       {440, -1, 0, 0},                {110, 440, 1, 1e-5f},
    };
    for (const Case& c : cases) EXPECT_NEAR(music_pitch_score(c.a, c.b), c.score, c.tolerance) << c.a << " " << c.b;
}

TEST(LyricTiming, JudgeGradesAndNames) {
    // The sign is ignored and limits are inclusive: 60 is still grade 1 and 140 still 3.
    const std::pair<float, int> grades[] = {{0, 0}, {-30, 0}, {30.5f, 1}, {60, 1}, {100, 2},
                                            {140, 3}, {140.1f, 4}, {9999, 4}, {std::nanf(""), 4}};
    for (auto [error, grade] : grades) EXPECT_EQ(music_judge(error), grade) << error;
    EXPECT_EQ(music_grade_name(0), "PERFECT");
    EXPECT_EQ(music_grade_name(3), "OK");
    EXPECT_EQ(music_grade_name(4), "MISS");
    EXPECT_EQ(music_grade_name(-1), "MISS");
}

}  // namespace
}  // namespace tovu::audioan
