#include "gfx/image_jobs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "codec/base64.h"

using namespace tovu::gfx;

namespace {
std::string png_bytes(uint32_t w, uint32_t h) {
  Image im = *image_blank(w, h);
  for (size_t i = 0; i < im.rgba.size(); i += 4) im.rgba[i] = 200, im.rgba[i + 3] = 255;
  auto v = encode_image_for_path(im, "a.png");
  return std::string(v.begin(), v.end());
}
}  // namespace

TEST(ImageJobs, DataUris) {
  struct Case {
    const char* rest;
    const char* bytes;  // nullptr: fails
    const char* media;
  } cases[] = {
      {"text/plain;base64,aGk=", "hi", "text/plain"},
      {"text/plain;base64,aGk", "hi", "text/plain"},            // unpadded
      {"text/plain;base64, aG\n k= ", "hi", "text/plain"},      // white space dropped
      {"text/plain;base64,a\xC2\xA0G\xE3\x80\x80k", "hi", "text/plain"},  // Unicode white space too
      {"text/plain;base64,aGk===", "hi", "text/plain"},         // extra padding dropped
      {",a%41%zz%4", "aA%zz%4", ""},                            // bad escapes copied as they are
      {"image/svg+xml;charset=utf-8,%3Csvg%3E", "<svg>", "image/svg+xml"},
      {";base64,%%%%", nullptr, ""},
      {"no comma", nullptr, ""},
  };
  for (const Case& c : cases) {
    SourceBytes r = decode_data_uri(c.rest);
    if (!c.bytes) {
      EXPECT_FALSE(r.bytes) << c.rest;
      EXPECT_FALSE(r.error.empty());
      continue;
    }
    ASSERT_TRUE(r.bytes) << c.rest << ": " << r.error;
    EXPECT_EQ(*r.bytes, c.bytes);
    EXPECT_EQ(r.media_type, c.media);
  }
  EXPECT_EQ(decode_data_uri("no comma").error, "bad data: URI");
  EXPECT_EQ(*decode_data_uri(",%FF").bytes, "\xEF\xBF\xBD");  // invalid UTF-8 replaced
  // A cut-off sequence is one ill-formed run: one replacement character.
  EXPECT_EQ(*decode_data_uri(",%E2%80x").bytes, "\xEF\xBF\xBDx");
}

TEST(ImageJobs, SourcesAndDecoding) {
  EXPECT_EQ(fetch_source_bytes("https://example.com/a.png").error, "built without the web feature");
  EXPECT_EQ(fetch_source_bytes("http://x").error, "built without the web feature");
  const auto dir = std::filesystem::temp_directory_path() / ("tovu_jobs_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "p.png").string();
  ASSERT_TRUE(save_image(*decode_image(png_bytes(3, 2)).image, path));
  SourceBytes f = fetch_source_bytes("file://" + path);
  ASSERT_TRUE(f.bytes) << f.error;
  EXPECT_EQ(*f.bytes, png_bytes(3, 2));
  EXPECT_FALSE(fetch_source_bytes((dir / "missing").string()).bytes);
  // SVG is recognised by media type, by its tag or by an XML prolog.
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='3'/>";
  ImageResult r = decode_fetched(svg, "");
  ASSERT_TRUE(r.image) << r.error;
  EXPECT_EQ(r.image->width, 4u);
  r = decode_fetched("<?xml version='1.0'?><!--" + std::string(600, 'c') + "-->" + svg, "");
  ASSERT_TRUE(r.image) << r.error;
  // The prolog may follow any Unicode white space (here U+3000 and U+00A0):
  // such a text goes to the SVG renderer, whatever it makes of it.
  const std::string spaced = "\xE3\x80\x80\xC2\xA0<?xml version='1.0'?><!--" + std::string(600, 'c') + "-->" + svg;
  r = decode_fetched(spaced, "");
  EXPECT_EQ(r.error, svg_rasterize(spaced, 0, 0).error);
  r = decode_fetched(png_bytes(3, 2), "image/png");
  ASSERT_TRUE(r.image);
  EXPECT_EQ(r.image->height, 2u);
  // A raster picture wider than 2048 is scaled to 2048 on its longer side.
  r = decode_fetched(png_bytes(4100, 2), "");
  ASSERT_TRUE(r.image) << r.error;
  EXPECT_EQ(r.image->width, 2048u);
  EXPECT_EQ(r.image->height, 1u);
  std::filesystem::remove_all(dir);
}

TEST(ImageJobs, FetchPollTakeAndCancel) {
  const std::string uri = "data:image/png;base64," + tovu::codec::base64_encode(tovu::codec::as_bytes(png_bytes(2, 2)));
  ImageTable table;
  table.push(*image_blank(1, 1));
  const uint64_t ok = image_fetch_start(uri);
  const uint64_t bad = image_fetch_start("data:,not an image");
  const uint64_t web = image_fetch_start("https://example.com/x.png");
  image_fetch_wait_idle();
  const int64_t h = image_job_poll(ok, table);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(image_job_poll(ok, table), 1);  // the same handle again
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.get(1)->width, 2u);
  EXPECT_EQ(image_job_poll(bad, table), -1);
  EXPECT_EQ(image_job_poll(web, table), -1);
  EXPECT_EQ(image_job_poll(1u << 30, table), -1);
  // Many jobs at once: at most six run, the rest queue; cancelling fails
  // every queued one, and each job ends failed or done.
  std::vector<uint64_t> many;
  for (int i = 0; i < 40; ++i) many.push_back(image_fetch_start(uri));
  image_fetch_cancel_all();
  image_fetch_wait_idle();
  for (uint64_t j : many) {
    const int64_t v = image_job_poll(j, table);
    EXPECT_TRUE(v == -1 || v >= 2) << v;
  }
}

// Images that once crashed or stalled the decoder, as data URLs: each job
// fails, and a fetch started after them still completes.
TEST(ImageJobs, HostileDataUrlsFailAndLaterFetchesFinish) {
  std::string pgm16 = "P5\n2 2\n300\n";
  for (int i = 0; i < 4; ++i) pgm16 += std::string("\x01\x2c", 2);
  const std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 8\n\x02\x02";
  auto url = [](const char* type, const std::string& bytes) {
    return std::string("data:") + type + ";base64," + tovu::codec::base64_encode(tovu::codec::as_bytes(bytes));
  };
  std::vector<uint64_t> hostile;
  for (int i = 0; i < 3; ++i) hostile.push_back(image_fetch_start(url("image/x-portable-graymap", pgm16)));
  for (int i = 0; i < 4; ++i) hostile.push_back(image_fetch_start(url("image/vnd.radiance", hdr)));
  const uint64_t good = image_fetch_start(url("image/png", png_bytes(3, 1)));
  image_fetch_wait_idle();
  ImageTable table;
  for (uint64_t j : hostile) EXPECT_EQ(image_job_poll(j, table), -1) << j;
  EXPECT_EQ(image_job_poll(good, table), 0);
  ASSERT_NE(table.get(0), nullptr);
  EXPECT_EQ(table.get(0)->width, 3u);
}
