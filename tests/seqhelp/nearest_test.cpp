/*
 * Checks searches that improve on a running best supplied by the caller. The key, value and
 * position helpers update a struct of distance and candidate in place, and an equally near later
 * candidate does not replace the held one. The lowest-key and octave helpers return the running
 * value when nothing beats it. The seed therefore decides what an empty search gives back.
 */
#include "seqhelp/nearest.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max();

TEST(Nearest, RegisterMiddleKeepsTheEarlierOfEqualDistances) {
    struct Case {
        std::vector<std::uint8_t> keys;
        std::uint8_t want;
    } const cases[] = {{{64, 68, 66}, 66}, {{64, 68}, 64}, {{68, 64}, 68}, {{}, 0}};
    for (const Case& c : cases) {
        NearestKey best{kFar, 0};
        key_nearest_register_middle(c.keys, 60, 72, best);
        EXPECT_EQ(best.key, c.want);
    }
    NearestKey top{kFar, 0};
    const std::vector<std::uint8_t> high{250, 255};
    // In eight bits 255 + 255 would wrap to 254, giving a middle of 127 and letting 250 win over
    // 255.
    key_nearest_register_middle(high, 255, 255, top);  // the middle of 255..255 does not wrap
    EXPECT_EQ(top.key, 255);
    EXPECT_EQ(top.distance, 0);
}

TEST(Nearest, ValueDistancesDoNotOverflowAtTheEndsOfTheRange) {
    const std::vector<std::int32_t> values{std::numeric_limits<std::int32_t>::min(), 5, -5};
    NearestValue best{std::numeric_limits<std::int64_t>::max(), 0};
    // The lowest value is 4294967295 away from this target, which needs 64 bits. Wrapped to 32
    // bits it would look like a distance of 1 and beat 5, which is 2147483642 away.
    value_nearest_target(values, std::numeric_limits<std::int32_t>::max(), best);
    EXPECT_EQ(best.value, 5);
    NearestValue tie{std::numeric_limits<std::int64_t>::max(), 0};
    value_nearest_target(values, 0, tie);
    EXPECT_EQ(tie.value, 5);
}

TEST(Nearest, PositionsOutsideTheWindowAreIgnored) {
    const std::vector<std::uint64_t> pos{10, 20, 30};
    NearestPosition best{std::numeric_limits<std::int64_t>::max(), 99};
    // With 10 below the window start and 30 on its excluded end, 20 wins at distance 9.
    nearest_position_in_window(pos, 29, 15, 30, best);  // 30 equals the limit
    EXPECT_EQ(best.position, 20u);
    NearestPosition seed{7, 99};
    nearest_position_in_window(pos, 0, 40, 50, seed);
    EXPECT_EQ(seed.position, 99u);
    EXPECT_EQ(seed.distance, 7);
}

struct Sounding {
    double start, length;
    std::uint8_t key;
};

TEST(Nearest, LowestSoundingKeyCountsNotesStartingJustAfterTheBeat) {
    const std::vector<Sounding> notes{{0, 2, 60}, {2.0000005, 1, 40}, {1, 1, 30}, {2.1, 1, 20}};
    // The note at 1..2 ends exactly at beat 2; the one starting 5e-7 later counts.
    EXPECT_EQ(lowest_key_sounding_at(std::span(notes), 2.0, 127), 40);
    EXPECT_EQ(lowest_key_sounding_at(std::span(notes), 0.5, 127), 60);
    // The seed takes part in the minimum: 50 is already below the sounding key 60, so it stays.
    EXPECT_EQ(lowest_key_sounding_at(std::span(notes), 0.5, 50), 50);
}

TEST(Nearest, OctaveNearestFrequency) {
    // The upper octave is excluded. The range -1 to 1 tries shifts -1 and 0, and the range 0 to 0
    // tries none, so 123 comes back unchanged.
    const float f = 200.0f;
    // Key 57 is A3 (220 Hz); 45 is A2 (110 Hz): 220 is nearer to 200 in log distance.
    EXPECT_FLOAT_EQ(octave_nearest_frequency(-1, 1, f, 57, 1.0f), 220.0f);
    EXPECT_FLOAT_EQ(octave_nearest_frequency(0, 0, f, 57, 123.0f), 123.0f);
    // An equally near candidate does not replace the running frequency.
    EXPECT_FLOAT_EQ(octave_nearest_frequency(0, 1, 440.0f, 69, 440.0f), 440.0f);
}

}  // namespace
}  // namespace tovu::seqhelp
