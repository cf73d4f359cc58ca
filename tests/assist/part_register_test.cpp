/*
 * Checks how parts are profiled and moved by whole octaves so that they sit in a fitting range
 * without crowding each other. Notes become a profile, and the profile with a range and class
 * forms a RegisterPart. The shift of a single part, the cost of a set of shifts and the joint
 * search are then tested on such parts. The search tests use the cost function as their yardstick,
 * so a change to the cost also moves their results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assist/part_register.h"

using namespace tovu::assist;

namespace {

// Builds a part from just the numbers the search tests vary; other profile fields keep their
// defaults. A negative mean stands for "same as the median", which works because real keys are
// never negative. Each octave moved costs 0.5 unless a test changes the weight.
RegisterPart part_at(double median, unsigned low, unsigned high, RegisterRange range, std::uint8_t cls = 2,
                     double mean = -1, bool keep = false) {
    RegisterPart p;
    p.range = range;
    p.profile.median_key = median;
    p.profile.mean_key = mean < 0 ? median : mean;
    p.profile.lowest_key = static_cast<std::uint8_t>(low);
    p.profile.highest_key = static_cast<std::uint8_t>(high);
    p.register_class = cls;
    p.move_weight = 0.5;
    p.keep = keep;
    return p;
}

// A range only the part's own octave fits: every other shift costs more.
RegisterRange tight(double m) { return {m - 1, m + 1, 0, 127}; }

}  // namespace

TEST(PartRegister, SoundWeights) {
    // Some names hold several cue words, and the row fixes which one wins: "Sub Pad" scores as
    // sub, not as pad. "FM" has to be a separate word, so "fmbass" gets the neutral 0.5, the same
    // as an unknown or empty name.
    const std::pair<const char*, float> cases[] = {
        {"Supersaw Lead", 0.9f}, {"Sub Pad", 0.1f},    {"FM Bass", 0.9f},    {"fmbass", 0.5f},   {"Warm Strings", 0.3f},
        {"Bell Keys", 0.7f},     {"Mystery", 0.5f},    {"Pluck", 0.5f},      {"808 Growl", 0.1f}, {"CHIP arp", 0.7f},
        {"", 0.5f},              {"Choir", 0.3f},      {"Distorted", 0.9f},
    };
    for (const auto& [name, w] : cases) EXPECT_FLOAT_EQ(sound_word_register(name), w) << name;
}

TEST(PartRegister, Ranges) {
    // An unknown class such as 9 gets the class 4 range, and NaN inputs count as 0. For class 0,
    // going from 0, 0 to 1, 1 lifts both lower limits by 12 keys and leaves the upper ones alone.
    struct Case {
        std::uint8_t cls;
        double a, b;
        RegisterRange want;
    } cases[] = {
        {0, 1, 1, {38, 55, 31, 74}},      {0, 0, 0, {26, 55, 19, 74}},    {1, 0.5, 0.5, {46, 81, 33, 97}},
        {2, 0, 1, {47, 84, 33, 100}},     {3, 1, 0, {50, 86, 38, 97}},    {4, 0, 0, {52, 100, 40, 108}},
        {4, 2, -1, {52, 90, 40, 100}},    {0, NAN, NAN, {26, 55, 19, 74}}, {9, 0, 0, {52, 100, 40, 108}},
    };
    for (const auto& c : cases) {
        const RegisterRange r = part_register_range(c.cls, c.a, c.b);
        EXPECT_DOUBLE_EQ(r.preferred_low, c.want.preferred_low) << int(c.cls);
        EXPECT_DOUBLE_EQ(r.preferred_high, c.want.preferred_high) << int(c.cls);
        EXPECT_DOUBLE_EQ(r.hard_low, c.want.hard_low) << int(c.cls);
        EXPECT_DOUBLE_EQ(r.hard_high, c.want.hard_high) << int(c.cls);
    }
}

TEST(PartRegister, Profile) {
    EXPECT_FALSE(choose_part_register({}, 16));
    const std::vector<ImportNote> notes = {{0, 1, 60, 1}, {0, 3, 64, 1}, {0.01, 0.01, 72, 1}, {1, 1, 121, 1}};
    const auto p = choose_part_register(notes, 0.5);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->median_key, 68);  // mean of the two middle keys
    // Keys are weighted by note length, with 0.05 as the shortest length counted: 60 x 1 + 64 x 3
    // + 72 x 0.05 + 121 x 1 = 376.6, over a total of 5.05. The median above ignores length.
    EXPECT_NEAR(p->mean_key, 376.6 / 5.05, 1e-9);
    EXPECT_DOUBLE_EQ(p->onset_density, 2);  // 0 and 0.01 are one onset; span below 1 counts as 1
    EXPECT_NEAR(p->mean_weight, 5.05 / 4, 1e-12);
    EXPECT_EQ(p->note_count, 4u);
    // An octave is the key divided by 12, so 60 and 64 share slot 5 with a weight of 1 + 3.
    EXPECT_NEAR(p->octave_share[5], 4 / 5.05, 1e-6);
    EXPECT_NEAR(p->octave_share[6], 0.05 / 5.05, 1e-6);
    EXPECT_NEAR(p->octave_share[10], 1 / 5.05, 1e-6);
    EXPECT_EQ(p->octave_share[0], 0.0f);
    EXPECT_EQ(p->lowest_key, 60);
    EXPECT_EQ(p->highest_key, 121);
    const auto odd = choose_part_register({{0, NAN, 40, 1}, {2, 1, 50, 1}, {NAN, 1, 45, 1}}, 8);
    ASSERT_TRUE(odd);
    EXPECT_DOUBLE_EQ(odd->median_key, 45);
    // A NaN start counts as onset 0, the same as the note at 0.
    EXPECT_DOUBLE_EQ(odd->onset_density, 2.0 / 8);
    // One note has a NaN length, which would spread through the weighted sum if it were used as it
    // is.
    EXPECT_TRUE(std::isfinite(odd->mean_key));
}

TEST(PartRegister, SinglePartShift) {
    // Moving is a trade between distance and cost: a median one key below the preferred range
    // stays, while two keys below moves up to 55. Shifts that push any key outside 0 to 127 are
    // ruled out, since 5 - 12 is negative and 120 + 12 is too high. The last row needs two octaves
    // because 100 - 12 = 88 is still above 84.
    struct Case {
        const char* what;
        RegisterPart part;
        int shift;
    } cases[] = {
        {"climbs out of the basement", part_at(10, 5, 15, {26, 55, 19, 74}), 2},
        {"near enough stays", part_at(44, 40, 60, {45, 84, 33, 100}), 0},
        {"too far moves", part_at(43, 40, 60, {45, 84, 33, 100}), 1},
        {"lowest key 5 cannot go down", part_at(20, 5, 25, {0, 12, 0, 20}), 0},
        {"highest key 120 cannot go up", part_at(20, 10, 120, {26, 55, 19, 74}), 0},
        {"goes down", part_at(100, 90, 110, {45, 84, 33, 100}), -2},
    };
    for (const auto& c : cases) EXPECT_EQ(pick_octave_shift(c.part), c.shift) << c.what;
}

TEST(PartRegister, AssignmentCost) {
    // A bass 5 keys under a class-1 part pays 8 more than one 7 keys under it.
    const RegisterRange any{0, 127, 0, 127};
    const auto pair_cost = [&](double lead) {
        return register_assignment_cost({part_at(50, 40, 60, any, 0), part_at(lead, 40, 70, any, 1)}, {0, 0});
    };
    // Subtracting two layouts that differ only in the upper part's position cancels the costs they
    // share.
    EXPECT_NEAR(pair_cost(55) - pair_cost(57), 8.0, 1e-9);
    // Crowding costs 6 between other classes; the order penalty is 1 when
    // the upper-ranked part sits lower.
    const double apart = register_assignment_cost({part_at(60, 50, 70, any, 3), part_at(80, 70, 90, any, 4)}, {0, 0});
    const double swapped = register_assignment_cost({part_at(80, 70, 90, any, 3), part_at(60, 50, 70, any, 4)}, {0, 0});
    // Swapped: the order penalty and the class-4 part 4 keys under its comfort zone.
    EXPECT_NEAR(apart, 0.0, 1e-9);
    // The comfort zone of class 4 starts at 64, and each key below it costs 0.1, giving 1.4 in
    // all.
    EXPECT_NEAR(swapped, 1 + 0.1 * 4, 1e-9);
    EXPECT_NEAR(register_assignment_cost({part_at(60, 50, 70, any, 3), part_at(64, 50, 70, any, 4)}, {0, 0}) -
                    register_assignment_cost({part_at(60, 50, 70, any, 3), part_at(64, 50, 70, any, 4)}, {0, 1}),
                6 - 0.5, 1e-9);  // crowding gone, one octave moved at weight 0.5
    // A shift list of the wrong length gets an infinite cost, so it can never win a search for the
    // cheapest one.
    EXPECT_TRUE(std::isinf(register_assignment_cost({part_at(60, 50, 70, any)}, {})));
}

TEST(PartRegister, ClashMarks) {
    // The tight ranges hold each shift at 0, so medians close together stay in conflict. The later
    // part is then marked unless it is kept, in which case the earlier one is; if both are kept,
    // neither is. A class 1 part gets its own mark wherever it stands in the list.
    struct Case {
        const char* what;
        std::vector<RegisterPart> parts;
        std::vector<RegisterChoice> want;
    } cases[] = {
        {"later unkept", {part_at(60, 55, 65, tight(60)), part_at(62, 57, 67, tight(62))}, {{0, false, false}, {0, false, true}}},
        {"earlier unkept",
         {part_at(60, 55, 65, tight(60)), part_at(62, 57, 67, tight(62), 2, -1, true)},
         {{0, false, true}, {0, false, false}}},
        {"both kept", {part_at(60, 55, 65, tight(60), 2, -1, true), part_at(62, 57, 67, tight(62), 2, -1, true)},
         {{0, false, false}, {0, false, false}}},
        {"class 1 later", {part_at(60, 55, 65, tight(60)), part_at(62, 57, 67, tight(62), 1)}, {{0, false, false}, {0, true, false}}},
        {"class 1 earlier", {part_at(60, 55, 65, tight(60), 1), part_at(62, 57, 67, tight(62))}, {{0, true, false}, {0, false, false}}},
        {"an unkept part is not examined again",
         {part_at(60, 55, 65, tight(60)), part_at(62, 57, 67, tight(62)), part_at(64, 59, 69, tight(64))},
         {{0, false, false}, {0, false, true}, {0, false, true}}},
        {"apart", {part_at(40, 35, 45, tight(40)), part_at(62, 57, 67, tight(62))}, {{0, false, false}, {0, false, false}}},
    };
    for (const auto& c : cases) {
        const auto got = assign_part_registers(c.parts);
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].shift, c.want[i].shift) << c.what << " " << i;
            EXPECT_EQ(got[i].clash_class1, c.want[i].clash_class1) << c.what << " " << i;
            EXPECT_EQ(got[i].clash_unkept, c.want[i].clash_unkept) << c.what << " " << i;
        }
    }
    EXPECT_TRUE(assign_part_registers({}).empty());
}

TEST(PartRegister, JointSearch) {
    // Five free candidates each (shifts -2..2 cost the same alone).
    const RegisterRange any{0, 127, 0, 127};
    for (std::size_t count : {2u, 7u, 11u}) {
        std::vector<RegisterPart> parts(count, part_at(60, 55, 65, any, 2));
        // Moving has to be cheap next to crowding, or leaving all parts stacked could be the best
        // answer and the cost comparison below would fail.
        for (auto& p : parts) p.move_weight = 0.1;
        const auto got = assign_part_registers(parts);
        ASSERT_EQ(got.size(), count);
        std::vector<int> shifts;
        for (const auto& c : got) {
            EXPECT_LE(std::abs(c.shift), 2);
            shifts.push_back(c.shift);
        }
        const double cost = register_assignment_cost(parts, shifts);
        EXPECT_LT(cost, register_assignment_cost(parts, std::vector<int>(count, 0))) << count;
        if (count == 2) {
            // Two parts split to different octaves, the cheapest move being one octave.
            EXPECT_EQ(std::abs(shifts[0] - shifts[1]), 1);
            EXPECT_EQ(std::abs(shifts[0]) + std::abs(shifts[1]), 1);
        }
        if (count == 7) {
            // The exhaustive search beats every single-part change of its answer.
            for (std::size_t i = 0; i < count; ++i)
                for (int s = -2; s <= 2; ++s) {
                    // Seven parts share five possible shifts, so some must still crowd. The small
                    // tolerance lets a change that ties with the answer, or repeats it, pass.
                    auto t = shifts;
                    t[i] = s;
                    EXPECT_GE(register_assignment_cost(parts, t) + 1e-9, cost);
                }
        }
    }
}

TEST(PartRegister, Dissonance) {
    // Only the distance modulo 12 matters, in either direction: 1, 6 and 11 are dissonant. 0 to
    // 121 reduces to 1 and counts, 0 to 127 reduces to 7 and does not.
    const std::tuple<int, int, bool> pairs[] = {{60, 61, true}, {61, 60, true}, {60, 66, true}, {60, 71, true}, {60, 72, false},
                                                {60, 67, false}, {0, 121, true}, {0, 127, false}, {60, 59, true}, {60, 64, false}};
    for (const auto& [a, b, d] : pairs) EXPECT_EQ(is_dissonant_interval(a, b), d) << a << " " << b;
    const std::vector<ImportNote> a = {{0, 2, 60, 1}, {4, 1, 60, 1}};
    const std::vector<ImportNote> b = {{1, 2, 61, 1}, {1, 2, 64, 1}, {2, 1, 66, 1}, {5, 1, 61, 1}};
    // Overlaps: 60/61 1 beat, 60/64 1 beat, 60/66 0 (touching), 4..5 vs 5..6 touching.
    EXPECT_DOUBLE_EQ(dissonant_overlap_share(a, b), 0.5);
    // With no overlap at all the share is 0 and not a division by zero.
    EXPECT_EQ(dissonant_overlap_share({}, b), 0.0);
}
