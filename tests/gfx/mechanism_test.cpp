#include "gfx/mechanism.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

using namespace tovu::gfx;

TEST(Mechanism, GearTrain) {
    const float counts[] = {10, 20, 40};
    EXPECT_EQ(gear_train(1, counts), (std::vector<float>{1, -0.5f, 0.25f}));
    EXPECT_TRUE(gear_train(1, {}).empty());
    const float stalled[] = {10, 0, 5};
    EXPECT_EQ(gear_train(2, stalled), (std::vector<float>{2, 0, 0}));
}

TEST(Mechanism, TwoLinkArm) {
    auto [s, e] = ik2_solve(1, 1, 1, 0);
    EXPECT_FLOAT_EQ(s, std::numbers::pi_v<float> / 3);
    EXPECT_FLOAT_EQ(e, -2 * std::numbers::pi_v<float> / 3);
    // Crossed reach bounds (links shorter than the margin) take the lower
    // one: finite angles.
    for (auto [l1, l2, x, y] : {std::array<float, 4>{0, 0, 1, 1}, std::array<float, 4>{1e-5f, 1e-5f, 0, 0}}) {
        auto [shoulder, elbow] = ik2_solve(l1, l2, x, y);
        EXPECT_TRUE(std::isfinite(shoulder) && std::isfinite(elbow)) << l1;
    }
}

TEST(Mechanism, CycleFraction) {
    EXPECT_EQ(frac01(2.75f), 0.75f);
    EXPECT_EQ(frac01(-0.25f), 0.75f);
    EXPECT_EQ(frac01(-1e-9f), 1.0f);  // r + 1 rounds up to 1 in single precision
    EXPECT_EQ(frac01(-2.0f), 0.0f);
}

TEST(FourBar, SolvesWhereCouplerAndRockerMeet) {
  for (int i = 0; i < 16; ++i) {
    const float theta = static_cast<float>(i) * 0.3926991f;
    const auto angle = tovu::gfx::solve_four_bar(theta, 4, 1, 4, 2);
    ASSERT_TRUE(angle) << theta;
    // The rocker tip lies a coupler length from the crank tip.
    const float jx = 4 + 2 * std::cos(*angle), jy = 2 * std::sin(*angle);
    const float dx = jx - std::cos(theta), dy = jy - std::sin(theta);
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 4.0f, 1e-4f) << theta;
    EXPECT_FALSE(tovu::gfx::solve_four_bar(theta, 4, 1, 1, 1)) << theta;
  }
  EXPECT_FALSE(tovu::gfx::solve_four_bar(0, 1, 1, 1, 1));  // crank tip on the rocker pivot
}
