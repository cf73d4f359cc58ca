// Vector fonts: loading, metrics, advances and widths (the test font and
// DejaVu Sans), outline extraction and merging, flattening, tolerance keys,
// and the glyph cache files (format, reading rules, stamps, damage).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "font/glyph_cache.h"
#include "font/vector_font.h"

using namespace tovu::font;
namespace fs = std::filesystem;

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
void write_all(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

// Every test runs in a fresh working folder: the cache lives under it.
class VectorFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("tovu_vfont_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    tiny_path = std::string(TOVU_TESTDATA_DIR) + "/font/data/tiny.ttf";
  }
  void TearDown() override {
    fs::current_path(old);
    fs::remove_all(dir);
  }
  VectorFont tiny(std::optional<float> weight = std::nullopt) {
    FontLoad r = font_load(tiny_path, weight);
    EXPECT_TRUE(r.font) << r.error;
    return std::move(*r.font);
  }
  fs::path old, dir;
  std::string tiny_path;
};

}  // namespace

TEST_F(VectorFontTest, LoadsTheTestFont) {
  VectorFont f = tiny();
  EXPECT_EQ(f.name, "tiny");
  EXPECT_EQ(f.cache_dir, "cache/fonts/tiny");
  EXPECT_EQ(f.units_per_em, 1000.0f);
  EXPECT_FLOAT_EQ(f.ascender, 0.8f);
  EXPECT_FLOAT_EQ(f.descender, -0.2f);
  EXPECT_FLOAT_EQ(vfont_char_advance(f, 'A'), 1.0f);
  EXPECT_FLOAT_EQ(vfont_char_advance(f, 'B'), 0.7f);
  EXPECT_EQ(vfont_char_advance(f, 'Z'), 0.5f);  // no glyph
  EXPECT_FLOAT_EQ(vfont_text_width(f, "AB", 10), 17);
  EXPECT_EQ(vfont_text_width(f, "", 10), 0.0f);
  EXPECT_TRUE(vfont_has_glyph(f, 'O'));
  EXPECT_FALSE(vfont_has_glyph(f, 'Z'));
  EXPECT_EQ(font_load(tiny_path, 700.0f).font->cache_dir, "cache/fonts/tiny@700");
  EXPECT_EQ(font_name_of("/x/y/.hidden"), ".hidden");
  EXPECT_EQ(font_name_of("/x/y/"), "font");
  EXPECT_EQ(font_cache_dir("a", NAN), "cache/fonts/a@0");
  EXPECT_EQ(font_cache_dir("a", 1e20f), "cache/fonts/a@2147483647");
}

TEST_F(VectorFontTest, UnreadableFileNamesThePath) {
  const FontLoad r = font_load("no/such.ttf", std::nullopt);
  EXPECT_FALSE(r.font);
  EXPECT_EQ(r.error, "no/such.ttf: No such file or directory");
}

