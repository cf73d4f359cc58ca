/*
 * Checks the small predicates and ordering helpers of the selection code one call at a time, with
 * literal inputs placed on or just beside a boundary. The tests share no state and can run in any
 * order. Real-number cases come first, then counts and windows, text, sort orders and sums, and
 * finally helpers that take records or lists. NaN, empty lists and out-of-range positions appear
 * beside ordinary values because their results are fixed here too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "imp/selection_steps.h"

namespace tovu::imp {
namespace {

TEST(SelectionSteps, RealNumberTests) {
    // 1.9999995 lies 5e-7 below the start and is still accepted, while the end is strict: 4 itself
    // is out.
    EXPECT_TRUE(in_span_lenient_start(2, 4, 1.9999995));
    EXPECT_TRUE(in_span_lenient_start(2, 4, 3.999));
    EXPECT_FALSE(in_span_lenient_start(2, 4, 4));
    // Here a value 5e-7 below the end already counts as past it, unlike in the lenient-start
    // check.
    EXPECT_FALSE(in_span_shifted(2, 4, 3.9999995));
    EXPECT_FALSE(inside_margin(1, 0.01));
    EXPECT_FALSE(inside_margin(1, 0.99));
    EXPECT_TRUE(inside_margin(1, 0.5));
    // Every ordered comparison with NaN is false, so a range test rewritten as the negation of its
    // opposite would start accepting NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(in_span_lenient_start(2, 4, nan));
    EXPECT_FALSE(in_half_open_range(0, 1, nan));
    EXPECT_FALSE(at_least_limit_minus_one(1, nan));
    daw::Note n;
    n.start = 2;
    EXPECT_TRUE(note_starts_before(2.5, n));
    EXPECT_FALSE(note_starts_before(2, n));
}

TEST(SelectionSteps, DiscreteTests) {
    EXPECT_TRUE(same_pitch_class(0, 120));
    EXPECT_FALSE(same_pitch_class(11, 12));
    // Both bounds are inclusive on both axes: the corners (36, 10) and (48, 100) are in, key 49 is
    // out.
    const KeyVelWindow w{36, 48, 10, 100};
    EXPECT_TRUE(key_vel_in_window(36, 10, w));
    EXPECT_TRUE(key_vel_in_window(48, 100, w));
    EXPECT_FALSE(key_vel_in_window(49, 50, w));
    // Half of 7 is 3.5, so a count of 4 passes and 3 does not; truncating 7 / 2 to 3 would wrongly
    // let 3 through. With 8, a count of exactly half passes.
    std::array<std::uint64_t, 16> counts{};
    counts[0] = 4;
    counts[1] = 3;
    EXPECT_TRUE(step_count_at_least_half(counts, 7, 0));
    EXPECT_FALSE(step_count_at_least_half(counts, 7, 1));
    EXPECT_TRUE(step_count_at_least_half(counts, 8, 0));
    // Both values must clear their own threshold: 0.9 in second place does not make up for 0.02 in
    // first.
    const float v1[] = {0.02f, 0.9f};
    EXPECT_FALSE(nova_param_pair_active(v1, 0, 1));
    const float v2[] = {0.021f, 0.5015f};
    EXPECT_FALSE(nova_param_pair_active(v2, 0, 1));
    const float v3[] = {0.021f, 0.503f};
    EXPECT_TRUE(nova_param_pair_active(v3, 0, 1));
}

TEST(SelectionSteps, TextTests) {
    EXPECT_TRUE(not_plain_articulation_word(false, "Open"));
    EXPECT_TRUE(not_plain_articulation_word(false, "opening"));
    EXPECT_FALSE(not_plain_articulation_word(false, "pluck"));
    EXPECT_TRUE(not_plain_articulation_word(true, "pluck"));
    EXPECT_TRUE(not_in_list({}, "x"));
    EXPECT_FALSE(not_in_list({"x"}, "x"));
    EXPECT_TRUE(has_json_extension("folder/a.JSON"));
    // A name that is only ".json" is a stem with no extension, as std::filesystem treats it.
    EXPECT_FALSE(has_json_extension("folder/.json"));
    EXPECT_FALSE(has_json_extension("a.jsonl"));
    EXPECT_FALSE(has_json_extension("a.json.bak"));
    EXPECT_FALSE(has_json_extension(".."));
}

TEST(SelectionSteps, OrderingsAndSums) {
    std::vector<float> v{0.5f, 1.6f, 1.2f};
    // Distances from 1.0 are 0.2, 0.5 and 0.6, so 0.5 comes before 1.6.
    std::sort(v.begin(), v.end(), [](float a, float b) { return order_by_nearness(1.0f, a, b) < 0; });
    EXPECT_EQ(v, (std::vector<float>{1.2f, 0.5f, 1.6f}));
    // By ratio the last two swap: 1.6 is a factor of 1.6 away, 0.5 a factor of 2.
    std::sort(v.begin(), v.end(), [](float a, float b) { return order_by_log_ratio_nearness(1.0f, a, b) < 0; });
    EXPECT_EQ(v, (std::vector<float>{1.2f, 1.6f, 0.5f}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(order_by_nearness(1.0f, nan, 100.0f), std::strong_ordering::greater);
    const double dn = std::numeric_limits<double>::quiet_NaN();
    // Plain < on NaN breaks the strict weak ordering std::sort requires, so a total order is
    // needed: negative NaN, -infinity, -0, +0, 1, positive NaN. The checks use signbit because
    // -0.0 == 0.0 and NaN equals nothing.
    std::vector<double> d{1.0, -dn, dn, -0.0, 0.0, -INFINITY};
    std::sort(d.begin(), d.end(), [](double a, double b) { return order_by_second_total(a, b) < 0; });
    EXPECT_TRUE(std::isnan(d[0]) && std::signbit(d[0]));
    EXPECT_EQ(d[1], -INFINITY);
    EXPECT_TRUE(d[2] == 0.0 && std::signbit(d[2]));
    EXPECT_TRUE(d[3] == 0.0 && !std::signbit(d[3]));
    EXPECT_TRUE(std::isnan(d[5]) && !std::signbit(d[5]));
    // A note at the span's start adds 1.5 * 0.5 to the running 1.0, giving 1.75; one at the end,
    // 4, adds nothing.
    const music::TheoryNote at_s{2, 1.5, 0.5, 60}, at_e{4, 1, 1, 60};
    EXPECT_DOUBLE_EQ(span_weighted_length_sum_step(2, 4, 1.0, at_s), 1.75);
    EXPECT_DOUBLE_EQ(span_weighted_length_sum_step(2, 4, 1.0, at_e), 1.0);
    const Side s = side_default();
    EXPECT_FLOAT_EQ(s.depth, 0.45f);
    EXPECT_EQ(s.keys, "35,36");
}

TEST(SelectionSteps, RecordAndListTests) {
    struct Span {
        double a, b;
    };
    EXPECT_TRUE(span_has_length(Span{1, 2}));
    EXPECT_FALSE(span_has_length(Span{2, 2}));
    EXPECT_FALSE(span_has_length(Span{1, std::nan("")}));
    struct Clock {
        double time;
    };
    daw::Note n;
    n.start = 3;
    EXPECT_TRUE(note_starts_before_record_time(Clock{3.5}, n));
    EXPECT_FALSE(note_starts_before_record_time(Clock{3}, n));
    EXPECT_TRUE(is_x_mark({4, 'x'}));
    EXPECT_FALSE(is_x_mark({4, 'X'}));
    EXPECT_TRUE(is_nonzero_int(-1));
    EXPECT_FALSE(is_nonzero_int(0));
    EXPECT_FALSE(is_not_seven(7));
    EXPECT_TRUE(is_not_seven(-7));
    struct Marked {
        bool flag;
    };
    const std::vector<Marked> marks = {{true}, {false}, {true}};
    EXPECT_TRUE(entry_flag_set(marks[0]));
    EXPECT_TRUE(entry_flag_clear(marks[1]));
    EXPECT_TRUE(flagged_and_not_last<Marked>(marks, 3, 0));
    EXPECT_FALSE(flagged_and_not_last<Marked>(marks, 3, 1));
    EXPECT_FALSE(flagged_and_not_last<Marked>(marks, 3, 2));  // marked, but the last
    EXPECT_TRUE(flagged_and_not_last<Marked>(marks, 4, 2));
    // Position 3 is below the given count of 9 but past the three entries, so the list's own size
    // must be checked as well.
    EXPECT_FALSE(flagged_and_not_last<Marked>(marks, 9, 3));  // outside the list
    EXPECT_TRUE(leading_list_nonempty(std::make_pair(std::string("a"), 1)));
    EXPECT_FALSE(leading_list_nonempty(std::make_pair(std::vector<int>{}, 1)));
    EXPECT_TRUE(matches_first_or_third(5, std::make_tuple(5, 1, 2)));
    EXPECT_TRUE(matches_first_or_third(2, std::make_tuple(5, 1, 2)));
    EXPECT_FALSE(matches_first_or_third(1, std::make_tuple(5, 1, 2)));
    const std::vector<std::pair<std::string, int>> words = {{"kick", 1}, {"snare", 2}};
    // The extra parentheses keep the comma in the template argument from splitting the macro's
    // arguments.
    EXPECT_TRUE((entry_has_first_word<std::pair<std::string, int>>(words, std::string("snare"), 1)));
    EXPECT_FALSE((entry_has_first_word<std::pair<std::string, int>>(words, std::string("snare"), 0)));
    EXPECT_FALSE((entry_has_first_word<std::pair<std::string, int>>(words, std::string("snare"), 2)));
    // An empty list accepts everything here, the reverse of a plain membership test.
    EXPECT_TRUE(list_empty_or_contains("x", {}));
    EXPECT_TRUE(list_empty_or_contains("b", {"a", "b"}));
    EXPECT_FALSE(list_empty_or_contains("B", {"a", "b"}));
    EXPECT_FALSE(list_empty_or_contains("", {"a"}));
}

}  // namespace
}  // namespace tovu::imp
