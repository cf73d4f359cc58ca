#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "music/automation_shape.h"
#include "assist/patterns.h"

using namespace tovu::assist;
using tovu::music::automation_shape;

namespace {

ArticContext span_ctx(double start, double end) {
    ArticContext c;
    c.start = start;
    c.end = end;
    return c;
}

}  // namespace

TEST(SnapRate, NearestOnLogScale) {
    struct Case {
        double in, want;
    } cases[] = {{3, 4}, {0.3, 0.25}, {100, 32}, {0.01, 0.25}, {1, 1}, {1.4, 1}, {1.5, 2},
                 {6, 8}, {std::numeric_limits<double>::infinity(), 1},
                 {std::numeric_limits<double>::quiet_NaN(), 1}, {-5, 0.25}};
    for (const auto& c : cases) EXPECT_EQ(snap_rate(c.in), c.want) << c.in;
}

TEST(FinishPoints, DropsSortsSpacesAndClamps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto out = finish_points({{2, 0.5f}, {1.001, 1.3f}, {nan, 0.2f}, {1.0, -0.5f}, {3, std::nanf("")}});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_DOUBLE_EQ(out[0].beat, 1.0);
    EXPECT_EQ(out[0].value, 0.0f);
    EXPECT_DOUBLE_EQ(out[1].beat, 1.004);
    EXPECT_EQ(out[1].value, 1.0f);
    EXPECT_DOUBLE_EQ(out[2].beat, 2.0);
    // Equal beats keep their order (stable) and are pushed apart.
    out = finish_points({{1, 0.1f}, {1, 0.2f}, {1, 0.3f}});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].value, 0.2f);
    EXPECT_DOUBLE_EQ(out[2].beat, 1.008);
}

TEST(StepGrids, NamedAndLearned) {
    EXPECT_EQ(step_grid_of_name("four"), (StepGrid{0, 4, 8, 12}));
    EXPECT_EQ(step_grid_of_name("offbeat"), (StepGrid{2, 6, 10, 14}));
    EXPECT_EQ(step_grid_of_name("nope"), (StepGrid{0, 4, 8, 12}));
    EXPECT_EQ(step_grid_of_name("sixteenths").size(), 16u);
    EXPECT_EQ(named_step_grids()[9].name, "gallop");

    // Onsets in one bar only: no grid.
    EXPECT_FALSE(learn_step_grid({0, 1, 2, 3}, 0, 16));
    // Kicks on every beat of four bars.
    std::vector<double> kicks;
    for (int b = 0; b < 16; ++b) kicks.push_back(b);
    EXPECT_EQ(learn_step_grid(kicks, 0, 16), (StepGrid{0, 4, 8, 12}));
    // Every sixteenth present: 16 steps is no grid.
    std::vector<double> all;
    for (int s = 0; s < 32; ++s) all.push_back(s * 0.25);
    EXPECT_FALSE(learn_step_grid(all, 0, 8));
    // A step present in only one of three bars is left out; an onset in the
    // last half sixteenth of a bar counts as step 0.
    EXPECT_EQ(learn_step_grid({0, 2, 4, 6, 8.5, 11.9}, 0, 12), (StepGrid{0, 8}));
}

