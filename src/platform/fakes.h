// Stand-ins for the platform interfaces, for tests.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio_output.h"
#include "platform/environment.h"
#include "platform/terminal.h"

namespace tovu::platform {

// An environment held in a map; starts empty.
class FakeEnvironment final : public Environment {
public:
    FakeEnvironment() = default;
    FakeEnvironment(std::initializer_list<std::pair<const std::string, std::string>> vars) : vars_(vars) {}
    std::optional<std::string> get(std::string_view name) const override;
    void set(std::string_view name, std::string_view value) override;
    void unset(std::string_view name);

private:
    std::map<std::string, std::string, std::less<>> vars_;
};

class FakeTerminal final : public Terminal {
public:
    explicit FakeTerminal(bool stderr_tty = false) : stderr_tty_(stderr_tty) {}
    bool stderr_is_terminal() const override { return stderr_tty_; }

private:
    bool stderr_tty_;
};

// An output device that renders only when the test asks it to.
class FakeAudioOutput final : public AudioOutput {
public:
    bool open(const AudioFormat& format, AudioRender render) override;
    void close() override;
    bool is_open() const override { return open_; }
    AudioFormat format() const override { return format_; }
    std::string device_name() const override { return "fake"; }

    // Pulls `frames` frames from the render callback; empty when closed.
    std::vector<float> pull(std::size_t frames);
    int open_count() const { return open_count_; }
    // Makes the next open() fail, as a missing or busy device would.
    void fail_next_open() { fail_next_ = true; }

private:
    AudioFormat format_;
    AudioRender render_;
    bool open_ = false;
    bool fail_next_ = false;
    int open_count_ = 0;
};

}  // namespace tovu::platform
