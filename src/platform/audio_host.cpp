/*
 * Supplies audio hosts that need no sound card: one that lists nothing, and one whose single
 * device answers for both output and input. The host hands out the device, the device checks the
 * sample format and builds a stream, and the stream runs its callback on a thread that it starts
 * in start() and joins when destroyed. The clock is held by reference all the way down to the
 * stream, so it must outlive the host, the device and the streams. A stream keeps no pointer to
 * its device and may outlive it.
 */
#include "platform/audio_host.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace tovu::platform {

const char* sample_format_name(SampleFormat f) {
    switch (f) {
    case SampleFormat::I8: return "i8";
    case SampleFormat::U8: return "u8";
    case SampleFormat::I16: return "i16";
    case SampleFormat::U16: return "u16";
    case SampleFormat::I32: return "i32";
    case SampleFormat::U32: return "u32";
    case SampleFormat::I64: return "i64";
    case SampleFormat::U64: return "u64";
    case SampleFormat::F32: return "f32";
    case SampleFormat::F64: return "f64";
    }
    return "unknown";
}

// The size is for one sample of one channel, so a stereo I16 frame takes 2 * 2 = 4 bytes.
std::size_t sample_format_bytes(SampleFormat f) {
    switch (f) {
    case SampleFormat::I8:
    case SampleFormat::U8: return 1;
    case SampleFormat::I16:
    case SampleFormat::U16: return 2;
    case SampleFormat::I32:
    case SampleFormat::U32:
    case SampleFormat::F32: return 4;
    case SampleFormat::I64:
    case SampleFormat::U64:
    case SampleFormat::F64: return 8;
    }
    return 4;
}

namespace {

// The lists are empty rather than nullopt, because nullopt would tell the caller that the devices
// could not be enumerated.
class EmptyAudioHost final : public AudioHost {
public:
    std::optional<std::vector<AudioDevicePtr>> output_devices() override { return std::vector<AudioDevicePtr>{}; }
    AudioDevicePtr default_output() override { return nullptr; }
    std::optional<std::vector<AudioDevicePtr>> input_devices() override { return std::vector<AudioDevicePtr>{}; }
    AudioDevicePtr default_input() override { return nullptr; }
};

// One buffer per period of the clock, on a thread of its own.
class PacedStream final : public AudioStream {
public:
    PacedStream(Clock& clock, const StreamRequest& request, OutputDataCallback out, InputDataCallback in)
        : clock_(clock), request_(request), out_(std::move(out)), in_(std::move(in)) {}
    // Must run on a thread other than the stream's own, since a thread cannot join itself. The
    // join waits out the callback or sleep in progress, and the members that run() uses are
    // destroyed only after it.
    ~PacedStream() override {
        stop_.store(true, std::memory_order_relaxed);
        if (thread_.joinable()) thread_.join();
    }

    bool start(std::string& error) override {
        // A second start reports success and changes nothing; assigning over a joinable
        // std::thread would end the process.
        if (thread_.joinable()) return true;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error& e) {
            error = e.what();
            return false;
        }
        return true;
    }

private:
    void run() {
        // Zeros in the request are replaced here and below (512 frames, 1 channel, 48000 Hz),
        // which also keeps the division by the rate from meeting a zero.
        const std::uint32_t frames = request_.buffer_frames ? request_.buffer_frames : 512;
        const std::uint16_t channels = request_.channels ? request_.channels : 1;
        std::vector<float> buffer(static_cast<std::size_t>(frames) * channels, 0.0f);
        const auto rate = static_cast<std::int64_t>(request_.sample_rate ? request_.sample_rate : 48000);
        // 512 frames at 48000 Hz give 512 * 1'000'000'000 / 48000 = 10,666,666 ns, rounded down.
        // The product needs 64 bits, and even the largest 32-bit frame count still fits.
        const std::int64_t period_ns = static_cast<std::int64_t>(frames) * 1'000'000'000 / rate;
        while (!stop_.load(std::memory_order_relaxed)) {
            // The size passed counts values, not frames: 512 stereo frames are 1024. An output
            // callback finds its own previous samples in the buffer, so it has to write silence
            // itself when it wants silence.
            if (out_) out_(buffer.data(), buffer.size(), channels);
            else if (in_) {
                std::fill(buffer.begin(), buffer.end(), 0.0f);
                in_(buffer.data(), buffer.size(), channels);
            }
            clock_.sleep_ns(period_ns);
        }
    }

