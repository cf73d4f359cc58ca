#include <gtest/gtest.h>

#include "game/texture_image.h"

namespace tovu::game {
namespace {

TEST(TextureImage, SidesArePowersOfTwoWithinBounds) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 8}, {8, 8}, {9, 16}, {256, 256}, {300, 512}, {5000, 2048}};
    for (auto [asked, want] : cases) EXPECT_EQ(texture_side(asked), want) << asked;
}

TEST(TextureImage, ShrinkingWeighsColoursByAlpha) {
    // 16 x 16: left half opaque red, right half transparent green.
    std::vector<std::uint8_t> rgba(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = &rgba[(y * 16 + x) * 4];
            if (x < 8) {
                p[0] = 255;
                p[3] = 255;
            } else {
                p[1] = 255;
            }
        }
    GameImage t = resample_square(rgba, 16, 16, 8);
    ASSERT_EQ(t.pixels.size(), 64u);
    EXPECT_EQ(t.pixels[0], 0xFFFF0000u);
    EXPECT_EQ(t.pixels[7], 0u);  // fully transparent: no green bleeds in
    GameImage up = resample_square(rgba, 16, 16, 32);
    EXPECT_EQ(up.pixels[0], 0xFFFF0000u);
    EXPECT_EQ(up.pixels[31], 0u);
}

TEST(TextureImage, MixedSamplesAverageTheirAlpha) {
    // 2 x 1 source, one opaque blue, one half-transparent white, into 8 x 8:
    // k = 1, so every texel takes one sample.
    const std::vector<std::uint8_t> rgba = {0, 0, 255, 255, 255, 255, 255, 128};
    GameImage t = resample_square(rgba, 2, 1, 8);
    EXPECT_EQ(t.pixels[0], 0xFF0000FFu);
    EXPECT_EQ(t.pixels[7], 0x80FFFFFFu);
}

}  // namespace
}  // namespace tovu::game
