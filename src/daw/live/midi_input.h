// A MIDI keyboard playing one track of the engine live: every note-on and
// note-off of the open port becomes a live note, under the engine lock, on
// the track the target names.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "daw/engine/engine.h"
#include "platform/midi_host.h"

namespace tovu::daw {

// Where incoming notes go: the target track, and the channel filter (0
// accepts every channel, 1..16 only that one). The command side changes
// them at any time; the next message follows.
struct MidiRouting {
    std::shared_ptr<const std::atomic<std::uint64_t>> target_track;
    std::shared_ptr<const std::atomic<std::uint8_t>> channel_filter;
};

// An open input; dropping it closes the port.
struct MidiInputLink {
    std::string port_name;  // empty when it could not be read
    std::unique_ptr<platform::MidiConnection> connection;
};

// Names of the input ports, in the layer's order; unreadable names are left
// out (they keep their index for open_midi_input).
std::vector<std::string> list_midi_inputs(platform::MidiHost& host);

// Opens port `index` as "tovu-daw-in" for the engine; none with the error
// in `error` ("no such MIDI port", or the layer's reason).
std::unique_ptr<MidiInputLink> open_midi_input(platform::MidiHost& host, std::size_t index,
                                               std::shared_ptr<SharedEngine> engine, MidiRouting routing,
                                               std::string& error);

// One message from the layer. Note-ons and note-offs (velocity 0 is a
// note-off) of an accepted channel play on the target track; everything
// else, and messages whose data bytes are not data (top bit set), change
// nothing.
void midi_input_callback(SharedEngine& engine, const MidiRouting& routing, const std::uint8_t* bytes,
                         std::size_t size);

}  // namespace tovu::daw
