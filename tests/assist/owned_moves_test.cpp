/*
 * Checks two things: the tags that fingerprint an automation lane by its name and points, and the
 * rules that choose a movement pattern for each section of a song. The move tests build a list of
 * sections and a LaneInputs, call choose_section_move with a section index, and compare the
 * pattern, range, rate and ramp that come back. Sections and lanes are described by plain numbers
 * for kind, role and group, so renumbering any of these breaks the tables.
 */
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
        // This is 64-bit FNV-1a, which xors the byte in before multiplying; swapping the two steps
        // gives a different hash. The cast keeps bytes above 127 from being sign-extended into the
        // upper bits.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    char want[40];
    // The zero padding fixes the hash at 16 digits, so a tag is always the name, a "#" and 16
    // characters; the size checks in the tests below rely on that.
    std::snprintf(want, sizeof want, "cutoff#%016llx", static_cast<unsigned long long>(h));
    EXPECT_EQ(name_hash_tag("cutoff", {}), want);
}

TEST(OwnedTags, PointsChangeTheTagAtTheStoredPrecision) {
    const std::vector<AutoPoint> base{{0, 0.5f}, {4.0, 0.25f}};
    const std::string tag = name_hash_tag("cut", base);
    EXPECT_EQ(tag.size(), 3 + 1 + 16u);
    // A beat shift of 0.0004 is lost in rounding and keeps the tag, while 0.001 changes it. Values
    // are finer: 0.25 against 0.2501 already counts as an edit. Lowering either precision would
    // let real edits go unnoticed.
    EXPECT_EQ(name_hash_tag("cut", {{0, 0.5f}, {4.0004, 0.25f}}), tag);
    EXPECT_NE(name_hash_tag("cut", {{0, 0.5f}, {4.001, 0.25f}}), tag);
    EXPECT_NE(name_hash_tag("cut", {{0, 0.5f}, {4.0, 0.2501f}}), tag);
    EXPECT_NE(name_hash_tag("res", base), tag);
    // Hostile numbers saturate instead of invoking undefined conversions.
    const std::string wild = name_hash_tag("x", {{1e300, std::nanf("")}, {-1e300, 3e38f}});
    // One name character, the "#" and 16 digits make 18. Only the length is checked, not which
    // hash the extreme numbers produce.
    EXPECT_EQ(wild.size(), 18u);
}

TEST(OwnedTags, StoredValues) {
    EXPECT_EQ(owned_tags_of_value(";a#1;;b#2;"), (OwnedSet{"a#1", "b#2"}));
    EXPECT_TRUE(owned_tags_of_value("").empty());
    // Tags are joined in byte order, so the capital B comes before the lower-case letters. Reading
    // drops the empty pieces left by stray semicolons.
    EXPECT_EQ(owned_tags_value({"b#2", "a#1", "B#0"}), "B#0;a#1;b#2");
    EXPECT_EQ(owned_tags_value({}), "");
}

TEST(SectionMoves, MakeMoveWidensNarrowRanges) {
    // The ends arrive reversed and come back sorted, and the rate of 3 comes back as 4.
    auto m = make_section_move("sweep", 3, 0.7f, 0.2f);
    EXPECT_FLOAT_EQ(m.lo, 0.2f);
    EXPECT_FLOAT_EQ(m.hi, 0.7f);
    EXPECT_EQ(m.rate, 4);
    EXPECT_FLOAT_EQ(m.target, 0.7f);
    m = make_section_move("arc", 16, 0.5f, 0.51f);
    // A range is at least 0.04 wide. Here the upper end moves, from 0.51 to 0.54; in the next case
    // 1.2 is first limited to 1.0, which leaves no room above, so the lower end drops from 0.99 to
    // 0.96 instead.
    EXPECT_NEAR(m.hi, 0.54f, 1e-6);
    m = make_section_move("arc", 16, 0.99f, 1.2f);
    EXPECT_FLOAT_EQ(m.lo, 0.96f);
    EXPECT_FLOAT_EQ(m.hi, 1.0f);
}

