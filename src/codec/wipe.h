// Byte buffers that are overwritten with zeros before their memory goes
// back to the allocator, for key material and decoded secrets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovu::codec {

// Overwrites n bytes at p with zeros; the stores are kept even when the
// memory is about to be freed.
void wipe_bytes(void* p, std::size_t n) noexcept;
inline void wipe_bytes(std::span<std::uint8_t> s) noexcept { wipe_bytes(s.data(), s.size()); }

// Allocator that wipes every block it releases, including the old block when
// a vector grows.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        wipe_bytes(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

// Owned bytes that are wiped when released.
using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// Exactly W bytes, wiped on destruction (fixed-size key arguments).
template <std::size_t W>
struct FixedBytes {
    std::uint8_t data[W] = {};
    FixedBytes() = default;
    FixedBytes(const FixedBytes&) = default;
    FixedBytes& operator=(const FixedBytes&) = default;
    ~FixedBytes() { wipe_bytes(data, W); }
    std::span<const std::uint8_t, W> span() const { return std::span<const std::uint8_t, W>(data, W); }
    std::span<std::uint8_t, W> span() { return std::span<std::uint8_t, W>(data, W); }
    static constexpr std::size_t size() { return W; }
};

}  // namespace tovu::codec
