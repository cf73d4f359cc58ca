/*
 * Builds small pictures in memory and checks the whole path they take: size checks, handle table,
 * encoding and decoding, files, tinting, resizing, drawing on a canvas and SVG rendering. Encoders
 * return a byte vector and decode_image takes a string, so bytes_of joins the two, while pattern
 * supplies pixels whose values depend on their position. Decoders report through a result that
 * holds either an image or an error text, and the failure tests look at both. Steady-clock checks
 * around oversized or costly input catch code that does the work first and refuses afterwards.
 */
#include "gfx/image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "canvas_fixture.h"
#include "gfx/image_files.h"

using namespace tovu::gfx;

namespace {

// The process id in the name keeps test processes running at the same time apart. An existing
// directory is accepted, and removing it is left to the caller.
std::filesystem::path temp_dir() {
  auto d = std::filesystem::temp_directory_path() / ("tovu_img_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

// Red grows with x and green with y, so swapped or shifted pixels show up in a comparison. Alpha
// alternates between 128 and 255, which exposes a codec that drops or premultiplies it. Red would
// wrap from x = 7 (280 becomes 24), beyond the widths used here.
Image pattern(uint32_t w, uint32_t h) {
  Image im = *image_blank(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &im.rgba[(y * w + x) * 4];
      p[0] = static_cast<uint8_t>(x * 40), p[1] = static_cast<uint8_t>(y * 40), p[2] = 200, p[3] = (x + y) % 2 ? 255 : 128;
    }
  return im;
}

std::string bytes_of(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

TEST(Image, SizesAreChecked) {
  EXPECT_FALSE(image_byte_size(0, 5));
  // The pixel count still fits in 64 bits, but four bytes for each pixel do not, so a plain
  // multiplication would wrap to a wrong size.
  EXPECT_FALSE(image_byte_size(4294967295u, 4294967295u));
  // The limit counts pixels, not bytes, and is inclusive: exactly kMaxImagePixels passes on the
  // next line, twice as many fails.
  EXPECT_FALSE(image_byte_size(kMaxImagePixels, 2));
  EXPECT_EQ(*image_byte_size(kMaxImagePixels, 1), kMaxImagePixels * 4);
  EXPECT_EQ(*image_byte_size(3, 2), 24u);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(image_blank(4294967295u, 4294967295u));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  const Image one = *image_blank(1, 1);
  EXPECT_EQ(one.rgba, std::vector<uint8_t>(4, 0));
}

TEST(Image, TableHandles) {
  ImageTable t;
  // Handles are positions counted from 0 in push order; a handle past the end or below zero gives
  // a null pointer instead of an image.
  EXPECT_EQ(t.push(*image_blank(1, 1)), 0);
  EXPECT_EQ(t.push(*image_blank(2, 2)), 1);
  EXPECT_EQ(t.get(1)->width, 2u);
  EXPECT_EQ(t.get(2), nullptr);
  EXPECT_EQ(t.get(-1), nullptr);
}

TEST(Image, PngWebpBmpRoundTripsAndJpegDecodes) {
  const Image im = pattern(5, 3);
  // These four must return every byte unchanged, alpha included. JPEG is kept out of the loop
  // because it is lossy and has no alpha, so further down its pixels are not compared.
  for (const char* ext : {".png", ".webp", ".bmp", ".tga"}) {
    const std::vector<uint8_t> enc = encode_image_for_path(im, std::string("x") + ext);
    ASSERT_FALSE(enc.empty()) << ext;
    const ImageResult back = decode_image(bytes_of(enc));
    ASSERT_TRUE(back.image) << ext << ": " << back.error;
    EXPECT_EQ(back.image->width, 5u);
    EXPECT_EQ(back.image->height, 3u);
    EXPECT_EQ(back.image->rgba, im.rgba) << ext;
  }
  // The upper-case extension also checks that choosing the encoder by file name does not depend on
  // case.
  const std::vector<uint8_t> jpg = encode_image_for_path(im, "x.JPG");
  ASSERT_FALSE(jpg.empty());
  const ImageResult j = decode_image(bytes_of(jpg));
  ASSERT_TRUE(j.image) << j.error;
  EXPECT_EQ(j.image->width, 5u);
  // An empty vector is how the encoder reports failure, both for an extension it does not know and
  // for an image without pixels.
  EXPECT_TRUE(encode_image_for_path(im, "x.unknown").empty());
  EXPECT_TRUE(encode_image_for_path(Image{}, "x.png").empty());
}

TEST(Image, SaveAndLoadFile) {
  const auto dir = temp_dir();
  const Image im = pattern(4, 4);
  // temp_dir does not create "sub", so save_image has to make the missing parent directory itself.
  const std::string path = (dir / "sub" / "p.png").string();
  ASSERT_TRUE(save_image(im, path));
  const ImageResult back = load_image_file(path);
  ASSERT_TRUE(back.image) << back.error;
  EXPECT_EQ(back.image->rgba, im.rgba);
  EXPECT_FALSE(save_image(im, (dir / "p.nope").string()));
  const ImageResult missing = load_image_file((dir / "missing.png").string());
  EXPECT_FALSE(missing.image);
  // This is the system's own text for a missing file, passed on unchanged.
  EXPECT_EQ(missing.error, "No such file or directory");
  std::filesystem::remove_all(dir);
}

TEST(Image, HostileHeadersAreRefusedBeforeDecoding) {
  // A PNG header claiming 100000 x 100000 pixels (the body is missing).
  std::vector<uint8_t> png = encode_png_rgb(std::vector<uint8_t>(3, 0), 1, 1);
  // The patch below writes bytes 16 to 23, so the file must reach past them.
  ASSERT_GT(png.size(), 24u);
  // A PNG header stores width and then height as big-endian 32-bit numbers from byte 16;
  // 0x000186A0 is 100000. Decoded to RGBA, that would need 40 GB.
  png[16] = 0, png[17] = 0x01, png[18] = 0x86, png[19] = 0xA0;
  png[20] = 0, png[21] = 0x01, png[22] = 0x86, png[23] = 0xA0;
  const auto start = std::chrono::steady_clock::now();
  const ImageResult r = decode_image(bytes_of(png));
  EXPECT_FALSE(r.image);
  EXPECT_FALSE(r.error.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(decode_image("").image);
  EXPECT_FALSE(decode_image("not an image at all").image);
  EXPECT_FALSE(decode_image("RIFF\x10\0\0\0WEBPVP8 junk").image);
}

TEST(Image, TintKeepsAlpha) {
  const Image im = pattern(2, 1);
  const Image t = image_tinted(im, 0x112233);
  // Both pixels take the tint's colour bytes whatever they held before, and keep the 128 and 255
  // that pattern gave them.
  EXPECT_EQ(t.rgba, (std::vector<uint8_t>{0x11, 0x22, 0x33, 128, 0x11, 0x22, 0x33, 255}));
}

TEST(Image, Resize) {
  const Image im = pattern(4, 4);
  EXPECT_EQ(image_resized(im, 4, 4).rgba, im.rgba);
  // Sides are clamped one by one, without keeping the aspect ratio: 99999 drops to kMaxResizeSide
  // and 0 rises to 1.
  const Image big = image_resized(im, 99999, 0);
  EXPECT_EQ(big.width, kMaxResizeSide);
  EXPECT_EQ(big.height, 1u);
  // A flat colour stays that colour under either filter.
  Image flat = *image_blank(8, 8);
  for (size_t i = 0; i < flat.rgba.size(); i += 4) flat.rgba[i] = 90, flat.rgba[i + 1] = 10, flat.rgba[i + 2] = 250, flat.rgba[i + 3] = 255;
  // The sizes shrink both sides, then widen while flattening, then the reverse, so one call may
  // have to enlarge along one axis and reduce along the other.
  for (auto [w, h] : {std::pair{2u, 2u}, std::pair{16u, 5u}, std::pair{5u, 16u}}) {
    const Image r = image_resized(flat, w, h);
    ASSERT_EQ(r.rgba.size(), static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < r.rgba.size(); i += 4) {
      EXPECT_EQ(r.rgba[i], 90);
      EXPECT_EQ(r.rgba[i + 2], 250);
      EXPECT_EQ(r.rgba[i + 3], 255);
    }
  }
  // Halving a two-colour image by the triangle filter averages the pairs.
  Image stripes = *image_blank(8, 1);
  for (uint32_t x = 0; x < 8; ++x) stripes.rgba[x * 4] = x % 2 ? 200 : 0, stripes.rgba[x * 4 + 3] = 255;
  const Image small = image_resized(stripes, 2, 1);
  // Each output pixel stands for four source pixels, two of 0 and two of 200, hence about 100. The
  // tolerance leaves room for filter weights that reach beyond those four.
  EXPECT_NEAR(small.rgba[0], 100, 10);
  EXPECT_NEAR(small.rgba[4], 100, 10);
}

TEST(Image, DrawBlendsAndClips) {
  Image im = *image_blank(2, 2);
  // Writes one pixel of im, whose width of 2 is built into the index. The four calls give opaque
  // red, half-transparent green, fully transparent blue and opaque white.
  auto set = [&](uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = &im.rgba[(y * 2 + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  };
  set(0, 0, 255, 0, 0, 255);
  set(1, 0, 0, 255, 0, 128);
  set(0, 1, 0, 0, 255, 0);
  set(1, 1, 255, 255, 255, 255);
  TestCanvas cv(4, 4, 0x000000);
  draw_image(cv.view(), im, 0, 0, 4, 4, std::nullopt, 255);
  // Drawn pixels carry 0x01 in the top byte, which tells them apart from the background's plain 0,
  // even where the drawn colour is dark.
  EXPECT_EQ(cv.at(0, 0), 0x01FF0000u);
  EXPECT_EQ(cv.at(1, 1), 0x01FF0000u);  // scaled by two, nearest neighbour
  EXPECT_EQ(cv.at(2, 0), 0x01008000u);  // k = 128: 255 * 128 / 255
  EXPECT_EQ(cv.at(0, 2), 0u);           // transparent: untouched
  EXPECT_EQ(cv.at(3, 3), 0x01FFFFFFu);
  // The clip rectangle and the canvas edge both limit the drawing.
  TestCanvas clip(4, 4, 0x000000);
  // The clip is given as two corners, with the right and bottom ones excluded: pixel (3, 3) would
  // be white without it but stays 0, while (1, 1) is drawn.
  draw_image(clip.view(), im, 0, 0, 4, 4, ImageClip{1, 1, 3, 3}, 255);
  EXPECT_EQ(clip.at(0, 0), 0u);
  EXPECT_EQ(clip.at(1, 1), 0x01FF0000u);
  EXPECT_EQ(clip.at(3, 3), 0u);
  // Alpha 0 draws nothing; huge sizes and far corners finish at once.
  TestCanvas none(4, 4, 0x000000);
  draw_image(none.view(), im, 0, 0, 4, 4, std::nullopt, 0);
  const auto start = std::chrono::steady_clock::now();
  // The last two numbers are a size, so the right edge lies at INT32_MIN + INT32_MAX = -1, just
  // left of the canvas. In the next call x plus width exceeds 32 bits.
  draw_image(none.view(), im, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, std::nullopt, 255);
  draw_image(none.view(), im, INT32_MAX, 0, INT32_MAX, INT32_MAX, std::nullopt, 255);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(none.count(0), 16u);
}

TEST(Image, SvgRasterize) {
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
      "<rect width='20' height='10' fill='#ff0000' fill-opacity='0.5'/></svg>";
  // Zero for both sides means the size the SVG itself states.
  ImageResult r = svg_rasterize(svg, 0, 0);
  ASSERT_TRUE(r.image) << r.error;
  EXPECT_EQ(r.image->width, 20u);
  EXPECT_EQ(r.image->height, 10u);
  // Straight alpha again: half-transparent full red.
  EXPECT_EQ(r.image->rgba[0], 255);
  EXPECT_EQ(r.image->rgba[1], 0);
  EXPECT_NEAR(r.image->rgba[3], 128, 1);
  // A single zero side is derived from the other: 10 * 40 / 20 = 20.
  r = svg_rasterize(svg, 40, 0);  // keeps the aspect ratio
  ASSERT_TRUE(r.image);
  EXPECT_EQ(r.image->height, 20u);
  r = svg_rasterize(svg, 100000, 3);  // sides limited separately
  ASSERT_TRUE(r.image);
  EXPECT_EQ(r.image->width, kMaxResizeSide);
  EXPECT_EQ(r.image->height, 3u);
  EXPECT_FALSE(svg_rasterize("<svg", 0, 0).image);
  EXPECT_FALSE(svg_rasterize("", 0, 0).image);
}

// Files that once crashed or hung the decoder, and formats without a fuzzed
// reader here: each fails quickly with the decoder's reason.
TEST(Image, UnreadFormatsAndHostileFilesFail) {
  // A maximum above 255 makes each sample two bytes, high byte first: 0x012C is 300. The explicit
  // length of 2 states the sample size.
  std::string pgm16 = "P5\n4 4\n300\n";
  for (int i = 0; i < 16; ++i) pgm16 += std::string("\x01\x2c", 2);
  const std::string hdr_truncated = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 8\n\x02\x02";
  struct Case {
    const char* name;
    std::string bytes;
    // The exact reason expected. Where this text is empty, the loop asks just for some non-empty
    // reason.
    const char* error;
  } cases[] = {
      {"16-bit greymap", pgm16, "unsupported format"},
      {"8-bit pixmap", std::string("P6\n1 1\n255\n\xff\0\0", 14), "unsupported format"},
      {"truncated Radiance", hdr_truncated, "unsupported format"},
      {"Photoshop", std::string("8BPS\0\1", 6), "unsupported format"},
      {"GIF of an unknown version", "GIF88a\1\0\1\0", "unsupported format"},
      {"JPEG fill bytes", std::string("\xff\xff\xff\xd8\xff\xd9", 6), ""},
      {"truncated PNG", bytes_of(encode_png_rgb(std::vector<uint8_t>(12, 7), 2, 2)).substr(0, 40), ""},
      {"GIF screen of 0 x 0", std::string("GIF89a\0\0\0\0\0\0\0", 13), "invalid GIF screen size"},
  };
  // The PNG cut at 40 bytes keeps its 8-byte signature and 25-byte header chunk, so it ends within
  // the start of the following chunk.
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const ImageResult r = decode_image(c.bytes);
    EXPECT_FALSE(r.image) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
    if (*c.error) {
      EXPECT_EQ(r.error, c.error) << c.name;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
  }
}

TEST(Image, GifFirstPictureWithTransparency) {
  // One pixel, colour 0 of a two-colour table (white, black); the graphic
  // control block marks colour 0 transparent.
  std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
                  ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                  43);
  ImageResult r = decode_image(gif);
  ASSERT_TRUE(r.image) << r.error;
  // A transparent pixel comes out as four zero bytes, not as white with alpha 0.
  EXPECT_EQ(r.image->rgba, (std::vector<uint8_t>{0, 0, 0, 0}));
  // Byte 22 holds the graphic control block's flags, and its lowest bit switches transparency on.
  // The colour index stays, but no longer counts.
  gif[22] = 0;  // no transparent colour
  r = decode_image(gif);
  ASSERT_TRUE(r.image) << r.error;
  EXPECT_EQ(r.image->rgba, (std::vector<uint8_t>{255, 255, 255, 255}));
  EXPECT_FALSE(decode_image(gif.substr(0, 36)).image);  // cut inside the picture
  // A picture larger than the caller allows is refused before decoding.
  const std::vector<uint8_t> png = encode_image_for_path(pattern(4, 4), "x.png");
  // The second argument is an inclusive pixel limit: 4 x 4 = 16 pixels fail at 15 and pass at 16.
  EXPECT_EQ(decode_image(bytes_of(png), 15).error, "image too large");
  EXPECT_TRUE(decode_image(bytes_of(png), 16).image);
}

TEST(Image, HostileSvgFailsWithinItsBounds) {
  // Passed in place of the default bounds, so that the stop falls within the six seconds checked
  // below.
  const SvgBounds quick{1, 5, uint64_t{1} << 30};
  // Both filters are tiny to parse but enormously costly for each of the 4 million pixels, so
  // limits on file or picture size would not catch them.
  const char* filters[] = {
      "<feTurbulence baseFrequency='0.05' numOctaves='1000000000'/>",
      "<feMorphology operator='dilate' radius='100000'/>",
  };
  for (const char* f : filters) {
    const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='2000' height='2000'>"
                                        "<filter id='f'>") +
                            f + "</filter><rect width='2000' height='2000' filter='url(#f)'/></svg>";
    const auto start = std::chrono::steady_clock::now();
    const ImageResult r = svg_rasterize(svg, 0, 0, quick);
    EXPECT_FALSE(r.image) << f;
    // Matching this text shows that rendering began and was stopped; a parse error would also
    // leave the image empty.
    EXPECT_NE(r.error.find("SVG rendering stopped after"), std::string::npos) << r.error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6)) << f;
  }
}
