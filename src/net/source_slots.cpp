#include "net/source_slots.h"

namespace tovu::net {

void SourceSlots::Slot::release() {
    if (!owner_) return;
    owner_->give_back(source_);
    owner_.reset();
}

std::unique_ptr<SourceSlots::Slot> SourceSlots::take(const std::string& source) {
    {
        std::lock_guard<std::mutex> g(lock_);
        std::size_t& n = held_[source];
        if (n >= per_source_) return nullptr;
        ++n;
    }
    return std::make_unique<Slot>(shared_from_this(), source);
}

std::size_t SourceSlots::held(const std::string& source) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = held_.find(source);
    return it == held_.end() ? 0 : it->second;
}

void SourceSlots::give_back(const std::string& source) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = held_.find(source);
    if (it == held_.end()) return;
    if (--it->second == 0) held_.erase(it);
}

}  // namespace tovu::net
