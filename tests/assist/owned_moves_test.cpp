#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "assist/owned_tags.h"
#include "assist/section_moves.h"

using namespace tovu::assist;

TEST(OwnedTags, TagOfAnEmptyLaneHashesTheNameAlone) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : std::string("cutoff")) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    char want[40];
    std::snprintf(want, sizeof want, "cutoff#%016llx", static_cast<unsigned long long>(h));
    EXPECT_EQ(name_hash_tag("cutoff", {}), want);
}

TEST(OwnedTags, PointsChangeTheTagAtTheStoredPrecision) {
    const std::vector<AutoPoint> base{{0, 0.5f}, {4.0, 0.25f}};
    const std::string tag = name_hash_tag("cut", base);
    EXPECT_EQ(tag.size(), 3 + 1 + 16u);
    EXPECT_EQ(name_hash_tag("cut", {{0, 0.5f}, {4.0004, 0.25f}}), tag);
    EXPECT_NE(name_hash_tag("cut", {{0, 0.5f}, {4.001, 0.25f}}), tag);
    EXPECT_NE(name_hash_tag("cut", {{0, 0.5f}, {4.0, 0.2501f}}), tag);
    EXPECT_NE(name_hash_tag("res", base), tag);
    // Hostile numbers saturate instead of invoking undefined conversions.
    const std::string wild = name_hash_tag("x", {{1e300, std::nanf("")}, {-1e300, 3e38f}});
    EXPECT_EQ(wild.size(), 18u);
}

TEST(OwnedTags, StoredValues) {
    EXPECT_EQ(owned_tags_of_value(";a#1;;b#2;"), (OwnedSet{"a#1", "b#2"}));
    EXPECT_TRUE(owned_tags_of_value("").empty());
    EXPECT_EQ(owned_tags_value({"b#2", "a#1", "B#0"}), "B#0;a#1;b#2");
    EXPECT_EQ(owned_tags_value({}), "");
}

TEST(SectionMoves, MakeMoveWidensNarrowRanges) {
    auto m = make_section_move("sweep", 3, 0.7f, 0.2f);
    EXPECT_FLOAT_EQ(m.lo, 0.2f);
    EXPECT_FLOAT_EQ(m.hi, 0.7f);
    EXPECT_EQ(m.rate, 4);
    EXPECT_FLOAT_EQ(m.target, 0.7f);
    m = make_section_move("arc", 16, 0.5f, 0.51f);
    EXPECT_NEAR(m.hi, 0.54f, 1e-6);
    m = make_section_move("arc", 16, 0.99f, 1.2f);
    EXPECT_FLOAT_EQ(m.lo, 0.96f);
    EXPECT_FLOAT_EQ(m.hi, 1.0f);
}

TEST(SectionMoves, KindSummary) {
    std::vector<ArticSection> s;
    for (SectionKind k : {0, 1, 4, 1, 4, 5, 8}) s.push_back({"", 0, 16, 0.5f, k});
    EXPECT_EQ(section_kind_summary(s), "intro build, 2 verses, 2 choruses, drop, outro fade");
    EXPECT_EQ(section_kind_summary({}), "");
    std::vector<ArticSection> b(3, ArticSection{"", 0, 16, 0.5f, 6});
    EXPECT_EQ(section_kind_summary(b), "3 breakdowns");
}

