// The tovutp-v1 server: its shared state (inbox, events, client set,
// status), the process-wide configuration and published-server slot, and
// the listener. Connections run on threads of their own and hand requests
// to the interpreter's thread through the inbox.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "codec/wipe.h"
#include "net/event_queue.h"
#include "net/source_slots.h"

namespace tovu::net {

inline constexpr std::uint16_t kDefaultTransportPort = 7780;
inline constexpr std::size_t kTransportInboxLimit = 4096;
inline constexpr int kTransportConnectionLimit = 256;
// The handshake takes milliseconds; a connection that has not finished it
// by then gives its slot back.
inline constexpr std::chrono::milliseconds kTransportHandshakeLimit{10000};

// One-shot reply channel between the serving loop and a connection thread.
struct ReplySlot {
    std::mutex lock;
    std::condition_variable ready;
    std::optional<std::string> reply;
    bool closed = false;
    void send(std::string text);
    void close();
};

// The sending end: a request dropped without a reply closes its channel,
// and the waiting connection then sends the empty reply.
class ReplySender {
public:
    ReplySender() = default;
    explicit ReplySender(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}
    ReplySender(ReplySender&&) noexcept = default;
    ReplySender& operator=(ReplySender&& o) noexcept {
        if (this != &o) {
            release();
            slot_ = std::move(o.slot_);
        }
        return *this;
    }
    ~ReplySender() { release(); }
    void send(std::string text);

private:
    void release();
    std::shared_ptr<ReplySlot> slot_;
};

struct TransportRequest {
    std::uint64_t connection = 0;
    std::string text;
    ReplySender reply;
};

struct TransportServerState {
    std::vector<std::uint8_t> host_public;
    codec::SecureBytes host_signing;
    std::chrono::milliseconds handshake_limit{kTransportHandshakeLimit};
    int connection_limit = kTransportConnectionLimit;
    std::uint16_t port = 0;  // the bound port
    // Every connection's place, and a slot for each one still in its
    // handshake (per peer address, and at most pre_auth_share of the
    // connection limit in all).
    std::shared_ptr<SourceSlots> handshaking = std::make_shared<SourceSlots>();

    std::atomic<bool> stop{false};
    std::atomic<std::uint8_t> status{1};  // 1 listening, 2 connected, 0 stopped
    std::atomic<std::uint64_t> next_connection{1};
    std::atomic<int> open_connections{0};
    std::atomic<bool> listener_closed{false};

    NetEventQueue events;

    // Appends a request; a full inbox drops its oldest one first (whose
    // requester gets the empty reply).
    void push_request(TransportRequest r);
    std::optional<TransportRequest> pop_request();
    // Adds an established connection (status 2) / removes one (status 1
    // when none is left, unless stopped).
    void client_added(std::uint64_t n);
    void client_removed(std::uint64_t n);
    std::size_t client_count();
    // Raises the stop flag, sets status 0 and answers every queued request
    // with the empty reply.
    void shut_down();

private:
    std::mutex inbox_lock_;
    std::deque<TransportRequest> inbox_;
    std::mutex clients_lock_;
    std::set<std::uint64_t> clients_;
};

// Starts a listener for a state whose host key is set; false when the port
// cannot be bound (status 0). Used by transport_listen and by tests.
bool transport_start_listener(const std::shared_ptr<TransportServerState>& state, std::uint16_t port,
                              bool loopback_only = false);
// The same on the first address `address` resolves to that binds (empty:
// 0.0.0.0).
bool transport_start_listener_at(const std::shared_ptr<TransportServerState>& state, const std::string& address,
                                 std::uint16_t port);

// ---- process-wide configuration and slot ----

// The address a server listens on: every IPv4 interface.
inline constexpr const char* kTransportBindAddress = "0.0.0.0";
// Stores the port and host key path (empty: the default path) for the next
// start.
void transport_configure(std::uint16_t port, const std::string& host_key_path);
// Starts a server from the configuration; once it listens it is published
// and an earlier one is stopped. False without a configuration, when the
// host key cannot be loaded or made, or when the port cannot be bound (an
// earlier server then stays published and serving).
bool transport_listen();
// Why the last transport_listen failed, naming the host key file and the
// reason or the port; empty after one that listens (and with no
// configuration, which the caller knows of).
std::string transport_listen_error();
void transport_stop();
std::shared_ptr<TransportServerState> transport_state_lock();
std::uint8_t tovutp_server_state();
std::optional<TransportRequest> transport_next_request();
// Forgets the configuration (tests).
void transport_reset_config();

}  // namespace tovu::net