TEST(SectionMoves, KindSummary) {
    std::vector<ArticSection> s;
    // Kinds are counted across the whole song, not per run: the two verses and the two choruses
    // alternate here and still merge. A kind that occurs once is named without a number.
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
    // The arguments after the pattern are the lane's group and the section kind, and the last one
    // is the set of requested patterns. A request can unlock a pattern, as with wobble in a calm
    // genre or pump in a plain one, but it does not override the group or the kind: wobble stays
    // refused for group 4 and riser stays refused in kind 4.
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
    // Positions are in beats, four to a bar. Kind 5 is a drop with energy 1.0, the peak that the
    // verses before it ramp into.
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
    // The same lane object is reused all through this test, so each block has to set back what an
    // earlier one changed, here the class, the group and the primary flag.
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
    // The centre of 0.2 to 0.8 is 0.5, and with this lane's amount the scaling leaves both ends
    // where they were.
    EXPECT_NEAR(own.lo, 0.2f, 1e-6);
    EXPECT_NEAR(own.hi, 0.8f, 1e-6);
    // Group 5 only ever plays its own pattern.
    lane.group = 5;
    // Without the reset the stutter set above would still be the lane's own pattern, and the loop
    // could not show that group 5 has no fallback.
    lane.pattern.reset();
    for (std::size_t i = 0; i < song.size(); ++i) EXPECT_EQ(choose_section_move(lane, song, i).pattern, "hold");
}

