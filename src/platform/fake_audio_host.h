// An audio host for tests: devices described by a table, streams that run
// only when the test pulls an output buffer or pushes an input buffer, on
// the test's own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_host.h"

namespace tovu::platform {

struct FakeDeviceSpec {
    std::optional<std::string> name;
    std::optional<std::vector<StreamConfigRange>> output_ranges;
    std::optional<StreamConfig> default_output;
    std::optional<StreamConfig> default_input;
    std::string input_config_error = "no input configuration";
    std::string build_error;            // not empty: every build fails with it
    bool reject_fixed_buffer = false;   // builds that ask for a fixed size fail
    std::string start_error;            // not empty: starting fails with it
};

class FakeAudioDevice final : public AudioDevice {
public:
    explicit FakeAudioDevice(FakeDeviceSpec spec);
    ~FakeAudioDevice() override;

    std::optional<std::string> name() const override { return spec_.name; }
    std::optional<std::vector<StreamConfigRange>> output_ranges() const override { return spec_.output_ranges; }
    std::optional<StreamConfig> default_output_config() const override { return spec_.default_output; }
    std::optional<StreamConfig> default_input_config(std::string& error) const override;
    std::unique_ptr<AudioStream> build_output(const StreamRequest& request, OutputDataCallback data,
                                              StreamErrorCallback on_error, std::string& error) override;
    std::unique_ptr<AudioStream> build_input(const StreamRequest& request, InputDataCallback data,
                                             StreamErrorCallback on_error, std::string& error) override;

    // Runs the live output stream's callback over a buffer of `samples`
    // values of its format (filled with `fill` first, so a test sees what
    // the callback left alone). False when no output stream is live and
    // started.
    bool pull_raw(void* data, std::size_t samples);
    std::vector<float> pull_f32(std::size_t samples, float fill = 0.0f);
    std::vector<std::int16_t> pull_i16(std::size_t samples, std::int16_t fill = 0);
    // Hands raw input to the live, started input stream.
    bool push_raw(const void* data, std::size_t samples);
    template <class T>
    bool push(const std::vector<T>& values) {
        return push_raw(values.data(), values.size());
    }
    // Calls the live stream's error callback.
    void raise_output_error(const std::string& text);
    void raise_input_error(const std::string& text);

    // From now on every build fails with `error` (empty: builds work again).
    void set_build_error(std::string error) { spec_.build_error = std::move(error); }

    bool output_live() const;
    bool input_live() const;
    int output_builds() const { return output_builds_; }
    int input_builds() const { return input_builds_; }
    std::optional<StreamRequest> last_output_request() const { return last_output_; }
    std::optional<StreamRequest> last_input_request() const { return last_input_; }

    struct Live;

private:
    FakeDeviceSpec spec_;
    std::shared_ptr<Live> live_;
    int output_builds_ = 0;
    int input_builds_ = 0;
    std::optional<StreamRequest> last_output_;
    std::optional<StreamRequest> last_input_;
};

class FakeAudioHost final : public AudioHost {
public:
    std::shared_ptr<FakeAudioDevice> add_output(FakeDeviceSpec spec);
    std::shared_ptr<FakeAudioDevice> add_input(FakeDeviceSpec spec);
    // Makes a listed device the default (it need not be listed).
    void set_default_output(std::shared_ptr<FakeAudioDevice> d) { default_output_ = std::move(d); }
    void set_default_input(std::shared_ptr<FakeAudioDevice> d) { default_input_ = std::move(d); }
    void fail_enumeration(bool fail) { enumeration_fails_ = fail; }

    std::optional<std::vector<AudioDevicePtr>> output_devices() override;
    AudioDevicePtr default_output() override { return default_output_; }
    std::optional<std::vector<AudioDevicePtr>> input_devices() override;
    AudioDevicePtr default_input() override { return default_input_; }

private:
    std::vector<std::shared_ptr<FakeAudioDevice>> outputs_;
    std::vector<std::shared_ptr<FakeAudioDevice>> inputs_;
    std::shared_ptr<FakeAudioDevice> default_output_;
    std::shared_ptr<FakeAudioDevice> default_input_;
    bool enumeration_fails_ = false;
};

}  // namespace tovu::platform
