/*
 * Turns raw project bytes into events and decodes what they carry. open_stream checks the header
 * and cuts out the event data, walk_events hands each event's id and payload to a callback, and
 * the callback's owner decodes the payload by id with decode_text, read_playlist or the
 * little-endian readers. Payloads are views into the caller's bytes, which must outlive them. No
 * state is kept between calls.
 */
#include "daw/import/flp_events.h"

#include <cstring>

#include "text/text_case.h"
#include "text/utf16.h"
#include "text/utf8.h"

namespace tovu::daw::flp {

// Like the two readers below, this checks no bounds: the caller makes sure that the 2, 4 or 8
// bytes from `at` on exist.
std::uint16_t le16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

std::uint32_t le32(Bytes b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

double le_f64(Bytes b, std::size_t at) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[at + i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

namespace {

bool starts_with(Bytes b, std::size_t at, std::string_view tag) {
    // The first test guards the subtraction, which is unsigned and would wrap for an `at` past the
    // end.
    if (at > b.size() || b.size() - at < tag.size()) return false;
    return std::memcmp(b.data() + at, tag.data(), tag.size()) == 0;
}

}  // namespace

bool is_flp_file(Bytes bytes) { return bytes.size() >= 23 && starts_with(bytes, 0, "FLhd"); }

std::optional<Stream> open_stream(Bytes b, std::string& error) {
    if (!is_flp_file(b)) {
        error = "not an FL Studio project (no FLhd header)";
        return std::nullopt;
    }
    // Held in 64 bits so that 12 + h cannot wrap. With h = 6 the FLdt tag is at 14, its length at
    // 18 and the events begin at 22.
    std::uint64_t h = le32(b, 4);
    if (12 + h > b.size() || !starts_with(b, 8 + h, "FLdt")) {
        error = "no FLdt data chunk";
        return std::nullopt;
    }
    Stream s;
    std::uint16_t ppq = le16(b, 12);
    s.ppq = ppq == 0 ? 1 : ppq;
    std::uint64_t begin = 16 + h;
    // The tag check above does not cover the four length bytes, so they are read only when they
    // fit. A length reaching past the file is cut to what is there.
    std::uint64_t d = begin <= b.size() ? le32(b, 12 + h) : 0;
    if (begin > b.size()) begin = b.size();
    std::uint64_t end = std::min<std::uint64_t>(begin + d, b.size());
    s.events = b.subspan(begin, end - begin);
    return s;
}

void walk_events(Bytes s, const std::function<void(std::uint8_t, Bytes)>& on_event) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::uint8_t id = s[pos++];
        std::uint64_t size;
        if (id < 64) {
            size = 1;
        } else if (id < 128) {
            size = 2;
        } else if (id < 192) {
            size = 4;
        } else {
            // Seven bits per byte, lowest first, in at most five bytes: 0x85 0x02 gives 5 + 2 *
            // 128 = 261.
            size = 0;
            for (int i = 0;; ++i) {
                if (pos >= s.size()) return;
                std::uint8_t b = s[pos++];
                size |= std::uint64_t{b & 0x7Fu} << (7 * i);
                if (i == 4 || !(b & 0x80)) break;
            }
        }
        if (size > s.size() - pos) return;
        on_event(id, s.subspan(pos, size));
        pos += size;
    }
}

std::string decode_text(Bytes p) {
    std::string raw;
    // An even size with a zero second byte means UTF-16, as in 'K' 0 'i' 0; anything else is read
    // byte by byte.
    if (p.size() < 2 || p[1] != 0 || p.size() % 2 != 0) {
        for (std::uint8_t c : p) {
            if (c == 0) break;
            text::utf8_append(raw, c);
        }
    } else {
        std::vector<char16_t> units;
        for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
            char16_t u = static_cast<char16_t>(le16(p, i));
            if (u == 0) break;
            units.push_back(u);
        }
        text::utf16_append(units, raw);
    }
    std::string clean;
    std::size_t i = 0;
    while (i < raw.size()) {
        char32_t c = text::utf8_decode(raw, i);
        // utf8_decode has already moved `i` on, so skipping a character cannot stall the loop.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        text::utf8_append(clean, c);
    }
    return std::string(text::utf8_trim(clean));
}

void read_playlist(Bytes p, bool whole_records_only, std::vector<Placement>& out) {
    std::size_t len = p.size();
    if (len < 6) return;
    bool base = le16(p, 4) == kPatternBase;
    std::size_t size = 0;
    // The order matters where several sizes divide the length: 480 bytes are read as 8 records of
    // 60, not 15 of 32.
    if (base && len >= 60 && len % 60 == 0)
        size = 60;
    else if (base && len >= 32 && len % 32 == 0)
        size = 32;
    else if (base && len >= 12 && len % 12 == 0)
        size = 12;
    else if (!whole_records_only && base)
        size = len >= 60 ? 60 : (len >= 32 ? 32 : 0);
    if (size == 0) return;
    for (std::size_t at = 0; at + size <= len; at += size) {
        if (le16(p, at + 4) != kPatternBase) continue;
        out.push_back({le32(p, at), le16(p, at + 6), le32(p, at + 8)});
    }
}

std::vector<std::string> name_words(std::string_view name) {
    std::string lower = text::utf8_to_lower(name);
    std::vector<std::string> words;
    std::string cur;
    std::size_t i = 0;
    while (i < lower.size()) {
        std::size_t at = i;
        char32_t c = text::utf8_decode(lower, i);
        if (text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c)) {
            cur.append(lower, at, i - at);
        } else if (!cur.empty()) {
            words.push_back(std::move(cur));
            cur.clear();
        }
    }
    if (!cur.empty()) words.push_back(std::move(cur));
    return words;
}

}  // namespace tovu::daw::flp
