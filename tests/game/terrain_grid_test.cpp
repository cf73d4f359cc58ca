#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "game/terrain_grid.h"
#include "game/terrain_jobs.h"

namespace tovu::game {
namespace {

TEST(TerrainGrid, SidesOfThePatch) {
    struct Case {
        double step, radius;
        std::optional<std::uint64_t> side;
    };
    const Case cases[] = {
        {1.35, 36, 55},      // the defaults
        {1.0, 0, 2},         // a zero radius still has two samples a side
        {1.0, -0.25, 1},     // above -step / 2: one sample
        {1.0, -0.75, 0},     // below -step / 2: none
        {NAN, 36, 0},        {1.0, NAN, 0},
        {0.0, 0, 0},         // 0 / 0 is not a number: nothing to compute
        {0.0, 5, std::nullopt},  // unbounded
        {1e-6, 36, std::nullopt}, {1.0, 1e300, std::nullopt}, {1.0, INFINITY, std::nullopt},
        {1.0, 511.5, 1025},  {1.0, 512, std::nullopt},  // kTerrainMaxSide is the largest
        {-1.0, 36, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terrain_grid_side(c.step, c.radius, kTerrainMaxSide), c.side) << c.step << " " << c.radius;
}

TEST(TerrainGrid, HeightsAtKnownPoints) {
    // The world origin maps to (720, 720), the top of the middle hill.
    EXPECT_NEAR(terrain_hills_uv(720, 720), 1.948738, 5e-7);
    EXPECT_NEAR(terrain_height_uv(720, 720), 1.753008, 5e-7);
    const TerrainGrid g = terrain_generate_grid(36, 36, 1.35, 36);
    ASSERT_EQ(g.heights.size(), 3025u);
    EXPECT_EQ(g.slope_x.size(), 3025u);
    EXPECT_EQ(g.slope_y.size(), 3025u);
    EXPECT_EQ(g.slope_z.size(), 3025u);
    EXPECT_NEAR(g.heights[0], 1.753008, 5e-7);  // sample (0, 0) lies at world (0, 0)
    EXPECT_EQ(g.center_x, 36);
    EXPECT_EQ(g.center_z, 36);
}

TEST(TerrainGrid, OneLandscapeWithoutSeams) {
    // Patches that share sample positions agree there; the world repeats
    // every 1440 units on both axes.
    const TerrainGrid a = terrain_generate_grid(0, 0, 2, 10);  // samples from -10 to 12
    const TerrainGrid b = terrain_generate_grid(4, -2, 2, 10);  // samples from -6 and -12
    const std::size_t sa = 12, sb = 12;
    ASSERT_EQ(a.heights.size(), sa * sa);
    ASSERT_EQ(b.heights.size(), sb * sb);
    // b's sample (i, j) is world (-6 + 2i, -12 + 2j) = a's sample (i + 2, j - 1).
    for (std::size_t i = 0; i + 2 < sa; ++i)
        for (std::size_t j = 1; j < sb; ++j) EXPECT_EQ(b.heights[i * sb + j], a.heights[(i + 2) * sa + j - 1]);
    const TerrainGrid far = terrain_generate_grid(1440, -2880, 2, 10);
    for (std::size_t k = 0; k < a.heights.size(); ++k) EXPECT_EQ(far.heights[k], a.heights[k]) << k;
}

TEST(TerrainGrid, SlopesPointUphill) {
    const double step = 0.5;
    const TerrainGrid g = terrain_generate_grid(200, -130, step, 3);
    const std::size_t s = 14, n = s - 1;
    ASSERT_EQ(g.heights.size(), s * s);
    const auto h = [&](std::size_t i, std::size_t j) { return g.heights[i * s + j]; };
    struct Probe {
        std::size_t i, j;
    };
    for (const Probe p : {Probe{0, 0}, Probe{5, 7}, Probe{n, n}, Probe{0, n}, Probe{n, 3}}) {
        const std::size_t k = p.i * s + p.j;
        const std::size_t i_lo = p.i ? p.i - 1 : 0, i_hi = std::min(n, p.i + 1);
        const std::size_t j_lo = p.j ? p.j - 1 : 0, j_hi = std::min(n, p.j + 1);
        // Central differences inside, one step one-sided at the borders.
        const double gx = (h(i_hi, p.j) - h(i_lo, p.j)) / (static_cast<double>(i_hi - i_lo) * step);
        const double gz = (h(p.i, j_hi) - h(p.i, j_lo)) / (static_cast<double>(j_hi - j_lo) * step);
        const double len = std::sqrt(gx * gx + 1 + gz * gz);
        EXPECT_DOUBLE_EQ(g.slope_x[k], gx / len) << p.i << "," << p.j;
        EXPECT_DOUBLE_EQ(g.slope_y[k], 1 / len);
        EXPECT_DOUBLE_EQ(g.slope_z[k], gz / len);
        EXPECT_NEAR(g.slope_x[k] * g.slope_x[k] + g.slope_y[k] * g.slope_y[k] + g.slope_z[k] * g.slope_z[k], 1, 1e-12);
        EXPECT_GT(g.slope_y[k], 0);
    }
    // A one-sample patch has no neighbours: a flat slope.
    const TerrainGrid one = terrain_generate_grid(0, 0, 1, -0.25);
    ASSERT_EQ(one.heights.size(), 1u);
    EXPECT_EQ(one.slope_y[0], 1.0);
}

TEST(TerrainGrid, EmptyPatches) {
    for (const TerrainGrid& g : {terrain_generate_grid(1, 2, 1, -5), terrain_generate_grid(1, 2, NAN, 5),
                                 terrain_generate_grid(1, 2, 0, 5)}) {
        EXPECT_TRUE(g.heights.empty());
        EXPECT_TRUE(g.slope_z.empty());
        EXPECT_EQ(g.center_x, 1);
        EXPECT_EQ(g.center_z, 2);
    }
}

TEST(TerrainJobs, AFinishedGridAnswersEveryPoll) {
    TerrainJobs jobs;
    EXPECT_FALSE(jobs.poll("never"));
    ASSERT_EQ(jobs.start("a", 36, 36, 1.35, 36), TerrainJobs::Start::Queued);
    ASSERT_EQ(jobs.start("b", 500, 10, 2, 4), TerrainJobs::Start::Queued);
    jobs.wait_idle();
    EXPECT_EQ(jobs.unfinished(), 0u);
    const auto a = jobs.poll("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, terrain_generate_grid(36, 36, 1.35, 36));
    ASSERT_TRUE(jobs.poll("a"));  // every poll answers the grid again
    EXPECT_EQ(*jobs.poll("a"), *a);
    const auto b = jobs.poll("b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->heights.size(), 36u);  // floor(8 / 2) + 2 a side
    EXPECT_FALSE(jobs.poll(""));
}

TEST(TerrainJobs, RequestsThatCannotBeComputedAreRefused) {
    TerrainJobs jobs;
    EXPECT_EQ(jobs.start("zero", 0, 0, 0, 36), TerrainJobs::Start::TooLarge);
    EXPECT_EQ(jobs.start("huge", 0, 0, 1, 1e9), TerrainJobs::Start::TooLarge);
    EXPECT_FALSE(jobs.poll("zero"));
    // An empty patch is a job like any other.
    ASSERT_EQ(jobs.start("nan", 3, 4, NAN, 36), TerrainJobs::Start::Queued);
    jobs.wait_idle();
    const auto g = jobs.poll("nan");
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->heights.empty());
    EXPECT_EQ(g->center_x, 3);
}

TEST(TerrainJobs, EveryJobIsQueuedAndWaitingOnesAreDroppedAtTheEnd) {
    // Large patches keep the workers busy while the queue fills; however
    // many a program asks for, each is taken and answered in turn.
    auto jobs = std::make_unique<TerrainJobs>();
    std::size_t accepted = 0;
    for (std::size_t k = 0; k < 200; ++k)
        if (jobs->start("j" + std::to_string(k), 0, 0, 1, 200) == TerrainJobs::Start::Queued) ++accepted;
    EXPECT_EQ(accepted, 200u);
    EXPECT_GT(jobs->unfinished(), 0u);
    // Dropping the table joins the workers without computing what waits.
    const auto t0 = std::chrono::steady_clock::now();
    jobs.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
}

}  // namespace
}  // namespace tovu::game
