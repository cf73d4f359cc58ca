/*
 * Turns bytes into geometric values and splits data into masked fragments that can be joined
 * again. The knot path hashes the input with geo_hash and reads the knot's parameters from fixed
 * digest bytes. The fragment path masks 32-byte blocks under a random key, then hides that key in
 * a last fragment by XOR with a hash of all the masked blocks. Reassembly therefore has to hash
 * every masked block before it can recover the key and unmask any of them. The points on fragments
 * are derived from their bytes and index, and reassembly does not read them.
 */
#include "crypto/holo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "codec/wipe.h"
#include "crypto/blake3.h"
#include "crypto/kdf.h"
#include "crypto/keccak.h"
#include "crypto/labels.h"
#include "crypto/random.h"

namespace tovu::crypto {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.14159265f;

std::uint32_t gcd32(std::uint32_t a, std::uint32_t b) {
    while (b) {
        std::uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// The block number goes in as four little-endian bytes, so each j gets its own mask and the result
// does not depend on the host's byte order. Building and reassembly both rely on this function
// giving the same mask.
std::array<std::uint8_t, 32> block_mask(std::span<const std::uint8_t, 32> key, std::uint32_t j) {
    Blake3 h = Blake3::keyed(key);
    h.update(labels::kHoloMask);
    std::uint8_t jb[4] = {static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(j >> 8), static_cast<std::uint8_t>(j >> 16),
                          static_cast<std::uint8_t>(j >> 24)};
    h.update(std::span<const std::uint8_t>(jb, 4));
    return h.finalize();
}

}  // namespace

std::array<std::uint8_t, 32> geo_hash(std::span<const std::uint8_t> data) {
    Sha3_256 h;
    h.absorb(labels::kGeoHash);
    h.absorb(data);
    std::array<std::uint8_t, 32> d;
    h.squeeze(d);
    return d;
}

TorusKnot knot_from_digest(std::span<const std::uint8_t, 32> b) {
    TorusKnot k;
    std::uint32_t p = (b[0] & 15u) + 2;
    // Equal low nibbles would make p and q equal, so q takes a shifted value then: nibbles 0 and 0
    // give p = 2, q = 5. Otherwise both are the nibble plus 2, from 2 to 17.
    std::uint32_t q = (b[0] & 15u) == (b[1] & 15u) ? (((b[1] & 15u) + 2) & 15u) + 3 : (b[1] & 15u) + 2;
    // Only a coprime pair winds into a single closed curve. Nibbles 13 and 13 give 15 and 18,
    // which share 3; q wraps to 2 and p becomes 16, then q steps to 3 and the pair 16, 3 is kept.
    while (gcd32(p, q) != 1) {
        if (q < 18) {
            ++q;
        } else {
            q = 2;
            p = p + 1 > 18 ? 2 : p + 1;
        }
    }
    k.p = p;
    k.q = q;
    // R spans 2.0 to 3.5 and r 0.4 to 1.2, so rho below stays positive and the tube never reaches
    // the axis.
    const float R = static_cast<float>(b[2]) / 255.0f * 1.5f + 2.0f;
    const float r = static_cast<float>(b[3]) / 255.0f * 0.8f + 0.4f;
    const float phase = static_cast<float>(b[4] | (b[5] << 8)) / 65535.0f * kTwoPi;
    const float pf = static_cast<float>(p), qf = static_cast<float>(q);
    for (int i = 0; i < 256; ++i) {
        // 0.00390625 is 1/256, so the 256 samples cover one full turn without repeating the
        // starting point.
        float t = static_cast<float>(i) * 0.00390625f * kTwoPi + phase;
        float rho = R + r * std::cos(qf * t);
        k.points[i] = {std::cos(pf * t) * rho, std::sin(pf * t) * rho, r * std::sin(qf * t)};
    }
    std::uint32_t v = b[6] | b[7] << 8 | b[8] << 16 | static_cast<std::uint32_t>(b[9]) << 24;
    // The factor is 2^-32, which maps the 32-bit value onto a scale from 1 to 12.
    k.scale = static_cast<float>(v) * 2.3283064e-10f * 11.0f + 1.0f;
    k.major_radius = R;
    k.minor_radius = r;
    return k;
}

TorusKnot holo_hash(std::span<const std::uint8_t> data) {
    auto d = geo_hash(data);
    return knot_from_digest(d);
}

std::string knot_label_text(const TorusKnot& k) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "knot-%u_%u-v%.1f", k.p, k.q, static_cast<double>(k.scale));
    return buf;
}

