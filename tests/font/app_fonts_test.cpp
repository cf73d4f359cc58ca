// Font files lent to the system renderer reach SVG pictures, which are
// drawn by a helper process of their own, and a new list replaces the old.
#include "font/app_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/image.h"

namespace tovu::font {
namespace {

// "B" in the family of tiny.ttf; where that family is not known, fontconfig
// draws it with another face.
std::vector<uint8_t> letter_in_tiny() {
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
        "<text x='4' y='52' font-family='tiny' font-size='48' fill='#000'>B</text></svg>";
    const gfx::ImageResult r = gfx::svg_rasterize(svg, 0, 0);
    EXPECT_TRUE(r.image) << r.error;
    return r.image ? r.image->rgba : std::vector<uint8_t>{};
}

TEST(AppFonts, LentFilesReachSvgPictures) {
    const std::string tiny = std::string(TOVU_TESTDATA_DIR) + "/font/data/tiny.ttf";
    EXPECT_EQ(lend_font_files({}), std::vector<std::string>{});
    const std::vector<uint8_t> without = letter_in_tiny();
    EXPECT_EQ(lend_font_files({tiny, "/no/such/font.ttf"}), (std::vector<std::string>{"tiny", ""}));
    const std::vector<uint8_t> with = letter_in_tiny();
    ASSERT_FALSE(with.empty());
    EXPECT_NE(with, without);
    EXPECT_EQ(lend_font_files({}), std::vector<std::string>{});
    EXPECT_EQ(letter_in_tiny(), without);
}

}  // namespace
}  // namespace tovu::font
