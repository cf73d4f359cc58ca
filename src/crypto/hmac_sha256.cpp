/*
 * Computes HMAC by building the padded inner and outer messages in memory and hashing each in one
 * call. The text overload only reinterprets its arguments as bytes and forwards them to the span
 * overload.
 */
#include "crypto/hmac_sha256.h"

#include <array>
#include <vector>

namespace tovu::crypto {

Sha256Digest hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
    constexpr std::size_t kBlock = 64;
    // Zero-filled, so a short or empty key is already padded to the block size. A key of exactly
    // 64 bytes is used as it is; one of 65 is replaced by its 32-byte digest and 32 zeros.
    std::array<std::uint8_t, kBlock> k{};
    if (key.size() > kBlock) {
        const Sha256Digest short_key = sha256(key);
        std::copy(short_key.begin(), short_key.end(), k.begin());
    } else {
        std::copy(key.begin(), key.end(), k.begin());
    }
    // Holds the whole message after the pad, so memory use grows with message size.
    std::vector<std::uint8_t> inner(kBlock + message.size());
    for (std::size_t i = 0; i < kBlock; ++i) inner[i] = static_cast<std::uint8_t>(k[i] ^ 0x36u);
    std::copy(message.begin(), message.end(), inner.begin() + kBlock);
    const Sha256Digest inner_digest = sha256(std::span<const std::uint8_t>(inner));
    std::array<std::uint8_t, kBlock + 32> outer{};
    for (std::size_t i = 0; i < kBlock; ++i) outer[i] = static_cast<std::uint8_t>(k[i] ^ 0x5cu);
    std::copy(inner_digest.begin(), inner_digest.end(), outer.begin() + kBlock);
    return sha256(std::span<const std::uint8_t>(outer));
}

Sha256Digest hmac_sha256(std::string_view key, std::string_view message) {
    const auto bytes = [](std::string_view s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    return hmac_sha256(bytes(key), bytes(message));
}

}  // namespace tovu::crypto
