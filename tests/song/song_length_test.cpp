/*
 * Checks how a typed song length is read as a kind and a number of seconds, including words, clock
 * times and text that gives no length.
 */
#include "song/song_length.h"

#include <gtest/gtest.h>

namespace {

struct LengthCase {
    const char* text;
    int kind;
    double seconds;
};

TEST(SongLength, ReadsMinutesSecondsAndWords) {
    // Bare numbers up to 14 mean minutes, so "14" is 840 seconds, but "15" is 15 seconds. "5000"
    // is capped at 1800. "0:05" keeps its 5 seconds with kind 0, so callers must check the kind.
    const LengthCase cases[] = {
        {"", 0, 0},          {"auto", 0, 0},         {" AUTO ", 0, 0},     {"midi", 2, 0},
        {"Lyrics", 3, 0},    {"3:30", 1, 210},       {"4", 1, 240},        {"95", 1, 95},
        {"5000", 1, 1800},   {"0:05", 0, 5},         {"Duration: 2:00", 1, 120}, {"duration 2", 0, 0},
        {"duration:3", 1, 180}, {"x:30", 0, 0},      {"2:y", 0, 0},        {"soon", 0, 0},
        {"-4", 0, -240},        {"nan", 0, 0},          {"inf", 0, 0},        {"0.5", 1, 30},
        {"14", 1, 840},      {"15", 1, 15},          {"9", 1, 540},        {" 1 : 15 ", 1, 75},
    };
    for (const LengthCase& c : cases) {
        const auto t = tovu::song::parse_song_length(c.text);
        EXPECT_EQ(t.kind, c.kind) << c.text;
        EXPECT_DOUBLE_EQ(t.seconds, c.seconds) << c.text;
    }
}

}  // namespace