TEST_F(VectorFontTest, DejaVuSansMetricsAndAdvances) {
  FontLoad r = font_load(kDejaVu, std::nullopt);
  ASSERT_TRUE(r.font) << r.error;
  VectorFont& f = *r.font;
  EXPECT_EQ(f.units_per_em, 2048.0f);
  EXPECT_FLOAT_EQ(f.ascender, 1901.0f / 2048);
  EXPECT_FLOAT_EQ(f.descender, -483.0f / 2048);
  struct Case {
    char32_t c;
    float advance;
  } cases[] = {{U'A', 1401.0f / 2048}, {U'g', 1300.0f / 2048}, {U'W', 2025.0f / 2048}, {U' ', 651.0f / 2048},
               {U'i', 569.0f / 2048},  {U'\u00E9', 1260.0f / 2048}, {U'\u4E2D', 0.5f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(vfont_char_advance(f, c.c), c.advance) << static_cast<uint32_t>(c.c);
  EXPECT_FLOAT_EQ(vfont_text_width(f, "Hello, world", 16), 94.78125f);
  EXPECT_FALSE(vfont_has_glyph(f, 0x4E2D));
  const GlyphPolylines o = vfont_outline_cached(f, 'o', 0.01f);
  EXPECT_EQ(o.lines.size(), 2u);  // outer ring and counter
  for (const auto& l : o.lines) EXPECT_EQ(l.front().x, l.back().x);
}

TEST_F(VectorFontTest, OutlinesMergeAndClose) {
  VectorFont f = tiny();
  vfont_ensure_glyph(f, 'A');
  const GlyphOutline& a = f.outlines.at('A');
  ASSERT_EQ(a.contours.size(), 1u);
  ASSERT_EQ(a.contours[0].segments.size(), 3u);  // three lines, the last back to the start
  const GlyphPolylines pa = vfont_outline_cached(f, 'A', 0.01f);
  ASSERT_EQ(pa.lines.size(), 1u);
  EXPECT_EQ(pa.lines[0].size(), 5u);
  EXPECT_FLOAT_EQ(pa.lines[0][0].x, 0.1f);
  EXPECT_FLOAT_EQ(pa.lines[0][1].y, 0.7f);
  // 'B': the two collinear lines of the left side become one.
  vfont_ensure_glyph(f, 'B');
  EXPECT_EQ(f.outlines.at('B').contours[0].segments.size(), 4u);
  // 'O': quadratic rings; a finer tolerance gives more points.
  const size_t coarse = vfont_outline_cached(f, 'O', 0.05f).lines[0].size();
  const size_t fine = vfont_outline_cached(f, 'O', 0.0005f).lines[0].size();
  EXPECT_GT(fine, coarse);
  EXPECT_EQ(vfont_outline_cached(f, 'Z', 0.01f).lines.size(), 0u);
  EXPECT_EQ(f.polylines.size(), 4u);
}

TEST(Outline, ToleranceKeys) {
  for (float t : {0.0f, -1.0f, NAN, 1e-6f, 1e-5f}) EXPECT_EQ(tolerance_key(t), 1u) << t;
  EXPECT_EQ(tolerance_key(0.01f), 1000u);
  EXPECT_EQ(tolerance_key(0.002f), 200u);
  EXPECT_EQ(tolerance_key(4294967040.0f / 100000 * 2), 4294967295u);
  EXPECT_EQ(tolerance_key(INFINITY), 4294967295u);
}

TEST(Outline, RecorderAndMerge) {
  OutlineRecorder r;
  r.line_to(5, 5);  // before any move: ignored
  r.move_to(0, 0);
  r.move_to(1, 1);  // the empty contour is dropped
  r.line_to(2, 1);
  r.line_to(3, 1.0005f);  // within the run's direction
  r.line_to(4, 1);
  r.line_to(3, 1);  // reverses: never absorbed
  r.quad_to(1, 2, 1, 1);
  auto cs = r.finish();
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].start.x, 1.0f);
  merge_collinear(cs[0]);
  ASSERT_EQ(cs[0].segments.size(), 3u);
  EXPECT_EQ(cs[0].segments[0].p[0].x, 4.0f);
  EXPECT_EQ(cs[0].segments[1].p[0].x, 3.0f);
  EXPECT_EQ(cs[0].segments[2].kind, kQuad);
}

TEST(Outline, FlatteningIsBoundedForHostilePoints) {
  std::vector<Point> out;
  const auto start = std::chrono::steady_clock::now();
  flatten_cubic(out, {0, 0}, {NAN, 1}, {1e30f, -1e30f}, {1, 0}, 1e-5f);
  flatten_quadratic(out, {0, 0}, {INFINITY, 1}, {1, 0}, 1e-5f);
  flatten_quadratic(out, {0, 0}, {1e30f, 1e30f}, {1, 0}, 1e-5f);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_LE(out.size(), 3u << kMaxFlattenDepth);
  out.clear();
  flatten_quadratic(out, {0, 0}, {0.5f, 0}, {1, 0}, 0.01f);  // straight: one point
  EXPECT_EQ(out.size(), 1u);
}

