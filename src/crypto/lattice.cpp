/*
 * Does arithmetic on 256-coefficient polynomials modulo q, expands labels, seeds and streams into
 * matrices, small secrets, masks and challenges, and packs vectors into fixed-width bytes.
 * mat_vec_mul ties the transform together: it takes a vector into the NTT domain, multiplies it
 * pointwise by a matrix that is already there, and brings the product back. A Poly does not record
 * which domain it is in, so the caller has to keep track. The zeta table and the two public
 * matrices are built on first use and only read afterwards. Broken calling rules end the process
 * through stop, whereas unpack_polyvec and decode_response answer bad bytes with an empty
 * optional.
 */
#include "crypto/lattice.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crypto/keccak.h"
#include "crypto/labels.h"

namespace tovu::crypto::lattice {

namespace {

[[noreturn]] void stop(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    std::abort();
}

inline std::uint32_t mul_mod(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(a) * b % kQ);
}
// Both operands must already be below q: the sum is then at most 2q - 2 = 16,760,832, so it fits
// 32 bits and one subtraction is enough.
inline std::uint32_t add_mod(std::uint32_t a, std::uint32_t b) {
    std::uint32_t s = a + b;
    return s >= kQ ? s - kQ : s;
}
inline std::uint32_t sub_mod(std::uint32_t a, std::uint32_t b) { return a >= b ? a - b : a + kQ - b; }

// Square-and-multiply: b runs through base^1, base^2, base^4 and so on, and r collects those whose
// bit is set in e. With a 32-bit base no product exceeds 64 bits; e = 0 gives 1.
std::uint32_t pow_mod(std::uint32_t base, unsigned e) {
    std::uint64_t r = 1, b = base;
    while (e) {
        if (e & 1) r = r * b % kQ;
        b = b * b % kQ;
        e >>= 1;
    }
    return static_cast<std::uint32_t>(r);
}

// Reverses the low eight bits: 1 becomes 128 and 3 becomes 192. This ordering of the exponents
// lets both transforms walk the zeta table sequentially.
unsigned brv8(unsigned i) {
    unsigned r = 0;
    for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1u) << (7 - b);
    return r;
}

}  // namespace

const std::array<std::uint32_t, kN>& zeta_table() {
    static const std::array<std::uint32_t, kN> table = [] {
        std::array<std::uint32_t, kN> t{};
        for (unsigned i = 0; i < kN; ++i) t[i] = pow_mod(kZeta, brv8(i));
        return t;
    }();
    return table;
}

// Seven-level halving would stop at pairs; this runs eight levels, len 128 down to 1, so the
// result is 256 independent values and a ring product becomes a plain pointwise one. Input must be
// reduced, because add_mod and sub_mod correct by q only once.
void ntt_forward(Poly& p) {
    const auto& zeta = zeta_table();
    auto& a = p.c;
    // Entry 0 is skipped. The levels use 1 + 2 + 4 + ... + 128 = 255 zetas, entries 1 to 255 in
    // order.
    std::size_t k = 1;
    for (std::size_t len = 128; len >= 1; len >>= 1) {
        for (std::size_t s = 0; s < kN; s += 2 * len) {
            const std::uint32_t z = zeta[k++];
            for (std::size_t j = s; j < s + len; ++j) {
                const std::uint32_t t = mul_mod(z, a[j + len]);
                // The upper half is written first because it still needs the old a[j], which the
                // next line overwrites.
                a[j + len] = sub_mod(a[j], t);
                a[j] = add_mod(a[j], t);
            }
        }
    }
}

void ntt_inverse(Poly& p) {
    const auto& zeta = zeta_table();
    auto& a = p.c;
    // Walks the table backwards from entry 255 to entry 1, undoing the levels of ntt_forward in
    // reverse order with negated zetas.
    std::size_t k = kN;
    for (std::size_t len = 1; len < kN; len <<= 1) {
        for (std::size_t s = 0; s < kN; s += 2 * len) {
            const std::uint32_t z = kQ - zeta[--k];
            for (std::size_t j = s; j < s + len; ++j) {
                const std::uint32_t t = a[j];
                a[j] = add_mod(t, a[j + len]);
                a[j + len] = mul_mod(z, sub_mod(t, a[j + len]));
            }
        }
    }
    // Each of the eight levels doubles the values, leaving a factor of 256. kNInverse removes it:
    // 256 * 8,347,681 = 255q + 1.
    for (auto& x : a) x = mul_mod(x, kNInverse);
}

void polyvec_ntt(std::span<Poly> v) {
    for (Poly& p : v) ntt_forward(p);
}
void polyvec_inverse_ntt(std::span<Poly> v) {
    for (Poly& p : v) ntt_inverse(p);
}

