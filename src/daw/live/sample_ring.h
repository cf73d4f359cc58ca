// The queue between the render thread (the only writer) and the device
// callback (the only reader): 65,536 interleaved stereo frames, published
// frame by frame, with the counters the statistics command reads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tovu::daw {

struct SampleRing {
    static constexpr std::size_t kSamples = 131072;
    static constexpr std::uint64_t kMask = kSamples - 1;
    // The writer stops producing at this fill; with at most 512 samples per
    // block the ring never overwrites what the reader has not taken.
    static constexpr std::uint64_t kFull = 130560;

    std::unique_ptr<float[]> samples = std::make_unique<float[]>(kSamples);  // zeroed
    std::atomic<std::uint64_t> write{0};  // samples ever written
    std::atomic<std::uint64_t> read{0};   // samples ever read
};

// Shared counters; every field is written by one side and read by others.
struct RenderStats {
    std::atomic<std::uint32_t> underruns{0};       // callbacks that found the ring empty
    std::atomic<std::uint32_t> target_frames{0};   // fill target once it has grown
    std::atomic<std::uint32_t> load_permille{0};   // render time / real time, peak-held
    std::atomic<std::uint32_t> buffer_frames{0};   // fixed device buffer, 0: the driver's
    std::atomic<std::uint32_t> callback_frames{0}; // frames the device asked for last time
};

// The device callbacks: fill floor(n / channels) whole frames from the
// ring (left, right, silence on further channels; a mono device gets the
// left side), zeros for frames the ring lacks and one underrun for the
// callback when any frame was missing. A trailing partial frame is left
// untouched. Neither locks nor allocates.
void output_callback(SampleRing& ring, RenderStats& stats, std::span<float> out, std::uint16_t channels);
void output_callback_i16(SampleRing& ring, RenderStats& stats, std::span<std::int16_t> out,
                         std::uint16_t channels);

}  // namespace tovu::daw
