// Reading reference recordings and guide songs for the song tools: the
// sketch of a recording with its full analysis kept by path, the song
// commands' table of readings, and the song builder's reference reader,
// which shares the a-cappella analyses with the a-cappella commands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "music/song_records.h"
#include "song/generate_song.h"

namespace tovu::songan {

// Recordings are read over their first this many seconds: a longer file is
// never decoded past it.
inline constexpr double kReferenceSeconds = 240.0;
// A-cappella recordings longer than this are refused before being decoded.
inline constexpr double kAcapellaSeconds = 900.0;

// Sketches the samples (interleaved stereo), analyses them at the sketch's
// tempo and key, keeps the analysis under `key` for `reference_analysis_get`
// (replacing an earlier one) and returns the sketch, its sections replaced
// by the analysis's when that found two or more. Never fails.
music::ReferenceAnalysis audio_analysis_cache_get(const std::string& key, std::span<const float> stereo,
                                                  std::uint32_t sample_rate);

// Decodes at most the first 240 seconds of the file at `path` and runs
// `audio_analysis_cache_get` under the path; the decoder's error text when
// the file cannot be read.
std::variant<music::ReferenceAnalysis, std::string> read_reference_audio(const std::string& path);

// The song commands' readings by path exactly as given (written by the
// reference command, read by the planner and the builder).
std::optional<music::ReferenceAnalysis> reference_table_get(const std::string& path);
void reference_table_put(const std::string& path, music::ReferenceAnalysis reading);

// The song builder's reference: "acapella:" and an audio path reads (or
// reuses) the a-cappella analysis of the recording; any other name is a
// song file whose guide is planned once and kept. Nothing for an empty
// name or when reading fails; a failure stores nothing.
std::shared_ptr<const music::GuideSong> reference_cache_get(const std::string& name);

// What the song generator reads of a reference reading (its chord loop is
// the progression; mode 2 is no key). A guide song is read by the
// generator itself (song::song_source_of_guide).
song::SongSource song_source_of_reference(const music::ReferenceAnalysis& reading);

}  // namespace tovu::songan
