// More collection rules of the workstation tools: number texts for saved
// states, zeroed delay lines, analysis frames and envelopes, and the
// points of effects' display curves (each 0..1 for the screen).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "music/theory_types.h"

namespace tovu::imp {

std::vector<std::string> texts_of_numbers_4dp(std::span<const float> values);
std::vector<std::string> texts_of_bytes(std::span<const std::uint8_t> bytes);

// A harmony segment of a song analysis: its span in beats (an end above
// 1e12 is open), its key when it has one and its pitch classes.
struct HarmonySegment {
    double start = 0;
    double end = 0;
    std::optional<music::MusicKey> key;
    std::vector<std::uint8_t> pitch_classes;
};
// The count, then per segment start, end (-1 when open), key code (tonic,
// + 12 for minor, -1 without a key) and pitch-class mask.
std::vector<double> harmony_timeline_numbers(const std::vector<HarmonySegment>& segments);

struct DelayLineBuffer {
    std::vector<float> buffer;
    std::size_t position = 0;
    float filter_state = 0.0f;
};
// For each base delay d: a zeroed line of trunc((d + spread) x scale)
// samples; comb lines also keep a filter state.
std::vector<DelayLineBuffer> comb_lines(std::span<const std::size_t> bases, std::size_t spread, float scale);
std::vector<DelayLineBuffer> allpass_lines(std::span<const std::size_t> bases, std::size_t spread, float scale);
// n zeroed lines of max(length, 16) samples.
std::vector<std::vector<float>> equal_delay_lines(std::size_t length, std::size_t count);

// The periodic Hann window 0.5 - 0.5 cos(2 pi i / N).
std::vector<float> hann_window(std::size_t n);
inline std::vector<float> hann_window_1024() { return hann_window(1024); }
inline std::vector<float> hann_window_4096() { return hann_window(4096); }
// N samples from offset o under a Hann window (samples past the end read 0).
std::vector<float> hann_frame(std::span<const float> samples, std::size_t offset, std::size_t n);
// N frames of interleaved stereo from frame `offset`, as (L + R) / 2 x w(i).
std::vector<float> windowed_mono_frame(std::span<const float> stereo, std::size_t offset, std::span<const float> window);
// One RMS per index k of [first, last): window from max(k H - H/2, 0), W long.
std::vector<float> rms_envelope(std::span<const float> mono, std::size_t hop, std::size_t window, std::size_t first,
                                std::size_t last);
// (first + second) / 2 per whole frame of `channels` samples (at least 2).
std::vector<float> downmix_frames(std::span<const float> interleaved, std::size_t channels);
inline std::vector<float> mono_pairs(std::span<const float> stereo) { return downmix_frames(stereo, 2); }
std::vector<float> mid_of_chunks(std::span<const float> stereo);
std::vector<float> side_of_chunks(std::span<const float> stereo);
// Per chunk, the places where a sample <= 0 is followed by one > 0.
std::vector<float> upward_crossings(std::span<const float> mono, std::size_t chunk);

// 64 points of a response in dB at 20 x 1000^(i/63) Hz, as (dB + 24) / 48.
std::vector<float> eq_curve_points(const std::function<double(double hz)>& response_db);
// 64 points of a 256-step shape table at a phase and depth.
std::vector<float> shaper_curve_points(std::span<const float> table, float phase, float depth);
// Per band, the sum of its stage gains over the stage count, as (dB + 24) / 48.
std::vector<float> band_meter_points(const std::vector<std::vector<float>>& stage_gains_db, std::size_t first_band,
                                     std::size_t last_band);
std::vector<float> gate_step_points(std::span<const bool> steps);

std::vector<double> cents_steps_200(std::size_t first, std::size_t last);
std::vector<double> cents_steps_tritave13(std::size_t first, std::size_t last);
std::vector<float> step_bits(std::uint16_t pattern, std::size_t first, std::size_t last);

}  // namespace tovu::imp
