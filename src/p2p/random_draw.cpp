#include "p2p/random_draw.h"

#include <array>
#include <limits>
#include <span>

#include "crypto/random.h"

namespace tovu::p2p {

std::uint64_t random_u64() {
    std::array<std::uint8_t, 8> b{};
    crypto::secure_fill_bytes(b);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | b[static_cast<std::size_t>(i)];
    return v;
}

std::uint64_t random_below(std::uint64_t n) {
    if (n <= 1) return 0;
    // Rejection keeps the draw uniform.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % n;
    for (;;) {
        const std::uint64_t v = random_u64();
        if (v < limit) return v % n;
    }
}

std::chrono::nanoseconds random_duration_between(std::chrono::nanoseconds lower, std::chrono::nanoseconds upper) {
    if (lower >= upper) return lower;
    const auto span_ms = std::chrono::duration_cast<std::chrono::milliseconds>(upper - lower).count();
    return lower + std::chrono::milliseconds(static_cast<std::int64_t>(random_below(static_cast<std::uint64_t>(span_ms) + 1)));
}

}  // namespace tovu::p2p
