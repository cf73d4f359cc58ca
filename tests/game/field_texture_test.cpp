#include <gtest/gtest.h>

#include "game/field_texture.h"

namespace tovu::game {
namespace {

// One texel per field unit with texel (0, 0) centred on the field origin,
// where every wave of the base field is 0 at time 0 (K = 0.5).
FieldPaint origin_paint() {
    FieldPaint p;
    p.side = 8;
    p.extent = 8;
    p.x0 = p.y0 = -0.5;
    return p;
}

std::uint32_t channel(std::uint32_t texel, int shift) { return (texel >> shift) & 0xFFu; }

TEST(FieldTexture, SideIsClampedAndRoundedToAPowerOfTwo) {
    const struct {
        double requested;
        std::uint32_t side;
    } cases[] = {{0, 8}, {5, 8}, {8, 8}, {9, 16}, {100, 128}, {128, 128}, {5000, 512}, {-3, 8}, {NAN, 8}, {1e300, 512}};
    for (const auto& c : cases) EXPECT_EQ(field_texture_side(c.requested), c.side) << c.requested;
}

TEST(FieldTexture, GroupsOfFourDropATrailingRemainder) {
    EXPECT_EQ(field_groups_of_four({1, 2, 3, 4, 5, 6}).size(), 1u);
    EXPECT_EQ(field_groups_of_four({1, 2, 3}).size(), 0u);
    const auto two = field_groups_of_four({1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1][3], 8);
}

TEST(FieldTexture, MidLevelLiesBetweenStopsThreeAndFour) {
    FieldPaint p = origin_paint();
    p.gamma = 1;
    // K x 9 = 4.5: as far from a contour as can be, so w = 0.
    const std::uint32_t t = field_texel(p, 0, 0);
    EXPECT_EQ(channel(t, 24), 255u);
    EXPECT_EQ(channel(t, 16), static_cast<std::uint32_t>(0.78 * (0.1 * 0.9995) * 255));
    EXPECT_EQ(channel(t, 8), static_cast<std::uint32_t>(0.78 * (0.9 + 0.1 * 0.9995) * 255));
    EXPECT_EQ(channel(t, 0), static_cast<std::uint32_t>(0.78 * (1 - 0.7 * 0.9995) * 255));
}

TEST(FieldTexture, ContoursBrightenAndBaseAlphaShowsThem) {
    FieldPaint p = origin_paint();
    p.gamma = 1;
    p.frequency = 2;  // K x 2 = 1: exactly on a contour
    const std::uint32_t on = field_texel(p, 0, 0);
    EXPECT_EQ(channel(on, 16), static_cast<std::uint32_t>((0.95 + 0.5 * 0.78 * (0.1 * 0.9995)) * 255));
    EXPECT_EQ(channel(on, 8), 255u);
    EXPECT_EQ(channel(on, 0), 255u);
    p.base_alpha = 0;
    EXPECT_EQ(channel(field_texel(p, 0, 0), 24), static_cast<std::uint32_t>(0.45 * 255));
    p.frequency = 9;
    EXPECT_EQ(channel(field_texel(p, 0, 0), 24), 0u);
    p.base_alpha = -4;  // clamped to 0
    EXPECT_EQ(channel(field_texel(p, 0, 0), 24), 0u);
}

TEST(FieldTexture, SourcesRaiseTheFieldAndAZeroReachCountsAsATenth) {
    FieldPaint p = origin_paint();
    const std::uint32_t plain = field_texel(p, 3, 0);
    p.sources = field_groups_of_four({3, 0, 0.3, 0, 99, 99});
    const std::uint32_t zero_reach = field_texel(p, 3, 0);
    EXPECT_NE(zero_reach, plain);
    p.sources = {{3, 0, 0.3, 0.1}};
    EXPECT_EQ(field_texel(p, 3, 0), zero_reach);
    p.sources = {{3, 0, 0.3, -0.05}};  // squared, below 0.01
    EXPECT_EQ(field_texel(p, 3, 0), zero_reach);
}

TEST(FieldTexture, SpotsTintTheirDiscAndAZeroRadiusCountsAsATenth) {
    FieldPaint p = origin_paint();
    p.base_alpha = 0;
    const std::uint32_t plain = field_texel(p, 2, 2), beside = field_texel(p, 3, 2);
    p.spots = {{2, 2, 0, 0xFF0000}};
    const std::uint32_t centre = field_texel(p, 2, 2);
    EXPECT_EQ(channel(centre, 16), 255u);
    EXPECT_EQ(channel(centre, 24), 255u);
    EXPECT_NEAR(channel(centre, 8), channel(plain, 8) * 0.25, 1.0);  // green and blue keep a quarter
    EXPECT_NEAR(channel(centre, 0), channel(plain, 0) * 0.25, 1.0);
    p.spots = {{2, 2, 0.1, 0xFF0000}};
    EXPECT_EQ(field_texel(p, 2, 2), centre);
    EXPECT_EQ(field_texel(p, 3, 2), beside);  // one unit away: outside the disc
}

TEST(FieldTexture, PaintingFillsEveryTexelAsTheTexelRuleSays) {
    FieldPaint p;
    p.side = 32;
    p.time = 7;
    p.sources = {{20, 20, 0.4, 6}};
    p.spots = {{40, 10, 8, 0x00FF00}};
    const GameImage img = paint_field_texture(p);
    ASSERT_EQ(img.width, 32u);
    ASSERT_EQ(img.height, 32u);
    ASSERT_EQ(img.pixels.size(), 32u * 32u);
    for (std::uint32_t r = 0; r < 32; r += 5)
        for (std::uint32_t c = 0; c < 32; c += 3) EXPECT_EQ(img.pixels[r * 32 + c], field_texel(p, c, r));
}

TEST(FieldTexture, WildNumbersPaintWithoutFailing) {
    FieldPaint p = origin_paint();
    p.gamma = NAN;
    p.frequency = NAN;
    p.contrast = INFINITY;
    p.sources = {{NAN, 0, INFINITY, 0}};
    p.spots = {{0, 0, NAN, -5}};
    const GameImage img = paint_field_texture(p);
    EXPECT_EQ(img.pixels.size(), 64u);
}

}  // namespace
}  // namespace tovu::game
