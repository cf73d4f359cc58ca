/*
 * Checks helpers that thin, merge and reshape lists of timed points. The filters work in place and
 * keep the order of what survives, while the reshaping helpers append to a separate output. Many
 * comparisons carry a tolerance, and the cases place points just inside and just outside it. The
 * spacing helpers measure from the last kept item, so their results depend on the list being in
 * time order.
 */
#include "seqhelp/point_list_steps.h"

#include <limits>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

struct LanePoint {
    double beat = 0;
    float value = 0;
};

struct Span {
    double start = 0, end = 0;
};

struct StartRecord {
    double start = 0;
    std::uint64_t a = 0, b = 0;
};

std::vector<double> beats_of(const std::vector<LanePoint>& points) {
    std::vector<double> out;
    for (const LanePoint& p : points) out.push_back(p.beat);
    return out;
}

std::vector<LanePoint> lane_at(std::initializer_list<double> beats) {
    std::vector<LanePoint> out;
    for (double b : beats) out.push_back({b, 1.0f});
    return out;
}

TEST(PointListSteps, WindowFamily) {
    struct Case {
        PointWindow window;
        std::vector<double> beats, kept;
    };
    const double a = 2.0, b = 4.0;
    const Case cases[] = {
        {PointWindow::OpenEnd, {a - 1e-6, a - 2e-6, b - 1e-6, b - 2e-6, 3.0}, {a - 2e-6, b - 1e-6}},
        {PointWindow::ClosedFine, {a - 2e-6, a, b, b + 1e-6, b + 2e-6}, {a - 2e-6, b + 2e-6}},
        {PointWindow::ClosedWide, {1.97, 1.99, 4.01, 4.03}, {1.97, 4.03}},
        {PointWindow::SkinSegment, {1.994, 1.996, 4.0015, 4.0025}, {1.994, 4.0025}},
        {PointWindow::Duck, {1.93, 1.95, 4.05, 4.07}, {1.93, 4.07}},
    };
    for (const Case& c : cases) {
        std::vector<LanePoint> lane;
        for (double x : c.beats) lane.push_back({x, 0.5f});
        points_outside_window(lane, a, b, c.window);
        EXPECT_EQ(beats_of(lane), c.kept) << int(c.window);
    }
    // The same template accepts pairs, taking the first member as the time.
    std::vector<std::pair<double, double>> plain{{1.0, 0.0}, {3.0, 0.0}};
    points_outside_window(plain, a, b, PointWindow::OpenEnd);
    EXPECT_EQ(plain.size(), 1u);
    std::vector<LanePoint> empty;
    points_outside_window(empty, a, b, PointWindow::Duck);
    EXPECT_TRUE(empty.empty());
}

TEST(PointListSteps, SpanPositionAndMarkerFilters) {
    auto lane = lane_at({0.0, 1.0, 2.0, 2.5, 3.0});
    points_outside_span_from_start(lane, 1.0, 2.5);
    // The end is exclusive and has no tolerance, so 2.5 stays.
    EXPECT_EQ(beats_of(lane), (std::vector<double>{0.0, 2.5, 3.0}));
    lane = lane_at({0.0, 1.0, 2.0});
    points_outside_span_from_start(lane, 1.0, 0.0);  // a reversed span removes only the point at a
    EXPECT_EQ(beats_of(lane), (std::vector<double>{0.0, 2.0}));

    lane = lane_at({1.0, 1.5, 1.5000005, 2.0});
    const double s = 1.0;
    // The position removed is the sum 1.0 + 0.5, and 1.5000005 is near enough to go with it.
    points_not_at_position(lane, s, 0.5);
    EXPECT_EQ(beats_of(lane), (std::vector<double>{1.0, 2.0}));

    lane = lane_at({-1.0, 0.0, 1e-6, 2e-6, 3.0});
    points_after_zero(lane);
    // Points must lie beyond 1e-6 to stay, so the one at exactly 1e-6 goes with zero and the
    // negatives.
    EXPECT_EQ(beats_of(lane), (std::vector<double>{2e-6, 3.0}));

    lane = lane_at({3.9, 4.0, 7.99, 8.0});
    points_outside_marker(lane, Span{4.0, 8.0});
    // Half open like the span filter: 4.0 goes, 8.0 stays.
    EXPECT_EQ(beats_of(lane), (std::vector<double>{3.9, 8.0}));

    const double inf = std::numeric_limits<double>::infinity();
    const double big = std::numeric_limits<double>::max();
    std::vector<double> values{1.0, inf, -0.0, -inf, std::nan(""), big};
    finite_values(values);
    ASSERT_EQ(values.size(), 3u);
    // Negative zero is finite and must keep its sign, which an equality check could not see.
    EXPECT_TRUE(std::signbit(values[1]));
    EXPECT_EQ(values[2], big);
}