TEST(SectionMoves, GentleMovesBySectionRoleAndGroup) {
    // One 8-bar section of energy 0.5, a filter-class primary lane at 0.5 with amount 0.5.
    // In "pop" (motion 0.8): u = 0.7 x 0.3 x 0.8 = 0.168, v = 0.6 u.
    constexpr float u = 0.168f, v = 0.6f * u;
    struct Case {
        int group, role, kind;
        const char* genre;
        // Two pairs of rows differ only in this flag: without notes, both the swell of group 2 and
        // the pluck in "house" turn into a hold.
        bool notes;
        const char* pattern;
        float lo, hi;  // lo < 0: only the pattern is checked
        double rate;
    } cases[] = {
        {0, 1, 0, "pop", true, "build", 0.5f - 1.4f * u, 0.5f, 16},
        {0, 4, 0, "pop", true, "hold", 0.5f, 0.5f, 8},
        {0, 1, 1, "pop", true, "breathe", 0.5f - 0.35f * u, 0.5f + 0.2f * u, 16},
        {0, 0, 1, "pop", true, "hold", 0.5f, 0.5f, 8},
        {0, 1, 2, "pop", true, "build", 0.5f - 0.5f * v, 0.5f + 1.2f * v, 16},
        {0, 4, 2, "pop", true, "hold", 0.5f, 0.5f, 8},
        {0, 5, 3, "pop", true, "build", 0.5f - u, 0.5f, 16},
        {0, 0, 3, "pop", true, "build", 0.5f - 0.5f * u, 0.5f + 1.2f * u, 16},
        {0, 2, 4, "pop", true, "arc", 0.5f - 0.4f * u, 0.5f + 0.4f * u, 16},
        {0, 3, 4, "pop", true, "hold", 0.5f, 0.5f, 8},
        {0, 6, 4, "pop", true, "sweep", 0.5f - u, 0.5f + 0.5f * u, 16},
        {0, 5, 5, "pop", true, "hold", 0.5f, 0.5f, 8},
        {0, 0, 4, "pop", true, "hold", 0.5f, 0.5f, 8},
        {0, 0, 5, "pop", true, "hold", 0.5f, 0.5f, 8},
        {0, 1, 4, "pop", true, "arc", 0.5f - 0.5f * u, 0.5f + 0.4f * u, 16},
        {0, 1, 6, "pop", true, "sweep", 0.5f - 1.2f * u, 0.5f, 32},
        {0, 5, 6, "pop", true, "hold", 0.5f, 0.5f, 8},
        {0, 3, 7, "pop", true, "arc", 0.5f - 0.6f * u, 0.5f + 0.3f * u, 16},
        {0, 0, 7, "pop", true, "hold", 0.5f, 0.5f, 8},
        {0, 1, 8, "pop", true, "fade", 0.5f - 1.4f * u, 0.5f, 16},
        {0, 4, 8, "pop", true, "hold", 0.5f, 0.5f, 8},
        {1, 2, 0, "pop", true, "fade", 0.5f, 0.5f + u, 16},
        {1, 0, 0, "pop", true, "hold", 0.5f, 0.5f, 8},
        {1, 4, 2, "pop", true, "hold", 0.5f, 0.5f, 8},
        {1, 4, 3, "pop", true, "build", 0.5f, 0.5f + 0.5f * u, 16},
        {1, 1, 2, "pop", true, "build", 0.5f, 0.5f + 1.2f * v, 16},
        {1, 4, 6, "pop", true, "breathe", 0.5f, 0.5f + 0.5f * u, 16},
        {1, 1, 6, "pop", true, "breathe", 0.5f, 0.5f + u, 16},
        {1, 4, 7, "pop", true, "breathe", 0.5f, 0.5f + 0.5f * u, 16},
        {1, 3, 7, "pop", true, "hold", 0.5f, 0.5f, 8},
        {1, 1, 8, "pop", true, "build", 0.5f, 0.5f + u, 16},
        {1, 1, 4, "pop", true, "hold", 0.5f, 0.5f, 8},
        {2, 1, 2, "pop", true, "build", 0.5f, 0.5f + 0.6f * v, 16},
        {3, 1, 3, "pop", true, "fade", 0.5f - 1.5f * u, 0.5f, 16},
        {4, 1, 3, "pop", true, "build", 0.5f, 0.5f + 0.8f * u, 16},
        {2, 1, 5, "pop", true, "swell", 0.5f - 0.3f * u, 0.5f + 0.6f * u, 4},
        {2, 1, 5, "pop", false, "hold", 0.5f, 0.5f, 8},
        {4, 1, 4, "pop", true, "hold", 0.5f, 0.5f, 8},
        {5, 1, 3, "pop", true, "hold", 0.5f, 0.5f, 8},
        // The genre flags.
        {0, 1, 1, "ballad", true, "hold", -1, 0, 8},
        {0, 2, 1, "ballad", true, "breathe", -1, 0, 16},
        {0, 0, 3, "riddim", true, "accel", -1, 0, 4},
        {0, 0, 2, "riddim", true, "build", -1, 0, 16},
        {0, 2, 4, "house", true, "pump", -1, 0, 1},
        {0, 3, 4, "house", true, "pump", -1, 0, 1},
        {0, 0, 5, "riddim", true, "wobble", -1, 0, 0},
        {0, 0, 5, "house", true, "pluck", -1, 0, 4},
        {0, 0, 5, "house", false, "hold", -1, 0, 8},
        {0, 1, 5, "ballad", true, "arc", -1, 0, 16},
        {0, 1, 6, "ballad", true, "breathe", -1, 0, 16},
        {2, 1, 5, "ballad", true, "hold", -1, 0, 8},
    };
    RequestReading reading;
    for (const auto& c : cases) {
        // A fresh lane for each row keeps settings from leaking between cases. The value and
        // amount are not set here, so the expected numbers depend on the defaults of LaneInputs;
        // changing those defaults shifts the whole table.
        LaneInputs lane;
        lane.reading = &reading;
        lane.genre = genre_profile_of(c.genre, false);
        lane.param_class = 0;
        lane.group = static_cast<MotionGroup>(c.group);
        lane.role = static_cast<TrackRole>(c.role);
        lane.primary = true;
        lane.has_notes = c.notes;
        const std::vector<ArticSection> one{{"s", 0, 32, 0.5f, static_cast<SectionKind>(c.kind)}};
        const SectionMove m = choose_section_move(lane, one, 0);
        const std::string what = std::to_string(c.group) + "/" + std::to_string(c.role) + "/" +
                                 std::to_string(c.kind) + " " + c.genre;
        EXPECT_EQ(m.pattern, c.pattern) << what;
        if (c.rate > 0) {
            EXPECT_EQ(m.rate, c.rate) << what;
        }
        // The song has one section, so there is no later peak to ramp into.
        EXPECT_EQ(m.ramp, 0) << what;
        if (c.lo >= 0) {
            EXPECT_NEAR(m.lo, c.lo, 1e-5) << what;
            EXPECT_NEAR(m.hi, c.hi, 1e-5) << what;
        }
    }
    // A pad build in a dance genre grows from nothing.
    LaneInputs pad;
    pad.genre = genre_profile_of("house", false);
    pad.param_class = 0;
    pad.group = 0;
    pad.role = 2;
    pad.primary = true;
    // Only the length differs between the two calls: 32 beats are 8 bars, 12 beats are 3.
    EXPECT_TRUE(choose_section_move(pad, {{"b", 0, 32, 0.5f, 3}}, 0).grows);
    EXPECT_FALSE(choose_section_move(pad, {{"b", 0, 12, 0.5f, 3}}, 0).grows) << "under 4 bars";
}