    Clock& clock_;
    StreamRequest request_;
    OutputDataCallback out_;
    InputDataCallback in_;
    // Relaxed access is enough because the flag publishes no other data; the join orders
    // everything that follows it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class NullAudioDevice final : public AudioDevice {
public:
    NullAudioDevice(Clock& clock, std::string name) : clock_(clock), name_(std::move(name)) {}
    std::optional<std::string> name() const override { return name_; }
    std::optional<std::vector<StreamConfigRange>> output_ranges() const override {
        return std::vector<StreamConfigRange>{{2, 8000, 192000, SampleFormat::F32, BufferSizeRange{16, 16384}}};
    }
    std::optional<StreamConfig> default_output_config() const override {
        return StreamConfig{2, 48000, SampleFormat::F32, BufferSizeRange{16, 16384}};
    }
    std::optional<StreamConfig> default_input_config(std::string&) const override {
        return StreamConfig{2, 48000, SampleFormat::F32, std::nullopt};
    }
    std::unique_ptr<AudioStream> build_output(const StreamRequest& request, OutputDataCallback data,
                                              StreamErrorCallback, std::string& error) override {
        // PacedStream allocates floats, so a callback writing f64 values for the same sample count
        // would run past the end of the buffer.
        if (request.format != SampleFormat::F32) {
            error = std::string("the null device takes f32, not ") + sample_format_name(request.format);
            return nullptr;
        }
        // One callback is set and the other left null, which is how run() tells output from input.
        // The error callback is dropped, so failures show up only through `error` here and in
        // start().
        return std::make_unique<PacedStream>(clock_, request, std::move(data), nullptr);
    }
    std::unique_ptr<AudioStream> build_input(const StreamRequest& request, InputDataCallback data,
                                             StreamErrorCallback, std::string& error) override {
        if (request.format != SampleFormat::F32) {
            error = std::string("the null device takes f32, not ") + sample_format_name(request.format);
            return nullptr;
        }
        return std::make_unique<PacedStream>(clock_, request, nullptr, std::move(data));
    }

private:
    Clock& clock_;
    std::string name_;
};

// Both directions share one device object, and callers share its ownership, so a device they hold
// stays valid after the host is gone.
class NullAudioHost final : public AudioHost {
public:
    NullAudioHost(Clock& clock, std::string name) : device_(std::make_shared<NullAudioDevice>(clock, std::move(name))) {}
    std::optional<std::vector<AudioDevicePtr>> output_devices() override { return std::vector<AudioDevicePtr>{device_}; }
    AudioDevicePtr default_output() override { return device_; }
    std::optional<std::vector<AudioDevicePtr>> input_devices() override { return std::vector<AudioDevicePtr>{device_}; }
    AudioDevicePtr default_input() override { return device_; }

private:
    AudioDevicePtr device_;
};

}  // namespace

std::unique_ptr<AudioHost> make_empty_audio_host() { return std::make_unique<EmptyAudioHost>(); }

std::unique_ptr<AudioHost> make_null_audio_host(Clock& clock, std::string name) {
    return std::make_unique<NullAudioHost>(clock, std::move(name));
}

// The result shares ownership with the list entry and stays usable after the list is destroyed.
AudioDevicePtr find_device_by_name(const std::vector<AudioDevicePtr>& devices, std::string_view name) {
    for (const AudioDevicePtr& d : devices) {
        if (!d) continue;
        const std::optional<std::string> n = d->name();
        if (n && *n == name) return d;
    }
    return nullptr;
}

}  // namespace tovu::platform
