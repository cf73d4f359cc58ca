/*
 * Serves random bytes from a process-wide replaceable fill function, or from the operating system
 * when none is installed; os_random_bytes skips the replacement.
 */
#include "crypto/random.h"

#include <atomic>

#include "platform/atomic_file.h"

namespace tovu::crypto {

namespace {
std::atomic<FillFn> g_fill{nullptr};
}

void secure_fill_bytes(std::span<std::uint8_t> out) {
    if (out.empty()) return;
    // Loaded once, so the test and the call use the same pointer even if another thread swaps it
    // in between.
    FillFn fn = g_fill.load(std::memory_order_seq_cst);
    if (fn) {
        fn(out.data(), out.size());
        return;
    }
    platform::os_random_fill(out.data(), out.size());
}

FillFn install_random_source(FillFn fn) { return g_fill.exchange(fn, std::memory_order_seq_cst); }

std::uint8_t random_u8() {
    std::uint8_t b;
    secure_fill_bytes(std::span<std::uint8_t>(&b, 1));
    return b;
}

std::uint32_t random_u32() {
    std::uint8_t b[4];
    secure_fill_bytes(b);
    // Widening before the shift keeps b[3] << 24 out of signed int. Bytes 01 02 00 00 give 513.
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::array<std::uint8_t, 32> random_bytes32() {
    std::array<std::uint8_t, 32> out;
    secure_fill_bytes(out);
    return out;
}

void os_random_bytes(std::span<std::uint8_t> out) {
    if (!out.empty()) platform::os_random_fill(out.data(), out.size());
}

}  // namespace tovu::crypto
