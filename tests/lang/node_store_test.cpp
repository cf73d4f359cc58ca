#include "lang/node_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

namespace store = tovu::lang::node_store;

TEST(NodeStore, BlocksAreDistinctAlignedAndKeepTheirBytes) {
    for (std::size_t size : {std::size_t{1}, std::size_t{8}, std::size_t{104}, store::kLargestBlock}) {
        std::vector<unsigned char*> blocks;
        // More than one slab's worth, so that slab boundaries are crossed.
        const std::size_t count = (std::size_t{3} << 16) / size + 3;
        for (std::size_t i = 0; i < count; ++i) {
            auto* p = static_cast<unsigned char*>(store::allocate(size));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << size;
            std::memset(p, static_cast<int>(i & 0xFF), size);
            blocks.push_back(p);
        }
        std::set<unsigned char*> seen(blocks.begin(), blocks.end());
        EXPECT_EQ(seen.size(), blocks.size()) << size;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            for (std::size_t b = 0; b < size; ++b)
                ASSERT_EQ(blocks[i][b], static_cast<unsigned char>(i & 0xFF)) << size << " block " << i;
        }
        for (unsigned char* p : blocks) store::release(p, size);
    }
}

TEST(NodeStore, ReleasedBlocksAreReusedBySizeClass) {
    void* a = store::allocate(48);
    store::release(a, 48);
    void* other = store::allocate(56);  // another class: not the block just freed
    EXPECT_NE(other, a);
    EXPECT_EQ(store::allocate(41), a);  // 41 bytes round up to the same class as 48
    store::release(a, 48);
    store::release(other, 56);
}

TEST(NodeStore, AThreadThatEndsHandsItsFreeBlocksOver) {
    // A size no other test here uses, so this thread's list of it is empty.
    constexpr std::size_t kSize = 200;
    std::set<void*> freed;
    std::thread worker([&] {
        std::vector<void*> mine;
        for (int i = 0; i < 100; ++i) mine.push_back(store::allocate(kSize));
        for (void* p : mine) {
            freed.insert(p);
            store::release(p, kSize);
        }
    });
    worker.join();
    std::vector<void*> again;
    for (int i = 0; i < 100; ++i) again.push_back(store::allocate(kSize));
    for (void* p : again) EXPECT_TRUE(freed.count(p)) << "a block the ended thread freed is not reused";
    for (void* p : again) store::release(p, kSize);
}

// Threads that each build a few nodes and end (isolates do) share the rest
// of a slab instead of leaving it behind.
TEST(NodeStore, AThreadThatEndsHandsTheRestOfItsSlabOver) {
    constexpr std::size_t kSize = 248;
    char* first = nullptr;
    std::thread([&] { first = static_cast<char*>(store::allocate(kSize)); }).join();
    bool inside = false;
    std::thread([&] {
        // Blocks other threads freed come first; then the slab left over.
        std::vector<void*> taken;
        for (int i = 0; i < 100000 && !inside; ++i) {
            char* p = static_cast<char*>(store::allocate(kSize));
            taken.push_back(p);
            inside = p > first && p < first + (std::size_t{64} << 10);
        }
        for (void* p : taken) store::release(p, kSize);
    }).join();
    EXPECT_TRUE(inside) << "the next thread took a slab of its own";
    store::release(first, kSize);
}

}  // namespace
