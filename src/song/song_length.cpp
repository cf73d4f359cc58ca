/*
 * Turns typed text into a length mode and a number of seconds. Keywords are matched on the
 * trimmed, lowercased text first, then a clock form or a bare number is read, and unreadable text
 * gives the same {0, 0} as "auto".
 */
#include "song/song_length.h"

#include <algorithm>
#include <string>

#include "assist/word_match.h"

namespace tovu::song {

music::SongLengthTarget parse_song_length(std::string_view text) {
    const std::string lowered = assist::lower(assist::trim(text));
    std::string_view t = lowered;
    if (t.empty() || t == "auto") return {0, 0};
    if (t == "midi") return {2, 0};
    if (t == "lyrics") return {3, 0};
    if (t.size() > 8 && t.starts_with("duration") && t[8] == ':') t = t.substr(9);
    double total = 0;
    if (const std::size_t colon = t.find(':'); colon != std::string_view::npos) {
        double minutes = 0;
        double seconds = 0;
        if (!assist::read_decimal(assist::trim(t.substr(0, colon)), minutes) ||
            !assist::read_decimal(assist::trim(t.substr(colon + 1)), seconds))
            return {0, 0};
        total = minutes * 60.0 + seconds;
    } else {
        double n = 0;
        if (!assist::read_decimal(assist::trim(t), n)) return {0, 0};
        // A bare number below 15 counts as minutes, so "4" gives 240 seconds while "15" stays 15
        // seconds.
        total = n < 15 ? n * 60.0 : n;
    }
    // A length below ten seconds (or a negative one) is no request at all.
    return {static_cast<std::uint8_t>(total >= 10 ? 1 : 0), std::min(total, 1800.0)};
}

}  // namespace tovu::song
