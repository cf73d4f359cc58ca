// A finished song read from audio: its beat grid at a known tempo, its
// sections and which of them repeat, how loud, bright, wide and swung it
// is, how each section feels, where a voice sings, and the bass and lead
// sounds of its peak sections.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "music/song_records.h"
#include "music/theory_types.h"

namespace tovu::songan {

// At most the first 240 seconds of interleaved stereo are read. It never
// fails: a tempo below 30, less than four seconds, too short a decimated
// signal or fewer than 8 bars give a partly filled default with no sections.
music::SongAnalysis analyse_song(std::span<const float> stereo, std::uint32_t sample_rate, double tempo,
                                 std::optional<music::MusicKey> key);

// The analysis at the reading's tempo and key; when it finds two sections
// or more they replace the reading's own section list.
music::SongAnalysis analyse_reference_song(music::ReferenceAnalysis& reading, std::span<const float> stereo,
                                           std::uint32_t sample_rate);

}  // namespace tovu::songan
