/*
 * Picks a reader for a file from its content alone; the path never decides the format. import_file
 * asks detect_import_kind, then calls the FL Studio or MIDI reader, or returns a fixed message for
 * tracker modules. MIDI is the fallback, so unrecognised data also ends up in its reader.
 */
#include "daw/import/import_file.h"

#include <cstring>
#include <string_view>

#include "daw/import/flp_import.h"
#include "daw/midi/midi_import.h"

namespace tovu::daw {

namespace {

bool has_at(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag) {
    return b.size() >= at + tag.size() && std::memcmp(b.data() + at, tag.data(), tag.size()) == 0;
}

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// Returns whether a module tag stands at offset 1080, and its channel count, which is 0 without a
// match.
std::pair<bool, std::uint8_t> detect_mod_channels(std::span<const std::uint8_t> b) {
    if (b.size() < 1084) return {false, 0};
    std::span<const std::uint8_t> tag = b.subspan(1080, 4);
    for (std::string_view four : {"M.K.", "M!K!", "N.T.", "FLT4"})
        if (has_at(b, 1080, four)) return {true, 4};
    for (std::string_view eight : {"FLT8", "CD81", "OCTA"})
        if (has_at(b, 1080, eight)) return {true, 8};
    if (is_digit(tag[0]) && tag[1] == 'C' && tag[2] == 'H' && tag[3] == 'N') {
        std::uint8_t n = static_cast<std::uint8_t>(tag[0] - '0');
        // "6CHN" gives 6; other digits are refused.
        if (n == 4 || n == 6 || n == 8) return {true, n};
        return {false, 0};
    }
    if (is_digit(tag[0]) && is_digit(tag[1]) && tag[2] == 'C' && (tag[3] == 'H' || tag[3] == 'N')) {
        // Two digits form the count, so "16CH" gives 16; "01CH" fails the range of 2 to 32.
        int n = (tag[0] - '0') * 10 + (tag[1] - '0');
        if (n >= 2 && n <= 32) return {true, static_cast<std::uint8_t>(n)};
    }
    return {false, 0};
}

ImportKind detect_import_kind(std::span<const std::uint8_t> b) {
    if (b.size() >= 17 && has_at(b, 0, "Extended Module: ")) return ImportKind::Tracker;
    if (b.size() >= 4 && has_at(b, 0, "IMPM")) return ImportKind::Tracker;
    if (b.size() >= 49 && has_at(b, 44, "SCRM")) return ImportKind::Tracker;
    // Tested before the FLhd header, so a matching tag at 1080 takes precedence over it.
    if (detect_mod_channels(b).first) return ImportKind::Tracker;
    if (flp::is_flp_file(b)) return ImportKind::FlStudio;
    return ImportKind::Midi;
}

ImportOutcome import_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    switch (detect_import_kind(bytes)) {
        case ImportKind::Tracker: return std::string(kTrackerNotAvailable);
        // An empty path is passed as no path, which leaves out the search in the project's folder.
        case ImportKind::FlStudio: return flp::read_flp(bytes, path.empty() ? std::nullopt : std::optional(path));
        case ImportKind::Midi: break;
    }
    return midi::read_midi_file(bytes);
}

}  // namespace tovu::daw
