// Bounded first-in first-out channels of transferable values, shared by any
// number of sending and receiving threads. Every blocking wait sleeps in
// slices of at most 20 ms so that cancel flags and deadlines are noticed;
// wake-ups happen after the channel lock is released. Nothing done under the
// lock leaves the queue half-changed, so a lock whose holder failed is used
// as it is.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/cancel.h"
#include "runtime/poison_mutex.h"
#include "runtime/transfer.h"

namespace tovu::runtime {

// One waiting chan_select: registered in every channel it watches, signalled
// by every push and close on them.
class SelectWaiter {
public:
    // Waits until signalled or the time passes, then clears the signal.
    void wait(std::chrono::nanoseconds timeout);
    void signal();

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool ready_ = false;
};

inline constexpr std::uint64_t kMaxChannelCapacity = 65536;

class Channel {
public:
    Channel(std::uint64_t capacity, bool secure) : capacity_(capacity), secure_(secure) {}
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    enum class SendStatus { sent, full, closed, cancelled };
    enum class RecvStatus { value, empty, timeout, closed, cancelled };

    // Consumes the value in every case; a value that is not delivered is
    // wiped first on a secure channel.
    SendStatus send(TransferValue v, bool blocking, const std::atomic<bool>* cancel);
    // Blocking receives wait until a value, a close, the cancel flag or the
    // deadline; a non-blocking one answers empty at once.
    RecvStatus recv(TransferValue& out, bool blocking, std::optional<WaitClock::time_point> deadline,
                    const std::atomic<bool>* cancel);
    // From the send side: no more sends; queued values still drain. From the
    // receive side: the queue is discarded and every send answers closed.
    // True when this call set the flag.
    bool close(bool from_send_side);
    std::uint64_t len();

    void add_waiter(const std::shared_ptr<SelectWaiter>& w);
    void remove_waiter(const SelectWaiter* w);

    std::uint64_t capacity() const { return capacity_; }
    bool secure() const { return secure_; }
    // "<chan cap=N secure=true|false>"
    std::string display_text() const;

    // End counting (ChannelEnd); the last end of a side closes that side.
    void add_end(bool send_side);
    void drop_end(bool send_side);
    std::uint64_t senders();
    std::uint64_t receivers();

private:
    void notify_all_after_close(std::vector<std::shared_ptr<SelectWaiter>> waiters);
    bool close_locked(bool from_send_side, std::deque<TransferValue>& discarded);
    void discard(TransferValue& v) noexcept;

    const std::uint64_t capacity_;
    const bool secure_;
    PoisonMutex mutex_;
    std::deque<TransferValue> queue_;
    std::vector<std::shared_ptr<SelectWaiter>> waiters_;
    std::uint64_t senders_ = 0;
    std::uint64_t receivers_ = 0;
    bool closed_ = false;
    bool receiver_gone_ = false;
    std::condition_variable not_empty_;
    std::condition_variable not_full_;
};

}  // namespace tovu::runtime
