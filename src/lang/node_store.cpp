#include "lang/node_store.h"

#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace tovu::lang::node_store {

namespace {

constexpr std::size_t kClasses = kLargestBlock / 8;
constexpr std::size_t kSlabBytes = std::size_t{64} << 10;

struct FreeBlock {
    FreeBlock* next;
};

struct FreeList {
    FreeBlock* head = nullptr;
    FreeBlock* tail = nullptr;  // the block pushed first, for handing the list over whole

    void push(void* p) noexcept {
        auto* b = static_cast<FreeBlock*>(p);
        b->next = head;
        if (!head) tail = b;
        head = b;
    }
    void* pop() noexcept {
        FreeBlock* b = head;
        head = b->next;
        if (!head) tail = nullptr;
        return b;
    }
    void append(FreeList& other) noexcept {  // takes every block of `other`
        if (!other.head) return;
        other.tail->next = head;
        if (!head) tail = other.tail;
        head = other.head;
        other.head = other.tail = nullptr;
    }
};

struct Slab {
    char* next = nullptr;
    std::size_t left = 0;
};

// Blocks of threads that ended, and every slab (reachable to the end, so
// that a leak checker sees none lost). Never destroyed: a thread may end, or
// a tree be freed, during static destruction.
struct Shared {
    std::mutex mutex;
    std::array<FreeList, kClasses> lists{};
    std::array<std::atomic<bool>, kClasses> filled{};
    std::vector<char*> slabs;
    // What threads that ended left of their slabs (each with room for a
    // block of any size): without it, every thread that builds one node
    // (every isolate) would leave most of a slab unused for good.
    std::vector<Slab> spare;
    Slab slab;  // for threads whose own store is gone
};

Shared& shared() {
    static Shared* s = new Shared;
    return *s;
}

// A spare or fresh slab for `slab`; the shared mutex is held.
void refill(Shared& s, Slab& slab) {
    if (!s.spare.empty()) {
        slab = s.spare.back();
        s.spare.pop_back();
        return;
    }
    slab.next = static_cast<char*>(::operator new(kSlabBytes));
    slab.left = kSlabBytes;
    s.slabs.push_back(slab.next);
}

void* cut(Slab& slab, std::size_t bytes) noexcept {
    void* p = slab.next;
    slab.next += bytes;
    slab.left -= bytes;
    return p;
}

struct Local {
    std::array<FreeList, kClasses> lists{};
    Slab slab;
    ~Local();
};

// Set once this thread's store is destroyed (trivial, so still readable).
thread_local bool t_local_gone = false;
thread_local Local t_local;

Local::~Local() {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    for (std::size_t c = 0; c < kClasses; ++c) {
        if (!lists[c].head) continue;
        s.lists[c].append(lists[c]);
        s.filled[c].store(true, std::memory_order_relaxed);
    }
    if (slab.left >= kLargestBlock) s.spare.push_back(slab);
    t_local_gone = true;
}

std::size_t class_of(std::size_t size) { return (size + 7) / 8 - 1; }

void* allocate_shared(std::size_t c) {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    if (s.lists[c].head) return s.lists[c].pop();
    const std::size_t bytes = (c + 1) * 8;
    if (s.slab.left < bytes) refill(s, s.slab);
    return cut(s.slab, bytes);
}

}  // namespace

void* allocate(std::size_t size) {
    const std::size_t c = class_of(size);
    if (t_local_gone) return allocate_shared(c);
    Local& local = t_local;
    FreeList& list = local.lists[c];
    if (list.head) return list.pop();
    Shared& s = shared();
    if (s.filled[c].load(std::memory_order_relaxed)) {
        std::lock_guard lock(s.mutex);
        list.append(s.lists[c]);
        s.filled[c].store(false, std::memory_order_relaxed);
        if (list.head) return list.pop();
    }
    const std::size_t bytes = (c + 1) * 8;
    if (local.slab.left < bytes) {
        std::lock_guard lock(s.mutex);
        refill(s, local.slab);
    }
    return cut(local.slab, bytes);
}

void release(void* block, std::size_t size) noexcept {
    const std::size_t c = class_of(size);
    if (t_local_gone) {
        Shared& s = shared();
        std::lock_guard lock(s.mutex);
        s.lists[c].push(block);
        s.filled[c].store(true, std::memory_order_relaxed);
        return;
    }
    t_local.lists[c].push(block);
}

}  // namespace tovu::lang::node_store
