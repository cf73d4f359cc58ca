/*
 * Turns a semicolon-separated options text into a filled options struct. The text is cut into
 * pieces, each piece is split at its first equals sign, and the trimmed key and value are applied
 * in order, so a repeated key takes its last value. Bad input raises no error: each key has its
 * own fallback.
 */
#include "notation/sheet_options.h"

#include <optional>

#include "text/text_case.h"

namespace tovu::daw::notation {

namespace {

// An optional '+', then digits only, within 64 bits.
std::optional<std::uint64_t> unsigned_value(std::string_view v) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t d = std::uint64_t(c - '0');
        // Tested before multiplying, so the sum cannot wrap: 18446744073709551615 is accepted and
        // 18446744073709551616 is refused.
        if (n > (UINT64_MAX - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

void apply(SheetOptions& o, std::string_view key, std::string_view value) {
    if (key == "tracks") {
        // Entries that are not numbers are skipped: "0, x,2" gives 0 and 2. An empty value leaves
        // the list empty, which means every track.
        o.tracks.clear();
        std::size_t pos = 0;
        while (pos <= value.size()) {
            std::size_t comma = value.find(',', pos);
            if (comma == std::string_view::npos) comma = value.size();
            if (auto n = unsigned_value(text::utf8_trim(value.substr(pos, comma - pos)))) o.tracks.push_back(*n);
            pos = comma + 1;
        }
    } else if (key == "title") {
        o.title = std::string(value);
    } else if (key == "bars") {
        auto n = unsigned_value(value);
        // Unreadable gives 4, 0 gives 1, and 40 gives 16.
        o.bars = !n ? 4 : *n == 0 ? 1 : *n > 16 ? 16 : *n;
    } else if (key == "from") {
        auto n = unsigned_value(value);
        o.from = (!n || *n == 0) ? 1 : *n;
    } else if (key == "to") {
        o.to = unsigned_value(value).value_or(0);
    } else if (key == "landscape") {
        // Switches that start on go off only for exactly "0"; those that start off, such as dark,
        // come on only for exactly "1".
        o.landscape = value != "0";
    } else if (key == "lyrics") {
        o.lyrics = value != "0";
    } else if (key == "names") {
        o.names = value != "0";
    } else if (key == "octaves") {
        o.octaves = value != "0";
    } else if (key == "dark") {
        o.dark = value == "1";
    } else if (key == "square") {
        o.square = value == "1";
    } else if (key == "style") {
        o.style = value != "grid";
    } else if (key == "font") {
        // An unlisted font name selects 1, as an unlisted scheme name selects 0.
        o.font = value == "english" ? 0 : value == "chesilin" ? 2 : 1;
    } else if (key == "scheme") {
        o.scheme = value == "pastel" ? 1 : value == "ink" ? 2 : value == "track" ? 3 : 0;
    }
}

}  // namespace

SheetOptions parse_sheet_options(std::string_view text) {
    SheetOptions o;
    std::size_t pos = 0;
    // The position ends one past the size after the last piece, which stops the loop.
    while (pos <= text.size()) {
        std::size_t semi = text.find(';', pos);
        if (semi == std::string_view::npos) semi = text.size();
        std::string_view piece = text.substr(pos, semi - pos);
        pos = semi + 1;
        // Only the first equals sign splits, so "title=A=B" keeps "A=B". A title cannot contain a
        // semicolon.
        std::size_t eq = piece.find('=');
        if (piece.empty() || eq == std::string_view::npos) continue;
        apply(o, text::utf8_trim(piece.substr(0, eq)), text::utf8_trim(piece.substr(eq + 1)));
    }
    return o;
}

}  // namespace tovu::daw::notation