TEST_F(VectorFontTest, CacheFileFormat) {
  VectorFont f = tiny();
  vfont_ensure_glyph(f, 'A');
  const std::string text = read_all("cache/fonts/tiny/65.tovu");
  EXPECT_EQ(text, std::string("# tovu glyph \xE2\x80\x94 font=tiny cp=65 char=A adv=1.0000\n"
                              "M 0.1000 0.0000\nL 0.5000 0.7000\nL 0.9000 0.0000\nL 0.1000 0.0000\nZ\n"));
  vfont_ensure_glyph(f, 'Z');
  EXPECT_EQ(read_all("cache/fonts/tiny/90.tovu"), std::string("# tovu glyph \xE2\x80\x94 font=tiny cp=90 char=Z adv=0.5000\n"));
  // The line feed splits its own header in two: read back, the first half
  // has no advance and the second is an ignored line, so the advance is 0.5.
  vfont_ensure_glyph(f, '\n');
  EXPECT_EQ(read_all("cache/fonts/tiny/10.tovu"), std::string("# tovu glyph \xE2\x80\x94 font=tiny cp=10 char=\n adv=0.5000\n"));
  GlyphOutline lf;
  ASSERT_EQ(read_glyph_cache("# tovu glyph \xE2\x80\x94 font=tiny cp=10 char=\n adv=0.2500\n", lf), CacheRead::Ok);
  EXPECT_FLOAT_EQ(lf.advance, 0.5f);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(f.data_hash));
  EXPECT_EQ(read_all("cache/fonts/tiny/font.stamp"), std::string("hash=") + hash + " weight=none\n");
  VectorFont g = tiny(650.5f);
  vfont_ensure_glyph(g, 'A');
  EXPECT_EQ(read_all("cache/fonts/tiny@650/65.tovu"), text);
  EXPECT_EQ(read_all("cache/fonts/tiny@650/font.stamp"), std::string("hash=") + hash + " weight=650.5\n");
}

TEST_F(VectorFontTest, CacheFilesServeLaterRuns) {
  {
    VectorFont f = tiny();
    vfont_ensure_glyph(f, 'A');
  }
  // A cache file that reads is used as it is, rounded to four decimals.
  std::string text = read_all("cache/fonts/tiny/65.tovu");
  const size_t m = text.find("M 0.1000");
  text.replace(m, 8, "M 0.1234");
  write_all("cache/fonts/tiny/65.tovu", text);
  VectorFont f = tiny();
  vfont_ensure_glyph(f, 'A');
  EXPECT_FLOAT_EQ(f.outlines.at('A').contours[0].start.x, 0.1234f);
  EXPECT_EQ(read_all("cache/fonts/tiny/65.tovu"), text);  // nothing written
}

TEST_F(VectorFontTest, DamagedCacheFilesAreRewritten) {
  VectorFont f = tiny();
  const std::string good = read_all((vfont_ensure_glyph(f, 'A'), "cache/fonts/tiny/65.tovu"));
  const std::string head = good.substr(0, good.find('\n') + 1);
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"move with one number", head + "M 1\nL 5 5\n"},
      {"line with one number", head + "M 0 0\nL 5\n"},
      {"infinite number", head + "M 0 0\nL inf 5\n"},
      {"NaN advance", "# adv=NaN\n"},
      {"not UTF-8", head + "M 0 0 \xff\n"},
  };
  for (const Case& c : cases) {
    write_all("cache/fonts/tiny/65.tovu", c.body);
    VectorFont g = tiny();
    vfont_ensure_glyph(g, 'A');
    EXPECT_FLOAT_EQ(g.outlines.at('A').advance, 1.0f) << c.what;
    EXPECT_EQ(g.outlines.at('A').contours.size(), 1u) << c.what;
    EXPECT_EQ(read_all("cache/fonts/tiny/65.tovu"), good) << c.what;
  }
}

// A folder is named by the font's stem only: the stamp beside the glyphs
// keeps a second font of that stem (or a new version of the file) from
// being drawn with the first one's glyphs, while a folder without a stamp
// is taken as it is.
TEST_F(VectorFontTest, AFolderStampedByAnotherFontIsCleared) {
  fs::create_directories("cache/fonts/tiny");
  write_all("cache/fonts/tiny/65.tovu", "# tovu glyph \xE2\x80\x94 font=tiny cp=65 char=A adv=0.3000\nM 0 0\nL 1 1\nZ\n");
  {
    VectorFont f = tiny();
    EXPECT_FLOAT_EQ(vfont_char_advance(f, 'A'), 0.3f) << "an unstamped folder's glyphs are used";
    vfont_ensure_glyph(f, 'B');
  }
  ASSERT_TRUE(fs::exists("cache/fonts/tiny/font.stamp"));
  fs::copy_file(kDejaVu, "tiny.ttf");
  VectorFont other = std::move(*font_load("tiny.ttf", std::nullopt).font);
  EXPECT_FLOAT_EQ(vfont_char_advance(other, 'A'), 1401.0f / 2048);
  EXPECT_FALSE(fs::exists("cache/fonts/tiny/66.tovu")) << "the other font's glyphs are gone";
  // Back to the first font: its stamp differs again, so it extracts afresh.
  VectorFont again = tiny();
  EXPECT_FLOAT_EQ(vfont_char_advance(again, 'A'), 1.0f);
}

