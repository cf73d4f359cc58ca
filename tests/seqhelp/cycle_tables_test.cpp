/*
 * Checks tables that hold one cycle of a sine, cosine, harmonic sum or Hann window. A fill call
 * takes a half-open index range and writes those points to the caller's vector, so the tests read
 * points at known fractions of the cycle. Fixed lengths of 2048 and 512 stand beside variants that
 * take the length as an argument.
 */
#include "seqhelp/cycle_tables.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

TEST(CycleTables, SineCosineCycles) {
    std::vector<float> s, c, inv;
    sine_cycle_2048(0, 2048, s);
    cosine_cycle_2048(0, 2048, c);
    inverted_sine_cycle_2048(0, 2048, inv);
    ASSERT_EQ(s.size(), 2048u);
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_NEAR(s[512], 1.0f, 1e-6);
    EXPECT_NEAR(s[1536], -1.0f, 1e-6);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_NEAR(c[1024], -1.0f, 1e-6);
    for (std::size_t i = 0; i < 2048; i += 97) EXPECT_FLOAT_EQ(inv[i], -s[i]) << i;

    // A sub-range is that part of the table.
    std::vector<float> part;
    sine_cycle_2048(500, 520, part);
    ASSERT_EQ(part.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(part[i], s[500 + i]);
    std::vector<float> empty;
    sine_cycle_2048(7, 7, empty);
    // A reversed range counts as empty, just like one whose ends are equal.
    sine_cycle_2048(8, 7, empty);
    EXPECT_TRUE(empty.empty());

    std::vector<float> alias;
    sine_table_2048(0, 2048, alias);
    EXPECT_EQ(alias, s);
}

TEST(CycleTables, HarmonicSums) {
    const float amps[] = {1.0f, 0.5f};
    std::vector<float> out;
    // Index 256 is an eighth of the cycle: sin(45 degrees) is 0.7071 and the second partial adds
    // 0.5 * sin(90 degrees), which makes 1.2071.
    harmonic_sum_cycle(256, 257, amps, out);
    EXPECT_NEAR(out[0], 1.2071f, 1e-4);

    std::vector<float> silent;
    harmonic_sum_cycle(0, 4, {}, silent);
    ASSERT_EQ(silent.size(), 4u);
    for (const float v : silent) {
        EXPECT_EQ(v, 0.0f);
        // -0.0 equals 0.0 under EXPECT_EQ, so the sign bit needs its own test: a sum of no
        // partials is negative zero.
        EXPECT_TRUE(std::signbit(v));
    }
    std::vector<float> via_frame;
    nova_frame_from_partials(amps, 256, 257, via_frame);
    EXPECT_EQ(via_frame, out);
}

TEST(CycleTables, TablesOfAnyLength) {
    std::vector<float> s, c;
    sine_table(0, 4, 4, s);
    cosine_table(0, 4, 4, c);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_EQ(s[1], 1.0f);
    // sin(pi) worked out in double leaves this tiny residue, so the value must be narrowed to
    // float last.
    EXPECT_EQ(s[2], static_cast<float>(1.2246467991473532e-16));
    EXPECT_EQ(s[3], -1.0f);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[2], -1.0f);

    std::vector<float> h;
    hann_window(0, 8, 8, h);
    const float expect[] = {0.0f, 0.1464f, 0.5f, 0.8536f, 1.0f, 0.8536f, 0.5f, 0.1464f};
    ASSERT_EQ(h.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(h[i], expect[i], 1e-4) << i;

    std::vector<float> h512;
    hann_window_512(0, 512, h512);
    EXPECT_EQ(h512[0], 0.0f);
    EXPECT_EQ(h512[256], 1.0f);
    EXPECT_FLOAT_EQ(h512[128], 0.5f);
    EXPECT_GT(h512[511], 0.0f);  // periodic: the last point is not 0 again

    for (auto fill : {&sine_table, &cosine_table, &hann_window}) {
        std::vector<float> nan_out;
        // Length 0 makes the phase 0/0 at index 0 and infinite after it, and the result is NaN at
        // each of the three points.
        fill(0, 3, 0, nan_out);
        ASSERT_EQ(nan_out.size(), 3u);
        for (const float v : nan_out) EXPECT_TRUE(std::isnan(v));
    }
}

}  // namespace
}  // namespace tovu::seqhelp
