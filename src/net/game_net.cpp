#include "net/game_net.h"

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "net/event_queue.h"
#include "net/game_lines.h"
#include "net/net_thread.h"
#include "net/tcp.h"

namespace tovu::net {

namespace {

using namespace std::chrono_literals;

// A socket shared by its reader, its writer and the table; closed when the
// last of them lets go, shut down to wake them.
struct GameConn {
    explicit GameConn(int f) : fd(f) {}
    ~GameConn() { tcp_close(fd); }
    GameConn(const GameConn&) = delete;
    GameConn& operator=(const GameConn&) = delete;
    void shut() { ::shutdown(fd, SHUT_RDWR); }
    int fd;
};

// Outgoing queue of one connection; closing it ends its writer. A peer
// that stops reading would let it grow without end, so past its limits the
// push fails and the caller ends that connection: the peer sees the
// connection close rather than a stream with messages missing.
struct OutChannel {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::string> items;
    std::size_t bytes = 0;
    bool closed = false;
    // False when the queue is over its limits (nothing is queued then).
    bool push(std::string s) {
        {
            std::lock_guard<std::mutex> g(lock);
            if (closed) return true;
            if (items.size() >= kGameOutMessageLimit || bytes + s.size() > kGameOutByteLimit) return false;
            bytes += s.size();
            items.push_back(std::move(s));
        }
        ready.notify_one();
        return true;
    }
    void close() {
        {
            std::lock_guard<std::mutex> g(lock);
            closed = true;
        }
        ready.notify_all();
    }
    // The next message, or none once closed and empty.
    std::optional<std::string> pop() {
        std::unique_lock<std::mutex> g(lock);
        ready.wait(g, [&] { return closed || !items.empty(); });
        if (items.empty()) return std::nullopt;
        std::string s = std::move(items.front());
        items.pop_front();
        bytes -= s.size();
        return s;
    }
};

struct GameMessage {
    std::uint64_t sender;
    std::string text;
};

// The parts every thread of one game network shares.
struct GameShared {
    std::atomic<std::uint8_t> status{1};
    std::mutex inbox_lock;
    std::deque<GameMessage> inbox;
    // The bytes of the messages in the inbox, in all and per sender.
    std::size_t inbox_bytes = 0;
    std::map<std::uint64_t, std::size_t> sender_bytes;
    NetEventQueue events;
    // False when the message would take the inbox past its byte limits
    // (nothing is queued then): the sender is to be disconnected. A full
    // count of messages drops the oldest one instead.
    bool deliver(std::uint64_t sender, std::string text) {
        // A line is built up byte by byte; its spare capacity would wait
        // with it for as long as the program does not read.
        text.shrink_to_fit();
        std::lock_guard<std::mutex> g(inbox_lock);
        auto mine = sender_bytes.find(sender);
        const std::size_t held = mine == sender_bytes.end() ? 0 : mine->second;
        if (text.size() > kGameInboxClientBytes - held || text.size() > kGameInboxBytes - inbox_bytes) return false;
        if (inbox.size() >= kGameInboxLimit) {
            forget_locked(inbox.front());
            inbox.pop_front();
        }
        sender_bytes[sender] += text.size();
        inbox_bytes += text.size();
        inbox.push_back(GameMessage{sender, std::move(text)});
        return true;
    }
    std::optional<GameMessage> take() {
        bool trim = false;
        std::optional<GameMessage> m;
        {
            std::lock_guard<std::mutex> g(inbox_lock);
            if (inbox.empty()) return std::nullopt;
            m.emplace(std::move(inbox.front()));
            inbox.pop_front();
            forget_locked(*m);
            taken_since_trim += m->text.size();
            trim = inbox.empty() && taken_since_trim >= kGameTrimAfterBytes;
            if (trim) taken_since_trim = 0;
        }
        // The messages were built on the readers' threads, whose malloc
        // arenas keep what is freed: once a large inbox has been read, its
        // memory goes back to the system.
        if (trim) ::malloc_trim(0);
        return m;
    }

private:
    static constexpr std::size_t kGameTrimAfterBytes = std::size_t{1} << 20;
    std::size_t taken_since_trim = 0;
    void forget_locked(const GameMessage& m) {
        inbox_bytes -= m.text.size();
        auto it = sender_bytes.find(m.sender);
        if (it != sender_bytes.end() && (it->second -= m.text.size()) == 0) sender_bytes.erase(it);
    }
};

struct ClientEntry {
    std::shared_ptr<OutChannel> out;
    std::shared_ptr<GameConn> conn;
};
struct ClientTable {
    std::mutex lock;
    std::map<std::uint64_t, ClientEntry> clients;
};

struct HostMode {
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<ClientTable> table;
};
struct ConnSlot {
    std::mutex lock;
    std::shared_ptr<GameConn> conn;
    bool closed = false;
};
struct JoinMode {
    std::shared_ptr<OutChannel> out;
    std::shared_ptr<ConnSlot> slot;
};

struct GameNetState {
    std::shared_ptr<GameShared> shared;
    std::variant<HostMode, JoinMode> mode;
};

std::mutex& state_lock() {
    static std::mutex m;
    return m;
}
std::optional<GameNetState>& state() {
    static std::optional<GameNetState> s;
    return s;
}

// Reads messages until the stream ends, a line is refused or the inbox
// has no room for the sender's next message.
void read_messages(GameConn& conn, GameShared& shared, std::uint64_t sender) {
    GameLineSplitter splitter;
    std::uint8_t buf[8192];
    std::vector<std::string> lines;
    auto deliver = [&](std::string line) {
        if (shared.deliver(sender, std::move(line))) return true;
        shared.events.push("inbox_full:" + std::to_string(sender));
        return false;
    };
    for (;;) {
        ssize_t r = ::recv(conn.fd, buf, sizeof buf, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        lines.clear();
        bool ok = splitter.feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(r)), lines);
        for (std::string& l : lines)
            if (!deliver(std::move(l))) return;
        if (!ok) return;
    }
    if (auto last = splitter.finish()) deliver(std::move(*last));
}

void write_messages(GameConn& conn, OutChannel& out) {
    while (auto msg = out.pop()) {
        std::string framed = game_line_frame(*msg);
        std::size_t sent = 0;
        while (sent < framed.size()) {
            ssize_t w = ::send(conn.fd, framed.data() + sent, framed.size() - sent, MSG_NOSIGNAL);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                out.close();
                return;
            }
            sent += static_cast<std::size_t>(w);
        }
    }
}

