/*
 * Derives keys and MACs from the Keccak sponges in two separate ways. The labelled KDF frames its
 * label and each part with a length, absorbs them into SHAKE256 and squeezes as much as asked.
 * HKDF runs HmacSha3 twice, first to condense the input key under the salt, then to chain 32-byte
 * blocks under that result.
 */
#include "crypto/kdf.h"

#include <cstring>

namespace tovu::crypto {

namespace {

// Four bytes, low byte first: a length of 300 is written as 2c 01 00 00.
void put_len(Shake256& s, std::size_t n) {
    std::uint32_t v = static_cast<std::uint32_t>(n);
    std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    s.absorb(b);
}

// Equals the SHA3-256 rate, so each padded key fills exactly one block and its permutation is
// already done when the constructor ends.
constexpr std::size_t kHmacBlock = 136;

// HMAC with the two keyed sponge states prepared once; wiped on release.
struct HmacSha3 {
    Sha3_256 inner, outer;
    explicit HmacSha3(Bytes key) {
        std::uint8_t k[kHmacBlock] = {};
        // Only keys above 136 bytes are hashed down to 32; a key of exactly 136 is used as it is.
        // The rest of k stays zero.
        if (key.size() > kHmacBlock) {
            auto d = sha3_256(key);
            std::memcpy(k, d.data(), d.size());
            codec::wipe_bytes(d.data(), d.size());
        } else if (!key.empty()) {
            std::memcpy(k, key.data(), key.size());
        }
        std::uint8_t pad[kHmacBlock];
        for (std::size_t i = 0; i < kHmacBlock; ++i) pad[i] = k[i] ^ 0x36;
        inner.absorb(pad);
        for (std::size_t i = 0; i < kHmacBlock; ++i) pad[i] = k[i] ^ 0x5c;
        outer.absorb(pad);
        codec::wipe_bytes(pad, sizeof pad);
        codec::wipe_bytes(k, sizeof k);
    }
    // MAC of the concatenated pieces, leaving the prepared states reusable.
    void mac(std::initializer_list<Bytes> pieces, std::uint8_t out[32]) const {
        // Works on copies, so one keyed object can serve many MACs.
        Sha3_256 i = inner;
        for (Bytes p : pieces) i.absorb(p);
        std::uint8_t d[32];
        i.squeeze(d);
        Sha3_256 o = outer;
        o.absorb(d);
        o.squeeze(std::span<std::uint8_t>(out, 32));
        codec::wipe_bytes(d, sizeof d);
    }
};

}  // namespace

ShakeKdfStream::ShakeKdfStream(std::string_view label, std::initializer_list<Bytes> parts) {
    absorb_part(as_bytes(label));
    for (Bytes p : parts) absorb_part(p);
}

ShakeKdfStream::ShakeKdfStream(std::string_view label, std::span<const Bytes> parts) {
    absorb_part(as_bytes(label));
    for (Bytes p : parts) absorb_part(p);
}

// The length in front keeps part boundaries distinct: "ab", "c" and "a", "bc" absorb different
// bytes. An empty part still adds four zero bytes.
void ShakeKdfStream::absorb_part(Bytes part) {
    put_len(sponge_, part.size());
    sponge_.absorb(part);
}

void shake_kdf(std::string_view label, std::initializer_list<Bytes> parts, std::span<std::uint8_t> out) {
    ShakeKdfStream(label, parts).read(out);
}

void shake_kdf(std::string_view label, std::span<const Bytes> parts, std::span<std::uint8_t> out) {
    ShakeKdfStream(label, parts).read(out);
}

// The output length is not absorbed, so these 32 bytes are also the start of any longer read with
// the same label and parts.
codec::FixedBytes<32> shake_kdf32(std::string_view label, std::initializer_list<Bytes> parts) {
    codec::FixedBytes<32> out;
    ShakeKdfStream(label, parts).read(out.span());
    return out;
}

std::array<std::uint8_t, 32> hmac_sha3_256(Bytes key, Bytes data) {
    std::array<std::uint8_t, 32> out;
    HmacSha3(key).mac({data}, out.data());
    return out;
}

HkdfResult hkdf_sha3_expand(Bytes ikm, Bytes salt, Bytes info, std::size_t length) {
    HkdfResult r;
    // 255 blocks of 32 bytes is as far as the one-byte counter reaches without repeating a value.
    if (length > 255 * 32) {
        r.error = "hkdf expand failed";
        return r;
    }
    static const std::uint8_t kZeroSalt[32] = {};
    std::uint8_t prk[32];
    HmacSha3(salt.empty() ? Bytes(kZeroSalt) : salt).mac({ikm}, prk);
    HmacSha3 expand{Bytes(prk)};
    codec::wipe_bytes(prk, sizeof prk);
    r.bytes.resize(length);
    std::uint8_t t[32];
    std::size_t have = 0;
    // For length 42 the first round copies 32 bytes and the second 10. Length 0 skips the loop and
    // succeeds with no bytes.
    for (std::uint8_t counter = 1; have < length; ++counter) {
        Bytes prev = counter == 1 ? Bytes() : Bytes(t, 32);
        // t is both input and output here; mac writes its result only after absorbing every piece,
        // so the previous block is read intact.
        expand.mac({prev, info, Bytes(&counter, 1)}, t);
        std::size_t take = std::min<std::size_t>(32, length - have);
        std::memcpy(r.bytes.data() + have, t, take);
        have += take;
    }
    codec::wipe_bytes(t, sizeof t);
    return r;
}

}  // namespace tovu::crypto
