/*
 * Checks that memory is zeroed by the direct call and by a destructor, and that SecureBytes is
 * built on the wiping allocator.
 */
#include "codec/wipe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using namespace tovu::codec;

TEST(Wipe, ZeroesTheRange) {
    std::uint8_t buf[10];
    std::memset(buf, 0xAB, sizeof buf);
    wipe_bytes(std::span<std::uint8_t>(buf + 2, 5));
    // The two bytes before the range and the three after it must survive, which catches a wipe
    // that runs over.
    const std::uint8_t want[10] = {0xAB, 0xAB, 0, 0, 0, 0, 0, 0xAB, 0xAB, 0xAB};
    EXPECT_EQ(std::memcmp(buf, want, sizeof buf), 0);
    wipe_bytes(nullptr, 0);  // nothing to do
}

TEST(Wipe, SecureBytesUseTheWipingAllocator) {
    static_assert(std::is_same_v<SecureBytes::allocator_type, WipingAllocator<std::uint8_t>>);
    SecureBytes v(64, 0x5A);
    v.resize(4096, 0x5B);  // growth releases the old block through it
    EXPECT_EQ(v[0], 0x5A);
    EXPECT_EQ(v[4095], 0x5B);
}

TEST(Wipe, FixedBytesWipeOnDestruction) {
    // The storage outlives the object, so its bytes can be read after the destructor ran;
    // placement new needs the alignment.
    alignas(FixedBytes<16>) std::uint8_t storage[sizeof(FixedBytes<16>)];
    auto* f = new (storage) FixedBytes<16>();
    std::memset(f->data, 0xCC, 16);
    f->~FixedBytes<16>();
    for (std::uint8_t b : storage) EXPECT_EQ(b, 0);
}

}  // namespace
