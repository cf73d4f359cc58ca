/*
 * Checks interval and point searches on a beat line, mostly at the exact edges where touching and
 * overlapping part ways. Small structs stand in for caller types; the helpers reach them by member
 * names, and tags or values identify which record came back. Tolerances differ between double and
 * single precision, so inputs are placed just inside or just outside them.
 */
#include "seqhelp/span_steps.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

struct Span {
    double start, end;
    std::uint64_t tag;
};
struct StepSpan {
    std::int64_t start_step, end_step;
    std::uint64_t tag;
};
struct Point {
    double time;
    float value;
};
struct Event {
    std::string name;
    double time;
};
struct Labelled {
    std::string name;
    double low, high;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SpanSteps, BarSpans) {
    const std::uint64_t bars[] = {0, 1, 2};
    EXPECT_EQ(bar_spans_clipped(bars, 10), (std::vector<BeatPair>{{0, 4}, {4, 8}, {8, 10}}));
    EXPECT_EQ(bar_spans_clipped(bars, 3)[0], (BeatPair{0, 3}));
    // A NaN limit clips nothing, so bar 2 keeps its full end of 12.
    EXPECT_EQ(bar_spans_clipped(bars, NAN)[2], (BeatPair{8, 12}));
    const std::uint64_t late[] = {3};
    // Only the end is clipped. A bar starting beyond the limit therefore yields a backwards pair,
    // which callers have to expect.
    EXPECT_EQ(bar_spans_clipped(late, 10)[0], (BeatPair{12, 10}));
}

TEST(SpanSteps, OverlapFilters) {
    const std::vector<Span> spans{{3.9, 4.0, 1}, {3.9, 4.1, 2}, {-1, 2, 3}, {9, 20, 4}};
    // Bar 1 up to bar 2 is beats 4 to 8. The span ending exactly at 4 merely touches and is
    // dropped; the one reaching 4.1 is kept.
    const auto kept = spans_overlapping_bars(spans, 1, 2);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].tag, 2u);
    EXPECT_EQ(spans_from_zero(spans).size(), 3u);
    EXPECT_EQ(spans_before_4(spans).size(), 3u);
    EXPECT_EQ(spans_before_limit(spans, 0.0).size(), 1u);
    const std::vector<StepSpan> steps{{0, 16, 1}, {15, 17, 2}, {32, 40, 3}};
    // A bar is 16 steps, so the window is 16 to 32. Ending at 16 or starting at 32 does not count
    // as overlap.
    const auto s = step_spans_overlapping_bars(steps, 1, 2);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].tag, 2u);
    struct StartLength {
        double start, length;
    };
    const std::vector<StartLength> notes{{0, 1}, {1, 1}, {2, 0.5}};
    // The first two notes cross the window, and the count is added to the starting 10.
    EXPECT_EQ(count_overlapping(notes, 0.5, 1.5, 10), 12u);
    EXPECT_TRUE(any_overlapping<StartLength>(notes, 2.4, 3));
    EXPECT_FALSE(any_overlapping<StartLength>(notes, 2.5, 3));
    EXPECT_EQ(spans_from_start_length(notes)[2], (BeatPair{2, 2.5}));
    const auto labelled = labelled_spans_with_length(std::vector<Labelled>{{"a", 1, 1}, {"b", 1, 2}});
    // The zero-length span is left out, and the name moves to the last tuple slot.
    ASSERT_EQ(labelled.size(), 1u);
    EXPECT_EQ(std::get<2>(labelled[0]), "b");
}

TEST(SpanSteps, FreeBarsWithTolerance) {
    const std::uint64_t bars[] = {0, 1, 2};
    // The span runs 5e-7 into bar 1, which is within the tolerance, so bar 1 still counts as free.
    const BeatPair touching[] = {{0, 4.0000005}};
    EXPECT_EQ(first_free_bar(bars, touching), 1u);
    EXPECT_EQ(first_free_bar(bars, {}), 0u);
    const BeatPair all[] = {{0, 12}};
    EXPECT_FALSE(first_free_bar(bars, all).has_value());
}

