// A bounded multi-producer channel: senders are counted handles (the last
// one gone disconnects the channel), the receiver going away makes every
// send fail, and a receiver can be told to stop by a separate close token
// whose drop wakes it, so the writer waits on its queue and its stop order
// in one wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tovu::p2p {

// Moves items between threads through one ChannelCore, which senders, receiver and close token
// share and whose mutex guards the queue, the sender count and both flags. make_channel creates
// the core and hands out the handles. try_send and send_for push an item and signal readable, on
// which recv_until waits; recv_until pops one and signals writable, on which send_for waits.
// Losing the last sender or the close token wakes readable, and losing the receiver wakes
// writable, so a waiting thread learns that its other end has gone.
enum class SendStatus { Sent, Full, Disconnected };
enum class RecvStatus { Item, Timeout, Disconnected, Closed };

template <class T>
struct ChannelCore {
    explicit ChannelCore(std::size_t cap) : capacity(cap) {}
    std::mutex mu;
    std::condition_variable readable;
    std::condition_variable writable;
    std::deque<T> items;
    std::size_t capacity;
    std::size_t senders = 0;
    bool receiver_alive = true;
    bool closed = false;  // the close token was dropped
};

template <class T>
class ChannelSender {
public:
    ChannelSender() = default;
    explicit ChannelSender(std::shared_ptr<ChannelCore<T>> core) : core_(std::move(core)) { attach(); }
    ChannelSender(const ChannelSender& o) : core_(o.core_) { attach(); }
    ChannelSender& operator=(const ChannelSender& o) {
        // Without this test, detach would clear core_ before it is copied from.
        if (this != &o) {
            detach();
            core_ = o.core_;
            attach();
        }
        return *this;
    }
    // The count travels with the handle: o is left empty and its destructor subtracts nothing.
    // Calling attach here would count one sender twice, and the channel would never disconnect.
    ChannelSender(ChannelSender&& o) noexcept : core_(std::move(o.core_)) {}
    ChannelSender& operator=(ChannelSender&& o) noexcept {
        if (this != &o) {
            detach();
            core_ = std::move(o.core_);
        }
        return *this;
    }
    ~ChannelSender() { detach(); }

    // Never waits; the value is consumed only when sent.
    SendStatus try_send(T& value) const {
        if (!core_) return SendStatus::Disconnected;
        std::lock_guard lock(core_->mu);
        if (!core_->receiver_alive || core_->closed) return SendStatus::Disconnected;
        if (core_->items.size() >= core_->capacity) return SendStatus::Full;
        core_->items.push_back(std::move(value));
        core_->readable.notify_one();
        return SendStatus::Sent;
    }
    // Waits up to `limit` for room.
    template <class Rep, class Period>
    SendStatus send_for(T& value, std::chrono::duration<Rep, Period> limit) const {
        if (!core_) return SendStatus::Disconnected;
        std::unique_lock lock(core_->mu);
        const bool room = core_->writable.wait_for(lock, limit, [&] {
            return !core_->receiver_alive || core_->items.size() < core_->capacity;
        });
        // Tested before room, because the wait also succeeds when the receiver goes. On Full and
        // Disconnected the value stays with the caller.
        if (!core_->receiver_alive) return SendStatus::Disconnected;
        if (!room) return SendStatus::Full;
        core_->items.push_back(std::move(value));
        core_->readable.notify_one();
        return SendStatus::Sent;
    }

private:
    void attach() {
        if (!core_) return;
        std::lock_guard lock(core_->mu);
        ++core_->senders;
    }
    void detach() {
        if (!core_) return;
        {
            // The inner block releases the lock before core_.reset(), which may destroy the core
            // and the mutex in it.
            std::lock_guard lock(core_->mu);
            if (--core_->senders == 0) core_->readable.notify_all();
        }
        core_.reset();
    }
    std::shared_ptr<ChannelCore<T>> core_;
};

template <class T>
class ChannelReceiver {
public:
    ChannelReceiver() = default;
    explicit ChannelReceiver(std::shared_ptr<ChannelCore<T>> core) : core_(std::move(core)) {}
    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&& o) noexcept {
        if (this != &o) {
            release();
            core_ = std::move(o.core_);
        }
        return *this;
    }
    ~ChannelReceiver() { release(); }

    // Queued items come before disconnection; a dropped close token comes
    // before everything.
    RecvStatus recv_until(T& out, std::optional<std::chrono::steady_clock::time_point> deadline) {
        if (!core_) return RecvStatus::Disconnected;
        std::unique_lock lock(core_->mu);
        auto ready = [&] { return core_->closed || !core_->items.empty() || core_->senders == 0; };
        if (deadline) {
            // wait_until returns what ready says at the deadline, so an item that came in at the
            // last moment is still taken.
            if (!core_->readable.wait_until(lock, *deadline, ready)) return RecvStatus::Timeout;
        } else {
            core_->readable.wait(lock, ready);
        }
        if (core_->closed) return RecvStatus::Closed;
        if (core_->items.empty()) return RecvStatus::Disconnected;
        out = std::move(core_->items.front());
        core_->items.pop_front();
        core_->writable.notify_one();
        return RecvStatus::Item;
    }
    // A deadline of now turns the wait into a single check: an empty queue with live senders gives
    // Timeout.
    RecvStatus try_recv(T& out) { return recv_until(out, std::chrono::steady_clock::now()); }
    void release() {
        if (!core_) return;
        {
            std::lock_guard lock(core_->mu);
            core_->receiver_alive = false;
            // Runs item destructors under the lock, so they must not use this channel, or they
            // would lock the same mutex again.
            core_->items.clear();
            core_->writable.notify_all();
        }
        core_.reset();
    }
    explicit operator bool() const { return core_ != nullptr; }

private:
    std::shared_ptr<ChannelCore<T>> core_;
};

// Dropping the token stops the receiver of its channel.
template <class T>
class CloseToken {
public:
    explicit CloseToken(std::shared_ptr<ChannelCore<T>> core) : core_(std::move(core)) {}
    CloseToken(const CloseToken&) = delete;
    CloseToken& operator=(const CloseToken&) = delete;
    ~CloseToken() {
        // Needs a non-null core, unlike the other handles. The flag is set under the lock so that
        // a receiver between its check and its sleep cannot miss the wake-up.
        std::lock_guard lock(core_->mu);
        core_->closed = true;
        core_->readable.notify_all();
    }

private:
    std::shared_ptr<ChannelCore<T>> core_;
};

template <class T>
struct Channel {
    ChannelSender<T> sender;
    ChannelReceiver<T> receiver;
    // Null unless make_channel was asked for a token.
    std::unique_ptr<CloseToken<T>> close;
};

template <class T>
Channel<T> make_channel(std::size_t capacity, bool with_close_token = false) {
    auto core = std::make_shared<ChannelCore<T>>(capacity);
    Channel<T> c;
    c.sender = ChannelSender<T>(core);
    if (with_close_token) c.close = std::make_unique<CloseToken<T>>(core);
    // The core is moved last, since the lines above still copy it. The sender count is 1 here: the
    // temporary counted itself, and moving it into c.sender changed nothing.
    c.receiver = ChannelReceiver<T>(std::move(core));
    return c;
}

}  // namespace tovu::p2p