Poly poly_pointwise(const Poly& a, const Poly& b) {
    Poly r;
    for (std::size_t i = 0; i < kN; ++i) r.c[i] = mul_mod(a.c[i], b.c[i]);
    return r;
}

Poly poly_mul_ntt(const Poly& a, const Poly& b) {
    Poly x = a, y = b;
    ntt_forward(x);
    ntt_forward(y);
    Poly r = poly_pointwise(x, y);
    ntt_inverse(r);
    return r;
}

// Computes the same product as poly_mul_ntt for reduced inputs, without the transform. The 128-bit
// sums cannot overflow even for arbitrary 32-bit coefficients, so reduction waits until the end.
Poly poly_mul_schoolbook(const Poly& a, const Poly& b) {
    // X^256 = -1: a product landing at i + j >= 256 is subtracted at i + j - 256.
    unsigned __int128 pos[kN] = {}, neg[kN] = {};
    for (std::size_t i = 0; i < kN; ++i)
        for (std::size_t j = 0; j < kN; ++j) {
            const unsigned __int128 prod = static_cast<std::uint64_t>(a.c[i]) * b.c[j];
            if (i + j < kN) pos[i + j] += prod;
            else neg[i + j - kN] += prod;
        }
    Poly r;
    for (std::size_t k = 0; k < kN; ++k)
        r.c[k] = sub_mod(static_cast<std::uint32_t>(pos[k] % kQ), static_cast<std::uint32_t>(neg[k] % kQ));
    return r;
}

PolyVec polyvec_add(std::span<const Poly> a, std::span<const Poly> b) {
    assert(a.size() == b.size());
    PolyVec out;
    polyvec_add_into(out, a, b);
    return out;
}

// Appends to out and does not clear it, so polyvec_add starts from an empty vector.
void polyvec_add_into(PolyVec& out, std::span<const Poly> a, std::span<const Poly> b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        Poly r;
        for (std::size_t i = 0; i < kN; ++i) r.c[i] = add_mod(a[k].c[i], b[k].c[i]);
        out.push_back(r);
    }
}

bool poly_is_reduced(const Poly& a) {
    for (std::uint32_t x : a.c)
        if (x >= kQ) return false;
    return true;
}

Matrix expand_matrix(std::string_view label) {
    Matrix m;
    for (std::size_t r = 0; r < kPublicPolys; ++r)
        for (std::size_t col = 0; col < kSecretPolys; ++col) {
            Shake128 xof;
            xof.absorb(label);
            // Column before row: swapping the two bytes would yield a different,
            // transposed-looking matrix and break agreement with everything derived from it.
            const std::uint8_t idx[2] = {static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(r)};
            xof.absorb(std::span<const std::uint8_t>(idx, 2));
            Poly& p = m[r * kSecretPolys + col];
            std::size_t filled = 0;
            std::uint8_t block[Shake128::kRate];
            while (filled < kN) {
                xof.squeeze(block);
                // The block is one SHAKE128 rate, 168 bytes, which is exactly 56 triples, so no
                // candidate straddles two blocks.
                for (std::size_t g = 0; g + 3 <= sizeof block && filled < kN; g += 3) {
                    const std::uint32_t v = block[g] | (std::uint32_t{block[g + 1]} << 8) |
                                            (std::uint32_t{block[g + 2] & 0x7Fu} << 16);
                    // A 23-bit candidate can be q or more; dropping those 8,191 values instead of
                    // reducing them keeps the entries uniform.
                    if (v < kQ) p.c[filled++] = v;
                }
            }
        }
    return m;
}

// Function-local statics: the first caller builds, the others wait for it.
const Matrix& matrix_a() {
    static const Matrix m = expand_matrix(labels::kLatticeMatrixA);
    return m;
}
const Matrix& matrix_b() {
    static const Matrix m = expand_matrix(labels::kLatticeMatrixB);
    return m;
}

PolyVec matrix_mul_ntt(const Matrix& m, std::span<const Poly> v) {
    if (v.size() != kSecretPolys) stop("matrix_mul_ntt: vector must hold 15 polynomials");
    PolyVec out(kPublicPolys);
    for (std::size_t r = 0; r < kPublicPolys; ++r) {
        // 15 (q-1)^2 < 2^64: reduce once per coefficient.
        std::uint64_t acc[kN] = {};
        for (std::size_t col = 0; col < kSecretPolys; ++col) {
            const Poly& a = m[r * kSecretPolys + col];
            const Poly& b = v[col];
            for (std::size_t i = 0; i < kN; ++i) acc[i] += static_cast<std::uint64_t>(a.c[i]) * b.c[i];
        }
        for (std::size_t i = 0; i < kN; ++i) out[r].c[i] = static_cast<std::uint32_t>(acc[i] % kQ);
    }
    return out;
}

