/*
 * Computes SipHash-2-4 over a byte span and supplies the key for it. Whole 8-byte words go through
 * two rounds apiece, then a tail word holding the leftover bytes and the length, then four closing
 * rounds. The constructor draws its key from random bytes, so the same input hashes differently
 * under two KeyedHash objects unless one is a copy of the other.
 */
#include "p2p/keyed_hash.h"

#include "crypto/random.h"

namespace tovu::p2p {

namespace {

inline std::uint64_t sip_rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = sip_rotl(v1, 13);
    v1 ^= v0;
    v0 = sip_rotl(v0, 32);
    v2 += v3;
    v3 = sip_rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = sip_rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = sip_rotl(v1, 17);
    v1 ^= v2;
    v2 = sip_rotl(v2, 32);
}

// Little-endian on any host. n must be at most 8, since a ninth byte would need a shift by 64.
std::uint64_t sip_load(const std::uint8_t* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return v;
}

}  // namespace

std::uint64_t siphash24(const std::array<std::uint64_t, 2>& key, std::span<const std::uint8_t> data) {
    std::uint64_t v0 = 0x736f6d6570736575ull ^ key[0];
    std::uint64_t v1 = 0x646f72616e646f6dull ^ key[1];
    std::uint64_t v2 = 0x6c7967656e657261ull ^ key[0];
    std::uint64_t v3 = 0x7465646279746573ull ^ key[1];
    const std::size_t n = data.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t m = sip_load(data.data() + i, 8);
        v3 ^= m;
        sip_round(v0, v1, v2, v3);
        sip_round(v0, v1, v2, v3);
        v0 ^= m;
    }
    // The length modulo 256 sits in the top byte above the 0 to 7 leftover bytes, so inputs that
    // differ only in trailing zeros still get different words. For 11 bytes the top byte is 11 and
    // bytes 8 to 10 fill the bottom three.
    const std::uint64_t last = (std::uint64_t{n & 0xff} << 56) | sip_load(data.data() + i, n - i);
    v3 ^= last;
    sip_round(v0, v1, v2, v3);
    sip_round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    for (int r = 0; r < 4; ++r) sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

KeyedHash::KeyedHash() {
    std::array<std::uint8_t, 16> b{};
    crypto::secure_fill_bytes(b);
    key = {sip_load(b.data(), 8), sip_load(b.data() + 8, 8)};
}

}  // namespace tovu::p2p
