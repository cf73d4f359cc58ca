// A take recorded from an audio input: interleaved stereo floats, a coarse
// overview (low and high of every 512 frames) for the live waveform and
// the level of the last block. The device thread appends; the command
// thread reads the level, length and overview at any time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "daw/live/mic_capture.h"

namespace tovu::daw {

struct TakeOverview {
    std::vector<std::pair<float, float>> pairs;  // completed (low, high)
    float low = 0.0f, high = 0.0f;               // the pair being filled
    std::uint32_t pending = 0;                   // frames it covers so far, 0..511
};

struct TakeBuffers {
    static constexpr std::size_t kReserved = 5'292'000;  // a minute of stereo at 44.1 kHz
    static constexpr std::uint32_t kOverviewFrames = 512;

    std::mutex samples_lock;
    std::vector<float> samples;
    std::mutex overview_lock;
    TakeOverview overview;
    std::atomic<float> level{0.0f};
};

class AudioTake {
public:
    AudioTake(std::shared_ptr<TakeBuffers> buffers, std::unique_ptr<MicCapture> capture, std::uint32_t rate)
        : buffers_(std::move(buffers)), capture_(std::move(capture)), sample_rate_(rate) {}
    AudioTake(const AudioTake&) = delete;
    AudioTake& operator=(const AudioTake&) = delete;

    std::uint32_t sample_rate() const { return sample_rate_; }
    const MicCapture& capture() const { return *capture_; }
    std::string device_name() const { return capture_->meters().device_name(); }
    float level() const { return buffers_->level.load(std::memory_order_relaxed); }
    double length_seconds() const;
    // Moves the recorded samples out, leaving the take empty.
    std::vector<float> take_samples();
    TakeBuffers& buffers() { return *buffers_; }

private:
    // The capture goes first, so its stream has stopped before the buffers
    // it writes are released.
    std::shared_ptr<TakeBuffers> buffers_;
    std::unique_ptr<MicCapture> capture_;
    std::uint32_t sample_rate_;
};

// Input gain in dB, held to -24..60, as a factor.
float take_gain_factor(float gain_db);

// Appends one converted block to the take: whole frames only, left and the
// second channel (or left again for mono) times the gain; further channels
// are not recorded. Updates the overview and the level.
void take_sink(TakeBuffers& take, float gain, const float* values, std::size_t n, std::uint16_t channels);

// Starts recording from `device` (the default when empty). The take, or
// the capture error's text.
std::variant<std::unique_ptr<AudioTake>, std::string> start_audio_take(platform::AudioHost& host,
                                                                       const std::string& device, float gain_db,
                                                                       const LiveOptions& options);

// At most n points (n 0: one point) of (low, high), each low <= 0 <= high,
// covering the overview so far with the pending pair as its last entry.
std::vector<float> take_overview_points(TakeBuffers& take, std::size_t n);

}  // namespace tovu::daw
