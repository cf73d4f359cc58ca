// A process-wide table of model objects (networks, dialog models, behaviour
// trees): a handle is an index, nothing is ever removed, and every use runs
// under the table's lock. A holder that fails (throws) under the lock leaves
// the table unusable: later registrations answer no handle and drop their
// object, and every handle reads as unknown.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "builtins/game/game_args.h"
#include "runtime/poison_mutex.h"

namespace tovu::runtime {

// What a registration answers when the table's lock is unusable.
inline constexpr std::uint64_t kNoHandle = ~std::uint64_t{0};

template <class T>
class AiTable {
public:
    // The new handle, or kNoHandle when the lock is unusable (the item is dropped).
    std::uint64_t insert(T item) {
        auto hold = lock_.guard();
        if (!hold.usable()) return kNoHandle;
        items_.push_back(std::make_unique<T>(std::move(item)));
        return items_.size() - 1;
    }
    // Runs f on the object under the table's lock; `none` for an unknown
    // handle or an unusable lock.
    template <class F, class R>
    R with(double handle, R none, F f) {
        if (!(handle >= 0)) return none;
        auto hold = lock_.guard();
        if (!hold.usable()) return none;
        const std::uint64_t i = game_index(handle);
        if (i >= items_.size()) return none;
        return f(*items_[i]);
    }

private:
    PoisonMutex lock_;
    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace tovu::runtime
