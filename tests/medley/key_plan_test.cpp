/*
 * Checks the keyed random stream and the plan that gives each medley section a key. The stream is
 * pinned to known words, so a change to how blocks are cut into words shows at once. The key plan
 * takes one pair of energy and mood per section, plus a starting tonic, its mode and a seed. Its
 * tests follow the home key from the first section to the last, with the moves and labels in
 * between.
 */
#include <gtest/gtest.h>

#include <set>

#include "medley/medley_random.h"

using namespace tovu::medley;

// Values cross-checked with Python's hmac module over the same key, tag
// and little-endian counter.
TEST(MedleyRandom, WordsOfHmacBlocksInOrder) {
    struct Case {
        const char* key;
        std::uint64_t want[5];
    };
    const Case cases[] = {
        {"keys-7", {0xd33289699c5a3257ull, 0xc1f7a4313edf8620ull, 0xa47f3c2e5125b75eull, 0xc8c02d8bd79d4ed1ull,
                    0x7ce218845f207012ull}},
        {"mashup-7", {0xff910bfddb16d72dull, 0x55664013d65bb195ull, 0x17b2c967ad84fc3cull, 0x834c74a28fcbf846ull,
                      0x3ec86f5fd0bdff5bull}},
    };
    for (const Case& c : cases) {
        MedleyRandom r = medley_random_new(c.key);
        for (std::uint64_t w : c.want) EXPECT_EQ(medley_random_next(r), w) << c.key;
        // Five draws leave the counter at 2, so it counts blocks and not words. With four words to
        // a block, the fifth word opens the second block.
        EXPECT_EQ(r.counter, 2u);
    }
}

// The sign of the opening mood can swap the start for its relative key. Dark turns C major into A
// minor, (0 + 9) % 12 = 9; bright turns A minor into C major, (9 + 3) % 12 = 0.
TEST(MedleyKeyPlan, EmptyAndSingle) {
    EXPECT_TRUE(plan_medley_keys({}, 0, false, 1).empty());
    const auto one = plan_medley_keys({{0.5, -0.5}}, 0, false, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].tonic, 9);  // C major, dark start: A minor
    EXPECT_TRUE(one[0].minor);
    EXPECT_EQ(one[0].label, "home");
    const auto bright = plan_medley_keys({{0.5, 0.5}}, 9, true, 1);
    EXPECT_EQ(bright[0].tonic, 0);
    EXPECT_FALSE(bright[0].minor);
}

// The last section returns to A minor, the key the plan really opened in, and not to the C major
// that was passed in.
TEST(MedleyKeyPlan, DarkStartBecomesHomeForTheReturn) {
    const auto plan = plan_medley_keys({{0.3, -0.5}, {0.9, 0.5}, {0.5, 0.0}, {0.4, -0.1}}, 0, false, 3);
    ASSERT_EQ(plan.size(), 4u);
    EXPECT_EQ(plan[0].tonic, 9);
    EXPECT_EQ(plan[1].label, "relative major");
    EXPECT_EQ(plan.back().tonic, 9);
    EXPECT_TRUE(plan.back().minor);
}

TEST(MedleyKeyPlan, TwoSectionsAreNeverForcedHome) {
    // Whether the second section moves depends on the seed, so the test looks for the first seed
    // that does and checks that one. The failure after the loop keeps it from passing when no seed
    // moves.
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        const auto plan = plan_medley_keys({{0.2, 0.0}, {0.8, 0.0}}, 0, false, seed);
        // Energy far above the mean asks for fifths up; with two sections
        // nothing brings the key back.
        if (plan[1].label == "a fifth up") {
            EXPECT_EQ(plan[1].tonic, 7);
            return;
        }
    }
    ADD_FAILURE() << "no seed moved the second section";
}

// The energy climbs steadily over ten sections, so a boost may come at index 5 or later, where 2 *
// i reaches 10. The last section then keeps its lifted key instead of going home.
TEST(MedleyKeyPlan, BoostsOnlyLateAtMostTwiceAndCancelTheReturn) {
    std::vector<std::pair<double, double>> arc;
    for (int i = 0; i < 10; ++i) arc.push_back({0.5 + 0.05 * i, 0.0});  // rising to 0.95
    const auto plan = plan_medley_keys(arc, 0, false, 11);
    int boosts = 0;
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (plan[i].label == "boost") {
            ++boosts;
            EXPECT_GE(2 * i, plan.size());
        }
    EXPECT_GE(boosts, 1);
    EXPECT_LE(boosts, 2);
    EXPECT_NE(plan.back().label, "home");
}

TEST(MedleyKeyPlan, NeutralMoodKeepsTheModeAndSeedRepeats) {
    std::vector<std::pair<double, double>> arc;
    // Moods cycle through -0.2, 0 and 0.2, which are too weak to change the mode. Energies repeat
    // every five sections between 0.3 and 0.46, so there is no long climb, and the plan ends on
    // its starting tonic 4.
    for (int i = 0; i < 12; ++i) arc.push_back({0.3 + 0.04 * (i % 5), (i % 3 - 1) * 0.2});
    const auto a = plan_medley_keys(arc, 4, true, 7);
    const auto b = plan_medley_keys(arc, 4, true, 7);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(a[i].minor);
        EXPECT_EQ(a[i].tonic, b[i].tonic);
        EXPECT_EQ(a[i].label, b[i].label);
        EXPECT_NE(a[i].label, "relative major");
    }
    EXPECT_EQ(a.back().tonic, 4);
}