PolyVec mat_vec_mul(const Matrix& m, std::span<const Poly> s) {
    // Only the vector needs a forward transform, since expand_matrix samples its entries directly
    // as NTT-domain values.
    PolyVec hat(s.begin(), s.end());
    polyvec_ntt(hat);
    PolyVec out = matrix_mul_ntt(m, hat);
    polyvec_inverse_ntt(out);
    return out;  // hat is wiped by its allocator
}

PolyVec small_secret_from_seed(std::span<const std::uint8_t, 32> seed) {
    PolyVec out(kSecretPolys);
    std::uint8_t block[136];
    for (std::uint32_t k = 0; k < kSecretPolys; ++k) {
        // The polynomial index goes into the derivation as four little-endian bytes, giving each
        // of the 15 polynomials its own stream from one seed.
        const std::uint8_t kb[4] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                                    static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 24)};
        ShakeKdfStream stream(labels::kSmallSecret, {Bytes(seed), Bytes(kb, 4)});
        std::size_t filled = 0;
        while (filled < kN) {
            stream.read(block);
            for (std::size_t b = 0; b < sizeof block && filled < kN; ++b) {
                const unsigned nibbles[2] = {block[b] & 0x0Fu, static_cast<unsigned>(block[b] >> 4)};
                for (unsigned nib : nibbles) {
                    if (filled == kN) break;
                    // Nibbles 0 to 14 hit each residue modulo 5 three times; keeping 15 would
                    // favour one coefficient.
                    if (nib == 15) continue;
                    // Nibble 13 gives 13 % 5 = 3, so v = -1, stored as q - 1.
                    const int v = 2 - static_cast<int>(nib % 5);
                    out[k].c[filled++] = v < 0 ? kQ + v : static_cast<std::uint32_t>(v);
                }
            }
        }
    }
    codec::wipe_bytes(block, sizeof block);
    return out;
}

// Reads 20-bit candidates, 256 to each 640-byte block, and keeps those up to 2 * bound, shifted
// down by bound. For an even spread 2 * bound must fit 20 bits; with 524,287 the only value
// dropped is 0xFFFFF.
SignedPolyVec BoundedSampler::sample(std::int32_t bound) {
    SignedPolyVec out(kSecretPolys);
    const std::uint32_t limit = 2u * static_cast<std::uint32_t>(bound);
    for (SignedPoly& p : out) {
        std::size_t filled = 0;
        while (filled < kN) {
            // The counter starts at 256, so the first call fetches a block before reading
            // anything. Later calls continue where the last one stopped, which makes the output
            // depend on the order of calls.
            if (position_ == 256) {
                stream_.read(block_);
                position_ = 0;
            }
            const std::size_t i = position_++;
            // Candidate 3 starts at bit 60, so at = 7 and the odd index shifts away the low four
            // bits of that byte.
            const std::size_t at = 20 * i / 8;
            std::uint32_t w = 0;
            // The second condition matters for the last candidates: number 255 starts at byte 637
            // and has just three bytes left, which still cover its 4 + 20 bits.
            for (std::size_t b = 0; b < 4 && at + b < sizeof block_; ++b) w |= std::uint32_t{block_[at + b]} << (8 * b);
            if (i & 1) w >>= 4;
            const std::uint32_t v = w & 0xFFFFFu;
            if (v <= limit) p.c[filled++] = static_cast<std::int32_t>(v) - bound;
        }
    }
    return out;
}

Poly sample_in_ball(std::span<const std::uint8_t, 32> seed) {
    Shake256 xof;
    xof.absorb(seed);
    std::uint8_t sb[8];
    xof.squeeze(sb);
    std::uint64_t signs = 0;
    for (int i = 0; i < 8; ++i) signs |= std::uint64_t{sb[i]} << (8 * i);
    Poly c;
    // An inside-out shuffle over the last 60 positions. Position i is still zero when its turn
    // comes, so each round adds exactly one nonzero coefficient, even when j equals i.
    for (std::size_t i = kN - kChallengeWeight; i < kN; ++i) {
        std::uint8_t j;
        // Redrawing instead of reducing j modulo i + 1 keeps the position uniform.
        do xof.squeeze(std::span<std::uint8_t>(&j, 1));
        while (j > i);
        c.c[i] = c.c[j];
        c.c[j] = ((signs >> (i - (kN - kChallengeWeight))) & 1) ? kQ - 1 : 1;
    }
    return c;
}

