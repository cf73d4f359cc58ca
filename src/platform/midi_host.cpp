/*
 * Provides two MIDI hosts that need no device: one without ports that refuses each connection, and
 * one whose ports and messages are supplied by its caller. The second keeps its open connections
 * in a locked table that inject walks to deliver bytes. Connections share ownership of that table,
 * so one may outlive its host.
 */
#include "platform/midi_host.h"

#include <map>
#include <utility>

#include "platform/fake_midi_host.h"

namespace tovu::platform {

namespace {

class EmptyMidiHost final : public MidiHost {
public:
    std::vector<std::optional<std::string>> input_ports() override { return {}; }
    std::unique_ptr<MidiConnection> connect_input(std::size_t, std::string_view, MidiMessageCallback,
                                                  std::string& error) override {
        error = "no MIDI input ports";
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<MidiHost> make_empty_midi_host() { return std::make_unique<EmptyMidiHost>(); }

struct FakeMidiHost::Shared {
    mutable std::mutex lock;
    struct Open {
        std::size_t port = 0;
        MidiMessageCallback callback;
    };
    // Ordered by id, so inject calls the callbacks in the order their connections were opened.
    std::map<std::uint64_t, Open> open;
    std::uint64_t next_id = 1;
};

namespace {

class FakeConnection final : public MidiConnection {
public:
    FakeConnection(std::shared_ptr<FakeMidiHost::Shared> shared, std::uint64_t id) : shared_(std::move(shared)), id_(id) {}
    ~FakeConnection() override {
        // Waits for a running inject, so the callback is not called once the destructor has
        // returned.
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->open.erase(id_);
    }

private:
    std::shared_ptr<FakeMidiHost::Shared> shared_;
    std::uint64_t id_;
};

}  // namespace

FakeMidiHost::FakeMidiHost() : shared_(std::make_shared<Shared>()) {}
FakeMidiHost::~FakeMidiHost() = default;

std::size_t FakeMidiHost::add_port(std::optional<std::string> name) {
    ports_.push_back(std::move(name));
    return ports_.size() - 1;
}

int FakeMidiHost::inject(std::size_t port, const std::vector<std::uint8_t>& bytes, double timestamp) {
    // Callbacks run under this lock: one that opens or destroys a connection of this host, or
    // injects again, would deadlock. Two connections on the same port both receive the bytes and
    // give 2; a port nobody opened gives 0.
    std::lock_guard<std::mutex> hold(shared_->lock);
    int delivered = 0;
    for (auto& [id, o] : shared_->open) {
        if (o.port != port) continue;
        o.callback(timestamp, bytes.data(), bytes.size());
        ++delivered;
    }
    return delivered;
}

int FakeMidiHost::open_connections() const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    return static_cast<int>(shared_->open.size());
}

std::unique_ptr<MidiConnection> FakeMidiHost::connect_input(std::size_t index, std::string_view client_name,
                                                            MidiMessageCallback callback, std::string& error) {
    client_name_ = std::string(client_name);
    if (!connect_error_.empty()) {
        // The exchange empties the stored error, so it fails one attempt only, and before the
        // index is checked.
        error = std::exchange(connect_error_, std::string());
        return nullptr;
    }
    if (index >= ports_.size()) {
        error = "port " + std::to_string(index) + " does not exist";
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(shared_->lock);
    // Ids are not reused, so a connection erases only its own entry.
    const std::uint64_t id = shared_->next_id++;
    shared_->open[id] = Shared::Open{index, std::move(callback)};
    return std::make_unique<FakeConnection>(shared_, id);
}

}  // namespace tovu::platform