TEST(AutomationShape, ShapesCyclesAndCaps) {
    auto up = automation_shape("up", 0, 4, 2, 0.1f, 0.9f, 0);
    ASSERT_EQ(up.size(), 4u);
    EXPECT_DOUBLE_EQ(up[1].beat, 1.99);
    EXPECT_FLOAT_EQ(up[1].value, 0.9f);
    // Triangle: the shared corner of two cycles is kept once.
    auto tri = automation_shape("tri", 0, 4, 2, 0, 1, 0);
    ASSERT_EQ(tri.size(), 5u);
    EXPECT_DOUBLE_EQ(tri[2].beat, 2.0);
    // Sine: nine points per cycle, the last of a cycle doubling the next start.
    auto sine = automation_shape("sine", 0, 2, 1, 0, 1, 0);
    ASSERT_EQ(sine.size(), 17u);
    EXPECT_NEAR(sine[4].value, 1.0f, 1e-6);
    // A cut cycle is the last one and stops at the end.
    auto cut = automation_shape("pulse", 0, 3, 2, 0, 1, 0);
    EXPECT_LE(cut.back().beat, 3 + 1e-9);
    // Random levels repeat for a seed and differ between seeds.
    auto r1 = automation_shape("random", 0, 8, 4, 0, 1, 7);
    auto r2 = automation_shape("random", 0, 8, 4, 0, 1, 7);
    auto r3 = automation_shape("random", 0, 8, 4, 0, 1, 8);
    ASSERT_EQ(r1.size(), 16u);
    for (std::size_t i = 0; i < r1.size(); ++i) EXPECT_EQ(r1[i].value, r2[i].value);
    EXPECT_NE(r1[0].value, r3[0].value);
    // First level from the documented generator: state 12345, one xorshift step.
    std::uint32_t s = 12345u;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    EXPECT_FLOAT_EQ(automation_shape("x", 0, 4, 4, 0, 1, 0)[0].value, static_cast<float>((s & 0xFFFF) / 65535.0));
    // The gesture builders draw through the workstation's shape routine: a
    // cycle cut at the end is scaled to its shorter length, and a period of
    // 0 lays every cycle on one beat, so the cap ends the loop and one point
    // is left.
    const auto short_cycle = automation_shape("up", 0, 3, 2, 0, 1, 0);
    ASSERT_EQ(short_cycle.size(), 4u);
    EXPECT_DOUBLE_EQ(short_cycle[3].beat, 2.99);
    EXPECT_EQ(automation_shape("sine", 0, 4, 0, 0, 1, 0).size(), 1u);
    EXPECT_TRUE(automation_shape("sine", 0, 4, std::nan(""), 0, 1, 0).empty());
}

TEST(RenderPlain, EmptySpansAndHold) {
    ArticPattern p{"wobble", 1, 0.2f, 0.8f};
    EXPECT_TRUE(render_pattern_plain(p, span_ctx(0, 0.5)).empty());
    EXPECT_FALSE(render_pattern_plain(p, span_ctx(0, 0.51)).empty());
    EXPECT_TRUE(render_pattern_plain({"hold", 1, 0, 1}, span_ctx(0, 16)).empty());
    EXPECT_TRUE(render_pattern_plain({"nonsense", 1, 0, 1}, span_ctx(0, 16)).empty());
}

TEST(RenderPlain, SwappedRangeIsTheSame) {
    for (const char* name : {"wobble", "pump", "fade", "build", "riser", "drift", "steps", "random"}) {
        auto a = render_pattern_plain({name, 2, 0.8f, 0.2f}, span_ctx(0, 32));
        auto b = render_pattern_plain({name, 2, 0.2f, 0.8f}, span_ctx(0, 32));
        ASSERT_EQ(a.size(), b.size()) << name;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].beat, b[i].beat);
            EXPECT_EQ(a[i].value, b[i].value);
        }
    }
}

TEST(RenderPlain, FadeBuildAndPump) {
    auto fade = render_pattern_plain({"fade", 4, 0.1f, 0.9f}, span_ctx(0, 12));
    ASSERT_EQ(fade.size(), 13u);
    for (int k = 0; k <= 12; ++k) EXPECT_NEAR(fade[k].beat, k, 1e-9);
    EXPECT_FLOAT_EQ(fade.front().value, 0.9f);
    EXPECT_NEAR(fade.back().value, 0.1f, 1e-6);
    for (int k = 1; k <= 12; ++k) EXPECT_LT(fade[k].value, fade[k - 1].value);

    auto build = render_pattern_plain({"build", 4, 0.0f, 1.0f}, span_ctx(0, 16));
    ASSERT_EQ(build.size(), 17u);
    EXPECT_NEAR(build[8].value, std::pow(0.5, 1.6), 1e-6);

    auto pump = render_pattern_plain({"pump", 1, 0.0f, 1.0f}, span_ctx(0, 4));
    ASSERT_EQ(pump.size(), 12u);
    EXPECT_DOUBLE_EQ(pump[1].beat, 0.18);
    EXPECT_FLOAT_EQ(pump[1].value, 0.35f);
    EXPECT_DOUBLE_EQ(pump[2].beat, 0.996);
    // A long pump stays within its cap.
    EXPECT_LE(render_pattern_plain({"pump", 0.125, 0, 1}, span_ctx(0, 2048)).size(), 6000u);
}

