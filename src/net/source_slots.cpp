#include "net/source_slots.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace tovu::net {

SourceSlots::Slot::~Slot() {
    if (owner_) owner_->forget(key_);
}

void SourceSlots::Slot::release() {
    if (owner_) owner_->release(key_);
}

void SourceSlots::give_back_locked(Place& p) {
    if (!p.holds) return;
    p.holds = false;
    --held_total_;
    auto it = held_.find(p.source);
    if (it != held_.end() && --it->second == 0) held_.erase(it);
}

SourceSlots::Place* SourceSlots::oldest_waiting_locked(const std::string* source,
                                                      std::chrono::steady_clock::time_point before) {
    for (auto& [k, p] : places_)
        if (p.holds && p.fd >= 0 && p.since <= before && (!source || p.source == *source)) return &p;
    return nullptr;
}

void SourceSlots::end_locked(Place& p) {
    ::shutdown(p.fd, SHUT_RDWR);
    give_back_locked(p);
}

std::unique_ptr<SourceSlots::Slot> SourceSlots::take(const std::string& source, int fd) {
    std::uint64_t key = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        const auto now = std::chrono::steady_clock::now();
        auto found = held_.find(source);
        if (found != held_.end() && found->second >= per_source_) {
            if (fd < 0) return nullptr;
            // The address's oldest stale connection makes room; with none,
            // its connections are all under way and the newcomer joins them.
            if (Place* stale = oldest_waiting_locked(&source, now - fresh_)) end_locked(*stale);
        }
        if (held_total_ >= total_) {
            // The oldest waiting connection that can be ended makes room.
            Place* oldest = fd >= 0 ? oldest_waiting_locked(nullptr, std::chrono::steady_clock::time_point::max())
                                    : nullptr;
            if (!oldest) return nullptr;
            end_locked(*oldest);
        }
        Place p;
        p.source = source;
        p.since = now;
        if (fd >= 0) p.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        key = next_key_++;
        places_.emplace(key, std::move(p));
        ++held_[source];
        ++held_total_;
    }
    return std::make_unique<Slot>(shared_from_this(), key);
}

void SourceSlots::end_stale(std::chrono::steady_clock::time_point now) {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<std::string> over;
    for (const auto& [source, count] : held_)
        if (count > per_source_) over.push_back(source);
    for (const std::string& source : over)
        for (auto it = held_.find(source); it != held_.end() && it->second > per_source_; it = held_.find(source)) {
            Place* stale = oldest_waiting_locked(&source, now - fresh_);
            if (!stale) break;
            end_locked(*stale);
        }
}

void SourceSlots::release(std::uint64_t key) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = places_.find(key);
    if (it != places_.end()) give_back_locked(it->second);
}

void SourceSlots::forget(std::uint64_t key) {
    int fd = -1;
    {
        std::lock_guard<std::mutex> g(lock_);
        auto it = places_.find(key);
        if (it == places_.end()) return;
        give_back_locked(it->second);
        fd = it->second.fd;
        places_.erase(it);
    }
    if (fd >= 0) ::close(fd);
}

std::size_t SourceSlots::held(const std::string& source) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = held_.find(source);
    return it == held_.end() ? 0 : it->second;
}

std::size_t SourceSlots::held_total() {
    std::lock_guard<std::mutex> g(lock_);
    return held_total_;
}

void SourceSlots::set_total(std::size_t total) {
    std::lock_guard<std::mutex> g(lock_);
    total_ = total;
}

void SourceSlots::end_waiting() {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& [k, p] : places_)
        if (p.holds && p.fd >= 0) ::shutdown(p.fd, SHUT_RDWR);
}

void SourceSlots::wake_all() {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& [k, p] : places_)
        if (p.fd >= 0) ::shutdown(p.fd, SHUT_RD);
}

}  // namespace tovu::net
