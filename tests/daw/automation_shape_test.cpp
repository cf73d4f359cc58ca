/*
 * Pins the generator automation_shape and the helpers sort_points_by_beat and points_window to
 * exact point lists. The shape tests ask for a span, a period, a value range and a seed, then
 * compare the returned beats and values with hand-worked ones. They also hold the generator to its
 * point cap and to its behaviour on NaN input. The last two tests cover the order of sorted points
 * and the index range a beat window selects.
 */
#include "daw/project/auto_points.h"
#include "music/automation_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tovu::daw {
namespace {

using music::automation_shape;
using music::kShapePointCap;
using Points = std::vector<AutoPoint>;

// A failed size check returns from this helper alone, which keeps the loop from indexing past the
// shorter list; the calling test goes on to its next case. Beats are doubles and get the tighter
// tolerance, values are floats.
void expect_points(const Points& got, const Points& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].beat, want[i].beat, 1e-9) << "point " << i;
        EXPECT_NEAR(got[i].value, want[i].value, 1e-6) << "point " << i;
    }
}

struct ShapeCase {
    // Serves both as the shape argument and as the trace label.
    const char* name;
    double start, end, period;
    float lo, hi;
    Points want;
};

TEST(AutomationShape, ShapesOverWholeAndCutCycles) {
    // Jumps are drawn as two points 0.01 beat apart, whatever the period: "up" closes at 0.99 for
    // a period of 1 and at 1.99 for a period of 2. The pulse of period 2 holds hi over beats 2 to
    // 2.99 and lo over 3 to 3.99.
    const std::vector<ShapeCase> cases = {
        {"up", 0, 4, 1, 0, 1, {{0, 0}, {0.99, 1}, {1, 0}, {1.99, 1}, {2, 0}, {2.99, 1}, {3, 0}, {3.99, 1}}},
        {"down", 0, 2, 1, 0.25f, 0.75f, {{0, 0.75f}, {0.99, 0.25f}, {1, 0.75f}, {1.99, 0.25f}}},
        // The closing point of one cycle and the opening of the next share a
        // beat: the earlier stays.
        {"tri", 0, 2, 1, 0.2f, 0.8f, {{0, 0.2f}, {0.5, 0.8f}, {1, 0.2f}, {1.5, 0.8f}, {2, 0.2f}}},
        {"pulse", 2, 4, 2, 0, 1, {{2, 1}, {2.99, 1}, {3, 0}, {3.99, 0}}},
        // A span of 1.5 periods: the second cycle is scaled to half a period
        // and generation stops after it.
        {"up", 0, 3, 2, 0, 1, {{0, 0}, {1.99, 1}, {2, 0}, {2.99, 1}}},
        // lo above hi inverts the shape.
        {"up", 0, 1, 1, 1, 0, {{0, 1}, {0.99, 0}}},
        // An empty span gives nothing.
        {"up", 4, 4, 1, 0, 1, {}},
        {"sine", 0, 1, 1, 0, 1, {{0, 0}, {0.125, 0.14644662f}, {0.25, 0.5f}, {0.375, 0.8535534f}, {0.5, 1},
                                 {0.625, 0.8535534f}, {0.75, 0.5f}, {0.875, 0.14644662f}, {1, 0}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        expect_points(automation_shape(c.name, c.start, c.end, c.period, c.lo, c.hi, 0), c.want);
    }
}

TEST(AutomationShape, StepsRiseInSevenEqualSteps) {
    const Points pts = automation_shape("steps", 0, 8, 8, 0, 0.7f, 0);
    // Stops the test before the loop reads up to index 15.
    ASSERT_EQ(pts.size(), 16u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(pts[2 * k].beat, k, 1e-9);
        EXPECT_NEAR(pts[2 * k + 1].beat, k + 1 - 0.01, 1e-9);
        // Eight levels span the range, so level k is 0.7 * k / 7: the first is lo, the last is hi
        // itself, and k = 3 gives 0.3.
        EXPECT_NEAR(pts[2 * k].value, 0.1f * k, 1e-6);
        EXPECT_EQ(pts[2 * k].value, pts[2 * k + 1].value);
    }
}

TEST(AutomationShape, RandomShapeIsSeededAndHeld) {
    const Points a = automation_shape("random", 0, 4, 1, 0.2f, 0.6f, 7);
    const Points b = automation_shape("random", 0, 4, 1, 0.2f, 0.6f, 7);
    const Points c = automation_shape("random", 0, 4, 1, 0.2f, 0.6f, 8);
    // Names are compared exactly: "Sine" is not the sine shape.
    const Points capital = automation_shape("Sine", 0, 4, 1, 0.2f, 0.6f, 7);
    // Four cycles of four draws, with two points for each held draw.
    ASSERT_EQ(a.size(), 32u);
    EXPECT_EQ(a, b);
    // An unknown name falls to the random shape, with the same seed giving the same points.
    EXPECT_EQ(a, capital);
    EXPECT_NE(a, c);
    for (std::size_t i = 0; i < a.size(); i += 2) {
        EXPECT_EQ(a[i].value, a[i + 1].value);
        EXPECT_GE(a[i].value, 0.2f);
        EXPECT_LE(a[i].value, 0.6f);
        // A quarter of the period, 0.25, less the 0.01 gap before the next draw.
        EXPECT_NEAR(a[i + 1].beat - a[i].beat, 0.24, 1e-9);
    }
    // The first draw of seed 0: state 12345 through one xorshift step.
    std::uint32_t s = 12345u;
    // Xorshift maps 0 to 0, so a state of 0 could never yield a varying sequence.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    const Points zero = automation_shape("", 0, 1, 1, 0, 1, 0);
    EXPECT_FLOAT_EQ(zero[0].value, static_cast<float>(s & 0xFFFFu) / 65535.0f);
    // Seed 1 must not share the sequence that seed 0 starts.
    EXPECT_NE(zero, automation_shape("", 0, 1, 1, 0, 1, 1));
}

TEST(AutomationShape, PointCapEndsLongRequests) {
    // 16 points per cycle: 375 cycles fill the cap exactly.
    const Points pts = automation_shape("steps", 0, 4096, 0.125, 0, 1, 0);
    EXPECT_EQ(pts.size(), kShapePointCap);
    // The last point closes cycle 375, at 46.875 - 0.01 = 46.865.
    EXPECT_NEAR(pts.back().beat, 375 * 0.125 - 0.01, 1e-9);
    // A period of 0 never advances: the cap ends the loop.
    EXPECT_LE(automation_shape("up", 0, 4, 0, 0, 1, 0).size(), kShapePointCap);
}

TEST(AutomationShape, NonFiniteInputsGiveNoStrayPoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(automation_shape("up", 0, nan, 1, 0, 1, 0).empty());
    EXPECT_TRUE(automation_shape("up", nan, 4, 1, 0, 1, 0).empty());
    // A NaN period may give points or none; what counts is that no beat is NaN or infinite.
    for (const AutoPoint& p : automation_shape("tri", 0, 4, nan, 0, 1, 0)) EXPECT_TRUE(std::isfinite(p.beat));
}

TEST(AutoPoints, StableSortInTheTotalOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    Points pts = {{4, 0.5f}, {2, 0.25f}, {inf, 1}, {2, 0.75f}, {-0.0, 0.1f}, {0.0, 0.2f}, {-inf, 0.3f}};
    sort_points_by_beat(pts);
    ASSERT_EQ(pts.size(), 7u);
    EXPECT_EQ(pts.front().beat, -inf);
    EXPECT_EQ(pts.back().beat, inf);
    // With both infinities removed, the rest reads -0.0, 0.0, 2, 2, 4, which the indices below
    // rely on.
    pts.erase(pts.begin());
    pts.pop_back();
    EXPECT_TRUE(std::signbit(pts[0].beat));
    EXPECT_EQ(pts[1].value, 0.2f);
    // Equal beats keep their list order.
    EXPECT_EQ(pts[2].value, 0.25f);
    EXPECT_EQ(pts[3].value, 0.75f);
    EXPECT_EQ(pts[4].beat, 4);
}

TEST(AutoPoints, WindowTakesOnePointOfMarginOnEachSide) {
    const Points pts = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    struct Case {
        // The result is a half-open index range. For 1.5 to 2.5 only point 2 lies inside, and a
        // neighbour on each side makes it 1 to 4. A window past either end keeps the nearest
        // point, and a reversed one (4.5 to 0) gives an empty range.
        double from, to;
        std::size_t first, last;
    };
    const std::vector<Case> cases = {
        {1.5, 2.5, 1, 4}, {2, 2, 1, 4}, {-5, -1, 0, 1}, {10, 20, 4, 5}, {0, 4, 0, 5}, {4.5, 0, 4, 4},
    };
    for (const Case& c : cases) {
        const auto [first, last] = points_window(pts, c.from, c.to);
        EXPECT_EQ(first, c.first) << c.from << ".." << c.to;
        EXPECT_EQ(last, c.last) << c.from << ".." << c.to;
    }
    EXPECT_EQ(points_window({}, 0, 1), (std::pair<std::size_t, std::size_t>{0, 0}));
}

}  // namespace
}  // namespace tovu::daw