void host_accept_loop(std::uint16_t port, std::shared_ptr<GameShared> shared, std::shared_ptr<std::atomic<bool>> stop,
                      std::shared_ptr<ClientTable> table) {
    name_this_thread("gamenet-accept");
    // A network closed a moment ago may still hold the port for one poll.
    int listener = tcp_listen(port);
    for (int i = 0; listener < 0 && i < 10 && !stop->load(); ++i) {
        std::this_thread::sleep_for(25ms);
        listener = tcp_listen(port);
    }
    if (listener < 0) {
        shared->status.store(0);
        return;
    }
    std::uint64_t next_id = 1;
    while (!stop->load()) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            std::this_thread::sleep_for(20ms);
            continue;
        }
        tcp_set_blocking(fd, true);
        tcp_set_nodelay(fd);
        auto conn = std::make_shared<GameConn>(fd);
        auto out = std::make_shared<OutChannel>();
        std::uint64_t id = 0;
        {
            std::lock_guard<std::mutex> g(table->lock);
            if (table->clients.size() >= kGameClientLimit) continue;  // conn closes here
            id = next_id++;
            table->clients.emplace(id, ClientEntry{out, conn});
        }
        shared->status.store(2);
        shared->events.push("connect:" + std::to_string(id));
        const bool writing = start_net_thread(0, [conn, out] {
            name_this_thread("gamenet-write");
            write_messages(*conn, *out);
        });
        const bool reading = writing && start_net_thread(0, [conn, out, id, shared, table, stop] {
            name_this_thread("gamenet-read");
            read_messages(*conn, *shared, id);
            out->close();
            conn->shut();
            bool empty = false;
            {
                std::lock_guard<std::mutex> g(table->lock);
                table->clients.erase(id);
                empty = table->clients.empty();
            }
            if (empty && !stop->load()) shared->status.store(1);
            shared->events.push("disconnect:" + std::to_string(id));
        });
        if (!reading) {
            out->close();
            conn->shut();
            std::lock_guard<std::mutex> g(table->lock);
            table->clients.erase(id);
        }
    }
    tcp_close(listener);
}

void join_loop(std::string host, std::uint16_t port, std::shared_ptr<GameShared> shared, std::shared_ptr<ConnSlot> slot,
               std::shared_ptr<OutChannel> out) {
    name_this_thread("gamenet-join");
    int fd = tcp_connect(host, port, 30s);
    if (fd < 0) {
        shared->status.store(0);
        out->close();
        return;
    }
    auto conn = std::make_shared<GameConn>(fd);
    {
        std::lock_guard<std::mutex> g(slot->lock);
        if (slot->closed) {
            out->close();
            return;
        }
        slot->conn = conn;
    }
    shared->status.store(2);
    if (!start_net_thread(0, [conn, shared, out] {
            name_this_thread("gamenet-read");
            read_messages(*conn, *shared, 0);
            shared->status.store(0);
            out->close();
            conn->shut();
        })) {
        shared->status.store(0);
        return;
    }
    write_messages(*conn, *out);
}

