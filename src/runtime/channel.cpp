/*
 * Passes values through a bounded queue under one mutex, between counted send and receive ends.
 * ChannelEnd objects raise and lower the counts, and when the last end of a side goes, drop_end
 * closes that side just as an explicit close would. Closing the send side leaves queued values to
 * be received, while closing the receive side discards them. Threads and select waiters are woken
 * after the locked block, and secure channels wipe the values they drop.
 */
#include "runtime/channel.h"

#include <algorithm>

#include "codec/wipe.h"

namespace tovu::runtime {

std::string Channel::display_text() const {
    return "<chan cap=" + std::to_string(capacity_) + " secure=" + (secure_ ? "true" : "false") + ">";
}

// ---- transferable values ----

void transfer_wipe(TransferValue& v) noexcept {
    // A work list instead of recursion: messages may nest arbitrarily deep.
    std::vector<TransferValue*> work{&v};
    while (!work.empty()) {
        TransferValue* t = work.back();
        work.pop_back();
        // Only the bytes of the text change and no items vector is resized, so the pointers in the
        // work list stay valid.
        if (t->kind == TransferValue::Str) codec::wipe_bytes(t->text.data(), t->text.size());
        for (TransferValue& item : t->items) work.push_back(&item);
    }
}

// ---- channel ends ----

ChannelEnd::ChannelEnd(std::shared_ptr<Channel> ch, Side side) : ch_(std::move(ch)), side_(ch_ ? side : None) {
    if (ch_ && side_ != None) ch_->add_end(side_ == Send);
}

ChannelEnd::ChannelEnd(const ChannelEnd& o) : ch_(o.ch_), side_(o.side_) {
    if (ch_ && side_ != None) ch_->add_end(side_ == Send);
}

ChannelEnd& ChannelEnd::operator=(const ChannelEnd& o) {
    if (this != &o) {
        // The copy registers its end before the move releases the old one. Between two ends of the
        // same side of one channel the count therefore never touches zero, which would close the
        // channel.
        ChannelEnd copy(o);
        *this = std::move(copy);
    }
    return *this;
}

ChannelEnd& ChannelEnd::operator=(ChannelEnd&& o) noexcept {
    if (this != &o) {
        release();
        ch_ = std::move(o.ch_);
        side_ = o.side_;
        // The end changes hands without touching the channel's count; a source left with a side
        // would no longer match what it owns.
        o.side_ = None;
    }
    return *this;
}

void ChannelEnd::release() noexcept {
    if (ch_ && side_ != None) ch_->drop_end(side_ == Send);
    ch_.reset();
    side_ = None;
}

// ---- select waiters ----

void SelectWaiter::wait(std::chrono::nanoseconds timeout) {
    std::unique_lock<std::mutex> lk(m_);
    // A signal that came before the wait is remembered in ready_ and ends it at once, and several
    // such signals count as one. The caller isn't told whether a signal or the timeout ended the
    // wait.
    if (!ready_ && timeout.count() > 0) cv_.wait_for(lk, timeout, [this] { return ready_; });
    ready_ = false;
}

void SelectWaiter::signal() {
    {
        std::lock_guard<std::mutex> lk(m_);
        ready_ = true;
    }
    cv_.notify_one();
}

// ---- channel ----

Channel::~Channel() {
    if (secure_)
        for (TransferValue& v : queue_) transfer_wipe(v);
}

void Channel::discard(TransferValue& v) noexcept {
    if (secure_) transfer_wipe(v);
}

Channel::SendStatus Channel::send(TransferValue v, bool blocking, const std::atomic<bool>* cancel) {
    std::vector<std::shared_ptr<SelectWaiter>> to_wake;
    SendStatus status = SendStatus::closed;
    {
        auto g = mutex_.guard();
        if (!closed_) {
            if (blocking) {
                // Room is tested before the cancel flag, so a value that fits is sent even after a
                // cancel. With capacity 2 and two values queued, the sender waits until a recv
                // leaves one. If the receiving side goes meanwhile, the loop ends with status
                // still closed.
                while (!receiver_gone_) {
                    if (queue_.size() < capacity_) { status = SendStatus::sent; break; }
                    if (cancel && cancel->load(std::memory_order_relaxed)) { status = SendStatus::cancelled; break; }
                    not_full_.wait_for(g.lock(), kWaitSlice);
                    if (closed_) break;
                }
            } else if (!receiver_gone_) {
                status = queue_.size() < capacity_ ? SendStatus::sent : SendStatus::full;
            }
        }
        if (status == SendStatus::sent) {
            queue_.push_back(std::move(v));
            // The copied shared pointers keep each waiter alive until it is signalled, even if
            // remove_waiter runs in between.
            to_wake = waiters_;
        }
    }
    if (status != SendStatus::sent) {
        // Only a successful send moves from v, so here it still holds the whole message.
        discard(v);
        return status;
    }
    not_empty_.notify_one();
    for (const auto& w : to_wake) w->signal();
    return status;
}

Channel::RecvStatus Channel::recv(TransferValue& out, bool blocking, std::optional<WaitClock::time_point> deadline,
                                  const std::atomic<bool>* cancel) {
    RecvStatus status = RecvStatus::closed;
    // The taken value replaces `out` only after the lock is released: what
    // `out` held may own an end of this very channel.
    TransferValue taken;
    {
        auto g = mutex_.guard();
        for (;;) {
            // The queue is looked at before the flags, the cancel and the deadline. After three
            // sends and a close of the send side, three calls still get values and the fourth
            // answers closed.
            if (!queue_.empty()) {
                taken = std::move(queue_.front());
                queue_.pop_front();
                status = RecvStatus::value;
                break;
            }
            if (closed_ || receiver_gone_) { status = RecvStatus::closed; break; }
            if (!blocking) { status = RecvStatus::empty; break; }
            if (cancel && cancel->load(std::memory_order_relaxed)) { status = RecvStatus::cancelled; break; }
            const auto slice = next_wait_slice(deadline);
            if (slice.count() == 0) { status = RecvStatus::timeout; break; }
            not_empty_.wait_for(g.lock(), slice);
        }
    }
    if (status == RecvStatus::value) {
        not_full_.notify_one();
        out = std::move(taken);
    }
    return status;
}

bool Channel::close_locked(bool from_send_side, std::deque<TransferValue>& discarded) {
    bool& flag = from_send_side ? closed_ : receiver_gone_;
    const bool was_clear = !flag;
    flag = true;
    // The values go to the caller, who destroys them after unlocking: one of them may own an end
    // of this channel, whose release takes the same mutex.
    if (!from_send_side) discarded.swap(queue_);
    return was_clear;
}

void Channel::notify_all_after_close(std::vector<std::shared_ptr<SelectWaiter>> waiters) {
    // A close concerns every blocked thread, so waking just one, as a send or recv does, would
    // leave the others to find out at the end of their slice.
    not_empty_.notify_all();
    not_full_.notify_all();
    for (const auto& w : waiters) w->signal();
}

bool Channel::close(bool from_send_side) {
    std::deque<TransferValue> discarded;
    std::vector<std::shared_ptr<SelectWaiter>> to_wake;
    bool changed = false;
    {
        auto g = mutex_.guard();
        changed = close_locked(from_send_side, discarded);
        to_wake = waiters_;
    }
    for (TransferValue& v : discarded) discard(v);
    discarded.clear();
    notify_all_after_close(std::move(to_wake));
    return changed;
}

std::uint64_t Channel::len() {
    auto g = mutex_.guard();
    return queue_.size();
}

void Channel::add_waiter(const std::shared_ptr<SelectWaiter>& w) {
    auto g = mutex_.guard();
    waiters_.push_back(w);
}

void Channel::remove_waiter(const SelectWaiter* w) {
    auto g = mutex_.guard();
    std::erase_if(waiters_, [w](const std::shared_ptr<SelectWaiter>& p) { return p.get() == w; });
}

void Channel::add_end(bool send_side) {
    auto g = mutex_.guard();
    ++(send_side ? senders_ : receivers_);
}

void Channel::drop_end(bool send_side) {
    std::deque<TransferValue> discarded;
    std::vector<std::shared_ptr<SelectWaiter>> to_wake;
    bool closed_now = false;
    {
        auto g = mutex_.guard();
        std::uint64_t& count = send_side ? senders_ : receivers_;
        // Without the test an unsigned count of 0 would wrap to its maximum and the side would not
        // close here.
        if (count > 0) --count;
        if (count == 0) {
            closed_now = close_locked(send_side, discarded);
            to_wake = waiters_;
        }
    }
    for (TransferValue& v : discarded) discard(v);
    discarded.clear();
    // If close already shut this side, close_locked reports no change and nobody is woken a second
    // time.
    if (closed_now) notify_all_after_close(std::move(to_wake));
}

std::uint64_t Channel::senders() {
    auto g = mutex_.guard();
    return senders_;
}

std::uint64_t Channel::receivers() {
    auto g = mutex_.guard();
    return receivers_;
}

}  // namespace tovu::runtime