TEST(SpanSteps, PointSearches) {
    const Point pts[] = {{1.9999995, 1}, {3, 2}, {5, 3}};
    EXPECT_EQ(first_point_in_window<Point>(pts, 2, 3)->value, 1);
    const Point only3[] = {{3, 2}};
    EXPECT_FALSE(first_point_in_window<Point>(only3, 2, 3).has_value());
    EXPECT_EQ(first_point_outside<Point>(pts, 2, 3)->value, 3);  // 1.9999995 and 3 are within the tolerance
    // A point exactly at the given time qualifies, so the one at 3 is returned rather than the one
    // at 5.
    EXPECT_EQ(first_point_after<Point>(pts, 3)->value, 2);
    // Both members must be finite: the first point fails on its time, the second on its value.
    const Point odd[] = {{NAN, 1}, {1, INFINITY}, {2, 4}};
    EXPECT_EQ(first_finite_point<Point>(odd)->value, 4);
    const BeatPair pairs[] = {{-1, 0}, {1, kInf}, {0, 5}};
    EXPECT_EQ(first_nonnegative_finite_pair(pairs), (BeatPair{0, 5}));
    // The first pair fails on a zero second value and the next on an infinite first. 5e-324 is the
    // smallest positive double, so no minimum size is applied.
    const BeatPair positive[] = {{1, 0}, {kInf, 1}, {2, 5e-324}};
    EXPECT_EQ(first_pair_with_positive_second(positive), (BeatPair{2, 5e-324}));
    const auto ev = first_labelled_event_in(std::vector<Event>{{"x", 0.5}, {"y", 1}, {"z", 2}}, 1, 2);
    ASSERT_TRUE(ev.has_value());
    EXPECT_EQ(ev->name, "y");
    const auto mirrored = mirrored_points(std::vector<Point>{{0, 1}, {1, 0}}, 0.5f);
    // Value 1 becomes 0.2 and 0 becomes 0.8: the order flips around 0.5 and the range narrows,
    // while times stay as they were.
    EXPECT_FLOAT_EQ(mirrored[0].value, 0.2f);
    EXPECT_FLOAT_EQ(mirrored[1].value, 0.8f);
    EXPECT_EQ(mirrored[1].time, 1);
}

TEST(SpanSteps, SmallTests) {
    // In doubles 1.1 - 1.0 comes out slightly above 0.1, so the tolerance needs the extra 1e-12.
    EXPECT_TRUE(within_tolerance(1.1, 1.0, 0.1 + 1e-12));
    EXPECT_FALSE(within_tolerance(1.2, 1.0, 0.1));
    EXPECT_TRUE(both_spans_forward({0, 1}, {2, 3}));
    EXPECT_FALSE(both_spans_forward({0, 1}, {3, 3}));
    EXPECT_FALSE(outside_range_f32(1.000001f, 0, 1));
    EXPECT_TRUE(outside_range_f32(1.0001f, 0, 1));
    // A value this close to the bound counts as lying on it, so it is not strictly inside.
    EXPECT_FALSE(strictly_inside_f32(0.0000001f, 0, 1));
    EXPECT_TRUE(strictly_inside_f32(0.5f, 0, 1));
    EXPECT_FALSE(both_finite_f32({1.0f, NAN}));
    EXPECT_TRUE(overlaps_window({0, 1}, 0.5, 2));
}

TEST(SpanSteps, StartWindowsAndSinglePrecisionOutside) {
    struct Timed {
        double start;
        int tag;
    };
    struct PointF {
        float time;
        float value;
    };
    // Window (2, 3): the start is 1e-6 early at most, the end is open.
    struct Case {
        double start;
        bool inside;
    } const cases[] = {{1.9999995, true}, {1.999998, false}, {2.5, true}, {3.0, false}, {2.9999999, true}};
    for (const Case& c : cases) {
        const Timed one{c.start, 1};
        EXPECT_EQ(keep_if_starts_in(one, 2.0, 3.0).has_value(), c.inside) << c.start;
    }
    const Timed records[] = {{1.0, 1}, {3.0, 2}, {2.5, 3}, {2.2, 4}};
    // List order decides, not time: 2.5 is found before the earlier 2.2.
    EXPECT_EQ(first_starting_in<Timed>(records, 2.0, 3.0)->tag, 3);
    EXPECT_FALSE(first_starting_in<Timed>(std::span(records, 2), 2.0, 3.0).has_value());
    // In f32 the margin is 1e-5 on both sides and the end is closed.
    const PointF pts[] = {{1.999995f, 1}, {3.000005f, 2}, {2.5f, 3}, {3.0001f, 4}, {1.9f, 5}};
    // The first two points stray by about 5e-6 and still count as inside; 3.0001 is the first
    // beyond the margin.
    EXPECT_EQ(first_point_outside_f32<PointF>(pts, 2.0f, 3.0f)->value, 4);
    EXPECT_FALSE(first_point_outside_f32<PointF>(std::span(pts, 3), 2.0f, 3.0f).has_value());
}

}  // namespace
}  // namespace tovu::seqhelp