TEST(PointListSteps, DistanceFamilyAndHitMerge) {
    struct Case {
        double distance;
        std::vector<double> times, kept;
    };
    const Case cases[] = {
        {kShoutSpacing, {0, 0.5, 1.0, 1.6}, {0, 1.0}},
        {kWordAutomationSpacing, {0, 0.05, 0.06, 0.1, 0.2}, {0, 0.06, 0.2}},
        {0.01, {}, {}},
        {0.01, {5.0}, {5.0}},
        {1.0, {0.0, std::nan(""), 0.5}, {0.0, std::nan(""), 0.5}},  // a NaN difference keeps the time
    };
    for (const Case& c : cases) {
        std::vector<double> t = c.times;
        times_apart(t, c.distance);
        ASSERT_EQ(t.size(), c.kept.size()) << c.distance;
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_TRUE(t[i] == c.kept[i] || (std::isnan(t[i]) && std::isnan(c.kept[i])));
    }

    auto lane = lane_at({1.0, 1.0000005, 1.000002, 2.0});
    points_with_distinct_beats(lane);
    // The first point of a close group wins. The fine variant below works on a scale about a
    // thousand times smaller, telling 5e-10 from 2e-9.
    EXPECT_EQ(beats_of(lane), (std::vector<double>{1.0, 1.000002, 2.0}));
    lane = lane_at({1.0, 1.0 + 5e-10, 1.0 + 2e-9});
    points_with_distinct_beats_fine(lane);
    EXPECT_EQ(beats_of(lane), (std::vector<double>{1.0, 1.0 + 2e-9}));
    std::vector<StartRecord> records{{0.0, 1, 1}, {5e-7, 2, 2}, {1.0, 3, 3}};
    records_with_distinct_starts(records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].a, 3u);

    std::vector<std::pair<double, double>> hits{{0, 0.3}, {0.05, 0.9}, {0.2, 0.5}};
    merged_close_hits(hits);
    // A merged hit keeps the earlier time and the larger value: 0 with 0.9.
    EXPECT_EQ(hits, (std::vector<std::pair<double, double>>{{0, 0.9}, {0.2, 0.5}}));
    hits = {{0, 0.3}, {0.01, std::nan("")}};
    merged_close_hits(hits);
    // A NaN value cannot win the comparison, so the close hit disappears and 0.3 stays.
    EXPECT_EQ(hits, (std::vector<std::pair<double, double>>{{0, 0.3}}));
    hits = {{1, 1}};
    merged_close_hits(hits);
    EXPECT_EQ(hits.size(), 1u);
    // Note spans weighed by length merge the same way.
    struct NoteSpan {
        double start = 0, length = 0;
    };
    std::vector<NoteSpan> spans{{0, 0.5}, {0.05, 2.0}, {0.1, 0.25}, {0.2, 1.0}};
    merged_close_hits(spans);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].length, 2.0);
    EXPECT_EQ(spans[1].start, 0.1);  // 0.1 is measured from the kept hit at 0, not from 0.05
}

TEST(PointListSteps, Reshaping) {
    std::vector<std::pair<double, double>> shifted;
    pairs_shifted_in_time(std::vector<std::pair<double, double>>{{1, 5}, {2, 6}}, 0.5, shifted);
    EXPECT_EQ(shifted, (std::vector<std::pair<double, double>>{{1.5, 5}, {2.5, 6}}));

    const auto lane = lane_at({0.0, 1.0, 2.0, 4.0});
    std::vector<std::pair<float, float>> norm;
    normalised_inner_points(std::span<const LanePoint>(lane), 0.0, 4.0, 0.0, 4.0, norm);
    // Points on either edge are left out. The rest are scaled to the window, 1 / 4 = 0.25 and 2 /
    // 4 = 0.5, with their values unchanged.
    EXPECT_EQ(norm, (std::vector<std::pair<float, float>>{{0.25f, 1.0f}, {0.5f, 1.0f}}));
    std::vector<std::pair<float, float>> norm32;
    normalised_inner_positions_f32(std::vector<std::pair<float, float>>{{1.0f, 2.0f}, {3.0f, 4.0f}, {2.0f, 7.0f}},
                                   1.0f, 3.0f, 1.0f, 3.0f, norm32);
    // Here the window does not start at zero: (2 - 1) / (3 - 1) = 0.5.
    EXPECT_EQ(norm32, (std::vector<std::pair<float, float>>{{0.5f, 7.0f}}));

    struct Marked {
        double position = 0;
        std::uint64_t x = 0, y = 0, z = 0;
    };
    const std::vector<Marked> marks{{0.01}, {0.02}, {4.0}, {7.99}};
    std::vector<double> inner;
    // The member pointer selects which field holds the time. A small margin is excluded at both
    // ends of 0..8, so 0.01 and 7.99 go while 0.02 stays.
    inner_positions(std::span<const Marked>(marks), &Marked::position, 8.0, inner);
    EXPECT_EQ(inner, (std::vector<double>{0.02, 4.0}));
}

}  // namespace
}  // namespace tovu::seqhelp
