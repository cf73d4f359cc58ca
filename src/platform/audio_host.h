// Audio devices as the workstation sees them: a host that lists output and
// input devices, devices that describe the stream configurations they take,
// and streams that call back on the device's own thread until dropped.
//
// Three implementations: SDL2 (platform_sdl, loaded from the SDL module),
// a null host whose devices are paced by a clock (render without a sound
// card), and a fake (platform/fake_audio_host.h) whose streams run only
// when a test pulls or pushes a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::platform {

class Clock;

enum class SampleFormat : std::uint8_t { I8, U8, I16, U16, I32, U32, I64, U64, F32, F64 };

// "i16", "f32", ...: the name printed where a format is refused.
const char* sample_format_name(SampleFormat f);
std::size_t sample_format_bytes(SampleFormat f);

struct BufferSizeRange {
    std::uint32_t min = 0;
    std::uint32_t max = 0;
};

// One family of configurations a device accepts for output.
struct StreamConfigRange {
    std::uint16_t channels = 2;
    std::uint32_t min_rate = 0;
    std::uint32_t max_rate = 0;
    SampleFormat format = SampleFormat::F32;
    std::optional<BufferSizeRange> buffer_size;  // none: the device does not tell
};

// One concrete configuration.
struct StreamConfig {
    std::uint16_t channels = 2;
    std::uint32_t sample_rate = 48000;
    SampleFormat format = SampleFormat::F32;
    std::optional<BufferSizeRange> buffer_size;
};

// What a stream is built with: buffer_frames 0 asks for the driver default.
struct StreamRequest {
    std::uint16_t channels = 2;
    std::uint32_t sample_rate = 48000;
    SampleFormat format = SampleFormat::F32;
    std::uint32_t buffer_frames = 0;
};

// Output: fill `samples` interleaved values (of the stream's format) at
// `data`. Input: `samples` values arrived at `data`. Both run on the
// device's thread; `channels` is the stream's channel count.
using OutputDataCallback = std::function<void(void* data, std::size_t samples, std::uint16_t channels)>;
using InputDataCallback = std::function<void(const void* data, std::size_t samples, std::uint16_t channels)>;
using StreamErrorCallback = std::function<void(const std::string& error)>;

// A built stream. Dropping it stops the stream: no callback runs after the
// destructor returns.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual bool start(std::string& error) = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // None when the name cannot be read.
    virtual std::optional<std::string> name() const = 0;
    // Output configurations in the device's order; none when they cannot
    // be read.
    virtual std::optional<std::vector<StreamConfigRange>> output_ranges() const = 0;
    virtual std::optional<StreamConfig> default_output_config() const = 0;
    // The input configuration, or none with the reason in `error`.
    virtual std::optional<StreamConfig> default_input_config(std::string& error) const = 0;
    virtual std::unique_ptr<AudioStream> build_output(const StreamRequest& request, OutputDataCallback data,
                                                      StreamErrorCallback on_error, std::string& error) = 0;
    virtual std::unique_ptr<AudioStream> build_input(const StreamRequest& request, InputDataCallback data,
                                                     StreamErrorCallback on_error, std::string& error) = 0;
};

using AudioDevicePtr = std::shared_ptr<AudioDevice>;

class AudioHost {
public:
    virtual ~AudioHost() = default;
    // None when the host cannot enumerate its devices.
    virtual std::optional<std::vector<AudioDevicePtr>> output_devices() = 0;
    virtual AudioDevicePtr default_output() = 0;
    virtual std::optional<std::vector<AudioDevicePtr>> input_devices() = 0;
    virtual AudioDevicePtr default_input() = 0;
};

// The first device whose name reads exactly `name`; none when no device
// matches. A device whose name cannot be read (or a missing device) never
// matches, not even an empty name: nobody can have asked for it.
AudioDevicePtr find_device_by_name(const std::vector<AudioDevicePtr>& devices, std::string_view name);

// A host with no devices at all: what a machine without a sound card shows.
std::unique_ptr<AudioHost> make_empty_audio_host();

// A host with one output and one input device, both called `name`, that
// accept 32-bit float stereo at any rate from 8,000 to 192,000 Hz. An
// output stream pulls one buffer (the requested frames, or 512) on a
// thread of its own and then sleeps the buffer's length on `clock`; an
// input stream delivers silence the same way. Nothing reaches a speaker.
std::unique_ptr<AudioHost> make_null_audio_host(Clock& clock, std::string name = "null");

}  // namespace tovu::platform
