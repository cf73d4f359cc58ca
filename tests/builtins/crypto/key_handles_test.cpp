/*
 * Tests the random handle texts and the table that owns key objects under them. Registering a key
 * draws 16 bytes, spells them as 32 lowercase hex digits and files the key under that text,
 * drawing again if it is already taken. A key type that counts its live instances shows that the
 * table destroys what it owns.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/handle_id.h"
#include "builtins/crypto/key_handles.h"

namespace tovu::runtime {
namespace {

bool all_lower_hex(const std::string& s) {
    for (char c : s)
        if (!std::strchr("0123456789abcdef", c) || c == '\0') return false;
    return true;
}

TEST(HandleId, ThirtyTwoLowerHexDigitsFromSixteenBytes) {
    auto fill = [](std::uint8_t* b, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(0xA0 + i);
    };
    EXPECT_EQ(new_handle_id(fill), "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    std::string real = new_handle_id();
    EXPECT_EQ(real.size(), 32u);
    EXPECT_TRUE(all_lower_hex(real));
    EXPECT_NE(real, new_handle_id());
}

struct CountedKey : KeyObject {
    explicit CountedKey(int* live) : live_(live) { ++*live_; }
    ~CountedKey() override { --*live_; }
    int* live_;
};

TEST(KeyHandles, TwoRegistrationsGiveTwoEntries) {
    int live = 0;
    HandleTable table;
    std::string a = register_key_handle(table, 1, std::make_unique<CountedKey>(&live));
    std::string b = register_key_handle(table, 3, std::make_unique<CountedKey>(&live));
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_TRUE(all_lower_hex(a) && all_lower_hex(b));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(find_key_handle(table, a)->kind, 1);
    EXPECT_EQ(find_key_handle(table, b)->kind, 3);
    EXPECT_EQ(find_key_handle(table, "nope"), nullptr);
    EXPECT_EQ(live, 2);
    table.clear();
    EXPECT_EQ(live, 0);
}

// The first two draws repeat; the clash must be skipped, not overwrite.
TEST(KeyHandles, ClashingTextIsDrawnAgain) {
    // Static, so that the lambda can reach it without a capture; zeroed below so a repeated run
    // starts afresh.
    static int calls;
    calls = 0;
    auto fill = [](std::uint8_t* b, std::size_t n) {
        std::memset(b, calls < 2 ? 0x11 : 0x22, n);
        ++calls;
    };
    // Declared before the table so that it outlives it: the keys still held at the end decrement
    // it as they are destroyed.
    int live = 0;
    HandleTable table;
    std::string a = register_key_handle(table, 0, std::make_unique<CountedKey>(&live), fill);
    std::string b = register_key_handle(table, 0, std::make_unique<CountedKey>(&live), fill);
    EXPECT_EQ(a, std::string(32, '1'));
    EXPECT_EQ(b, std::string(32, '2'));
    // One draw for a, then two for b: the clashing 11 bytes and the free 22 bytes.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(live, 2);
}

}  // namespace
}  // namespace tovu::runtime
