/*
 * Computes a memory-hard digest and tests digests against a difficulty. The input is expanded to a
 * seed; its first half keys the stream that fills a large table and later words start a small
 * register state. Each step then picks a table word from the state, mixes it in and writes the
 * word back, so steps depend on one another and cannot be run out of order. The final digest
 * covers the input, the registers and two words of the altered table. The table is overwritten by
 * each run, so it can be reused in turn but not shared by two runs at once.
 */
#include "crypto/hypertorus.h"

#include <bit>

#include "codec/wipe.h"
#include "crypto/blake3.h"
#include "crypto/kdf.h"
#include "crypto/labels.h"

namespace tovu::crypto {

namespace {

// Indexed by the top two bits of h. Any fixed odd values serve; these are
// the first sixteen SHA-512 round constants with the low bit set.
constexpr std::uint64_t kRows[4][4] = {
    {0x428a2f98d728ae23ull, 0x7137449123ef65cdull, 0xb5c0fbcfec4d3b2full, 0xe9b5dba58189dbbdull},
    {0x3956c25bf348b539ull, 0x59f111f1b605d019ull, 0x923f82a4af194f9bull, 0xab1c5ed5da6d8119ull},
    {0xd807aa98a3030243ull, 0x12835b0145706fbfull, 0x243185be4ee4b28dull, 0x550c7dc3d5ffb4e3ull},
    {0x72be5d74f27b896full, 0x80deb1fe3b1696b1ull, 0x9bdc06a725c71235ull, 0xc19bf174cf692695ull},
};
// Odd, so multiplying by it modulo 2^32 is reversible and two different values of h never collapse
// into one.
constexpr std::uint32_t kMix = 0x9E3779B1u;
// Works as a mask only while kHypertorusWords is a power of two.
constexpr std::uint64_t kIndexMask = kHypertorusWords - 1;

std::uint32_t hypertorus_load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
void hypertorus_store32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void store64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Allocates once so that callers can reuse the memory over many runs. The contents need no
// preparation, since hypertorus_pow refills the table each time.
HypertorusTable hypertorus_table_new() {
    HypertorusTable t;
    t.words = std::make_unique<std::uint64_t[]>(kHypertorusWords);
    t.scratch = std::make_unique<std::uint64_t[]>(kHypertorusScratchWords);
    return t;
}

void hypertorus_fill(HypertorusTable& table, std::span<const std::uint8_t, 64> seed) {
    Blake3 h = Blake3::keyed(std::span<const std::uint8_t, 32>(seed.data(), 32));
    h.update(labels::kPowFill);
    Blake3Reader reader = h.reader();
    std::uint64_t* T = table.words.get();
    std::uint64_t* scratch = table.scratch.get();
    auto* bytes = reinterpret_cast<std::uint8_t*>(scratch);
    for (std::size_t at = 0; at < kHypertorusWords; at += kHypertorusScratchWords) {
        const std::size_t n = std::min(kHypertorusScratchWords, kHypertorusWords - at);
        // The reader continues where the last read stopped, so the table is one continuous stream
        // and the scratch size does not affect its contents.
        reader.read(std::span<std::uint8_t>(bytes, n * 8));
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t w = 0;
            // Assembling words from bytes makes the table the same on hosts of either byte order.
            for (int b = 0; b < 8; ++b) w |= std::uint64_t{bytes[i * 8 + b]} << (8 * b);
            T[at + i] = w;
        }
    }
    for (std::size_t i = 1; i < kHypertorusWords; ++i) {
        const std::uint64_t x = T[i];
        // The high half of x * i is always below i, so T[j] is a word this pass has already
        // finished: x = 2^63 with i = 10 gives j = 5. The pass must therefore run upwards, one
        // word at a time.
        const auto j = static_cast<std::size_t>((static_cast<unsigned __int128>(x) * i) >> 64);
        T[i] = (x ^ std::rotl(T[i - 1], 23)) + T[j];
    }
}

std::array<std::uint8_t, 32> hypertorus_mix(HypertorusTable& table, std::span<const std::uint8_t> input) {
    std::vector<HypertorusTrace> none;
    return hypertorus_pow(table, input, 0, none);
}

std::array<std::uint8_t, 32> hypertorus_pow(HypertorusTable& table, std::span<const std::uint8_t> input,
                                            std::uint64_t interval, std::vector<HypertorusTrace>& trace) {
    trace.clear();
    // The first test also guards the division against an interval of 0, which means no trace.
    if (interval > 0 && interval <= kHypertorusSteps) trace.reserve(kHypertorusSteps / interval);
    codec::FixedBytes<64> seed;
    shake_kdf(labels::kPowSeed, {input}, seed.span());
    hypertorus_fill(table, seed.span());
    std::uint64_t* T = table.words.get();
    std::uint32_t d = hypertorus_load32(seed.data + 32), c = hypertorus_load32(seed.data + 36), b = hypertorus_load32(seed.data + 40),
                  h = hypertorus_load32(seed.data + 44), e = 0;
    std::uint64_t countdown = interval;
    for (std::uint32_t i = 0; i < kHypertorusSteps; ++i) {
        const std::uint64_t* row = kRows[h >> 30];
        const std::uint64_t m = d * row[0] + c * row[1] + b * row[2] + h * row[3];
        // Folds higher bits of m into the low ones before masking, so that the index does not rest
        // on the low bits of the products alone.
        const std::uint64_t idx = ((m >> 29) ^ m) & kIndexMask;
        const std::uint64_t x = T[idx];
        // The forced low bit makes lo nonzero, so t always differs from d.
        const std::uint32_t lo = static_cast<std::uint32_t>(x) | 1u;
        const std::uint32_t t = d + lo;
        // The 32-bit sum wrapped exactly when it is below an operand: d = 0xFFFFFFFF with lo = 1
        // gives t = 0 and a carry of 1.
        const std::uint32_t carry1 = t < d ? 1u : 0u;
        std::uint32_t u = std::rotl(static_cast<std::uint32_t>(x >> 32), static_cast<int>(t & 31));
        if (carry1) u = ~u;
        c ^= u;
        const std::uint32_t g = b + (c ^ std::rotl(t, 13));
        const std::uint32_t carry2 = g < b ? 1u : 0u;
        h = ((carry2 ? ~h : h) * kMix) ^ g;
        // Later steps may land on this word again, so skipping or delaying the write would change
        // the result. The step number keeps equal states at different steps from writing equal
        // words.
        T[idx] = std::rotl(x, 17) ^ std::uint64_t{i} ^ ((std::uint64_t{t} << 32) | h);
        // Gathers both carries as two bits, so e stays between 0 and 3.
        e ^= 2 * carry2 + carry1;
        d = t;
        b = g;
        if (interval > 0) {
            // Records the state after every interval-th step: an interval of 3 records after steps
            // 3, 6 and so on. A shorter remainder at the end adds no entry, and tracing never
            // alters the digest.
            if (countdown == 1) {
                trace.push_back({d, c, b, h, e});
                countdown = interval;
            } else {
                --countdown;
            }
        }
    }
    std::uint8_t state[16], eb[4], td[8], tb[8];
    hypertorus_store32(state, d);
    hypertorus_store32(state + 4, c);
    hypertorus_store32(state + 8, b);
    hypertorus_store32(state + 12, h);
    hypertorus_store32(eb, e);
    // Read after the last step, so these words include whatever the loop wrote to them.
    store64(td, T[d & kIndexMask]);
    store64(tb, T[b & kIndexMask]);
    codec::FixedBytes<32> digest =
        shake_kdf32(labels::kPowFinal, {input, Bytes(state, 16), Bytes(eb, 4), Bytes(td, 8), Bytes(tb, 8)});
    std::array<std::uint8_t, 32> out;
    std::copy(digest.data, digest.data + 32, out.begin());
    return out;
}

// Reads the digest as a little-endian 256-bit number and passes it when digest times difficulty is
// below 2^256. Difficulty 1 accepts every digest, 2 requires the top bit of the last byte to be
// clear, and 0 accepts none.
bool meets_difficulty(std::span<const std::uint8_t, 32> digest, unsigned __int128 difficulty) {
    if (difficulty == 0) return false;
    std::uint64_t limb[4];
    for (int k = 0; k < 4; ++k) {
        limb[k] = 0;
        for (int i = 0; i < 8; ++i) limb[k] |= std::uint64_t{digest[k * 8 + i]} << (8 * i);
    }
    const std::uint64_t dl[2] = {static_cast<std::uint64_t>(difficulty), static_cast<std::uint64_t>(difficulty >> 64)};
    // 256 x 128 bits: the product fits when nothing reaches limb 4 or 5.
    std::uint64_t prod[6] = {};
    for (int i = 0; i < 4; ++i) {
        unsigned __int128 carry = 0;
        for (int j = 0; j < 2; ++j) {
            // Cannot overflow: (2^64 - 1)^2 plus two further values of at most 2^64 - 1 is exactly
            // 2^128 - 1.
            const unsigned __int128 cur = static_cast<unsigned __int128>(limb[i]) * dl[j] + prod[i + j] + carry;
            prod[i + j] = static_cast<std::uint64_t>(cur);
            carry = cur >> 64;
        }
        // No earlier row has reached prod[i + 2], so the carry settles there in one pass.
        int k = i + 2;
        while (carry && k < 6) {
            const unsigned __int128 cur = static_cast<unsigned __int128>(prod[k]) + carry;
            prod[k] = static_cast<std::uint64_t>(cur);
            carry = cur >> 64;
            ++k;
        }
    }
    return prod[4] == 0 && prod[5] == 0;
}

}  // namespace tovu::crypto
