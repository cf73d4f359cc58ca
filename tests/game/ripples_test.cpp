/*
 * Checks that a ripple set bounds its size and inputs and turns aged ripples into renderer
 * entries, then that two full-screen effects rewrite a canvas in place. Ripples go in through add
 * and come out through age_and_collect, which also removes the expired ones. The screen effects
 * keep their state in a pixel vector owned by the caller, so results depend on what earlier calls
 * left there.
 */
#include <gtest/gtest.h>

#include "game/ripples.h"
#include "game/screen_effects.h"

namespace tovu::game {
namespace {

constexpr std::int64_t kSecond = 1000000000;

TEST(Ripples, HoldTwelveAndClampTheirNumbers) {
    RippleSet set;
    // x carries the insertion number, so a front x of 1 after thirteen adds shows that ripple 0,
    // the oldest, was dropped.
    for (int i = 0; i < 13; ++i) set.add(0, static_cast<float>(i), 0, 1, 60, 5, 1.8f);
    ASSERT_EQ(set.ripples().size(), 12u);
    EXPECT_EQ(set.ripples().front().x, 1.0f);
    set.clear();
    set.add(0, 0, 0, -2, 0, 0.1f, 0);
    set.add(0, 0, 0, 7, 90, 9, 4);
    EXPECT_EQ(set.ripples()[0].amplitude, 0.0f);
    EXPECT_EQ(set.ripples()[0].speed, 1.0f);
    EXPECT_EQ(set.ripples()[0].wavelength, 0.5f);
    EXPECT_EQ(set.ripples()[0].life, 0.05f);
    EXPECT_EQ(set.ripples()[1].amplitude, 3.0f);
}

TEST(Ripples, AgeIntoEntriesAndExpireAtTheirLife) {
    RippleSet set;
    set.add(0, 2, 3, 2, 10, 5, 1);
    set.add(0, 0, 0, 1, 10, 5, 0.5f);
    const std::vector<gfx::Ripple> e = set.age_and_collect(kSecond / 2);
    ASSERT_EQ(e.size(), 1u);  // the second is exactly at the end of its life
    EXPECT_EQ(set.ripples().size(), 1u);
    EXPECT_FLOAT_EQ(e[0].cx, 2);
    EXPECT_FLOAT_EQ(e[0].cz, 3);
    EXPECT_FLOAT_EQ(e[0].radius, 5);
    // Half of a one-second life leaves 0.5, squared to 0.25, so 2 * 0.25 / 1.15 is about 0.435.
    EXPECT_FLOAT_EQ(e[0].amplitude, 2 * 0.25f / (1 + 0.015f * 10));
    EXPECT_FLOAT_EQ(e[0].wavelength, 5 * 1.3f);
    EXPECT_FLOAT_EQ(e[0].width, 0.6f + 4.5f);
}

TEST(ScreenEffects, TrailStartsThenBlendsAndRestartsOnResize) {
    gfx::Canvas c;
    c.width = 2;
    c.height = 1;
    c.pixels = {0xFF0000u, 0x000000u};
    std::vector<std::uint32_t> trail;
    screen_trail(c, 0.5f, trail);
    EXPECT_EQ(trail, c.pixels);  // the first call only takes the snapshot
    c.pixels = {0x000000u, 0x00FF00u};
    screen_trail(c, 0.5f, trail);
    // Half of 0xFF is 127.5, cut down to 0x7F.
    EXPECT_EQ(c.pixels[0], 0x7F0000u);
    EXPECT_EQ(c.pixels[1], 0x007F00u);
    EXPECT_EQ(trail, c.pixels);
    c.pixels.push_back(0xFFFFFF);
    c.width = 3;
    screen_trail(c, 0.5f, trail);
    EXPECT_EQ(trail.size(), 3u);
}

TEST(ScreenEffects, LensKeepsCornersAndIgnoresWeakOrTinyFrames) {
    gfx::Canvas c;
    c.width = c.height = 8;
    // Distinct pixel values make a moved sample visible.
    for (std::uint32_t i = 0; i < 64; ++i) c.pixels.push_back(i);
    std::vector<std::uint32_t> snap;
    const std::vector<std::uint32_t> before = c.pixels;
    screen_lens(c, 0.005f, snap);
    EXPECT_EQ(c.pixels, before);
    EXPECT_TRUE(snap.empty());
    screen_lens(c, 1.0f, snap);
    EXPECT_EQ(snap, before);
    EXPECT_NE(c.pixels, before);
    EXPECT_EQ(c.pixels[0], before[0]);
    gfx::Canvas tiny;
    tiny.width = tiny.height = 3;
    tiny.pixels.assign(9, 5);
    screen_lens(tiny, 2.0f, snap);
    EXPECT_EQ(tiny.pixels, std::vector<std::uint32_t>(9, 5));
}

}  // namespace
}  // namespace tovu::game
