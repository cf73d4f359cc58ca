// Rhythm, key and band levels of a decoded mono song (f32 throughout). The
// short-time spectrum, onset envelope and tempo are the workstation's
// (daw/analysis/music_tempo.h); this adds what the music built-ins read.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tovu::audioan {

// Onset times in seconds: local envelope peaks above the mean of their
// 17-frame neighbourhood plus 0.08; never the first or last frame.
std::vector<float> music_onsets(std::span<const float> mono, std::uint32_t rate);

// Beats every 60/bpm seconds from the first onset's phase within one beat,
// up to the end, rounded to milliseconds; empty for bpm <= 0.
std::vector<float> music_beat_grid(std::span<const float> mono, std::uint32_t rate, float bpm);

// Energy per pitch class (C = 0) of the bins between 55 and 2000 Hz, summing
// to 1 unless all zero.
std::array<float, 12> music_chroma(std::span<const float> mono, std::uint32_t rate);

struct SongKey {
    int tonic = 0;  // 0..11, C = 0
    bool major = true;
};
SongKey music_key_detect(std::span<const float> mono, std::uint32_t rate);
// "F# minor": tonic name, one space, "major" or "minor".
std::string music_key(std::span<const float> mono, std::uint32_t rate);

// Levels of `groups` logarithmic bands from 30 Hz to min(rate/2, 16 kHz)
// of one Hann frame of N samples (requested size raised to a power of two
// in 64..65536) starting half a frame before `time`. The plan and window are
// kept per thread while N stays the same.
std::vector<float> music_fft_groups(std::span<const float> mono, std::uint32_t rate, float time,
                                    std::size_t size, std::size_t groups);

// Mean magnitudes of `bands` logarithmic bands from 20 Hz of one 1024-point
// frame at `time`, divided by the largest.
std::vector<float> music_bands_at_time(std::span<const float> mono, std::uint32_t rate, float time,
                                       std::size_t bands);

}  // namespace tovu::audioan
