// MIDI input ports behind one interface: the real layer (RtMidi, loaded
// from its module), a host without ports, and a fake that injects
// messages (platform/fake_midi_host.h).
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

// One complete message; runs on the MIDI layer's own thread. The timestamp
// is the layer's, in seconds.
using MidiMessageCallback = std::function<void(double timestamp, const std::uint8_t* bytes, std::size_t size)>;

// An open input port. Dropping it closes the port: no callback runs after
// the destructor returns.
class MidiConnection {
public:
    virtual ~MidiConnection() = default;
};

class MidiHost {
public:
    virtual ~MidiHost() = default;
    // The input ports in the layer's order; a port whose name cannot be read
    // is there as none (it still has its index).
    virtual std::vector<std::optional<std::string>> input_ports() = 0;
    // Connects to port `index` as `client_name`, every message kind
    // delivered (system exclusive too). None with the layer's reason in
    // `error`.
    virtual std::unique_ptr<MidiConnection> connect_input(std::size_t index, std::string_view client_name,
                                                          MidiMessageCallback callback, std::string& error) = 0;
};

// No ports at all (headless runs, machines without a sequencer).
std::unique_ptr<MidiHost> make_empty_midi_host();

}  // namespace tovu::platform