// Closes the old network's connections before a new one takes the slot, so
// none of its threads outlives it for long.
void close_state(GameNetState& s) {
    s.shared->status.store(0);
    if (auto* host = std::get_if<HostMode>(&s.mode)) {
        host->stop->store(true);
        std::lock_guard<std::mutex> g(host->table->lock);
        for (auto& [id, entry] : host->table->clients) {
            entry.out->close();
            entry.conn->shut();
        }
    } else if (auto* join = std::get_if<JoinMode>(&s.mode)) {
        join->out->close();
        std::lock_guard<std::mutex> g(join->slot->lock);
        join->slot->closed = true;
        if (join->slot->conn) join->slot->conn->shut();
    }
}

void install(GameNetState s) {
    std::lock_guard<std::mutex> g(state_lock());
    if (state()) close_state(*state());
    state() = std::move(s);
}

}  // namespace

void game_net_host(std::uint16_t port) {
    auto shared = std::make_shared<GameShared>();
    HostMode mode{std::make_shared<std::atomic<bool>>(false), std::make_shared<ClientTable>()};
    install(GameNetState{shared, mode});
    if (!start_net_thread(0, [port, shared, mode] { host_accept_loop(port, shared, mode.stop, mode.table); }))
        shared->status.store(0);
}

void game_net_join(const std::string& host, std::uint16_t port) {
    auto shared = std::make_shared<GameShared>();
    JoinMode mode{std::make_shared<OutChannel>(), std::make_shared<ConnSlot>()};
    install(GameNetState{shared, mode});
    if (!start_net_thread(0, [host, port, shared, mode] { join_loop(host, port, shared, mode.slot, mode.out); }))
        shared->status.store(0);
}

namespace {

// Queues for one client; one that has fallen too far behind is
// disconnected (its reader then removes it and reports it).
void send_to_client(ClientEntry& entry, const std::string& message) {
    if (entry.out->push(message)) return;
    entry.out->close();
    entry.conn->shut();
}

}  // namespace

void game_net_send(const std::string& message) {
    std::lock_guard<std::mutex> g(state_lock());
    if (!state()) return;
    if (auto* host = std::get_if<HostMode>(&state()->mode)) {
        std::lock_guard<std::mutex> t(host->table->lock);
        for (auto& [id, entry] : host->table->clients) send_to_client(entry, message);
    } else {
        auto& join = std::get<JoinMode>(state()->mode);
        if (join.out->push(message)) return;
        state()->shared->status.store(0);
        join.out->close();
        std::lock_guard<std::mutex> c(join.slot->lock);
        join.slot->closed = true;
        if (join.slot->conn) join.slot->conn->shut();
    }
}

void game_net_send_to(std::uint64_t client, const std::string& message) {
    std::lock_guard<std::mutex> g(state_lock());
    if (!state()) return;
    if (auto* host = std::get_if<HostMode>(&state()->mode)) {
        std::lock_guard<std::mutex> t(host->table->lock);
        if (auto it = host->table->clients.find(client); it != host->table->clients.end())
            send_to_client(it->second, message);
    }
}

namespace {
std::optional<GameMessage> take_message() {
    std::lock_guard<std::mutex> g(state_lock());
    if (!state()) return std::nullopt;
    return state()->shared->take();
}
}  // namespace

std::string game_net_recv() {
    auto m = take_message();
    return m ? std::move(m->text) : std::string();
}

std::string game_net_recv_from() {
    auto m = take_message();
    return m ? std::to_string(m->sender) + "|" + m->text : std::string();
}

std::string game_net_events() {
    std::lock_guard<std::mutex> g(state_lock());
    return state() ? state()->shared->events.drain_joined() : std::string();
}

std::string game_net_clients() {
    std::lock_guard<std::mutex> g(state_lock());
    if (!state()) return {};
    auto* host = std::get_if<HostMode>(&state()->mode);
    if (!host) return {};
    std::lock_guard<std::mutex> t(host->table->lock);
    std::string out;
    for (const auto& [id, entry] : host->table->clients) {  // a map: ascending ids
        if (!out.empty()) out.push_back(',');
        out += std::to_string(id);
    }
    return out;
}

std::uint64_t game_net_client_count() {
    std::lock_guard<std::mutex> g(state_lock());
    if (!state()) return 0;
    if (auto* host = std::get_if<HostMode>(&state()->mode)) {
        std::lock_guard<std::mutex> t(host->table->lock);
        return host->table->clients.size();
    }
    return state()->shared->status.load() == 2 ? 1 : 0;
}

std::uint8_t game_net_status() {
    std::lock_guard<std::mutex> g(state_lock());
    return state() ? state()->shared->status.load() : 0;
}

void game_net_close() {
    std::optional<GameNetState> taken;
    {
        std::lock_guard<std::mutex> g(state_lock());
        taken.swap(state());
    }
    if (taken) close_state(*taken);
}

}  // namespace tovu::net
