/*
 * Turns font files into CSS that carries their bytes, and reads the family name out of a font's
 * own tables. The folder functions load the score faces that can be read and pass them to
 * font_face_css, which writes each one as a base64 data address. font_family_name stands apart
 * from that path: it walks the table directory to the "name" table, decodes the matching records
 * to UTF-8 and picks one.
 */
#include "notation/score_fonts.h"

#include <filesystem>

#include "codec/base64.h"
#include "platform/file_read.h"

namespace tovu::daw::notation {

namespace {

// 64 MiB, the limit handed to read_file for each face.
constexpr std::size_t kMostFontBytes = std::size_t{64} << 20;

// Big-endian reads with bounds checks. A read past the end returns 0 and clears ok, which stays
// false, so a caller can make several reads and test ok once afterwards.
struct Reader {
    std::string_view b;
    bool ok = true;
    std::uint32_t u16(std::size_t at) {
        if (at + 2 > b.size()) return ok = false, 0;
        return std::uint32_t(std::uint8_t(b[at])) << 8 | std::uint8_t(b[at + 1]);
    }
    std::uint32_t u32(std::size_t at) {
        if (at + 4 > b.size()) return ok = false, 0;
        return u16(at) << 16 | u16(at + 2);
    }
};

// Writes one code point in 1 to 4 bytes, so U+20AC becomes E2 82 AC. Surrogates are not filtered
// here; utf16be replaces lone ones before calling.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string utf16be(std::string_view s) {
    std::string out;
    // An odd last byte is dropped by the division.
    std::size_t n = s.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        char32_t u = char32_t(std::uint8_t(s[2 * i])) << 8 | std::uint8_t(s[2 * i + 1]);
        // A high surrogate joins with the unit after it only if that is a low one: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A surrogate without its partner becomes U+FFFD
        // below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            char32_t v = char32_t(std::uint8_t(s[2 * i + 2])) << 8 | std::uint8_t(s[2 * i + 3]);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

// Malformed UTF-8 sequences become U+FFFD.
std::string utf8_repaired(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = std::uint8_t(s[i]);
        // The lead byte's top bits give the sequence length, so 0xC3 means 2 and 0xE2 means 3. A
        // stray continuation byte gives 0 and counts as malformed.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool good = len > 0 && i + len <= s.size();
        for (std::size_t k = 1; good && k < len; ++k) good = (std::uint8_t(s[i + k]) & 0xC0) == 0x80;
        if (good) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            append_utf8(out, 0xFFFD);
            // Just one byte is skipped, so decoding picks up again at the next one: C3 41 gives
            // U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

bool score_fonts_blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }


}  // namespace

std::string base64_text(std::string_view bytes) {
    return codec::base64_encode(codec::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string font_face_css(const std::vector<FontEntry>& fonts) {
    std::string out;
    for (const FontEntry& f : fonts) {
        // Any media type other than exactly "font/otf" is declared as "truetype".
        out += "@font-face{font-family:'" + f.family + "';src:url(data:" + f.media_type + ";base64," +
               base64_text(f.bytes) + ") format('" + (f.media_type == "font/otf" ? "opentype" : "truetype") + "');}\n";
    }
    return out;
}

std::string sheet_font_css(const std::vector<FontEntry>& fonts) { return font_face_css(fonts); }

std::vector<FontEntry> score_fonts_in_folder(const std::string& folder) {
    std::vector<FontEntry> out;
    struct Known {
        const char* file;
        const char* family;
        const char* type;
    };
    for (const Known& k : {Known{"Viravo.vaz", "TDQDaemon", "font/otf"}, Known{"Zurodivi.zar", "TDQChesilin", "font/ttf"}}) {
        platform::FileReadResult file = platform::read_file(std::filesystem::path(folder) / k.file, kMostFontBytes);
        // A failed read of any kind skips that face, so the result may hold two, one or no
        // entries.
        if (!file.ok()) continue;
        out.push_back({std::move(file.bytes), k.family, k.type});
    }
    return out;
}

std::string font_css_from_folder(const std::string& folder) { return font_face_css(score_fonts_in_folder(folder)); }

std::optional<std::string> font_family_name(std::string_view bytes) {
    Reader r{bytes};
    std::size_t dir = 0;
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "ttcf") {
        if (bytes.size() < 16) return std::nullopt;
        // In a collection the first font's offset sits at byte 12, and only that font is examined.
        dir = r.u32(12);
    }
    std::uint32_t tables = r.u16(dir + 4);
    if (!r.ok || tables == 0) return std::nullopt;
    std::optional<std::size_t> name_at;
    for (std::uint32_t i = 0; i < tables; ++i) {
        // Table records are 16 bytes each after a 12-byte header, so in a single font record 3
        // starts at 12 + 48 = 60. The table's offset, at byte 8 of the record, counts from the
        // start of the file, even in a collection.
        std::size_t rec = dir + 12 + 16 * std::size_t(i);
        if (rec + 16 > bytes.size()) return std::nullopt;
        if (bytes.substr(rec, 4) == "name") name_at = r.u32(rec + 8);
    }
    if (!name_at) return std::nullopt;
    std::size_t nt = *name_at;
    std::uint32_t count = r.u16(nt + 2), storage = r.u16(nt + 4);
    if (!r.ok || count == 0) return std::nullopt;
    std::optional<std::string> typographic, family;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t rec = nt + 6 + 12 * std::size_t(i);
        if (rec + 12 > bytes.size()) return std::nullopt;
        std::uint32_t platform_id = r.u16(rec), id = r.u16(rec + 6), len = r.u16(rec + 8), off = r.u16(rec + 10);
        // Records with other ids are passed over before their string range is checked, so a bad
        // range matters only for names 1 and 16.
        if (id != 16 && id != 1) continue;
        std::size_t at = nt + storage + off;
        if (at + len > bytes.size()) return std::nullopt;
        std::string_view raw = bytes.substr(at, len);
        // Platforms 0 and 3 store UTF-16BE; text of other platforms is taken as UTF-8, with bad
        // bytes replaced.
        std::string text = (platform_id == 0 || platform_id == 3) ? utf16be(raw) : utf8_repaired(raw);
        if (score_fonts_blank(text)) continue;
        std::optional<std::string>& slot = id == 16 ? typographic : family;
        // The first non-blank text for each id is kept. The choice between the two waits until the
        // loop is over, so record order does not decide it.
        if (!slot) slot = text;
    }
    if (typographic) return typographic;
    return family;
}

}  // namespace tovu::daw::notation
