// The first stage of reading a finished song from audio: the mono signal
// decimated to about 11 kHz, cut into 1024-point spectral frames of 32
// measures each, the onset curves drawn from them, and the beat and bar
// grid laid over the frames at a tempo the caller knows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovu::songan {

// Indexes into one frame's 32 measures.
enum FrameMeasure : std::size_t {
    kFrameBands = 0,     // 12 band powers, log-spaced from 40 Hz to the top
    kFrameChroma = 12,   // 12 pitch-class magnitudes, normalised to sum 1
    kFramePower = 24,
    kFrameCentroid = 25, // fraction of 5500 Hz
    kFrameFlatness = 26, // 1500..5000 Hz
    kFrameSub = 27,      // below 120 Hz
    kFrameLowMid = 28,   // 120..400 Hz
    kFrameFlux = 29,
    kFrameLowFlux = 30,  // below 150 Hz
    kFrameHighFlux = 31, // 1500..5000 Hz
    kFrameMeasures = 32,
};

struct AudioFrames {
    std::vector<float> values;  // kFrameMeasures per frame, frame after frame
    std::size_t count = 0;
    double frame_rate = 0;      // frames per second
    double analysis_rate = 0;   // the decimated signal's rate

    const float* frame(std::size_t i) const { return values.data() + i * kFrameMeasures; }
};

// The decimation factor: round(rate / 11025), at least 1.
std::uint32_t analysis_decimation(std::uint32_t sample_rate);

// Nothing when the decimated signal is shorter than 4096 samples.
std::optional<AudioFrames> analyse_audio_frames(std::span<const float> mono, std::uint32_t sample_rate);

struct OnsetCurves {
    std::vector<double> flux;   // everything
    std::vector<double> low;    // kick-drum region
    std::vector<double> chord;  // chord changes
    std::vector<double> high;   // snares and hats
};

OnsetCurves onset_curves(const AudioFrames& frames);

// Linear reading of a curve at a fractional frame; 0 outside.
double curve_at(const std::vector<double>& curve, double x);

struct AudioBarGrid {
    double beat_period = 0;     // frames per beat
    double bar_length = 0;      // frames per bar
    double first_downbeat = 0;  // fractional frame
    std::uint64_t bar_count = 0;
    double downbeat_seconds = 0;
};

// Nothing when a beat would be shorter than one frame (no grid can be laid
// at that tempo) or the tempo is not a positive number.
std::optional<AudioBarGrid> find_bar_grid(const OnsetCurves& curves, double tempo, double frame_rate,
                                          std::size_t frame_count);

}  // namespace tovu::songan
