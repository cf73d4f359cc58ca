#include "runtime/shared_store.h"

#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace tovu::runtime {

namespace {

struct Store {
    std::shared_mutex mutex;
    std::atomic<bool> poisoned{false};
    std::map<std::string, std::shared_ptr<const TransferValue>, std::less<>> entries;
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

bool shared_store_put(const std::string& key, TransferValue value) {
    Store& s = store();
    auto stored = std::make_shared<const TransferValue>(std::move(value));
    std::unique_lock<std::shared_mutex> lk(s.mutex);
    // A put that failed half-way leaves the map unusable: later puts are
    // dropped and lookups find nothing.
    if (s.poisoned.load()) return false;
    try {
        return s.entries.emplace(key, std::move(stored)).second;
    } catch (...) {
        s.poisoned.store(true);
        throw;
    }
}

std::shared_ptr<const TransferValue> shared_store_get(std::string_view key) {
    Store& s = store();
    std::shared_lock<std::shared_mutex> lk(s.mutex);
    if (s.poisoned.load()) return nullptr;
    auto it = s.entries.find(key);
    return it == s.entries.end() ? nullptr : it->second;
}

}  // namespace tovu::runtime
