/*
 * Turns "key=value;" text into a KaraokeStyle by starting from the struct's defaults and
 * overwriting one field per recognised key. The number and colour helpers leave their field alone
 * when the value does not parse, and numbers that do parse are clamped to the range given beside
 * the key. Pieces are handled left to right, so a repeated key replaces what an earlier one set.
 */
#include "notation/karaoke_style.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "notation/karaoke_timing.h"
#include "text/ascii_trim.h"

namespace tovu::daw::notation {

namespace {

// Indexed by the KaraokeCursor value, so the order must match the enum.
constexpr const char* kCursorNames[8] = {"sweep", "pop", "fill", "ball", "underline", "block", "arrow", "none"};

// The number must fill the whole text, so "12px" is refused. NaN is refused too, because it would
// pass through std::clamp unchanged.
std::optional<float> parse_float(std::string_view v) {
    if (v.empty()) return std::nullopt;
    if (v.front() == '+') v.remove_prefix(1);
    float out = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || std::isnan(out)) return std::nullopt;
    return out;
}

// A value beyond 32 bits is ignored and not clamped: "w=9000" gives 7680, but "w=5000000000" keeps
// the earlier width.
void set_u32(std::uint32_t& field, std::string_view v, std::uint32_t lo, std::uint32_t hi) {
    std::uint64_t n = 0;
    if (!parse_unsigned_decimal(v, n) || n > std::numeric_limits<std::uint32_t>::max()) return;
    field = std::clamp(std::uint32_t(n), lo, hi);
}

void set_float(float& field, std::string_view v, float lo, float hi) {
    if (auto f = parse_float(v)) field = std::clamp(*f, lo, hi);
}

void set_colour(std::uint32_t& field, std::string_view v) {
    if (auto c = parse_hex_colour(v)) field = *c;
}

}  // namespace

const char* karaoke_cursor_name(KaraokeCursor c) { return kCursorNames[static_cast<int>(c) & 7]; }

// Reads the digits as one hexadecimal number and keeps the low 24 bits: "#80FF0000" gives 0xFF0000
// and "fff" gives 0x000FFF.
std::optional<std::uint32_t> parse_hex_colour(std::string_view text) {
    std::string_view v = text::ascii_trim(text);
    while (!v.empty() && v.front() == '#') v.remove_prefix(1);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : v) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) return std::nullopt;
        n = n * 16 + std::uint64_t(d);
        // Checked after each digit, so n stays within 32 bits before the next multiplication by 16
        // and cannot wrap.
        if (n > 0xFFFFFFFFull) return std::nullopt;
    }
    return std::uint32_t(n) & 0xFFFFFFu;
}

KaraokeStyle parse_karaoke_style(std::string_view text) {
    KaraokeStyle s;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(at, end - at);
        at = end + 1;
        // Splits at the first '=', so a value may hold further '=' signs but no ';'. A piece
        // without '=' is skipped.
        std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = text::ascii_trim(piece.substr(0, eq)), v = text::ascii_trim(piece.substr(eq + 1));
        if (key == "font") s.font = v;
        else if (key == "fontfile") s.fontfile = v;
        else if (key == "audio") s.audio = v;
        else if (key == "title") s.title = v;
        else if (key == "lead") {
            if (auto f = parse_float(v)) s.lead = std::clamp(double(*f), 0.3, 8.0);
        } else if (key == "size") set_float(s.size, v, 16.0f, 240.0f);
        else if (key == "w") set_u32(s.w, v, 320, 7680);
        else if (key == "h") set_u32(s.h, v, 240, 4320);
        else if (key == "unsung") set_colour(s.unsung, v);
        else if (key == "sung") set_colour(s.sung, v);
        else if (key == "outline") set_colour(s.outline, v);
        else if (key == "outw") set_float(s.outw, v, 0.0f, 30.0f);
        else if (key == "outa") set_float(s.outa, v, 0.0f, 1.0f);
        else if (key == "texta") set_float(s.texta, v, 0.05f, 1.0f);
        else if (key == "shadow") set_float(s.shadow, v, 0.0f, 20.0f);
        else if (key == "bg1") set_colour(s.bg1, v);
        else if (key == "bg2") set_colour(s.bg2, v);
        else if (key == "lines") set_u32(s.lines, v, 1, 4);
        else if (key == "cursorc") set_colour(s.cursorc, v);
        else if (key == "pitchcolor") s.pitchcolor = v == "1";
        else if (key == "ribbon") s.ribbon = v == "1";
        else if (key == "countdown") s.countdown = v == "1";
        else if (key == "bold") s.bold = v == "1";
        else if (key == "upper") s.upper = v == "1";
        else if (key == "cursor") {
            // Reset first, so an unknown name selects sweep even after an earlier valid cursor
            // key.
            s.cursor = KaraokeCursor::sweep;
            for (int i = 0; i < 8; ++i) {
                if (v == kCursorNames[i]) s.cursor = static_cast<KaraokeCursor>(i);
            }
        }
    }
    return s;
}

}  // namespace tovu::daw::notation
