// Capture from an audio input device, shared by the workstation's takes
// and the microphone built-ins: the device search, the conversion of every
// sample format to f32, the capture's own meters (peak, RMS, a mono
// history of the newest 8,192 frames) and a sink that receives each block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_host.h"

namespace tovu::daw {

struct LiveOptions;

enum class MicErrorKind : std::uint8_t { NoDevice, Stream, Unsupported };

struct MicError {
    MicErrorKind kind = MicErrorKind::NoDevice;
    std::string detail;
    // "no microphone device found", "mic stream error: ...", "unsupported: ...".
    std::string message() const;
};

// The meters and stream facts a capture shares with its device thread.
class MicMeters {
public:
    static constexpr std::size_t kHistory = 8192;

    float peak() const;
    float rms() const;
    // Oldest first, at most kHistory values.
    std::vector<float> history() const;
    std::uint32_t sample_rate() const;
    std::uint16_t channels() const;
    std::string device_name() const;

    void set_stream_facts(std::uint32_t rate, std::uint16_t channels);
    void set_device_name(std::string name);
    // Meters of one converted block of `channels`-value frames.
    void measure(const float* values, std::size_t n, std::uint16_t channels);

private:
    mutable std::mutex lock_;
    float peak_ = 0.0f;
    float rms_ = 0.0f;
    std::array<float, kHistory> ring_{};
    std::size_t ring_start_ = 0;
    std::size_t ring_count_ = 0;
    std::uint32_t sample_rate_ = 44100;
    std::uint16_t channels_ = 1;
    std::string device_name_;
};

// Receives each converted block: n values, `channels` per frame.
using CaptureSink = std::function<void(const float* values, std::size_t n, std::uint16_t channels)>;

class MicCapture {
public:
    explicit MicCapture(std::optional<std::string> device = std::nullopt);
    ~MicCapture();  // stops the stream before the meters go
    MicCapture(const MicCapture&) = delete;
    MicCapture& operator=(const MicCapture&) = delete;

    const std::optional<std::string>& requested_device() const { return requested_; }
    const MicMeters& meters() const { return *meters_; }
    std::shared_ptr<MicMeters> shared_meters() const { return meters_; }
    bool streaming() const { return static_cast<bool>(stream_); }

private:
    friend std::optional<MicError> capture_open(MicCapture&, platform::AudioHost&, CaptureSink,
                                                const LiveOptions&);
    std::optional<std::string> requested_;
    std::shared_ptr<MicMeters> meters_ = std::make_shared<MicMeters>();
    std::unique_ptr<platform::AudioStream> stream_;
};

// The process's one microphone capture, as the microphone built-ins hold it.
struct SharedMicCapture {
    std::mutex lock;
    std::unique_ptr<MicCapture> capture = std::make_unique<MicCapture>();
};

// Replaces the held capture with an empty one (stopping its stream).
void mic_capture_reset(SharedMicCapture& holder);

// Converts `samples` raw values of `format` to f32 into `out` (resized).
// False for formats without a conversion (64-bit, unsigned 32-bit).
bool convert_input_samples(platform::SampleFormat format, const void* data, std::size_t samples,
                           std::vector<float>& out);

// Opens the first working device among: the requested one(s), the default,
// then every other input; each is opened with its default configuration.
// Nothing on success; else the error of the last attempt.
std::optional<MicError> capture_open(MicCapture& capture, platform::AudioHost& host, CaptureSink sink,
                                     const LiveOptions& options);

}  // namespace tovu::daw
