// The wavetable: the shared, immutable table of single-cycle frames that the
// wavetable instruments play and draw. Every table goes through one builder
// (frame selection, resampling to 2048 samples, DC removal, peak
// normalisation, band-limited copies), so oscillators read the copies and do
// no transform work while playing.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tovu::daw {

inline constexpr std::size_t kWavetableFrameSize = 2048;
inline constexpr std::size_t kWavetableMaxFrames = 64;
inline constexpr std::size_t kWavetableLevels = 9;
// Harmonics kept by levels 0..8 of the band-limited copies.
inline constexpr unsigned kWavetableLevelHarmonics[kWavetableLevels] = {256, 128, 64, 32, 16,
                                                                        8,   4,   2,  1};

using WavetableFrame = std::vector<float>;

struct Wavetable {
    std::string name;
    // 1..64 frames of 2048 samples, DC-free, the loudest sample at 1.0.
    std::vector<WavetableFrame> frames;
    // frames.size() * 9 copies: entry frame * 9 + level keeps harmonics
    // 1..kWavetableLevelHarmonics[level] of that frame.
    std::vector<WavetableFrame> mips;

    const WavetableFrame& mip(std::size_t frame, std::size_t level) const {
        return mips[frame * kWavetableLevels + level];
    }
};
using WavetablePtr = std::shared_ptr<const Wavetable>;

// Frames of any length; frames of 3 samples or fewer are dropped, more than
// 64 are thinned to 64 (first and last kept). Errors: "no frames", "the
// table is silent".
std::variant<Wavetable, std::string> wavetable_from_samples(
    std::span<const WavetableFrame> frames, std::string name);

// The four-point Catmull-Rom value between p1 and p2 at t.
float catmull_rom(float p0, float p1, float p2, float p3, float t);
// One cycle resampled to `target` samples with wrap-around cubic
// interpolation; a copy when the lengths match.
WavetableFrame resample_cycle(std::span<const float> cycle, std::size_t target);
// The whole frames of `frame_length` samples; a trailing part is dropped.
std::vector<WavetableFrame> split_into_frames(std::span<const float> samples,
                                              std::size_t frame_length);
// For k in [from, to): frame floor(k * (n - 1) / 63).
std::vector<WavetableFrame> thin_frames(std::span<const WavetableFrame> frames, std::size_t from,
                                        std::size_t to);

// Position 0..1 runs across the frames; the phase is read modulo one cycle
// (negative phases wrap). Reads level 0 of the band-limited copies.
float wavetable_lookup(const Wavetable& table, float position, float phase);
// The same from a chosen level (0..8, larger levels read 8), as the
// oscillators read the copy that suits their pitch.
float wavetable_read(const Wavetable& table, float position, std::size_t level, float phase);

// The knee warp: the first half of the cycle squeezed into the first
// 0.5 - 0.45 w of the phase; no change for w < 0.001.
float knee_warp(float phase, float warp);

std::vector<float> wavetable_cycle(const Wavetable& table, float position, std::size_t n);
std::vector<float> wavetable_cycle_warped(const Wavetable& table, float position, float warp,
                                          std::size_t n);

// 16 frames whose harmonic amplitudes cross-fade from the first half of
// `numbers` (harmonics 1..H at the start) to the second half (at the end).
std::vector<WavetableFrame> spectral_frames(std::span<const double> numbers);

// 2048 samples read from `audio` at start + i * period / 2048, indices
// clamped into the audio. The audio must not be empty.
WavetableFrame cut_cycle(std::span<const float> audio, double start, double period);

}  // namespace tovu::daw
