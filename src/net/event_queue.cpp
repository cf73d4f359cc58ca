/*
 * Pushes append under the mutex, and a drain moves all texts out in arrival order, leaving the
 * queue empty.
 */
#include "net/event_queue.h"

namespace tovu::net {

void NetEventQueue::push(std::string text) {
    std::lock_guard<std::mutex> g(lock_);
    // With capacity zero the loop below would pop from an empty deque.
    if (capacity_ == 0) return;
    while (items_.size() >= capacity_) items_.pop_front();
    items_.push_back(std::move(text));
}

std::vector<std::string> NetEventQueue::drain() {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<std::string> out(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    items_.clear();
    return out;
}

std::string NetEventQueue::drain_joined() {
    // drain takes the non-recursive lock itself, so it must not be held here.
    std::vector<std::string> all = drain();
    std::string out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) out.push_back('\n');
        out += all[i];
    }
    return out;
}

std::size_t NetEventQueue::size() const {
    std::lock_guard<std::mutex> g(lock_);
    return items_.size();
}

}  // namespace tovu::net
