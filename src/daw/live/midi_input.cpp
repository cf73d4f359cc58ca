/*
 * Lists input ports, opens one, and turns its messages into live notes. The callback given to the
 * port holds its own shared references to the engine and the routing, and routing values are
 * atomics read anew for each message, so a changed track or channel needs no reopening. A message
 * passes every check before the engine lock is taken, so rejected traffic never holds up another
 * user of the lock.
 */
#include "daw/live/midi_input.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace tovu::daw {

std::vector<std::string> list_midi_inputs(platform::MidiHost& host) {
    std::vector<std::string> names;
    for (auto& p : host.input_ports())
        if (p) names.push_back(std::move(*p));
    return names;
}

std::unique_ptr<MidiInputLink> open_midi_input(platform::MidiHost& host, std::size_t index,
                                               std::shared_ptr<SharedEngine> engine, MidiRouting routing,
                                               std::string& error) {
    const auto ports = host.input_ports();
    if (index >= ports.size()) {
        error = "no such MIDI port";
        return nullptr;
    }
    auto link = std::make_unique<MidiInputLink>();
    link->port_name = ports[index].value_or(std::string());
    link->connection = host.connect_input(
        index, "tovu-daw-in",
        [engine, routing](double, const std::uint8_t* bytes, std::size_t size) {
            midi_input_callback(*engine, routing, bytes, size);
        },
        error);
    // The layer's own reason in `error` wins; the general text only fills in when it left none.
    if (!link->connection) {
        if (error.empty()) error = "the MIDI port could not be opened";
        return nullptr;
    }
    return link;
}

void midi_input_callback(SharedEngine& engine, const MidiRouting& routing, const std::uint8_t* bytes,
                         std::size_t size) {
    if (!bytes || size < 3) return;
    const std::uint8_t status = bytes[0];
    const std::uint8_t filter = routing.channel_filter ? routing.channel_filter->load(std::memory_order_relaxed) : 0;
    // The low four bits count channels from 0, the filter from 1: status 0x92 gives 2 + 1 = 3 and
    // passes only filter 3, or a filter outside 1..16.
    if (filter >= 1 && filter <= 16 && (status & 0x0F) + 1 != filter) return;
    const std::uint8_t kind = status & 0xF0;
    if (kind != 0x90 && kind != 0x80) return;
    // A data byte with its top bit set is a status byte: the message is
    // broken, and its "key" could be anything up to 255.
    if ((bytes[1] & 0x80) || (bytes[2] & 0x80)) return;
    const std::uint8_t key = bytes[1];
    const bool on = kind == 0x90 && bytes[2] > 0;
    // Scales 0..127 to 0..1 with a floor of 0.05, so the softest key stays audible: 64 gives about
    // 0.504, 1 gives 0.05 instead of 0.008.
    const float velocity = std::max(static_cast<float>(bytes[2]) / 127.0f, 0.05f);
    const std::uint64_t target = routing.target_track ? routing.target_track->load(std::memory_order_relaxed) : 0;
    if (target > std::numeric_limits<std::size_t>::max()) return;
    std::lock_guard<std::mutex> hold(engine.lock);
    engine_live_note(engine.engine, static_cast<std::size_t>(target), key, velocity, on);
}

}  // namespace tovu::daw
