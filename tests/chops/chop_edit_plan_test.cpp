// The chop edit planner: weights, the rules around peaks, breaks and the
// song's end, pool picks and caps; the traits of a chop set; the report text.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "daw/chops/chop_edit_plan.h"
#include "daw/chops/chop_slicing.h"

namespace tovu::daw::chops {
namespace {

ChopEditSettings automatic(double amount = 1.0) { return {{}, amount, true}; }

ChopSourceTraits rich() {
    ChopSourceTraits t;
    t.pitched_words = 4;
    t.voices = 1;
    t.long_pitched = t.pitched = t.short_chop = t.slicer = t.swell_source = true;
    return t;
}

SectionEditSlot slot(std::string name, double length, double level, bool chops = true) {
    SectionEditSlot s;
    s.name = std::move(name);
    s.length = length;
    s.level = level;
    s.has_chops = chops;
    return s;
}

bool has(const std::vector<std::uint8_t>& v, std::uint8_t k) { return std::find(v.begin(), v.end(), k) != v.end(); }

TEST(ChopEditPlan, DescribeAndWeights) {
    EXPECT_EQ(describe_chop_edits({18, 1, 18}), "1 tape stop, 2 echo throws");
    EXPECT_EQ(describe_chop_edits({}), "");
    EXPECT_EQ(describe_chop_edits({15, 15}), "2 calls and responses");
    EXPECT_EQ(describe_chop_edits({0}), "1 reverse swell");
    EXPECT_EQ(chop_edit_weight(1, 5, automatic()), 0.0);
    EXPECT_EQ(chop_edit_weight(1, 5, ChopEditSettings{{1}, 1.0, true}), 0.6);
    EXPECT_EQ(chop_edit_weight(18, 2, ChopEditSettings{{18}, 1.0, true}), 1.0);
    EXPECT_EQ(chop_edit_weight(40, 2, automatic()), 0.0);
}

TEST(ChopEditPlan, DisabledOrEmptyPlansNothing) {
    const std::vector<SectionEditSlot> slots = {slot("Verse", 16, 0.5), slot("Chorus", 16, 0.9)};
    const ChopEditPlan off = plan_chop_edits(slots, "house", ChopEditSettings{{}, 0, false}, rich(), 1);
    ASSERT_EQ(off.size(), 2u);
    EXPECT_TRUE(off[0].empty() && off[1].empty());
    EXPECT_TRUE(plan_chop_edits({}, "house", automatic(), rich(), 1).empty());
}

TEST(ChopEditPlan, SongRulesHold) {
    const std::vector<SectionEditSlot> slots = {slot("Intro", 8, 0.2, false), slot("Verse", 16, 0.5),
                                                slot("Build", 8, 0.7),         slot("Chorus", 32, 0.9),
                                                slot("Break", 16, 0.3),        slot("Chorus 2", 32, 0.95)};
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        const ChopEditPlan plan = plan_chop_edits(slots, "dubstep", automatic(), rich(), seed);
        ASSERT_EQ(plan.size(), slots.size());
        EXPECT_EQ(plan, plan_chop_edits(slots, "dubstep", automatic(), rich(), seed));
        // The build-up leads into a peak with a reverse swell (no swell placed yet).
        EXPECT_TRUE(has(plan[2], 0)) << seed;
        // The first peak makes one pick from its pool.
        std::size_t pool = 0;
        for (std::uint8_t k : {14, 16, 6, 4}) pool += has(plan[3], k) ? 1 : 0;
        EXPECT_EQ(pool, 1u) << seed;
        // The closing section ends on a pitch dive or an echo throw.
        EXPECT_TRUE(has(plan[5], 2) || has(plan[5], 18)) << seed;
        // Caps hold over the song and no kind repeats within a section.
        std::vector<int> uses(kChopEditKinds, 0);
        for (const auto& entry : plan) {
            for (std::uint8_t k : entry) {
                ASSERT_LT(k, kChopEditKinds);
                ++uses[k];
                EXPECT_EQ(std::count(entry.begin(), entry.end(), k), 1);
            }
        }
        EXPECT_LE(uses[2], 1) << seed;  // pitch dive: cap 1
        EXPECT_LE(uses[1], 2) << seed;  // tape stop: cap 2
    }
    const ChopEditPlan half = plan_chop_edits(slots, "dubstep", automatic(0.5), rich(), 3);
    for (std::uint8_t k : {14, 16, 6, 4}) EXPECT_FALSE(has(half[3], k)) << int(k);  // floor(0.5) picks
}

TEST(ChopEditPlan, ListedKindsOnly) {
    const std::vector<SectionEditSlot> slots = {slot("Verse", 16, 0.5), slot("Chorus", 16, 0.9),
                                                slot("Outro", 16, 0.2)};
    const ChopEditSettings only_tape{{1}, 1.0, true};
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        const ChopEditPlan plan = plan_chop_edits(slots, "folk", only_tape, rich(), seed);
        for (const auto& entry : plan)
            for (std::uint8_t k : entry) EXPECT_EQ(k, 1) << seed;
    }
}

TEST(ChopEditPlan, TraitsOfAChopSet) {
    ChopSet empty;
    const ChopSourceTraits none = chop_source_traits(empty, true, 2);
    EXPECT_FALSE(none.slicer || none.pitched || none.swell_source);
    EXPECT_EQ(none.voices, 2u);
    const std::vector<ChopSlice> slices = {{1, 60, 0, 10000, 1}, {0, 0, 10000, 12000, 1}};
    ChopSet set = build_chops_from_slices(slices, 44100, 120);
    const ChopSourceTraits t = chop_source_traits(set, false, 1);
    EXPECT_TRUE(t.long_pitched);  // 0.23 s, clarity 0.8
    EXPECT_TRUE(t.pitched);
    EXPECT_TRUE(t.short_chop);
    EXPECT_FALSE(t.swell_source);
    EXPECT_LE(t.pitched_words, 1u);
}

}  // namespace
}  // namespace tovu::daw::chops
