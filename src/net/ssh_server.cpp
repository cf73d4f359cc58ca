#include "net/ssh_server.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "codec/wipe.h"
#include "net/net_thread.h"
#include "net/ssh_host_key.h"
#include "net/ssh_module.h"
#include "net/ssh_server_session.h"
#include "net/tcp.h"

namespace tovu::net {

namespace {

constexpr auto kSshSendWait = std::chrono::seconds(30);
// libssh's key exchange and the session's callbacks run on this stack.
constexpr std::size_t kSshConnectionStack = kStackScale * (512u << 10);

// The module's server settings, freed with the last holder.
struct SshServerSettingsRef {
    void* settings = nullptr;
    ~SshServerSettingsRef() {
        if (settings) ssh_ops().server_free(settings);
    }
};

// What `ssh_server_stop` reaches of the running serve task.
struct SshShutdown {
    std::atomic<bool> requested{false};
    std::shared_ptr<SshServerHandle> server;
};

std::mutex g_config_lock;
std::optional<SshServeConfig> g_config;
std::string g_serve_error;  // under g_config_lock
std::mutex g_server_lock;
std::shared_ptr<SshServerHandle> g_server;
// Every running serve task: a stop ends them all, also the servers an
// `ssh_server_serve` replaced as the current one.
std::mutex g_shutdown_lock;
std::vector<std::shared_ptr<SshShutdown>> g_shutdowns;

std::shared_ptr<SshServerHandle> ssh_server_current() {
    std::lock_guard<std::mutex> g(g_server_lock);
    return g_server;
}

std::atomic<int> g_connections{0};

void ssh_connection_thread(std::shared_ptr<SshServerHandle> server, std::shared_ptr<SshServerSettingsRef> settings,
                           int fd, const SshServeOptions& options, std::shared_ptr<SourceSlots::Slot> logging_in) {
    name_this_thread("tovu-ssh-conn");
    {
        SshSessionHandler handler(std::move(server), options.timeouts, std::move(logging_in));
        ssh_ops().serve_connection(settings->settings, fd, handler.callbacks());
    }
    --g_connections;
}

// Accepts until stopped. A connection is closed at once when the server
// holds its most connections or when no thread can be started for it.
// When its address already has its share of logins in progress, the
// oldest stale one of them is ended for the newcomer; when every login
// slot is taken, the oldest connection still logging in of all. An
// address's stale logins beyond its share are ended as the loop goes.
void ssh_serve_task(std::shared_ptr<SshServerHandle> server, std::shared_ptr<SshServerSettingsRef> settings,
                    std::uint16_t port, const std::string& address, SshServeOptions options) {
    name_this_thread("tovu-ssh-serve");
    int listener = tcp_listen_at(options.loopback_only ? std::string("127.0.0.1") : address, port);
    if (listener < 0) {
        server->status = 0;
        return;
    }
    server->bound_port = tcp_local_port(listener);
    auto shutdown = std::make_shared<SshShutdown>();
    shutdown->server = server;
    {
        std::lock_guard<std::mutex> g(g_shutdown_lock);
        g_shutdowns.push_back(shutdown);
    }
    // `stopping` too: a stop that came before this task registered itself.
    while (!shutdown->requested && !server->stopping) {
        server->logging_in->end_stale();
        pollfd p{listener, POLLIN, 0};
        int ready = ::poll(&p, 1, 100);
        if (ready <= 0) continue;
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (g_connections.load() >= static_cast<int>(kSshMaxConnections)) {
            tcp_close(fd);
            continue;
        }
        // Out of memory here refuses this connection, like a full server.
        std::shared_ptr<SourceSlots::Slot> slot;
        try {
            slot = server->logging_in->take(tcp_peer_address(fd), fd);
        } catch (const std::bad_alloc&) {
        }
        if (!slot) {
            tcp_close(fd);
            continue;
        }
        tcp_set_blocking(fd, true);
        tcp_set_nodelay(fd);
        ++g_connections;
        bool started = false;
        try {
            started = start_net_thread(kSshConnectionStack, [server, settings, fd, options, slot]() mutable {
                ssh_connection_thread(server, settings, fd, options, std::move(slot));
            });
        } catch (const std::bad_alloc&) {
        }
        if (!started) {
            --g_connections;
            tcp_close(fd);
        }
    }
    tcp_close(listener);
    server->status = 0;
    std::lock_guard<std::mutex> g(g_shutdown_lock);
    std::erase(g_shutdowns, shutdown);
}

std::optional<SshClientEntry> ssh_client_entry(SshServerHandle& server, std::uint64_t client) {
    std::lock_guard<std::mutex> g(server.clients_lock);
    auto it = server.clients.find(client);
    if (it == server.clients.end()) return std::nullopt;
    return it->second;
}

bool ssh_key_usable(const std::string& text) { return ssh_ops().host_key_usable(text.c_str()); }

}  // namespace

void ssh_server_config(SshServeConfig config) {
    if (config.host_key_path.empty()) config.host_key_path = kSshHostKeyPath;
    std::lock_guard<std::mutex> g(g_config_lock);
    if (g_config) codec::wipe_bytes(g_config->password.data(), g_config->password.size());
    g_config = std::move(config);
}

bool ssh_server_serve(const SshServeOptions& options) {
    fit_malloc_arenas_to_address_limit();
    SshServeConfig config;
    {
        std::lock_guard<std::mutex> g(g_config_lock);
        if (!g_config) return false;
        config = *g_config;
    }
    if (config.password.empty()) return false;
    std::string why;
    std::optional<std::string> key = ssh_load_or_create_host_key(config.host_key_path, ssh_key_usable, &why);
    auto settings = std::make_shared<SshServerSettingsRef>();
    if (key) {
        settings->settings = ssh_ops().server_new(key->c_str());
        codec::wipe_bytes(key->data(), key->size());
        if (!settings->settings) why = "the SSH library refused host key file " + config.host_key_path;
    }
    {
        std::lock_guard<std::mutex> g(g_config_lock);
        g_serve_error = why;
    }
    if (!settings->settings) return false;

    auto server = std::make_shared<SshServerHandle>();
    server->user = config.user;
    server->password = config.password;
    codec::wipe_bytes(config.password.data(), config.password.size());
    {
        std::lock_guard<std::mutex> g(g_server_lock);
        g_server = server;  // an earlier server keeps serving its clients
    }
    std::string address = "0.0.0.0";
    std::uint16_t port = config.port;
    if (!start_net_thread(kSshConnectionStack, [server, settings, port, address, options] {
            ssh_serve_task(server, settings, port, address, options);
        })) {
        server->status = 0;
        return false;
    }
    return true;
}

std::string ssh_server_serve_error() {
    std::lock_guard<std::mutex> g(g_config_lock);
    return g_serve_error;
}

void ssh_server_send(std::uint64_t client, const std::string& text) {
    auto server = ssh_server_current();
    if (!server) return;
    auto entry = ssh_client_entry(*server, client);
    if (!entry) return;
    entry->handle->push({SshOutKind::data, entry->channel, 0, text + "\n"}, kSshSendWait);
}

std::string ssh_server_recv() {
    auto server = ssh_server_current();
    if (!server) return {};
    std::lock_guard<std::mutex> g(server->inbox_lock);
    if (server->inbox.empty()) return {};
    auto [client, text] = std::move(server->inbox.front());
    server->inbox.pop_front();
    return std::to_string(client) + "|" + text;
}

void ssh_server_exit(std::uint64_t client, std::uint32_t code) {
    auto server = ssh_server_current();
    if (!server) return;
    auto entry = ssh_client_entry(*server, client);
    if (!entry) return;
    entry->handle->push({SshOutKind::exit_status, entry->channel, code, {}}, kSshSendWait);
    entry->handle->push({SshOutKind::eof, entry->channel, 0, {}}, kSshSendWait);
    entry->handle->push({SshOutKind::close, entry->channel, 0, {}}, kSshSendWait);
}

std::string ssh_server_clients() {
    auto server = ssh_server_current();
    if (!server) return {};
    std::string out;
    std::lock_guard<std::mutex> g(server->clients_lock);
    for (const auto& [id, entry] : server->clients) {  // the map keeps them ascending
        if (!out.empty()) out += ',';
        out += std::to_string(id);
    }
    return out;
}

std::size_t ssh_server_client_count() {
    auto server = ssh_server_current();
    if (!server) return 0;
    std::lock_guard<std::mutex> g(server->clients_lock);
    return server->clients.size();
}

std::string ssh_server_events() {
    auto server = ssh_server_current();
    return server ? server->events.drain_joined() : std::string();
}

int ssh_server_status() {
    auto server = ssh_server_current();
    return server ? server->status.load() : 0;
}

void ssh_server_stop() {
    std::vector<std::shared_ptr<SshShutdown>> shutdowns;
    {
        std::lock_guard<std::mutex> g(g_shutdown_lock);
        shutdowns.swap(g_shutdowns);
    }
    for (const auto& shutdown : shutdowns) {
        shutdown->requested = true;
        shutdown->server->stopping = true;
        // A connection in its key exchange or login has nothing queued; its
        // thread is woken out of its read.
        shutdown->server->logging_in->end_waiting();
    }
    std::shared_ptr<SshServerHandle> server;
    {
        std::lock_guard<std::mutex> g(g_server_lock);
        server = std::move(g_server);
        g_server.reset();
    }
    if (server) {
        server->stopping = true;
        server->status = 0;
        server->logging_in->end_waiting();
    }
}

std::uint16_t ssh_server_local_port() {
    auto server = ssh_server_current();
    return server ? server->bound_port.load() : 0;
}

std::size_t ssh_server_waiting(const std::string& source) {
    auto server = ssh_server_current();
    return server ? server->logging_in->held(source) : 0;
}

}  // namespace tovu::net
