/*
 * Implements the Keccak permutation and a byte-oriented sponge, then one-shot hashes on top.
 * Absorbing XORs input into the first rate_ bytes of the state and permutes at each full block;
 * the first squeeze pads, permutes and switches the sponge to output for good, until reset. pos_
 * serves both phases as the offset in the current block. Each one-shot helper uses a fresh sponge,
 * absorbs everything and squeezes once.
 */
#include "crypto/keccak.h"

#include <cstring>

#include "codec/wipe.h"

namespace tovu::crypto {

namespace {

constexpr std::uint64_t kRoundConstants[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL,
    0x000000000000808bULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008aULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
    0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL,
};

// The zero case is split off because shifting a 64-bit value by 64 is undefined.
inline std::uint64_t rol(std::uint64_t x, unsigned n) { return n == 0 ? x : (x << n) | (x >> (64 - n)); }

// Rotation offsets and the pi lane order, walked as one cycle.
constexpr unsigned kRho[24] = {1, 3, 6, 10, 15, 21, 28, 36, 45, 55, 2, 14,
                               27, 41, 56, 8, 25, 43, 62, 18, 39, 61, 20, 44};
// Entry i is the lane that receives the value carried into step i. Lane 0 is absent because it
// neither moves nor rotates; the cycle closes by writing lane 1, where it began.
constexpr unsigned kKeccakPi[24] = {10, 7, 11, 17, 18, 3, 5, 16, 8, 21, 24, 4,
                              15, 23, 19, 13, 12, 2, 20, 14, 22, 9, 6, 1};

// Byte i counted little-endian within lanes: byte 10 is bits 16 to 23 of lane 1.
inline std::uint8_t lane_byte(const std::uint64_t* s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i / 8] >> (8 * (i % 8)));
}
inline void xor_byte(std::uint64_t* s, std::size_t i, std::uint8_t b) {
    s[i / 8] ^= static_cast<std::uint64_t>(b) << (8 * (i % 8));
}

}  // namespace

