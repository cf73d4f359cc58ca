/*
 * Serves the program's side of SSH connections through C-style callbacks that each get the handler
 * back as `ctx`. Logins, channel opens, commands and channel bytes become events, client-table
 * entries and inbox lines on the shared server record. Messages to the client go the other way,
 * through an outbound queue that pushers fill and the connection's thread empties by taking the
 * front and then popping it. Inbox, client table and queue have a lock each; the per-channel map
 * has none and relies on the callbacks sharing one thread.
 */
#include "net/ssh_server_session.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

#include "codec/bytes.h"
#include "codec/wipe.h"
#include "text/utf8.h"

namespace tovu::net {

namespace {

// Milliseconds given to the pacer for a refused login. Atomic, because one setting serves the
// threads of all connections.
std::atomic<long long> g_refusal_delay_ms{1000};

// Covers the C0 controls, DEL and the C1 range: U+0085 counts as a control, U+00A0 does not.
bool ssh_is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

codec::ByteView ssh_bytes(std::string_view s) {
    return codec::ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

}  // namespace

// Non-blocking, so that a write to a full counter returns at once and does not stall the pusher.
// If creation fails the descriptor is -1 and the queue works without wake-ups.
SshOutbound::SshOutbound() : wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SshOutbound::~SshOutbound() {
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool SshOutbound::push(Message m, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> g(lock_);
    // The predicate also ends the wait on `ended_`, so a pusher stuck on a full queue leaves as
    // soon as the connection goes. wait_for answers true in that case too, hence the second test.
    if (!room_.wait_for(g, wait, [&] { return ended_ || queue_.size() < kCapacity; }) || ended_) return false;
    queue_.push_back(std::move(m));
    if (wake_fd_ >= 0) {
        // An eventfd adds the 8-byte number to its counter, so several pushes can merge into one
        // wake-up: the reader must drain the queue, not count wake-ups. A failed write on a full
        // counter loses nothing, since the descriptor is readable already.
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t r = ::write(wake_fd_, &one, sizeof one);
    }
    return true;
}

bool SshOutbound::front(Message& out) {
    std::lock_guard<std::mutex> g(lock_);
    if (queue_.empty()) return false;
    // A copy: the message stays queued, and counts towards the capacity, until pop().
    out = queue_.front();
    return true;
}

void SshOutbound::pop() {
    {
        std::lock_guard<std::mutex> g(lock_);
        // end() may have emptied the queue since front(), and pop_front() on an empty deque is
        // undefined.
        if (!queue_.empty()) queue_.pop_front();
    }
    room_.notify_all();
}

void SshOutbound::end() {
    {
        std::lock_guard<std::mutex> g(lock_);
        ended_ = true;
        queue_.clear();
    }
    room_.notify_all();
}

SshServerHandle::~SshServerHandle() {
    // Runs before the members are destroyed, while the string still owns its buffer.
    codec::wipe_bytes(password.data(), password.size());
}

bool ssh_login_matches(const SshServerHandle& server, std::string_view user, std::string_view password) {
    // The user name first: a wrong name does not compare the password.
    if (!codec::constant_time_equal(ssh_bytes(user), ssh_bytes(server.user))) return false;
    return codec::constant_time_equal(ssh_bytes(password), ssh_bytes(server.password));
}

std::string ssh_authfail_event(std::string_view user) {
    // Repaired first, so the loop walks valid sequences. utf8_decode moves `i` past one character,
    // and the bytes from `start` to `i` are copied unchanged: "a", line feed, "b" becomes "a",
    // U+FFFD, "b".
    std::string name = text::utf8_lossy(user);
    std::string out = "authfail:";
    for (std::size_t i = 0; i < name.size();) {
        std::size_t start = i;
        char32_t c = text::utf8_decode(name, i);
        out.append(ssh_is_control(c) ? std::string_view("\xEF\xBF\xBD")
                                     : std::string_view(name).substr(start, i - start));
    }
    return out;
}

void ssh_inbox_push(SshServerHandle& server, std::uint64_t client, std::string text) {
    std::lock_guard<std::mutex> g(server.inbox_lock);
    // A full inbox gives up its oldest entry: with 4096 waiting, the next line pushes out the
    // first.
    if (server.inbox.size() >= kSshInboxLimit) server.inbox.pop_front();
    server.inbox.emplace_back(client, std::move(text));
}

void SshSessionHandler::set_refusal_delay(std::chrono::milliseconds d) { g_refusal_delay_ms = d.count(); }

// The number is read through `server_`, since the parameter has been moved from by then; this
// needs `server_` to stay declared before `client_id_`.
SshSessionHandler::SshSessionHandler(std::shared_ptr<SshServerHandle> server, const SshServeTimeouts& timeouts,
                                     std::shared_ptr<SourceSlots::Slot> logging_in)
    : server_(std::move(server)),
      client_id_(server_->next_client_id.fetch_add(1)),
      out_(std::make_shared<SshOutbound>()),
      logging_in_(std::move(logging_in)) {
    // The table carries this object's address, so the handler must stay in place and alive as long
    // as the module may call back.
    cb_.ctx = this;
    cb_.auth_password = auth_password;
    cb_.session_open = session_open;
    cb_.exec = exec;
    cb_.data = data;
    cb_.channel_end = channel_end;
    cb_.front_out = front_out;
    cb_.pop_out = pop_out;
    cb_.stopping = stopping;
    cb_.wake_fd = out_->wake_fd();
    cb_.kex_timeout_s = timeouts.kex_s;
    cb_.login_timeout_s = timeouts.login_s;
    cb_.idle_timeout_s = timeouts.idle_s;
}

SshSessionHandler::~SshSessionHandler() {
    // First, so that pushers waiting for room are freed and queue handles copied from the client
    // table refuse further messages.
    out_->end();
    for (auto& entry : channel_clients_) {
        SshChannelClient& cc = entry.second;
        // Delivers a last line that had no line end. A channel whose input has already ended has
        // nothing pending and adds nothing.
        cc.lines.finish([&](std::string line) { ssh_inbox_push(*server_, cc.client, std::move(line)); });
    }
    {
        std::lock_guard<std::mutex> g(server_->clients_lock);
        server_->clients.erase(client_id_);
        for (const auto& [channel, cc] : channel_clients_) server_->clients.erase(cc.client);
        // Tested under the same lock as the erasing, so the table cannot change in between. During
        // a stop the status is left as it is.
        if (server_->clients.empty() && !server_->stopping) server_->status = 1;
    }
    // The connection's own number is reported even when it never opened a
    // session channel; a later channel's number after it.
    server_->events.push("disconnect:" + std::to_string(client_id_));
    for (const auto& [channel, cc] : channel_clients_)
        if (cc.client != client_id_) server_->events.push("disconnect:" + std::to_string(cc.client));
}

SshSessionHandler::SshChannelClient* SshSessionHandler::channel_client(std::uint32_t channel) {
    auto it = channel_clients_.find(channel);
    return it == channel_clients_.end() ? nullptr : &it->second;
}

// `whole` is false when the request held more than the texts show (a NUL
// inside the name or password): such a login is refused like a wrong one.
int SshSessionHandler::auth_password(void* ctx, const char* user, const char* password, int whole) {
    auto* self = static_cast<SshSessionHandler*>(ctx);
    if (whole && ssh_login_matches(*self->server_, user, password)) {
        // Given back at login and not at the connection's end, so long sessions do not use up the
        // share meant for pending logins.
        if (self->logging_in_) self->logging_in_->release();
        return 1;
    }
    self->server_->events.push(ssh_authfail_event(user));
    // The event is already out, so only the client's answer is delayed. The sleep holds up this
    // connection's thread alone.
    auto at = self->server_->refusals.refusal_time(std::chrono::steady_clock::now(),
                                                   std::chrono::milliseconds(g_refusal_delay_ms.load()));
    std::this_thread::sleep_until(at);
    return 0;
}

void SshSessionHandler::session_open(void* ctx, std::uint32_t channel) {
    auto* self = static_cast<SshSessionHandler*>(ctx);
    // Connection 5 gives its first channel number 5; a second one opened beside it takes a new
    // number, say 6. Once the first has closed, the next channel is 5 again.
    bool own_number_free = true;
    for (const auto& [n, cc] : self->channel_clients_)
        if (cc.open && cc.client == self->client_id_) own_number_free = false;
    std::uint64_t client = own_number_free ? self->client_id_ : self->server_->next_client_id.fetch_add(1);
    self->channel_clients_[channel].client = client;
    {
        std::lock_guard<std::mutex> g(self->server_->clients_lock);
        // Replaces the entry an earlier channel left under the same number, so messages go to the
        // channel now open.
        self->server_->clients[client] = SshClientEntry{self->out_, channel};
    }
    self->server_->status = 2;
    // Pushed after the table entry is in place, so whoever reads the event can already find the
    // client.
    self->server_->events.push("connect:" + std::to_string(client));
}

void SshSessionHandler::exec(void* ctx, std::uint32_t channel, const char* command, std::size_t n) {
    auto* self = static_cast<SshSessionHandler*>(ctx);
    SshChannelClient* cc = self->channel_client(channel);
    if (!cc) return;
    // A command is one inbox entry, even with line feeds inside; it does not pass through the line
    // splitter.
    ssh_inbox_push(*self->server_, cc->client, text::utf8_lossy(std::string_view(command, n)));
}

void SshSessionHandler::data(void* ctx, std::uint32_t channel, const char* bytes, std::size_t n) {
    auto* self = static_cast<SshSessionHandler*>(ctx);
    SshChannelClient* cc = self->channel_client(channel);
    if (!cc) return;
    // For "ls", CR, LF, "pw" this hands on "ls", drops the empty line at LF and keeps "pw" until
    // more input or the channel's end.
    cc->lines.feed(std::string_view(bytes, n),
                   [&](std::string line) { ssh_inbox_push(*self->server_, cc->client, std::move(line)); });
}

void SshSessionHandler::channel_end(void* ctx, std::uint32_t channel, int closed) {
    auto* self = static_cast<SshSessionHandler*>(ctx);
    SshChannelClient* cc = self->channel_client(channel);
    if (!cc) return;
    // Runs at the end of input as well as at the close; the second time the splitter is empty.
    cc->lines.finish([&](std::string line) { ssh_inbox_push(*self->server_, cc->client, std::move(line)); });
    if (!closed) return;
    // The connection's own number is reported at its end in any case; a
    // later number is kept for its "disconnect:".
    if (cc->client == self->client_id_) {
        // Frees the number for the next channel. The client-table entry stays until that channel
        // replaces it or the handler is destroyed.
        self->channel_clients_.erase(channel);
    } else {
        cc->open = false;
    }
}

int SshSessionHandler::front_out(void* ctx, SshOutKind* kind, std::uint32_t* channel, std::uint32_t* code,
                                 const char** data, std::size_t* n) {
    auto* self = static_cast<SshSessionHandler*>(ctx);
    // The copy in `front_` keeps the returned data pointer valid after the queue's lock is
    // released, until the next call.
    if (!self->out_->front(self->front_)) return 0;
    *kind = self->front_.kind;
    *channel = self->front_.channel;
    *code = self->front_.code;
    *data = self->front_.data.data();
    *n = self->front_.data.size();
    return 1;
}

void SshSessionHandler::pop_out(void* ctx) { static_cast<SshSessionHandler*>(ctx)->out_->pop(); }

int SshSessionHandler::stopping(void* ctx) { return static_cast<SshSessionHandler*>(ctx)->server_->stopping ? 1 : 0; }

}  // namespace tovu::net
