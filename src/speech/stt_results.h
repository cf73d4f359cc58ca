// What the speech built-ins make of a job's result: SubRip subtitles from
// its words or segments, and a known text (lyrics, a script) aligned line by
// line to the recognised characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "speech/stt_job.h"

namespace tovu::speech {

struct Cue {
    double start = 0, end = 0;
    std::string text;
};

// HH:MM:SS,mmm (hours take more digits past 99); negative times are 0.
std::string srt_time(double seconds);
// Numbered blocks "k\nstart --> end\ntext\n\n"; empty for no cues.
std::string srt_text(const std::vector<Cue>& cues);

// Cues of at most max_chars characters from the words (a new cue after a
// pause of a second or a sentence end), or the segments when max_chars is
// 0 or there are no words; every cue lasts at least 0.2 s.
std::vector<Cue> stt_srt_cues(const SttJobData& job, std::uint64_t max_chars);

// The letters (the Alphabetic property) and numbers of `text`, each as the
// first character of its lower case: what the alignment compares.
std::vector<char32_t> stt_letters(std::string_view text);

// The non-empty trimmed lines of `text` with times taken from the
// recognised characters they match; unmatched lines are spread between
// their neighbours.
std::vector<Cue> stt_align(const SttJobData& job, std::string_view text);

}  // namespace tovu::speech