TEST(RenderPlain, RatesAreClampedAndWidened) {
    // wobble at 0.25 over 64 beats widens to 1 beat: one sine cycle a beat.
    auto w = render_pattern_plain({"wobble", 0.25, 0, 1}, span_ctx(0, 64));
    // Peaks (value 1) at the middle of every cycle.
    int peaks = 0;
    for (const auto& p : w)
        if (p.value > 0.999f) ++peaks;
    EXPECT_EQ(peaks, 64);
    // A rate of 1000 plays as 64, 0.01 as 0.125 (widened afterwards).
    ArticContext no_fills = span_ctx(0, 128);
    no_fills.fills = false;
    no_fills.bars = 64;  // one phrase over the whole span
    auto slow = render_pattern_plain({"wobble", 1000, 0, 1}, no_fills);
    int slow_peaks = 0;
    for (const auto& p : slow)
        if (p.value > 0.999f) ++slow_peaks;
    EXPECT_EQ(slow_peaks, 2);
    // With fills the body of each 32-beat phrase ends 4 beats early, which
    // cuts a 64-beat cycle before its peak.
    auto filled = render_pattern_plain({"wobble", 8, 0, 1}, span_ctx(0, 64));
    int filled_peaks = 0;
    for (const auto& p : filled)
        if (p.value > 0.999f) ++filled_peaks;
    EXPECT_EQ(filled_peaks, 2 * (3 + 2));  // per phrase: 28 beats at 8, 4 beats at 4
}

TEST(RenderPlain, NoteFollowingPatterns) {
    ArticContext c = span_ctx(0, 8);
    // No notes: gate plays as wobble.
    auto as_wobble = render_pattern_plain({"gate", 2, 0, 1}, c);
    auto wobble = render_pattern_plain({"wobble", 2, 0, 1}, c);
    ASSERT_EQ(as_wobble.size(), wobble.size());
    c.notes = {{0, 1}, {2, 4}};
    auto gate = render_pattern_plain({"gate", 2, 0.1f, 0.9f}, c);
    // First point, then four per note; the first note's -0.006 point sorts first.
    ASSERT_EQ(gate.size(), 9u);
    auto pluck = render_pattern_plain({"pluck", 2, 0.0f, 1.0f}, c);
    EXPECT_FLOAT_EQ(pluck[0].value, 1.0f);
    auto swell = render_pattern_plain({"swell", 2, 0.0f, 1.0f}, c);
    ASSERT_EQ(swell.size(), 7u);
    EXPECT_NEAR(swell[2].beat, 0.5, 1e-9);  // d = min(1, 1.99) -> peak at d/2
}

TEST(RenderPlain, DriftIsSeededAndBounded) {
    ArticContext c = span_ctx(0, 64);
    c.seed = 3;
    auto a = render_pattern_plain({"drift", 4, 0.2f, 0.6f}, c);
    auto b = render_pattern_plain({"drift", 4, 0.2f, 0.6f}, c);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    EXPECT_FLOAT_EQ(a[0].value, 0.4f);
    EXPECT_DOUBLE_EQ(a.back().beat, 64);
    for (const auto& p : a) {
        EXPECT_GE(p.value, 0.2f);
        EXPECT_LE(p.value, 0.6f);
    }
}

TEST(RenderPlain, HostileNumbersNeverHang) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& pat : pattern_vocabulary()) {
        for (double rate : {nan, inf, -inf, 0.0, -1.0, 1e300}) {
            ArticContext c = span_ctx(0, inf);
            c.bars = nan;
            auto pts = render_pattern_plain({std::string(pat.name), rate, std::nanf(""), 2.0f}, c);
            // Unwidened patterns may fill every phrase with capped shapes.
            EXPECT_LE(pts.size(), 200000u);
            for (const auto& p : pts) {
                EXPECT_TRUE(std::isfinite(p.beat));
                EXPECT_GE(p.value, 0.0f);
                EXPECT_LE(p.value, 1.0f);
            }
            EXPECT_TRUE(render_pattern_plain({std::string(pat.name), rate, 0, 1}, span_ctx(nan, 8)).empty());
        }
    }
}