TEST(SectionMoves, SuitsSection) {
    GenreProfile calm = genre_profile_of("ballad", false);
    GenreProfile plain = genre_profile_of("pop", false);
    GenreProfile bass = genre_profile_of("riddim", false);
    EXPECT_TRUE(pattern_suits_section("hold", 5, 4, plain, {}));
    EXPECT_TRUE(pattern_suits_section("arc", 4, 5, plain, {}));
    EXPECT_FALSE(pattern_suits_section("wobble", 4, 5, bass, {"wobble"}));
    EXPECT_FALSE(pattern_suits_section("sweep", 5, 4, plain, {}));
    EXPECT_TRUE(pattern_suits_section("sweep", 5, 3, plain, {}));
    EXPECT_TRUE(pattern_suits_section("wobble", 0, 5, calm, {"wobble"}));
    EXPECT_FALSE(pattern_suits_section("wobble", 0, 5, calm, {}));
    EXPECT_TRUE(pattern_suits_section("wobble", 0, 5, bass, {}));
    EXPECT_FALSE(pattern_suits_section("wobble", 2, 5, bass, {}));
    EXPECT_FALSE(pattern_suits_section("riser", 1, 4, plain, {"riser"}));
    EXPECT_TRUE(pattern_suits_section("pump", 2, 3, plain, {"pump"}));
    EXPECT_FALSE(pattern_suits_section("pump", 2, 3, plain, {}));
    EXPECT_TRUE(pattern_suits_section("steps", 1, 4, plain, {}));
    EXPECT_FALSE(pattern_suits_section("steps", 0, 4, plain, {}));
    EXPECT_TRUE(pattern_suits_section("answer", 1, 1, plain, {}));
    EXPECT_FALSE(pattern_suits_section("fade", 1, 0, plain, {}));
}

TEST(SectionMoves, ChooseMoves) {
    std::vector<ArticSection> song{{"v", 0, 64, 0.5f, 1}, {"d", 64, 128, 1.0f, 5}, {"v2", 128, 160, 0.5f, 1},
                                   {"d2", 160, 224, 1.0f, 5}, {"v3", 224, 236, 0.5f, 1}, {"c", 236, 268, 0.9f, 4}};
    RequestReading reading;
    LaneInputs lane;
    lane.reading = &reading;
    lane.value = 0.5f;
    lane.amount = 0.5f;
    lane.genre = genre_profile_of("pop", true);
    lane.param_class = 0;
    lane.role = 1;
    lane.group = 0;
    lane.primary = true;
    // Ramps into the next peak: 8 beats for a 16-bar verse, 4 for 8 bars, none for 3 bars.
    EXPECT_EQ(choose_section_move(lane, song, 0).ramp, 8);
    EXPECT_EQ(choose_section_move(lane, song, 2).ramp, 4);
    EXPECT_EQ(choose_section_move(lane, song, 4).ramp, 0);
    EXPECT_EQ(choose_section_move(lane, song, 0).pattern, "breathe");
    // Past the last section: hold at the raw value.
    auto past = choose_section_move(lane, song, 99);
    EXPECT_EQ(past.pattern, "hold");
    EXPECT_FLOAT_EQ(past.lo, 0.5f);
    // A non-primary filter holds; a width parameter still gets build fades.
    lane.primary = false;
    EXPECT_EQ(choose_section_move(lane, song, 0).pattern, "hold");
    std::vector<ArticSection> build{{"b", 0, 32, 0.7f, 3}, {"d", 32, 64, 1.0f, 5}};
    lane.group = 3;
    lane.param_class = 9;
    EXPECT_EQ(choose_section_move(lane, build, 0).pattern, "fade");
    // A bass filter with bass music wobbles in a drop, holds in a chorus.
    lane.group = 0;
    lane.param_class = 0;
    lane.primary = true;
    lane.role = 0;
    lane.genre = genre_profile_of("riddim", true);
    EXPECT_EQ(choose_section_move(lane, song, 1).pattern, "wobble");
    EXPECT_EQ(choose_section_move(lane, song, 5).pattern, "hold");
    // Its own suitable pattern plays in the drop, scaled around its centre.
    lane.pattern = ArticPattern{"stutter", 0.5, 0.2f, 0.8f};
    auto own = choose_section_move(lane, song, 1);
    EXPECT_EQ(own.pattern, "stutter");
    EXPECT_NEAR(own.lo, 0.2f, 1e-6);
    EXPECT_NEAR(own.hi, 0.8f, 1e-6);
    // Group 5 only ever plays its own pattern.
    lane.group = 5;
    lane.pattern.reset();
    for (std::size_t i = 0; i < song.size(); ++i) EXPECT_EQ(choose_section_move(lane, song, i).pattern, "hold");
}
