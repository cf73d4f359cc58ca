/*
 * Builds a VectorFont from font bytes and answers outline, advance and glyph-presence queries from
 * it. An outline is looked up in memory, then in the font's cache folder, and is extracted from
 * the font data only when both miss. Flattened polylines are a further in-memory layer over the
 * outlines, kept per tolerance. The queries fill these stores as they go, so they take the font by
 * non-const reference.
 */
#include "font/vector_font.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <span>

#include "font/face.h"
#include "font/font_check.h"
#include "font/glyph_cache.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/file_read.h"
#include "text/utf8.h"

namespace tovu::font {

namespace {

// Truncates toward zero, so 450.9 gives 450; the limits are checked first because an out-of-range
// cast is undefined.
int32_t weight_i32(float w) {
  if (std::isnan(w)) return 0;
  if (w >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (w <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(w);
}

std::string cache_file(const VectorFont& f, uint32_t code) { return f.cache_dir + "/" + std::to_string(code) + ".tovu"; }

CacheStamp stamp_of(const VectorFont& f) { return {f.data_hash, f.weight}; }

void write_text(const std::string& path, const std::string& text) {
  (void)platform::write_file_atomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Before each glyph the font reads or writes there: the folder's glyphs are
// this font's when its stamp is this font's. A folder stamped by another font
// (another file with this stem, or an earlier version of this one) loses its
// glyph files first; a folder without a stamp keeps them and takes this
// font's. Checked on every miss, not once per font: two fonts of one stem in
// use at once take the folder in turn, and neither leaves its glyphs under
// the other's stamp.
void claim_cache_folder(const VectorFont& f) {
  const std::string stamp_path = f.cache_dir + "/" + kCacheStampFile;
  const std::string want = cache_stamp_text(stamp_of(f));
  platform::FileReadResult stamp = platform::read_file(stamp_path, 4096);
  if (stamp.ok() && stamp.bytes == want) return;
  // Old glyphs go before the new stamp is written. If the run stops in between, the folder still
  // carries the old stamp and the next claim clears it again.
  if (stamp.ok())
    if (auto names = platform::dir_entries(f.cache_dir))
      for (const std::string& n : *names)
        if (n.ends_with(".tovu")) platform::remove_file(f.cache_dir + "/" + n);
  // A cache that cannot be written only costs the next run an extraction.
  platform::make_dirs(f.cache_dir);
  write_text(stamp_path, want);
}

GlyphOutline extract(const VectorFont& f, uint32_t code) {
  GlyphOutline g;
  OutlineRecorder rec;
  const FaceGlyph fg = face_glyph(f.data, f.weight, code, rec);
  // A character the face lacks gives a default outline, which vfont_ensure_glyph stores like any
  // other, so it is not looked up again.
  if (!fg.parsed || !fg.found) return g;
  if (fg.advance && f.units_per_em > 0) g.advance = static_cast<float>(*fg.advance) / f.units_per_em;
  g.contours = rec.finish();
  const float upem = f.units_per_em;
  for (OutlineContour& c : g.contours) {
    c.start = {c.start.x / upem, c.start.y / upem};
    for (OutlineSegment& s : c.segments)
      for (Point& p : s.p) p = {p.x / upem, p.y / upem};
    merge_collinear(c);
  }
  return g;
}

}  // namespace

uint64_t fnv1a64(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;
  // Reading as unsigned char matters: a signed byte of 0x80 or above would sign-extend and flip
  // the upper bits of h. The product wraps modulo 2^64.
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string font_name_of(const std::string& path) {
  const std::string stem = std::filesystem::path(path).stem().string();
  std::string name = text::utf8_lossy(stem);
  return name.empty() ? "font" : name;
}

std::string font_cache_dir(const std::string& name, std::optional<float> weight) {
  std::string leaf = name;
  if (weight) leaf += "@" + std::to_string(weight_i32(*weight));
  return "cache/fonts/" + leaf;
}

FontLoad font_load(const std::string& path, std::optional<float> weight) {
  platform::FileReadResult r = platform::read_file(path, kMaxFontFileBytes);
  if (!r.ok()) return {std::nullopt, path + ": " + *r.error};
  return vfont_from_bytes(std::move(r.bytes), font_name_of(path), weight);
}

FontLoad vfont_from_bytes(std::string data, std::string name, std::optional<float> weight) {
  if (auto err = check_font_bytes(data)) return {std::nullopt, *err};
  const std::optional<FaceMetrics> m = face_metrics(data);
  // Everything later divides by units_per_em, so zero, negative and NaN values are refused here.
  if (!m || !(m->units_per_em > 0)) return {std::nullopt, "MalformedFont"};
  VectorFont f;
  // The hash is taken before data is moved out, and the cache folder below is derived before name
  // is moved, since both parameters are unusable afterwards.
  f.data_hash = fnv1a64(data);
  f.data = std::move(data);
  f.cache_dir = font_cache_dir(name, weight);
  f.name = std::move(name);
  f.weight = weight;
  f.units_per_em = m->units_per_em;
  f.ascender = m->ascender / m->units_per_em;
  f.descender = m->descender / m->units_per_em;
  return {std::move(f), {}};
}

// On return f.outlines holds an entry for code, which is why callers can use at() without a check.
void vfont_ensure_glyph(VectorFont& f, uint32_t code) {
  if (f.outlines.contains(code)) return;
  // Must come before the read, or a glyph file left by another font with the same folder could be
  // taken as this one's.
  claim_cache_folder(f);
  const std::string path = cache_file(f, code);
  platform::FileReadResult r = platform::read_file(path, 1u << 24);
  // A missing, oversized, non-UTF-8 or unparsable file falls through to extraction, which then
  // writes the file anew.
  if (r.ok() && text::utf8_valid(r.bytes)) {
    GlyphOutline g;
    if (read_glyph_cache(r.bytes, g) == CacheRead::Ok) {
      f.outlines.emplace(code, std::move(g));
      return;
    }
  }
  GlyphOutline g = extract(f, code);
  platform::make_dirs(f.cache_dir);
  write_text(path, glyph_cache_text(f.name, code, g));
  f.outlines.emplace(code, std::move(g));
}

GlyphPolylines vfont_outline_cached(VectorFont& f, uint32_t code, float tolerance) {
  const uint32_t key = tolerance_key(tolerance);
  const auto hit = f.polylines.find({code, key});
  if (hit != f.polylines.end()) return hit->second;
  vfont_ensure_glyph(f, code);
  // The outline is kept in ems and unflattened, so another tolerance needs only a new flattening,
  // not another extraction.
  GlyphPolylines p = flatten_outline(f.outlines.at(code), effective_tolerance(tolerance));
  f.polylines.emplace(std::make_pair(code, key), p);
  return p;
}

float vfont_char_advance(VectorFont& f, uint32_t code) {
  vfont_ensure_glyph(f, code);
  return f.outlines.at(code).advance;
}

float vfont_text_width(VectorFont& f, std::string_view text, float size) {
  float sum = 0;
  for (size_t i = 0; i < text.size();) sum += vfont_char_advance(f, text::utf8_decode(text, i));
  // Advances are summed in ems and scaled once: 0.5 and 0.25 at size 16 give 12.
  return size * sum;
}

bool vfont_has_glyph(VectorFont& f, uint32_t code) {
  const auto hit = f.has_glyph.find(code);
  if (hit != f.has_glyph.end()) return hit->second;
  const bool has = face_has_glyph(f.data, code);
  f.has_glyph.emplace(code, has);
  return has;
}

}  // namespace tovu::font