// Two fonts of one stem in use at once: each glyph the one writes goes under
// its own stamp, so a later run of the other never reads it.
TEST_F(VectorFontTest, TwoFontsOfOneStemInOneRunKeepTheirGlyphsApart) {
  fs::copy_file(kDejaVu, "tiny.ttf");
  const float dejavu_a = 1401.0f / 2048;
  {
    VectorFont first = tiny();
    VectorFont second = std::move(*font_load("tiny.ttf", std::nullopt).font);
    vfont_ensure_glyph(first, 'B');
    EXPECT_FLOAT_EQ(vfont_char_advance(second, 'B'), 1405.0f / 2048);
    EXPECT_FLOAT_EQ(vfont_char_advance(first, 'A'), 1.0f);  // written after the second took the folder
  }
  VectorFont later = std::move(*font_load("tiny.ttf", std::nullopt).font);
  EXPECT_FLOAT_EQ(vfont_char_advance(later, 'A'), dejavu_a) << "the other font's glyph was served";
}

TEST(GlyphCache, ReadingRules) {
  const std::string head = "# tovu glyph \xE2\x80\x94 font=x cp=1 char=x adv=0.2500\n";
  struct Case {
    const char* what;
    std::string body;
    CacheRead result;
    size_t contours;
    size_t first_points;  // segments of the first contour
  } cases[] = {
      {"lines before a move are ignored", head + "L 1 2\nM 0 0\nL 1 x 2\nZ\n", CacheRead::Ok, 1, 1},
      {"move then close", head + "M 0 0\nZ\n", CacheRead::Ok, 1, 0},
      {"open contour at the end", head + "M 0 0\nL 1 1\nQ 1 2 3 4\nC 1 2 3 4 5 6 7\n", CacheRead::Ok, 1, 3},
      {"unknown and long commands", head + "M 0 0\nX 1 2\nLL 1 2\nL 1 2\n", CacheRead::Ok, 1, 1},
      {"carriage returns and blanks", head + "\r\n  M 0 0  \r\n\r\nL 1 1\r\n", CacheRead::Ok, 1, 1},
      {"short quadratic", head + "M 0 0\nQ 1 2 3\n", CacheRead::Malformed, 0, 0},
      {"short cubic", head + "M 0 0\nC 1 2 3 4 5\n", CacheRead::Malformed, 0, 0},
      {"the first adv= of a mark line wins", "# font=xadv=0.25 adv=9\nM 0 0\n", CacheRead::Ok, 1, 0},
  };
  for (const Case& c : cases) {
    GlyphOutline g;
    EXPECT_EQ(read_glyph_cache(c.body, g), c.result) << c.what;
    if (c.result != CacheRead::Ok) continue;
    EXPECT_FLOAT_EQ(g.advance, 0.25f) << c.what;
    ASSERT_EQ(g.contours.size(), c.contours) << c.what;
    EXPECT_EQ(g.contours[0].segments.size(), c.first_points) << c.what;
  }
  GlyphOutline g;
  ASSERT_EQ(read_glyph_cache(head + "M 0 0\nZ\n", g), CacheRead::Ok);
  const GlyphPolylines p = flatten_outline(g, 0.01f);
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_EQ(p.lines[0].size(), 1u);  // a single point, no closing point
  // The last valid advance wins.
  ASSERT_EQ(read_glyph_cache(head + "# adv=0.75\n# adv=zz\n", g), CacheRead::Ok);
  EXPECT_FLOAT_EQ(g.advance, 0.75f);
}