void pack_bits(std::span<const std::uint32_t> values, unsigned bits, std::span<std::uint8_t> out) {
    const std::uint64_t total = static_cast<std::uint64_t>(values.size()) * bits;
    if (total > out.size() * 8) stop("pack_bits: index out of range");
    if (total != out.size() * 8) stop("pack_bits length mismatch");
    std::uint64_t acc = 0;
    unsigned have = 0;
    std::size_t o = 0;
    // Shifting a 32-bit one by 32 is undefined, hence the separate case. Bits above the width are
    // dropped silently, so range checks belong to the caller.
    const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    for (std::uint32_t v : values) {
        acc |= static_cast<std::uint64_t>(v & mask) << have;
        have += bits;
        // Fewer than 8 bits remain after each value, so acc never holds more than 39. The exact
        // length check guarantees that nothing is left over at the end.
        while (have >= 8) {
            out[o++] = static_cast<std::uint8_t>(acc);
            acc >>= 8;
            have -= 8;
        }
    }
}

std::vector<std::uint32_t> unpack_bits(std::span<const std::uint8_t> in, unsigned bits, std::size_t count) {
    std::vector<std::uint32_t> out;
    out.reserve(count);
    std::uint64_t acc = 0;
    unsigned have = 0;
    std::size_t i = 0;
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    while (out.size() < count) {
        while (have < bits) {
            // Input that runs out reads as zero bytes. The decoders here check the length before
            // calling.
            const std::uint64_t byte = i < in.size() ? in[i] : 0;
            ++i;
            acc |= byte << have;
            have += 8;
        }
        out.push_back(static_cast<std::uint32_t>(acc & mask));
        acc >>= bits;
        have -= bits;
    }
    return out;
}

std::vector<std::uint8_t> encode_polyvec(std::span<const Poly> v) {
    std::vector<std::uint8_t> out(v.size() * kPolyBytes23);
    for (std::size_t k = 0; k < v.size(); ++k)
        pack_bits(v[k].c, 23, std::span<std::uint8_t>(out.data() + k * kPolyBytes23, kPolyBytes23));
    return out;
}

std::optional<PolyVec> unpack_polyvec(std::span<const std::uint8_t> bytes, std::size_t k) {
    if (bytes.size() != k * kPolyBytes23) return std::nullopt;
    PolyVec out(k);
    for (std::size_t p = 0; p < k; ++p) {
        auto vals = unpack_bits(bytes.subspan(p * kPolyBytes23, kPolyBytes23), 23, kN);
        for (std::size_t i = 0; i < kN; ++i) {
            // Refusing q and above gives each reduced vector a single accepted encoding; 256 * 23
            // bits fill 736 bytes with no padding.
            if (vals[i] >= kQ) return std::nullopt;
            out[p].c[i] = vals[i];
        }
    }
    return out;
}

std::vector<std::uint8_t> encode_response(const SignedPolyVec& z) {
    std::vector<std::uint8_t> out(kResponseBytes);
    if (z.size() != kSecretPolys) stop("pack_bits length mismatch");
    std::vector<std::uint32_t> vals(kN);
    for (std::size_t k = 0; k < kSecretPolys; ++k) {
        for (std::size_t i = 0; i < kN; ++i) {
            // Subtracting from 524,287 makes the value non-negative: z = 524,047 becomes 240 and z
            // = -524,047 becomes 1,048,334. This check covers only the 20-bit field; the tighter
            // bound is applied by decode_response.
            const std::int64_t v = std::int64_t{kMaskBound} - z[k].c[i];
            if (v < 0 || v > 0xFFFFF) stop("response coefficient not encodable");
            vals[i] = static_cast<std::uint32_t>(v);
        }
        pack_bits(vals, 20, std::span<std::uint8_t>(out.data() + k * kResponsePolyBytes, kResponsePolyBytes));
    }
    return out;
}

std::optional<SignedPolyVec> decode_response(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kResponseBytes) return std::nullopt;
    SignedPolyVec out(kSecretPolys);
    for (std::size_t k = 0; k < kSecretPolys; ++k) {
        auto vals = unpack_bits(bytes.subspan(k * kResponsePolyBytes, kResponsePolyBytes), 20, kN);
        for (std::size_t i = 0; i < kN; ++i) {
            const std::int32_t z = kMaskBound - static_cast<std::int32_t>(vals[i]);
            if (z > kResponseBound || z < -kResponseBound) return std::nullopt;
            out[k].c[i] = z;
        }
    }
    return out;
}

Poly to_unsigned(const SignedPoly& p) {
    Poly r;
    for (std::size_t i = 0; i < kN; ++i) {
        const std::int32_t v = p.c[i];
        // One addition of q is enough only while v is above -q, as it is for 20-bit masks and
        // responses.
        r.c[i] = v < 0 ? static_cast<std::uint32_t>(static_cast<std::int64_t>(kQ) + v) : static_cast<std::uint32_t>(v);
    }
    return r;
}

}  // namespace tovu::crypto::lattice
