// Karaoke timing: the lyric syllables sung on a project's notes, timed in
// seconds and grouped into display lines, and the sung notes for pitch
// displays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notation/lyric_mark.h"
#include "daw/project/model.h"

namespace tovu::daw::notation {

// One note's lyric with its place in the song (loops unrolled).
struct TimedSyllable {
    std::string text;
    double start_beat = 0.0;
    double end_beat = 0.0;
    std::uint8_t key = 60;
};

// The lyric items of one clip: a clip's own lyric text fitted onto its
// notes, else each note's own lyric; loop repeats unrolled.
std::vector<TimedSyllable> clip_lyric_timeline(const Clip& clip);

struct KaraokeSyllable {
    std::string text;
    double start = 0.0;
    double end = 0.0;
    std::size_t track = 0;
    double start_beat = 0.0;
    double end_beat = 0.0;
    bool word_start = false;
    bool line_break = false;
    std::uint8_t key = 60;
};

using KaraokeLine = std::vector<KaraokeSyllable>;

struct KaraokeNote {
    double start = 0.0;
    double end = 0.0;
    std::uint8_t key = 60;
    std::size_t track = 0;
};

struct KaraokeTimeline {
    std::vector<KaraokeLine> lines;
    std::vector<KaraokeNote> notes;
    std::string title;
    double bpm = 120.0;
    double duration = 0.0;
};

// An empty track list means every track with lyrics; indices past the
// track count are skipped.
KaraokeTimeline karaoke_line_timing(const Project& project, const std::vector<std::size_t>& tracks);

// One track's syllables in sung order, in beats.
std::vector<LyricMark> track_lyric_syllables(const Project& project, std::size_t track);

// (show, hide) in seconds per line for `slots` lines shown at once.
std::vector<std::pair<double, double>> karaoke_line_windows(const std::vector<KaraokeLine>& lines, std::size_t slots,
                                                            double lead, double tail);

// The syllables run together, a space before each later word start.
std::string join_line_text(const KaraokeLine& line);

std::string daw_replace_char_with_str(std::string_view text, char ch, std::string_view replacement);

// Trimmed pieces that read as unsigned decimal numbers ("+" allowed);
// others are skipped.
std::vector<std::size_t> daw_collect_split_values(std::string_view text, char separator);

// An unsigned decimal with an optional leading '+', digits only, no overflow.
bool parse_unsigned_decimal(std::string_view text, std::uint64_t& out);

}  // namespace tovu::daw::notation
