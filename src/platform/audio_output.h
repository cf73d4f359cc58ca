// Audio output device: the device pulls interleaved float samples from a
// render callback while it is open.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tovu::platform {

struct AudioFormat {
    int sample_rate = 48000;
    int channels = 2;
    int frames_per_buffer = 512;
};

// Fills `frames * channels` interleaved samples at `out`. Called on the
// device's own thread for real devices.
using AudioRender = std::function<void(float* out, std::size_t frames)>;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Starts pulling from `render`. Returns false when the device cannot be
    // opened; an open device must be closed before it is opened again.
    virtual bool open(const AudioFormat& format, AudioRender render) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    virtual AudioFormat format() const = 0;
    virtual std::string device_name() const = 0;
};

// A device that accepts every format, counts as opened and discards
// everything: it never calls the render callback.
std::unique_ptr<AudioOutput> make_null_audio_output();

// The system's default output device. When the machine has no usable
// device this is the null device, silently.
std::unique_ptr<AudioOutput> default_audio_output();

}  // namespace tovu::platform
