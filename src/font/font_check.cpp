/*
 * Reads the big-endian header and table directory of a font and returns the first problem as a
 * fixed text. For a collection it first follows the offset of face 0, then takes the same path as
 * for a single font. Each table is looked up by tag, and only a few fields and minimum sizes are
 * tested, in the order head, hhea, maxp.
 */
#include "font/font_check.h"

#include <cstdint>

namespace tovu::font {
namespace {

struct Reader {
  std::string_view d;
  bool u16(size_t at, uint32_t& out) const {
    // Comparing the remaining length instead of at + 2 keeps a huge offset from wrapping round and
    // passing.
    if (at > d.size() || d.size() - at < 2) return false;
    out = (static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 8) | static_cast<uint8_t>(d[at + 1]);
    return true;
  }
  bool u32(size_t at, uint32_t& out) const {
    uint32_t hi = 0, lo = 0;
    if (!u16(at, hi) || !u16(at + 2, lo)) return false;
    out = (hi << 16) | lo;
    return true;
  }
};

constexpr uint32_t kTrueType = 0x00010000, kOpenType = 0x4F54544F, kAppleTrue = 0x74727565, kCollection = 0x74746366;
constexpr uint32_t tag(const char (&t)[5]) {
  return (static_cast<uint32_t>(t[0]) << 24) | (static_cast<uint32_t>(t[1]) << 16) |
         (static_cast<uint32_t>(t[2]) << 8) | static_cast<uint32_t>(t[3]);
}

bool font_magic(uint32_t m) { return m == kTrueType || m == kOpenType || m == kAppleTrue; }

}  // namespace

std::optional<std::string> check_font_bytes(std::string_view data) {
  const Reader r{data};
  uint32_t magic = 0;
  if (!r.u32(0, magic)) return "MalformedFont";
  size_t face = 0;
  if (magic == kCollection) {
    uint32_t count = 0, offset = 0;
    if (!r.u32(8, count)) return "MalformedFont";
    // The whole offset list must fit, though only its first entry is used: three faces need at
    // least 24 bytes.
    if (data.size() < 12 || (data.size() - 12) / 4 < count) return "MalformedFont";
    if (count == 0) return "FaceIndexOutOfBounds";
    if (!r.u32(12, offset)) return "MalformedFont";
    face = offset;
    if (!r.u32(face, magic)) return "MalformedFont";
    if (!font_magic(magic)) return "UnknownMagic";
  } else if (!font_magic(magic)) {
    return "UnknownMagic";
  }
  uint32_t num_tables = 0;
  if (!r.u16(face + 4, num_tables)) return "MalformedFont";
  const size_t records = face + 12;
  // Each directory record takes 16 bytes, so ten tables in a single font need at least 172 bytes:
  // 12 for the header and 160 for the records.
  if (records > data.size() || (data.size() - records) / 16 < num_tables) return "MalformedFont";
  // The table's bytes, or an empty view when it is absent or out of bounds.
  auto table = [&](uint32_t want) -> std::string_view {
    for (uint32_t i = 0; i < num_tables; ++i) {
      const size_t at = records + static_cast<size_t>(i) * 16;
      uint32_t t = 0, off = 0, len = 0;
      // These reads cannot fail, since the whole record area was checked above.
      r.u32(at, t);
      if (t != want) continue;
      r.u32(at + 8, off);
      r.u32(at + 12, len);
      if (off > data.size() || data.size() - off < len) return {};
      // Table offsets count from the start of the file, also in a collection, hence data and not
      // the face's part of it.
      return data.substr(off, len);
    }
    return {};
  };
  const std::string_view head = table(tag("head"));
  {
    const Reader h{head};
    uint32_t upem = 0, loca = 0;
    // An absent table is an empty view and fails the size test, so the reads behind it only see a
    // full table.
    if (head.size() < 54 || !h.u16(18, upem) || upem < 16 || upem > 16384 || !h.u16(50, loca) || loca > 1)
      return "NoHeadTable";
  }
  if (table(tag("hhea")).size() < 36) return "NoHheaTable";
  {
    const std::string_view maxp = table(tag("maxp"));
    const Reader m{maxp};
    uint32_t version = 0, glyphs = 0;
    if (!m.u32(0, version) || (version != 0x00005000 && version != 0x00010000) || !m.u16(4, glyphs) || glyphs == 0)
      return "NoMaxpTable";
  }
  return std::nullopt;
}

}  // namespace tovu::font
