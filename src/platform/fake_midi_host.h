// A MIDI host for tests: ports from a list, messages injected by the test
// and delivered on the test's thread to every connection open on the port.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi_host.h"

namespace tovu::platform {

class FakeMidiHost final : public MidiHost {
public:
    FakeMidiHost();
    ~FakeMidiHost() override;

    // Adds a port (none: its name cannot be read); returns its index.
    std::size_t add_port(std::optional<std::string> name);
    // The next connect fails with `error`.
    void fail_next_connect(std::string error) { connect_error_ = std::move(error); }
    // Delivers one message to the connections open on `port`; the number of
    // connections that received it.
    int inject(std::size_t port, const std::vector<std::uint8_t>& bytes, double timestamp = 0.0);
    int open_connections() const;
    std::string last_client_name() const { return client_name_; }

    std::vector<std::optional<std::string>> input_ports() override { return ports_; }
    std::unique_ptr<MidiConnection> connect_input(std::size_t index, std::string_view client_name,
                                                  MidiMessageCallback callback, std::string& error) override;

    struct Shared;

private:
    std::vector<std::optional<std::string>> ports_;
    std::string connect_error_;
    std::string client_name_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace tovu::platform
