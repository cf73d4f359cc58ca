#include "net/transport_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <thread>

#include "net/net_thread.h"
#include "net/tcp.h"
#include "net/transport_handshake.h"
#include "net/transport_host_keys.h"

namespace tovu::net {

void ReplySlot::send(std::string text) {
    {
        std::lock_guard<std::mutex> g(lock);
        if (closed || reply) return;
        reply = std::move(text);
    }
    ready.notify_all();
}

void ReplySlot::close() {
    {
        std::lock_guard<std::mutex> g(lock);
        closed = true;
    }
    ready.notify_all();
}

void ReplySender::send(std::string text) {
    if (!slot_) return;
    slot_->send(std::move(text));
    slot_.reset();
}

void ReplySender::release() {
    if (slot_) slot_->close();
    slot_.reset();
}

void TransportServerState::push_request(TransportRequest r) {
    std::optional<TransportRequest> dropped;
    {
        std::lock_guard<std::mutex> g(inbox_lock_);
        // A server stopped (its inbox emptied under this lock after the
        // flag was raised) takes no more requests: no loop would take them.
        if (stop.load()) {
            dropped.emplace(std::move(r));
            return;
        }
        if (inbox_.size() >= kTransportInboxLimit) {
            dropped.emplace(std::move(inbox_.front()));
            inbox_.pop_front();
        }
        inbox_.push_back(std::move(r));
    }
    // The dropped request's channel closes here, outside the lock.
}

std::optional<TransportRequest> TransportServerState::pop_request() {
    std::lock_guard<std::mutex> g(inbox_lock_);
    if (inbox_.empty()) return std::nullopt;
    std::optional<TransportRequest> out(std::move(inbox_.front()));
    inbox_.pop_front();
    return out;
}

void TransportServerState::client_added(std::uint64_t n) {
    std::lock_guard<std::mutex> g(clients_lock_);
    clients_.insert(n);
    if (!stop.load()) status.store(2);
}

void TransportServerState::client_removed(std::uint64_t n) {
    std::lock_guard<std::mutex> g(clients_lock_);
    clients_.erase(n);
    if (clients_.empty() && !stop.load()) status.store(1);
}

std::size_t TransportServerState::client_count() {
    std::lock_guard<std::mutex> g(clients_lock_);
    return clients_.size();
}

void TransportServerState::shut_down() {
    stop.store(true);
    status.store(0);
    // Connections waiting for a request (or still in their handshake) stop
    // reading; a reply on its way is still written.
    handshaking->wake_all();
    std::deque<TransportRequest> pending;
    {
        std::lock_guard<std::mutex> g(inbox_lock_);
        pending.swap(inbox_);
    }
    // Dropping them closes their channels: each waiting connection answers
    // its client with the empty reply.
}

namespace {

// The handshake's post-quantum signing runs on this stack.
constexpr std::size_t kTransportConnectionStack = kStackScale * (1u << 20);

// Connections beyond the limit are closed at once, before any handshake
// work is spent on them; so is one whose thread cannot start. When the
// newcomer's address already has its share of handshakes in progress, the
// oldest stale one of them is ended for it; when every handshake slot is
// taken, the oldest handshake in progress of all. An address's stale
// handshakes beyond its share are ended as the loop goes.
void accept_loop(int listener, std::shared_ptr<TransportServerState> state) {
    name_this_thread("tovutp-listen");
    while (!state->stop.load()) {
        state->handshaking->end_stale();
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Nothing pending, or a failure (descriptor limit, aborted
            // connection): wait a little either way instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (state->open_connections.load() >= state->connection_limit) {
            tcp_close(fd);
            continue;
        }
        // Out of memory here refuses this connection, like a full server.
        std::shared_ptr<SourceSlots::Slot> slot;
        try {
            slot = state->handshaking->take(tcp_peer_address(fd), fd);
        } catch (const std::bad_alloc&) {
        }
        if (!slot) {
            tcp_close(fd);
            continue;
        }
        tcp_set_blocking(fd, true);
        tcp_set_nodelay(fd);
        std::uint64_t number = state->next_connection.fetch_add(1);
        state->open_connections.fetch_add(1);
        bool started = false;
        try {
            started = start_net_thread(kTransportConnectionStack, [fd, number, state, slot]() mutable {
                name_this_thread("tovutp-conn");
                transport_accept(fd, number, state, std::move(slot));
                state->open_connections.fetch_sub(1);
            });
        } catch (const std::bad_alloc&) {
        }
        if (!started) {
            state->open_connections.fetch_sub(1);
            tcp_close(fd);
        }
    }
    tcp_close(listener);
    state->listener_closed.store(true);
}

struct TransportConfig {
    std::mutex lock;
    bool set = false;
    std::string path;
    std::uint16_t port = kDefaultTransportPort;
    // Why the last start failed; empty after a start that listens.
    std::string listen_error;
};
TransportConfig& config() {
    static TransportConfig c;
    return c;
}

struct TransportSlot {
    std::mutex lock;
    std::shared_ptr<TransportServerState> state;
};
TransportSlot& slot() {
    static TransportSlot s;
    return s;
}

// Waits (briefly) until a stopped server's listener has let go of its
// port, so that a server started next can bind it.
void await_listener_closed(const TransportServerState& s) {
    for (int i = 0; i < 25 && !s.listener_closed.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::shared_ptr<TransportServerState> take_published() {
    std::lock_guard<std::mutex> g(slot().lock);
    return std::move(slot().state);
}

}  // namespace

bool transport_start_listener(const std::shared_ptr<TransportServerState>& state, std::uint16_t port,
                              bool loopback_only) {
    return transport_start_listener_at(state, loopback_only ? "127.0.0.1" : kTransportBindAddress, port);
}

bool transport_start_listener_at(const std::shared_ptr<TransportServerState>& state, const std::string& address,
                                 std::uint16_t port) {
    fit_malloc_arenas_to_address_limit();
    int fd = tcp_listen_at(address, port);
    if (fd < 0) {
        state->status.store(0);
        state->listener_closed.store(true);
        return false;
    }
    state->port = tcp_local_port(fd);
    state->handshaking->set_total(pre_auth_share(static_cast<std::size_t>(std::max(state->connection_limit, 1))));
    if (!start_net_thread(kTransportConnectionStack, [fd, state] { accept_loop(fd, state); })) {
        tcp_close(fd);
        state->status.store(0);
        state->listener_closed.store(true);
        return false;
    }
    return true;
}

void transport_configure(std::uint16_t port, const std::string& host_key_path) {
    std::lock_guard<std::mutex> g(config().lock);
    config().set = true;
    config().port = port;
    config().path = host_key_path.empty() ? std::string(kDefaultHostKeyPath) : host_key_path;
}

void transport_reset_config() {
    std::lock_guard<std::mutex> g(config().lock);
    config().set = false;
    config().path.clear();
    config().port = kDefaultTransportPort;
}

bool transport_listen() {
    std::string path;
    std::uint16_t port = 0;
    {
        std::lock_guard<std::mutex> g(config().lock);
        if (!config().set) return false;
        path = config().path;
        port = config().port;
    }
    auto failed = [](std::string why) {
        std::lock_guard<std::mutex> g(config().lock);
        config().listen_error = std::move(why);
        return false;
    };
    HostKey key = transport_load_host_key(path);
    if (!key.error.empty()) return failed(key.error);
    auto state = std::make_shared<TransportServerState>();
    state->host_public = std::move(key.public_key);
    state->host_signing = std::move(key.signing_key);

    // The new server binds before anything else changes: when it cannot
    // (the port is taken, also by the running server itself), the running
    // server keeps serving and stays the one the built-ins reach. Only a
    // bound server replaces it, and then the earlier one stops.
    if (!transport_start_listener_at(state, kTransportBindAddress, port))
        return failed("cannot listen on port " + std::to_string(port));
    failed("");
    std::shared_ptr<TransportServerState> old;
    {
        std::lock_guard<std::mutex> g(slot().lock);
        old = std::move(slot().state);
        slot().state = state;
    }
    if (old) {
        old->shut_down();
        await_listener_closed(*old);
    }
    return true;
}

std::string transport_listen_error() {
    std::lock_guard<std::mutex> g(config().lock);
    return config().listen_error;
}

void transport_stop() {
    if (auto old = take_published()) {
        old->shut_down();
        await_listener_closed(*old);
    }
}

std::shared_ptr<TransportServerState> transport_state_lock() {
    std::lock_guard<std::mutex> g(slot().lock);
    return slot().state;
}

std::uint8_t tovutp_server_state() {
    auto s = transport_state_lock();
    return s ? s->status.load() : 0;
}

std::optional<TransportRequest> transport_next_request() {
    auto s = transport_state_lock();
    if (!s) return std::nullopt;
    return s->pop_request();
}

}  // namespace tovu::net
