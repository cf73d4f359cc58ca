// A new song's sketch read from a reference recording: tempo, key, a chord
// loop, a plan of sections with energies, a genre guess and how heavy,
// bright and chordal it sounds; and the one sentence that tells the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "music/song_records.h"

namespace tovu::songan {

// The RMS of each whole bar of `frames_per_bar` samples (none when it is 0).
std::vector<double> bar_levels(std::span<const float> mono, std::size_t frames_per_bar);

// One chord name ("Am", "F", "Bdim") per bar for at most eight bars from
// `first_bar`, read from the bar's pitch classes as the diatonic triad of the
// key that fits best; silent bars and bars past the end give none.
std::vector<std::string> read_bar_chords(std::span<const float> mono, std::uint32_t sample_rate,
                                         std::size_t frames_per_bar, std::size_t first_bar, std::uint8_t mode,
                                         std::uint8_t tonic);

// Reads at most the first 240 seconds of interleaved stereo; under 4 seconds
// only `duration` is set.
music::ReferenceAnalysis sketch_song_from_audio(std::span<const float> stereo, std::uint32_t sample_rate);

// "120 bpm, A minor (80% sure), chords Am F C G, sounds like pop, ..."
std::string describe_reference_sketch(const music::ReferenceAnalysis& sketch);

// The smallest period from 2 that repeats a list of chord names to its end,
// joined with spaces (all of them when none does; empty for fewer than two).
std::string chord_loop_text(const std::vector<std::string>& names);

// The section plan of bar levels (already 0..1), with chorus/drop alternation.
std::vector<music::SongSection> sections_of_bar_levels(const std::vector<double>& levels);

// The genre word for a tempo, low and high power shares and density.
std::string guess_reference_genre(double tempo, double low_share, double high_share, double density);

}  // namespace tovu::songan
