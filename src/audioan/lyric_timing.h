// Timed lyric lines read from bracketed-timestamp lyric text, the line that
// is current at a time, and the scores of a singing game.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::audioan {

struct LyricLine {
    std::string text;
    float time = 0.0f;  // seconds from the start of the song
};

// Every "[mm:ss.xx]" tag at the start of a line gives one entry with the
// rest of the line as its text; other tags ("[ar:Name]") give nothing, and
// so do lines without a time tag. Sorted by time, stable. Never fails.
std::vector<LyricLine> music_lrc(std::string_view text);

// The last line whose time is at or before t; none before the first line.
std::optional<std::size_t> lyric_index_at(const std::vector<LyricLine>& lines, float t);

// 1 for the same pitch class, falling to 0 at one semitone (the distance
// folded into one octave); 0 when either pitch is not above 0.
float music_pitch_score(float a, float b);

// Grade of a timing error (ms): 0 (<= 30) .. 4 (> 140 or NaN).
int music_judge(float error);
// "PERFECT", "GREAT", "GOOD", "OK", else "MISS".
std::string_view music_grade_name(int grade);

}  // namespace tovu::audioan
