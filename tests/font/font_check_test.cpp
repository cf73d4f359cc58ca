// The look at a font file before FreeType: each damaged form gives its
// fixed kind text, and the test fonts pass.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "font/font_check.h"
#include "font/vector_font.h"

using namespace tovu::font;

namespace {

// A file that cannot be opened gives an empty string, not an error; the size assertion in the
// damage test is what catches a missing test font.
std::string file_bytes(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string tiny() { return file_bytes(std::string(TOVU_TESTDATA_DIR) + "/font/data/tiny.ttf"); }

// Font files store numbers high byte first. Each char goes through uint8_t so that bytes from 0x80
// up are not sign-extended into the higher bits. The caller must keep at + 3 inside the string, as
// nothing here checks it.
uint32_t be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
         uint8_t(s[at + 3]);
}
void put32(std::string& s, size_t at, uint32_t v) {
  // The shift runs 24, 16, 8, 0, so 0x00020000 is written as the bytes 00 02 00 00.
  for (int k = 0; k < 4; ++k) s[at + k] = char(v >> (24 - 8 * k));
}
void put16(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v >> 8);
  s[at + 1] = char(v);
}
// Offset of the directory record of `tag`.
size_t record_of(const std::string& s, const char* tag) {
  // The table count sits at offset 4. The records follow from offset 12, 16 bytes each: tag at +0,
  // table offset at +8, length at +12.
  const uint32_t n = (uint8_t(s[4]) << 8) | uint8_t(s[5]);
  for (uint32_t i = 0; i < n; ++i)
    if (std::memcmp(s.data() + 12 + 16 * i, tag, 4) == 0) return 12 + 16 * i;
  // No record can start at 0, so 0 means the tag is absent.
  return 0;
}

}  // namespace

TEST(FontCheck, DamagedFilesGiveTheirKinds) {
  const std::string good = tiny();
  // Stops here if the font did not load, since the mutations below write at fixed offsets without
  // checking the size.
  ASSERT_GT(good.size(), 100u);
  EXPECT_EQ(check_font_bytes(good), std::nullopt);
  struct Case {
    const char* what;
    // Takes the bytes by value, so each case damages its own copy and the good font stays whole
    // for the next one.
    std::string (*mutate)(std::string);
    const char* kind;
  } cases[] = {
      {"empty", [](std::string) { return std::string(); }, "MalformedFont"},
      {"three bytes", [](std::string s) { return s.substr(0, 3); }, "MalformedFont"},
      {"png magic", [](std::string s) { s.replace(0, 4, "\x89PNG"); return s; }, "UnknownMagic"},
      {"directory cut", [](std::string s) { return s.substr(0, 40); }, "MalformedFont"},
      {"table count beyond the file", [](std::string s) { put16(s, 4, 0xFFFF); return s; }, "MalformedFont"},
      {"no head", [](std::string s) { s.replace(record_of(s, "head"), 4, "hexd"); return s; }, "NoHeadTable"},
      {"head out of bounds", [](std::string s) { put32(s, record_of(s, "head") + 8, 0x7FFFFFFF); return s; }, "NoHeadTable"},
      {"head too short", [](std::string s) { put32(s, record_of(s, "head") + 12, 40); return s; }, "NoHeadTable"},
      {"units per em 0", [](std::string s) { put16(s, be32(s, record_of(s, "head") + 8) + 18, 0); return s; }, "NoHeadTable"},
      {"no hhea", [](std::string s) { s.replace(record_of(s, "hhea"), 4, "hhex"); return s; }, "NoHheaTable"},
      {"hhea short", [](std::string s) { put32(s, record_of(s, "hhea") + 12, 20); return s; }, "NoHheaTable"},
      {"no maxp", [](std::string s) { s.replace(record_of(s, "maxp"), 4, "maxq"); return s; }, "NoMaxpTable"},
      {"maxp version", [](std::string s) { put32(s, be32(s, record_of(s, "maxp") + 8), 0x00020000); return s; }, "NoMaxpTable"},
      {"maxp without glyphs", [](std::string s) { put16(s, be32(s, record_of(s, "maxp") + 8) + 4, 0); return s; }, "NoMaxpTable"},
      {"empty collection", [](std::string) { return std::string("ttcf\0\1\0\0\0\0\0\0", 12); }, "FaceIndexOutOfBounds"},
      {"collection cut", [](std::string) { return std::string("ttcf\0\1\0\0\0\0\0\5", 12); }, "MalformedFont"},
      {"collection of junk", [](std::string) { return std::string("ttcf\0\1\0\0\0\0\0\1\0\0\0\20OOPS", 20); }, "UnknownMagic"},
  };
  for (const Case& c : cases) {
    const std::string bytes = c.mutate(good);
    EXPECT_EQ(check_font_bytes(bytes), std::optional<std::string>(c.kind)) << c.what;
    // The loader must refuse the same bytes and pass the kind on unchanged, with no path or other
    // text around it.
    const FontLoad r = vfont_from_bytes(bytes, "x", std::nullopt);
    EXPECT_FALSE(r.font) << c.what;
    EXPECT_EQ(r.error, c.kind) << c.what;
  }
}

TEST(FontCheck, CollectionOfTheTestFont) {
  const std::string good = tiny();
  // The explicit length keeps the embedded zero bytes. The last four bytes are octal 20, that is
  // 16: the only face starts right after this header.
  std::string ttc("ttcf\0\1\0\0\0\0\0\1\0\0\0\20", 16);
  // Table offsets inside a collection count from the start of the file.
  std::string face = good;
  const uint32_t n = (uint8_t(face[4]) << 8) | uint8_t(face[5]);
  // The face moves back by the 16 header bytes, so each table offset grows by 16: a table at 300
  // is now found at 316.
  for (uint32_t i = 0; i < n; ++i) put32(face, 12 + 16 * i + 8, be32(face, 12 + 16 * i + 8) + 16);
  EXPECT_EQ(check_font_bytes(ttc + face), std::nullopt);
}
