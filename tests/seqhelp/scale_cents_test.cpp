/*
 * Verifies scale steps in cents, appended for a half-open index range to a vector owned by the
 * caller.
 */
#include "seqhelp/scale_cents.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

TEST(ScaleCents, EqualDivisions) {
    std::vector<float> twelve;
    edo_step_cents(0, 12, 12, twelve);
    ASSERT_EQ(twelve.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(twelve[i], 100.0f * static_cast<float>(i));

    std::vector<float> fifty_three;
    edo_step_cents(0, 53, 53, fifty_three);
    EXPECT_EQ(fifty_three[0], 0.0f);
    // One step of 53 is 1200 / 53, about 22.642 cents.
    EXPECT_NEAR(fifty_three[1], 22.642f, 1e-3);

    std::vector<float> five, whole, bp;
    five_edo_step_cents(0, 5, five);
    whole_tone_step_cents(0, 6, whole);
    bohlen_pierce_step_cents(0, 13, bp);
    EXPECT_EQ(five, (std::vector<float>{0, 240, 480, 720, 960}));
    EXPECT_EQ(whole, (std::vector<float>{0, 200, 400, 600, 800, 1000}));
    ASSERT_EQ(bp.size(), 13u);
    EXPECT_EQ(bp[0], 0.0f);
    // This scale divides the 3:1 ratio, about 1901.955 cents, into 13 steps, so step 12 is 12 / 13
    // of that.
    EXPECT_NEAR(bp[12], 1755.6506f, 1e-3);

    std::vector<float> none;
    // An empty range and a backwards one both leave the vector untouched.
    edo_step_cents(3, 3, 12, none);
    five_edo_step_cents(4, 2, none);
    EXPECT_TRUE(none.empty());
}

TEST(ScaleCents, HarmonicSteps) {
    std::vector<float> h;
    // Steps are measured against harmonic 8: entry 1 is 9/8 and entry 4 is 12/8, or 3/2. Harmonic
    // 16 is excluded.
    harmonic_step_cents(8, 16, h);
    ASSERT_EQ(h.size(), 8u);
    EXPECT_EQ(h[0], 0.0f);
    EXPECT_NEAR(h[1], 203.91f, 1e-2);
    EXPECT_NEAR(h[4], 701.955f, 1e-2);  // a just fifth against 700
}

}  // namespace
}  // namespace tovu::seqhelp