std::array<float, 4> holo_point(std::uint32_t index, std::uint16_t h0, std::uint16_t h1) {
    float theta = static_cast<float>(h0) / 65535.0f * kPi;
    float phi = static_cast<float>(h1) / 65535.0f * kTwoPi;
    // Only the fractional part of index times 0.618034 matters, which spreads successive indexes
    // around the circle: index 0 gives angle 0, index 1 about 3.88 radians.
    float x = static_cast<float>(index) * 0.618034f;
    float psi = (x - std::trunc(x)) * kTwoPi;
    // The squares sum to sin^2(theta) + cos^2(theta) = 1, which keeps the point on the unit sphere
    // whatever the inputs.
    return {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta) * std::cos(psi),
            std::cos(theta) * std::sin(psi)};
}

std::vector<HoloFragment> holo_fragments_build(std::span<const std::uint8_t> data) {
    codec::FixedBytes<32> key;
    secure_fill_bytes(key.span());
    const std::uint64_t n = data.size();
    // Rounds the 8-byte length prefix plus the data up to whole blocks: 24 bytes fit in one block,
    // 25 need two, and empty input still takes one.
    std::size_t d = (n + 8 + 31) / 32;
    codec::SecureBytes buf(d * 32, 0);
    for (int i = 0; i < 8; ++i) buf[i] = static_cast<std::uint8_t>(n >> (8 * i));
    if (n) std::memcpy(buf.data() + 8, data.data(), n);
    std::vector<HoloFragment> out(d + 1);
    Blake3 anchor;
    anchor.update(labels::kHoloAnchor);
    for (std::size_t j = 0; j < d; ++j) {
        auto mask = block_mask(key.span(), static_cast<std::uint32_t>(j));
        for (int i = 0; i < 32; ++i) out[j].data[i] = buf[32 * j + i] ^ mask[i];
        anchor.update(std::span<const std::uint8_t>(out[j].data));
    }
    auto h = anchor.finalize();
    // The anchor covers the masked blocks, not the plain ones, because those are what reassembly
    // has before it knows the key.
    for (int i = 0; i < 32; ++i) out[d].data[i] = key.data[i] ^ h[i];
    for (std::size_t j = 0; j <= d; ++j) {
        const auto& c = out[j].data;
        out[j].index = static_cast<std::uint32_t>(j);
        out[j].point = holo_point(out[j].index, static_cast<std::uint16_t>(c[0] | c[1] << 8),
                                  static_cast<std::uint16_t>(c[2] | c[3] << 8));
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> holo_reassemble(std::span<const HoloFragment> fragments) {
    const std::size_t k = fragments.size();
    if (k < 2) return std::nullopt;
    std::vector<const HoloFragment*> sorted;
    for (const auto& f : fragments) sorted.push_back(&f);
    std::sort(sorted.begin(), sorted.end(), [](const HoloFragment* a, const HoloFragment* b) { return a->index < b->index; });
    // After sorting, the indexes must be exactly 0 to k - 1, so a duplicate or a gap is refused.
    // The order in which fragments arrive does not matter.
    for (std::size_t i = 0; i < k; ++i)
        if (sorted[i]->index != i) return std::nullopt;
    Blake3 anchor;
    anchor.update(labels::kHoloAnchor);
    for (std::size_t j = 0; j + 1 < k; ++j) anchor.update(std::span<const std::uint8_t>(sorted[j]->data));
    auto h = anchor.finalize();
    codec::FixedBytes<32> key;
    for (int i = 0; i < 32; ++i) key.data[i] = sorted[k - 1]->data[i] ^ h[i];
    codec::SecureBytes blocks((k - 1) * 32);
    for (std::size_t j = 0; j + 1 < k; ++j) {
        auto mask = block_mask(key.span(), static_cast<std::uint32_t>(j));
        for (int i = 0; i < 32; ++i) blocks[32 * j + i] = sorted[j]->data[i] ^ mask[i];
    }
    std::uint64_t len = 0;
    for (int i = 0; i < 8; ++i) len |= static_cast<std::uint64_t>(blocks[i]) << (8 * i);
    // k is at least 2, so blocks holds 32 bytes or more and the subtraction cannot wrap. With one
    // data block, a length above 24 is refused.
    if (len > blocks.size() - 8) return std::nullopt;  // also covers 8 + len overflowing
    return std::vector<std::uint8_t>(blocks.begin() + 8, blocks.begin() + 8 + static_cast<std::ptrdiff_t>(len));
}

}  // namespace tovu::crypto
