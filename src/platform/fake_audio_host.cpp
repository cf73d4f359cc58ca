/*
 * Simulates audio devices whose streams run only when a test asks. A build stores the callbacks in
 * a Live record that the device and its streams share, start() on the stream sets the started
 * flag, and only then do the pull and push methods call the data callback on the caller's thread.
 * The record has one output side and one input side, so a new build takes its side over from an
 * earlier stream. The mutex in the record guards both sides and stays held while a callback runs,
 * so a callback must not call back into the device or destroy its stream.
 */
#include "platform/fake_audio_host.h"

#include <cstring>

namespace tovu::platform {

// The callbacks of the streams a fake device has live; a stream's
// destructor clears its side under the lock, so no callback runs after it.
struct FakeAudioDevice::Live {
    mutable std::mutex lock;
    OutputDataCallback out;
    StreamErrorCallback out_error;
    std::uint16_t out_channels = 0;
    SampleFormat out_format = SampleFormat::F32;
    bool out_started = false;
    // Names the stream that owns the output side; 0 means none, which is why next_id starts at 1.
    std::uint64_t out_id = 0;
    InputDataCallback in;
    StreamErrorCallback in_error;
    std::uint16_t in_channels = 0;
    bool in_started = false;
    std::uint64_t in_id = 0;
    std::uint64_t next_id = 1;
};

namespace {

class FakeStream final : public AudioStream {
public:
    FakeStream(std::shared_ptr<FakeAudioDevice::Live> live, bool output, std::uint64_t id, std::string start_error)
        : live_(std::move(live)), output_(output), id_(id), start_error_(std::move(start_error)) {}
    // Clears a side only while this stream still owns it. If output 1 is built and then output 2,
    // out_id is 2, so destroying stream 1 leaves the callbacks of stream 2 in place.
    ~FakeStream() override {
        std::lock_guard<std::mutex> hold(live_->lock);
        if (output_ && live_->out_id == id_) {
            live_->out = nullptr;
            live_->out_error = nullptr;
            live_->out_started = false;
            live_->out_id = 0;
        } else if (!output_ && live_->in_id == id_) {
            live_->in = nullptr;
            live_->in_error = nullptr;
            live_->in_started = false;
            live_->in_id = 0;
        }
    }
    bool start(std::string& error) override {
        // A configured start error is reported before the shared record is touched, so the stream
        // stays built but not started.
        if (!start_error_.empty()) {
            error = start_error_;
            return false;
        }
        std::lock_guard<std::mutex> hold(live_->lock);
        // A stream that was replaced by a later build starts nothing here, yet still reports
        // success.
        if (output_ && live_->out_id == id_) live_->out_started = true;
        if (!output_ && live_->in_id == id_) live_->in_started = true;
        return true;
    }

private:
    // Shared ownership keeps the lock and callbacks valid for a stream that outlives its device.
    std::shared_ptr<FakeAudioDevice::Live> live_;
    bool output_;
    std::uint64_t id_;
    std::string start_error_;
};

}  // namespace

FakeAudioDevice::FakeAudioDevice(FakeDeviceSpec spec) : spec_(std::move(spec)), live_(std::make_shared<Live>()) {}

FakeAudioDevice::~FakeAudioDevice() = default;

std::optional<StreamConfig> FakeAudioDevice::default_input_config(std::string& error) const {
    // The error text is written only when there is no configuration; otherwise the caller's string
    // is left as it was.
    if (!spec_.default_input) error = spec_.input_config_error;
    return spec_.default_input;
}

std::unique_ptr<AudioStream> FakeAudioDevice::build_output(const StreamRequest& request, OutputDataCallback data,
                                                           StreamErrorCallback on_error, std::string& error) {
    // Counted and recorded before the failure checks, so a test also sees the attempts that were
    // refused.
    ++output_builds_;
    last_output_ = request;
    if (!spec_.build_error.empty()) {
        error = spec_.build_error;
        return nullptr;
    }
    // A buffer_frames of 0 means that no fixed size is asked for, so such a request passes.
    if (spec_.reject_fixed_buffer && request.buffer_frames != 0) {
        error = "buffer size not supported";
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(live_->lock);
    const std::uint64_t id = live_->next_id++;
    live_->out = std::move(data);
    live_->out_error = std::move(on_error);
    live_->out_channels = request.channels;
    live_->out_format = request.format;
    // Reset because the flag may still be set from a stream that this build replaces; the new one
    // needs its own start().
    live_->out_started = false;
    live_->out_id = id;
    return std::make_unique<FakeStream>(live_, true, id, spec_.start_error);
}

// Works on the input side as build_output does on the output side, with ids from the same counter,
// so an output and an input never share an id.
std::unique_ptr<AudioStream> FakeAudioDevice::build_input(const StreamRequest& request, InputDataCallback data,
                                                          StreamErrorCallback on_error, std::string& error) {
    ++input_builds_;
    last_input_ = request;
    if (!spec_.build_error.empty()) {
        error = spec_.build_error;
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(live_->lock);
    const std::uint64_t id = live_->next_id++;
    live_->in = std::move(data);
    live_->in_error = std::move(on_error);
    live_->in_channels = request.channels;
    live_->in_started = false;
    live_->in_id = id;
    return std::make_unique<FakeStream>(live_, false, id, spec_.start_error);
}

// The buffer must hold `samples` values of the format the stream was built with; nothing here
// compares it with out_format.
bool FakeAudioDevice::pull_raw(void* data, std::size_t samples) {
    std::lock_guard<std::mutex> hold(live_->lock);
    if (!live_->out || !live_->out_started) return false;
    live_->out(data, samples, live_->out_channels);
    return true;
}

// An empty result means that the callback did not run, unless zero samples were asked for. With 4
// samples, fill 9 and a callback that writes two zeros, the result is 0, 0, 9, 9.
std::vector<float> FakeAudioDevice::pull_f32(std::size_t samples, float fill) {
    std::vector<float> buf(samples, fill);
    if (!pull_raw(buf.data(), samples)) return {};
    return buf;
}

std::vector<std::int16_t> FakeAudioDevice::pull_i16(std::size_t samples, std::int16_t fill) {
    std::vector<std::int16_t> buf(samples, fill);
    if (!pull_raw(buf.data(), samples)) return {};
    return buf;
}

bool FakeAudioDevice::push_raw(const void* data, std::size_t samples) {
    std::lock_guard<std::mutex> hold(live_->lock);
    if (!live_->in || !live_->in_started) return false;
    live_->in(data, samples, live_->in_channels);
    return true;
}

// Needs a built stream but not a started one, so errors can be raised before start().
void FakeAudioDevice::raise_output_error(const std::string& text) {
    std::lock_guard<std::mutex> hold(live_->lock);
    if (live_->out_error) live_->out_error(text);
}

void FakeAudioDevice::raise_input_error(const std::string& text) {
    std::lock_guard<std::mutex> hold(live_->lock);
    if (live_->in_error) live_->in_error(text);
}

// True from the build until the owning stream is destroyed, whether or not it was started.
bool FakeAudioDevice::output_live() const {
    std::lock_guard<std::mutex> hold(live_->lock);
    return static_cast<bool>(live_->out);
}

bool FakeAudioDevice::input_live() const {
    std::lock_guard<std::mutex> hold(live_->lock);
    return static_cast<bool>(live_->in);
}

// The test and the host share the returned device, so it can be driven after the code under test
// has found it through the host. Adding it does not make it the default.
std::shared_ptr<FakeAudioDevice> FakeAudioHost::add_output(FakeDeviceSpec spec) {
    auto d = std::make_shared<FakeAudioDevice>(std::move(spec));
    outputs_.push_back(d);
    return d;
}

std::shared_ptr<FakeAudioDevice> FakeAudioHost::add_input(FakeDeviceSpec spec) {
    auto d = std::make_shared<FakeAudioDevice>(std::move(spec));
    inputs_.push_back(d);
    return d;
}

// A failed enumeration gives nullopt, which differs from the empty list of a host without devices.
std::optional<std::vector<AudioDevicePtr>> FakeAudioHost::output_devices() {
    if (enumeration_fails_) return std::nullopt;
    return std::vector<AudioDevicePtr>(outputs_.begin(), outputs_.end());
}

std::optional<std::vector<AudioDevicePtr>> FakeAudioHost::input_devices() {
    if (enumeration_fails_) return std::nullopt;
    return std::vector<AudioDevicePtr>(inputs_.begin(), inputs_.end());
}

}  // namespace tovu::platform
