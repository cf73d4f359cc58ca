#include "crypto/sha2.h"

#include <cstdio>
#include <cstdlib>

#include "crypto/openssl_module.h"

namespace tovu::crypto {

namespace {

// A one-shot digest only fails when libcrypto itself is broken (no memory
// for a context, the algorithm missing from the default provider); there
// is no sensible digest to hand back then.
template <std::size_t N>
std::array<std::uint8_t, N> digest(const void* data, std::size_t len) {
    std::array<std::uint8_t, N> out{};
    if (!openssl_ops().digest(static_cast<int>(N * 8), data, len, out.data())) {
        std::fputs("fatal: libcrypto digest failed\n", stderr);
        std::abort();
    }
    return out;
}

}  // namespace

Sha256Digest sha256(std::span<const std::uint8_t> data) { return digest<32>(data.data(), data.size()); }
Sha256Digest sha256(std::string_view data) { return digest<32>(data.data(), data.size()); }
Sha512Digest sha512(std::span<const std::uint8_t> data) { return digest<64>(data.data(), data.size()); }
Sha512Digest sha512(std::string_view data) { return digest<64>(data.data(), data.size()); }

}  // namespace tovu::crypto
