// The second stage of reading a song from audio: every bar measured
// (loudness, brightness, noise, low end, hi-hats, a steady kick), one
// intensity per bar, bars compared with each other, the places where the
// music changes, and the stretches between them grouped and merged into
// sections.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "music/song_records.h"
#include "songan/audio_frames.h"

namespace tovu::songan {

struct AudioBars {
    std::vector<double> db;
    std::vector<double> centroid;
    std::vector<double> flatness;
    std::vector<double> low;
    std::vector<double> hats;
    std::vector<double> kick;
    std::vector<double> intensity;  // 0..1, the report's bar energy
    std::vector<double> active;     // 1 with a steady kick
    std::vector<std::array<double, 12>> chroma;
    std::vector<music::SectionStats> sections;
};

AudioBars measure_audio_bars(const AudioFrames& frames, const OnsetCurves& curves, const AudioBarGrid& grid);

// The steps, for the tests that pin them down.

// 0.5 + 0.5 cosine of two bar vectors; 0.5 when either is all zero.
double bar_similarity(const std::vector<double>& a, const std::vector<double>& b);

// The novelty of each bar from a similarity matrix (rows of n) and the
// bar intensities: a checkerboard kernel over the diagonal plus the jump in
// intensity.
std::vector<double> bar_novelty(const std::vector<std::vector<double>>& similarity,
                                const std::vector<double>& intensity);

// The bars where sections begin: peaks of the novelty that stand out, at
// least 4 bars apart and 4 bars in, bars on a multiple of 4 preferred.
std::vector<std::uint64_t> section_boundaries(const std::vector<double>& novelty);

// Segments (start, bars) grouped by similarity to each group's first member.
std::vector<std::uint64_t> group_segments(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& segments,
                                          const std::vector<std::vector<double>>& similarity);

// Consecutive segments of one group and nearly one intensity (within 0.12)
// joined while they span at most 16 bars; rise and build left at 0.
std::vector<music::SectionStats> merge_segments(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& segments,
                                               const std::vector<std::uint64_t>& groups,
                                               const std::vector<double>& intensity,
                                               const std::vector<double>& active);

}  // namespace tovu::songan
