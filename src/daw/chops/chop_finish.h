// The finishing step every chop builder ends with (words, scores, phrases,
// the hook phrase and hook word) and the small readers and choosers over a
// finished ChopSet that the arrangement, the edits and the chop kit use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/chops/chop_set.h"

namespace tovu::daw::chops {

// Rebuilds words, word texts, scores and phrases and picks the hook.
void finish_chop_set(ChopSet& set, const BeatSpans& chorus);

// One of the 36 short words that never make a hook on their own.
bool is_chop_stop_word(std::string_view lowered);

// The word texts of each phrase joined by single spaces.
std::vector<std::string> phrase_texts(const ChopSet& set);
// The hook phrase's text; empty without a hook phrase.
std::string hook_phrase_text(const ChopSet& set);

// How many other phrases repeat each phrase: a similar count of voiced chops,
// a similar length, and three quarters of the keys within a semitone.
std::vector<std::size_t> count_phrase_repeats(const ChopSet& set);

// `chop` when it is clear enough (clarity 0.35 or more); otherwise the chop of
// [first, end) with the best clarity x (score + 0.5), later chops winning ties.
std::size_t clear_chop_in(const ChopSet& set, std::size_t first, std::size_t end, std::size_t chop);
// The voiced, clear chop of at least 0.12 s that holds a pitch best.
std::optional<std::size_t> best_sustained_chop(const ChopSet& set);
// Mean clarity of one word's chops; 0 for an unknown word.
float word_mean_clarity(const ChopSet& set, std::size_t word);
// A sung word's weight as a chop: its chops' score x length, summed, times
// its mean clarity.
double chop_word_score(const ChopSet& set, std::size_t word);
// Whether a sung word may become a chop: the pinned word always; any other
// when it is no stop word, has chops, a mean clarity of 0.35 or more and a
// score above 0.
bool chop_word_usable(const ChopSet& set, std::size_t pinned, std::size_t word);
// The last phrase ending at most one beat after `beat`, else the hook phrase.
std::optional<std::size_t> phrase_ending_before(const ChopSet& set, double beat);
// Whether (a, b) overlaps one of the ranges.
bool span_overlaps_any(double a, double b, const BeatSpans& ranges);

// A copy of the audio with each hook-word chop appended time-reversed, each
// behind 50 ms of silence; fills set.reversed.
std::vector<float> chop_slice_positions(ChopSet& set, std::span<const float> stereo);

// Where the chop kit finds each chop and reversed copy in the written audio.
struct ReversedRange {
    std::uint32_t copy_start = 0, copy_end = 0;
    std::uint32_t source_start = 0, source_end = 0;
};
struct ChopSliceMap {
    std::vector<ReversedRange> reversed;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> chops;
    std::uint32_t frames = 0;  // the vocal's own length; later frames are the reversed copies
};
ChopSliceMap chop_slice_map(const ChopSet& set, std::uint32_t vocal_frames);

}  // namespace tovu::daw::chops
