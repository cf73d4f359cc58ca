// The SSH server's shared record and the program's side of each client
// connection: numbering, the password check, the client table, and how
// exec commands and channel data become inbox lines. The SSH protocol
// itself runs in the SSH module (net/module/ssh_ops.h).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "net/event_queue.h"
#include "net/module/ssh_ops.h"
#include "net/source_slots.h"
#include "net/ssh_login_pacer.h"
#include "text/utf8.h"

namespace tovu::net {

inline constexpr std::size_t kSshInboxLimit = 4096;
inline constexpr std::size_t kSshMaxConnections = 256;

// How long a connection may take, in seconds: identification and key
// exchange, the login (counted from the connection's start), and silence
// afterwards.
struct SshServeTimeouts {
    int kex_s = 10;
    int login_s = 60;
    int idle_s = 3600;
};

// The messages queued to one connection, sent by the connection's own
// thread (a libssh session is used by one thread at a time).
class SshOutbound {
public:
    static constexpr std::size_t kCapacity = 1024;
    SshOutbound();
    ~SshOutbound();
    SshOutbound(const SshOutbound&) = delete;
    SshOutbound& operator=(const SshOutbound&) = delete;

    struct Message {
        SshOutKind kind;
        std::uint32_t channel;
        std::uint32_t code;
        std::string data;
    };
    // Waits (at most `wait`) while the queue is full; false when the
    // connection has ended or the wait ran out.
    bool push(Message m, std::chrono::milliseconds wait);
    bool front(Message& out);
    void pop();
    // The connection is gone: pushes fail from now on.
    void end();
    int wake_fd() const { return wake_fd_; }

private:
    std::mutex lock_;
    std::condition_variable room_;
    std::deque<Message> queue_;
    bool ended_ = false;
    int wake_fd_ = -1;
};

struct SshClientEntry {
    std::shared_ptr<SshOutbound> handle;
    std::uint32_t channel = 0;
};

struct SshServerHandle {
    std::string user;
    std::string password;
    std::mutex inbox_lock;
    std::deque<std::pair<std::uint64_t, std::string>> inbox;
    NetEventQueue events;
    std::mutex clients_lock;
    std::map<std::uint64_t, SshClientEntry> clients;
    std::atomic<std::uint64_t> next_client_id{1};
    std::atomic<std::uint8_t> status{1};
    // Set when the server stops: open connections end too.
    std::atomic<bool> stopping{false};
    // The port the serve task listens on, 0 until it does.
    std::atomic<std::uint16_t> bound_port{0};
    // Connections not yet logged in, per peer address and in all.
    std::shared_ptr<SourceSlots> logging_in =
        std::make_shared<SourceSlots>(kPreAuthPerSource, pre_auth_share(kSshMaxConnections));
    LoginPacer refusals;
    ~SshServerHandle();
};

// Equal length and bytes, in time that depends only on the lengths.
bool ssh_login_matches(const SshServerHandle& server, std::string_view user, std::string_view password);
// The "authfail:" event for a user name as a client sent it, whole: lossy
// UTF-8, control characters as U+FFFD (a line feed in a name would forge
// further lines in the joined event text).
std::string ssh_authfail_event(std::string_view user);
// A channel's input cut into lines. Clients without a terminal send their
// input in packets of any size (several lines in one, a line across two),
// and a terminal ends a line with CR: CR, LF and CR LF each end a line,
// and empty lines are dropped. The lines come back as lossy UTF-8.
class SshLineSplitter {
public:
    // A line that grows this long without an end is handed on as it is, so
    // a client cannot grow the buffer without bound.
    static constexpr std::size_t kLongestLine = 64u << 10;
    template <class Out>
    void feed(std::string_view data, Out&& out) {
        for (char c : data) {
            if (c == '\n' || c == '\r') {
                take(out);
            } else {
                pending_.push_back(c);
                if (pending_.size() >= kLongestLine) take(out);
            }
        }
    }
    // What is left without a line end, when the channel's input ends.
    template <class Out>
    void finish(Out&& out) {
        take(out);
    }

private:
    template <class Out>
    void take(Out& out) {
        if (!pending_.empty()) out(text::utf8_lossy(pending_));
        pending_.clear();
    }
    std::string pending_;
};
void ssh_inbox_push(SshServerHandle& server, std::uint64_t client, std::string text);

// One accepted connection: its number, its outbound queue and the
// callbacks the module calls on the connection's thread.
class SshSessionHandler {
public:
    // `logging_in` is held until the client has logged in or gone.
    SshSessionHandler(std::shared_ptr<SshServerHandle> server, const SshServeTimeouts& timeouts,
                      std::shared_ptr<SourceSlots::Slot> logging_in = nullptr);
    // Removes the client from the table and pushes "disconnect:".
    ~SshSessionHandler();
    SshSessionHandler(const SshSessionHandler&) = delete;
    SshSessionHandler& operator=(const SshSessionHandler&) = delete;

    std::uint64_t client_id() const { return client_id_; }
    const SshServerCallbacks* callbacks() const { return &cb_; }
    // Pause after a refused password, so guessing costs time.
    static void set_refusal_delay(std::chrono::milliseconds d);

private:
    static int auth_password(void* ctx, const char* user, const char* password, int whole);
    static void session_open(void* ctx, std::uint32_t channel);
    static void exec(void* ctx, std::uint32_t channel, const char* command, std::size_t n);
    static void data(void* ctx, std::uint32_t channel, const char* data, std::size_t n);
    static void channel_end(void* ctx, std::uint32_t channel, int closed);
    static int front_out(void* ctx, SshOutKind* kind, std::uint32_t* channel, std::uint32_t* code,
                         const char** data, std::size_t* n);
    static void pop_out(void* ctx);
    static int stopping(void* ctx);

    // Each open session channel is a client of its own, so that what the
    // program sends a client reaches the channel its input came from. A
    // channel takes the connection's number while no open channel holds
    // it (one command after another keeps one number), else a new one.
    struct SshChannelClient {
        std::uint64_t client = 0;
        bool open = true;
        SshLineSplitter lines;
    };
    SshChannelClient* channel_client(std::uint32_t channel);

    std::shared_ptr<SshServerHandle> server_;
    std::uint64_t client_id_;
    std::map<std::uint32_t, SshChannelClient> channel_clients_;
    std::shared_ptr<SshOutbound> out_;
    std::shared_ptr<SourceSlots::Slot> logging_in_;
    SshOutbound::Message front_{};
    SshServerCallbacks cb_{};
};

}  // namespace tovu::net
