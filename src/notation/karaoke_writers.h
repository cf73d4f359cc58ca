// Karaoke subtitle and lyric files: plain and coloured SRT, enhanced LRC
// and ASS (script type 4+). Each returns the whole file text. Titles,
// font names and syllables are written without control characters, and
// ASS dialogue text with its braces and backslashes made literal.
#pragma once

#include <string>
#include <string_view>

#include "notation/karaoke_style.h"
#include "notation/karaoke_timing.h"

namespace tovu::daw::notation {

std::string write_srt_lines(const KaraokeTimeline& tl, const KaraokeStyle& style);
std::string write_srt_lyrics(const KaraokeTimeline& tl, const KaraokeStyle& style);
std::string write_lrc_lyrics(const KaraokeTimeline& tl, const KaraokeStyle& style);
// An empty font name is written as "Arial".
std::string write_ass(const KaraokeTimeline& tl, const KaraokeStyle& style, std::string_view font_name);

std::string srt_stamp(double seconds);
std::string lrc_stamp(double seconds);
std::string ass_stamp(double seconds);

}  // namespace tovu::daw::notation