void keccak_f1600(std::uint64_t a[25]) noexcept {
    for (int round = 0; round < 24; ++round) {
        std::uint64_t c[5];
        // All five column parities are taken before any lane changes, since each column is mixed
        // with the parities of both its neighbours.
        for (int x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        for (int x = 0; x < 5; ++x) {
            std::uint64_t d = c[(x + 4) % 5] ^ rol(c[(x + 1) % 5], 1);
            for (int y = 0; y < 25; y += 5) a[y + x] ^= d;
        }
        // Moves lanes in place with one carried value: old lane 1 rotated by 1 lands in lane 10,
        // then old lane 10 rotated by 3 lands in lane 7.
        std::uint64_t t = a[1];
        for (int i = 0; i < 24; ++i) {
            unsigned j = kKeccakPi[i];
            std::uint64_t next = a[j];
            a[j] = rol(t, kRho[i]);
            t = next;
        }
        for (int y = 0; y < 25; y += 5) {
            // The row is copied first because each new lane needs the old values of the next two,
            // wrapping round at the end.
            std::uint64_t row[5];
            for (int x = 0; x < 5; ++x) row[x] = a[y + x];
            for (int x = 0; x < 5; ++x) a[y + x] = row[x] ^ (~row[(x + 1) % 5] & row[(x + 2) % 5]);
        }
        // A different constant enters lane 0 in most rounds, so the rounds do not all act alike.
        a[0] ^= kRoundConstants[round];
    }
}

KeccakSponge::~KeccakSponge() { codec::wipe_bytes(s_, sizeof s_); }

// Rate and domain byte stay, so the object can hash a new input of the same kind.
void KeccakSponge::reset() noexcept {
    codec::wipe_bytes(s_, sizeof s_);
    pos_ = 0;
    squeezing_ = false;
}

KeccakSponge& KeccakSponge::absorb(std::span<const std::uint8_t> data) noexcept {
    if (squeezing_) return *this;
    const std::uint8_t* p = data.data();
    std::size_t n = data.size();
    // Whole lanes at a time once aligned.
    while (n > 0) {
        // Needs an empty block and a full one of input. At rate 136, 200 bytes take this path once
        // for 17 lanes, and the other 64 go bytewise, leaving pos_ at 64.
        if (pos_ == 0 && n >= rate_) {
            for (std::size_t i = 0; i < rate_ / 8; ++i) {
                std::uint64_t lane;
                std::memcpy(&lane, p + 8 * i, 8);  // little-endian host
                s_[i] ^= lane;
            }
            keccak_f1600(s_);
            p += rate_;
            n -= rate_;
            continue;
        }
        std::size_t take = rate_ - pos_;
        if (take > n) take = n;
        for (std::size_t i = 0; i < take; ++i) xor_byte(s_, pos_ + i, p[i]);
        pos_ += take;
        p += take;
        n -= take;
        // Permuting at once keeps pos_ below rate_ between calls, which finish relies on to place
        // the domain byte.
        if (pos_ == rate_) {
            keccak_f1600(s_);
            pos_ = 0;
        }
    }
    return *this;
}

KeccakSponge& KeccakSponge::absorb(std::string_view data) noexcept {
    return absorb(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

void KeccakSponge::finish() noexcept {
    // With one free byte left, both XORs hit the same byte: for SHA-3 it receives 06 and 80,
    // together 86. If the input ended on a block boundary, the padding fills a block of its own.
    xor_byte(s_, pos_, domain_);
    xor_byte(s_, rate_ - 1, 0x80);
    keccak_f1600(s_);
    pos_ = 0;
    squeezing_ = true;
}

void KeccakSponge::squeeze(std::span<std::uint8_t> out) noexcept {
    // Even an empty request finalises the sponge, after which absorb ignores its input.
    if (!squeezing_) finish();
    std::uint8_t* p = out.data();
    std::size_t n = out.size();
    while (n > 0) {
        // The next block is produced only when more output is wanted, so a read ending on a block
        // boundary costs no extra permutation.
        if (pos_ == rate_) {
            keccak_f1600(s_);
            pos_ = 0;
        }
        if (pos_ == 0 && n >= rate_) {
            std::memcpy(p, s_, rate_);
            p += rate_;
            n -= rate_;
            // Marks the block as used up; leaving pos_ at 0 would hand out the same bytes again.
            pos_ = rate_;
            continue;
        }
        std::size_t take = rate_ - pos_;
        if (take > n) take = n;
        for (std::size_t i = 0; i < take; ++i) p[i] = lane_byte(s_, pos_ + i);
        pos_ += take;
        p += take;
        n -= take;
    }
}

Sha3_256Digest sha3_256(std::span<const std::uint8_t> data) {
    Sha3_256 h;
    h.absorb(data);
    Sha3_256Digest d;
    h.squeeze(d);
    return d;
}

Sha3_256Digest sha3_256(std::string_view data) {
    return sha3_256(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

// Part boundaries leave no trace: "ab", "c" and "a", "bc" give the same digest.
Sha3_256Digest sha3_256_parts(std::span<const std::span<const std::uint8_t>> parts) {
    Sha3_256 h;
    for (auto part : parts) h.absorb(part);
    Sha3_256Digest d;
    h.squeeze(d);
    return d;
}

Sha3_512Digest sha3_512(std::span<const std::uint8_t> data) {
    Sha3_512 h;
    h.absorb(data);
    Sha3_512Digest d;
    h.squeeze(d);
    return d;
}

std::vector<std::uint8_t> shake256(std::span<const std::uint8_t> data, std::size_t n) {
    Shake256 h;
    h.absorb(data);
    std::vector<std::uint8_t> out(n);
    h.squeeze(out);
    return out;
}

std::vector<std::uint8_t> shake128(std::span<const std::uint8_t> data, std::size_t n) {
    Shake128 h;
    h.absorb(data);
    std::vector<std::uint8_t> out(n);
    h.squeeze(out);
    return out;
}

}  // namespace tovu::crypto
