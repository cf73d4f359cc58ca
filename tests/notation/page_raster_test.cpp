// The preview rasteriser of printed pages: the score faces lent to the
// renderer once per fonts folder, pages wider than a picture may be, and
// the refusals.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <unistd.h>

#include "notation/page_raster.h"
#include "platform/file_read.h"

namespace {

namespace fs = std::filesystem;
using namespace tovu::daw::notation;

class PageRaster : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tovu_page_raster_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string png(const std::string& name) const { return (dir / name).string(); }
    static std::string bytes(const std::string& path) {
        auto r = tovu::platform::read_file(path, std::size_t{1} << 28);
        return r.ok() ? r.bytes : std::string();
    }
};

std::string page(int w, int h, const std::string& body = "") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\">" + body + "</svg>";
}

// Lilypond's music font: any OpenType file may stand under the score face's name.
fs::path music_font() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/share/lilypond", ec)) {
        const fs::path f = e.path() / "fonts" / "otf" / "emmentaler-20.otf";
        if (fs::exists(f, ec)) return f;
    }
    return {};
}

TEST_F(PageRaster, SizesFollowTheWidth) {
    struct Case {
        int page_w, page_h;
        std::uint32_t width, want_w, want_h;
    };
    const Case cases[] = {
        {990, 1400, 200, 200, 283},     // 282.8 taken up
        {990, 1400, 3200, 3200, 4526},  // wider than a picture may be
        {1400, 990, 3200, 3200, 2263},
    };
    for (const Case& c : cases) {
        const auto r = rasterize_page(page(c.page_w, c.page_h, "<rect x=\"10\" y=\"10\" width=\"50\" height=\"50\"/>"),
                                      c.width, "", png("p.png"));
        ASSERT_TRUE(std::holds_alternative<RasterSize>(r)) << std::get<std::string>(r);
        EXPECT_EQ(std::get<RasterSize>(r).width, c.want_w);
        EXPECT_EQ(std::get<RasterSize>(r).height, c.want_h);
        const std::string b = bytes(png("p.png"));
        ASSERT_GT(b.size(), 24u);
        EXPECT_EQ(b.substr(1, 3), "PNG");
    }
}

TEST_F(PageRaster, Refusals) {
    // Too tall for its width, no width at all: too large; nothing written.
    EXPECT_EQ(std::get<std::string>(rasterize_page(page(10, 100000), 3200, "", png("tall.png"))),
              "the page is too large to draw");
    EXPECT_EQ(std::get<std::string>(rasterize_page(page(990, 1400), 0, "", png("zero.png"))),
              "the page is too large to draw");
    const auto bad = rasterize_page("<svg", 200, "", png("bad.png"));
    ASSERT_TRUE(std::holds_alternative<std::string>(bad));
    EXPECT_TRUE(std::get<std::string>(bad).starts_with("the page could not be drawn: ")) << std::get<std::string>(bad);
    for (const char* f : {"tall.png", "zero.png", "bad.png"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
    // An unwritable path names itself.
    const auto unwritable = rasterize_page(page(990, 1400), 200, "", (dir / "no" / "such" / "x.png").string() + "/");
    ASSERT_TRUE(std::holds_alternative<std::string>(unwritable));
    EXPECT_TRUE(std::get<std::string>(unwritable).starts_with((dir / "no").string())) << std::get<std::string>(unwritable);
}

TEST_F(PageRaster, ScoreFacesAreLentOncePerFolder) {
    const fs::path font = music_font();
    if (font.empty()) GTEST_SKIP() << "lilypond's fonts are not installed";
    const fs::path fonts = dir / "fonts", other = dir / "other", broken = dir / "broken";
    for (const fs::path& p : {fonts, other, broken}) fs::create_directories(p);
    fs::copy_file(font, fonts / "Viravo.vaz");
    fs::copy_file(font, other / "Zurodivi.zar");
    std::ofstream(broken / "Viravo.vaz") << "not a font at all";

    // Dynamics letters: the music font draws them unlike any text face.
    const auto text = [](const char* family) {
        return page(400, 200, std::string("<text x=\"20\" y=\"150\" font-size=\"120\" font-family=\"'") + family +
                                  "','Segoe UI',sans-serif\">fff</text>");
    };
    ASSERT_TRUE(std::holds_alternative<RasterSize>(rasterize_page(text("TDQDaemon"), 400, "", png("plain.png"))));
    const std::uint64_t before = score_font_cache_builds();
    ASSERT_TRUE(std::holds_alternative<RasterSize>(rasterize_page(text("TDQDaemon"), 400, fonts.string(), png("daemon.png"))));
    ASSERT_TRUE(std::holds_alternative<RasterSize>(rasterize_page(text("TDQDaemon"), 400, fonts.string(), png("again.png"))));
    EXPECT_EQ(score_font_cache_builds(), before + 1);  // the fonts folder once
    EXPECT_NE(bytes(png("plain.png")), bytes(png("daemon.png")));
    EXPECT_EQ(bytes(png("daemon.png")), bytes(png("again.png")));

    // Another folder rebuilds: it holds only TDQChesilin, so TDQDaemon falls back.
    ASSERT_TRUE(std::holds_alternative<RasterSize>(rasterize_page(text("TDQDaemon"), 400, other.string(), png("fallback.png"))));
    ASSERT_TRUE(std::holds_alternative<RasterSize>(rasterize_page(text("TDQChesilin"), 400, other.string(), png("chesilin.png"))));
    EXPECT_EQ(score_font_cache_builds(), before + 2);
    EXPECT_EQ(bytes(png("fallback.png")), bytes(png("plain.png")));
    EXPECT_EQ(bytes(png("chesilin.png")), bytes(png("daemon.png")));

    // A file that is not a font is not lent: the text falls back.
    ASSERT_TRUE(std::holds_alternative<RasterSize>(rasterize_page(text("TDQDaemon"), 400, broken.string(), png("broken.png"))));
    EXPECT_EQ(bytes(png("broken.png")), bytes(png("plain.png")));
}

}  // namespace
