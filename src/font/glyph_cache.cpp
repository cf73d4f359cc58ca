/*
 * Turns a glyph outline into line-based text and back, and writes the stamp that identifies a
 * cache folder's font. The writer emits a header with the advance, then one command line per
 * contour start, segment and close. The reader splits each line into tokens and rebuilds contours
 * around one open contour, which a new M, a Z or the end of the text finishes. It is lenient about
 * unknown words but refuses non-finite numbers and commands with too few of them.
 */
#include "font/glyph_cache.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "text/utf8.h"

namespace tovu::font {
namespace {

// The leading space separates the number from what is before it. Four decimals are kept, so
// 0.12346 comes back as 0.1235.
void num(std::string& out, float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " %.4f", static_cast<double>(v));
  out += buf;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal forms a number token may take, as in the files this system
// writes and the ones people edit: sign, digits with an optional point
// (or a point and digits), optional exponent; inf, infinity and nan in any
// case (they read, and then make the file malformed).
bool parse_f32(std::string_view t, float& out) {
  if (t.empty()) return false;
  size_t i = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  std::string_view rest = t.substr(i);
  std::string lower;
  for (char c : rest) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  if (lower == "inf" || lower == "infinity" || lower == "nan") {
    // Accepted as numbers on purpose: were they refused here, the reader would skip them as stray
    // words instead of rejecting the file.
    out = lower == "nan" ? NAN : (t[0] == '-' ? -INFINITY : INFINITY);
    return true;
  }
  size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  }
  // A lone sign, a lone point or an exponent without digits before it is no number.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t ed = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++ed;
    if (ed == 0) return false;
  }
  // The whole token must be used up, so "12px" is not read as 12.
  if (i != t.size()) return false;
  // strtof needs a terminating zero, which a view into the middle of a line does not have, hence
  // the copy.
  out = std::strtof(std::string(t).c_str(), nullptr);
  return true;
}

// The pieces are views into s and hold only as long as its text does. Runs of blanks give no empty
// pieces, so callers may read the first character of each.
std::vector<std::string_view> tokens(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\v' || s[i] == '\f' || s[i] == '\r')) ++i;
    size_t j = i;
    while (j < s.size() && !(s[j] == ' ' || s[j] == '\t' || s[j] == '\v' || s[j] == '\f' || s[j] == '\r')) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

std::string glyph_cache_text(std::string_view font_name, uint32_t code, const GlyphOutline& g) {
  std::string out = "# tovu glyph \xE2\x80\x94 font=" + std::string(font_name) + " cp=" + std::to_string(code) + " char=";
  // Surrogates and values above 0x10FFFF have no UTF-8 form, so the replacement character is shown
  // for them; cp= still gives the real number.
  text::utf8_append(out, code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) ? static_cast<char32_t>(code) : U'\uFFFD');
  char adv[64];
  std::snprintf(adv, sizeof adv, " adv=%.4f\n", static_cast<double>(g.advance));
  out += adv;
  for (const OutlineContour& c : g.contours) {
    out += "M";
    num(out, c.start.x);
    num(out, c.start.y);
    out += "\n";
    for (const OutlineSegment& s : c.segments) {
      // Number of points written: a line has its end only, a quadratic one control point more, a
      // cubic two more. The reader expects twice as many numbers.
      const int n = s.kind == kLine ? 1 : s.kind == kQuad ? 2 : 3;
      out += s.kind == kLine ? "L" : s.kind == kQuad ? "Q" : "C";
      for (int k = 0; k < n; ++k) {
        num(out, s.p[k].x);
        num(out, s.p[k].y);
      }
      out += "\n";
    }
    out += "Z\n";
  }
  return out;
}

CacheRead read_glyph_cache(std::string_view text, GlyphOutline& result) {
  // Work goes into a local outline, so a malformed text leaves the caller's result unchanged.
  GlyphOutline g;
  std::optional<OutlineContour> open;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> tok = tokens(line);
    if (tok.empty()) {
      if (nl == text.size()) break;
      continue;
    }
    if (tok[0][0] == '#') {
      // The first "adv=" anywhere after the mark, and the token right after it.
      const std::string_view rest = line.substr(line.find('#') + 1);
      const size_t at = rest.find("adv=");
      if (at != std::string_view::npos) {
        const std::vector<std::string_view> after = tokens(rest.substr(at + 4));
        float a = 0;
        // An unreadable advance is passed over and keeps the value so far, at first the default of
        // 0.5. A later header with a readable one replaces it.
        if (!after.empty() && parse_f32(after[0], a)) {
          if (!std::isfinite(a)) return CacheRead::Malformed;
          g.advance = a;
        }
      }
    } else {
      const std::string_view cmd = tok[0];
      std::vector<float> nums;
      for (size_t k = 1; k < tok.size(); ++k) {
        float v = 0;
        // Words that are not numbers are dropped and the rest close up: "L 1 x 2" is a line to (1,
        // 2).
        if (parse_f32(tok[k], v)) {
          if (!std::isfinite(v)) return CacheRead::Malformed;
          nums.push_back(v);
        }
      }
      if (cmd.size() == 1) {
        const char c = cmd[0];
        if (c == 'M') {
          // A contour whose Z is absent is kept, not lost, when the next one starts.
          if (open) g.contours.push_back(std::move(*open));
          open.reset();
          if (nums.size() < 2) return CacheRead::Malformed;
          open = OutlineContour{{}, {nums[0], nums[1]}};
        } else if (c == 'L' || c == 'Q' || c == 'C') {
          // Segments before the first M or after a Z have no contour to join and are ignored, even
          // when numbers are lacking.
          if (open) {
            const size_t need = c == 'L' ? 2 : c == 'Q' ? 4 : 6;
            if (nums.size() < need) return CacheRead::Malformed;
            OutlineSegment s;
            s.kind = c == 'L' ? kLine : c == 'Q' ? kQuad : kCubic;
            for (size_t k = 0; k < need / 2; ++k) s.p[k] = {nums[2 * k], nums[2 * k + 1]};
            open->segments.push_back(s);
          }
        } else if (c == 'Z') {
          if (open) g.contours.push_back(std::move(*open));
          open.reset();
        }
      }
    }
    if (nl == text.size()) break;
  }
  // Keeps the last contour when the text ends without a Z.
  if (open) g.contours.push_back(std::move(*open));
  result = std::move(g);
  return CacheRead::Ok;
}

std::string cache_stamp_text(const CacheStamp& stamp) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "hash=%016llx weight=", static_cast<unsigned long long>(stamp.hash));
  std::string out = buf;
  if (stamp.weight) {
    char w[32];
    // to_chars writes the shortest text that reads back as the same float, so different weights
    // never share a stamp text; 400 is written as "400".
    const auto r = std::to_chars(w, w + sizeof w, *stamp.weight);
    out.append(w, r.ptr);
  } else {
    out += "none";
  }
  return out + "\n";
}

}  // namespace tovu::font
