/*
 * Generates ML-DSA key pairs from a seed, signs messages and verifies signatures. Key generation
 * publishes the high part of t = A s1 + s2 and keeps the low part t0 in the secret key; signing
 * repeats masked attempts until one passes its bounds; verification rebuilds the same high bits
 * from the public key and hints, then compares challenge hashes. All three expand the matrix from
 * rho directly in the NTT domain and must use identical bit layouts. The 20-bit response and 4-bit
 * w1 fields are fixed in the code, so the parameters must have gamma1 = 2^19 and gamma2 =
 * (q-1)/32.
 */
#include "crypto/mldsa.h"

#include <array>
#include <cstring>

#include "crypto/keccak.h"

namespace tovu::crypto {

namespace {

constexpr std::int64_t Q = 8380417;
constexpr unsigned N = 256;
constexpr unsigned D = 13;

using MlDsaPoly = std::array<std::int32_t, N>;  // coefficients in 0..Q-1 unless noted
using MlDsaPolyVec = std::vector<MlDsaPoly>;

unsigned bitrev8(unsigned x) {
    unsigned r = 0;
    for (int i = 0; i < 8; ++i) r |= ((x >> i) & 1u) << (7 - i);
    return r;
}

// Holds 1753^bitrev8(i) mod Q. Each power is computed by repeated multiplication, up to 255 steps,
// which is acceptable because zetas() builds the table once.
struct Zetas {
    std::int32_t z[256];
    Zetas() {
        for (unsigned i = 0; i < 256; ++i) {
            std::int64_t r = 1;
            for (unsigned e = 0; e < bitrev8(i); ++e) r = r * 1753 % Q;
            z[i] = static_cast<std::int32_t>(r);
        }
    }
};
const Zetas& zetas() {
    static const Zetas z;
    return z;
}

inline std::int32_t modq(std::int64_t a) {
    // The remainder takes the sign of a in C++, so a negative one is lifted by Q: -1 becomes
    // 8,380,416.
    std::int64_t r = a % Q;
    return static_cast<std::int32_t>(r < 0 ? r + Q : r);
}
inline std::int32_t mulq(std::int64_t a, std::int64_t b) { return modq(a * b); }

// r mod± alpha, in (-alpha/2, alpha/2], for r in 0..Q-1 (alpha even).
inline std::int32_t mod_pm(std::int32_t r, std::int32_t alpha) {
    // For alpha = 8192, r = 4096 stays 4096 while r = 4097 becomes -4095.
    std::int32_t r0 = r % alpha;
    if (r0 > alpha / 2) r0 -= alpha;
    return r0;
}
// The centred representative of a coefficient.
inline std::int32_t centred(std::int32_t r) { return r > (Q - 1) / 2 ? r - static_cast<std::int32_t>(Q) : r; }

void ntt(MlDsaPoly& w) {
    const auto& z = zetas().z;
    unsigned m = 0;
    for (unsigned len = 128; len >= 1; len /= 2) {
        for (unsigned start = 0; start < N; start += 2 * len) {
            // The index is raised before use, so entry 0 is never read and the 255 butterfly
            // groups take entries 1 to 255.
            std::int64_t zeta = z[++m];
            for (unsigned j = start; j < start + len; ++j) {
                std::int32_t t = mulq(zeta, w[j + len]);
                w[j + len] = modq(static_cast<std::int64_t>(w[j]) - t);
                w[j] = modq(static_cast<std::int64_t>(w[j]) + t);
            }
        }
    }
}

void inv_ntt(MlDsaPoly& w) {
    const auto& z = zetas().z;
    unsigned m = 256;
    for (unsigned len = 1; len < 256; len *= 2) {
        for (unsigned start = 0; start < N; start += 2 * len) {
            // Runs through the same entries backwards with the sign flipped, so every level of ntt
            // is undone in reverse order.
            std::int64_t zeta = Q - z[--m];
            for (unsigned j = start; j < start + len; ++j) {
                std::int32_t t = w[j];
                w[j] = modq(static_cast<std::int64_t>(t) + w[j + len]);
                // The difference may be negative here; mulq accepts that because modq corrects the
                // sign after the 64-bit product.
                w[j + len] = mulq(zeta, static_cast<std::int64_t>(t) - w[j + len]);
            }
        }
    }
    // Divides out the factor 256 left by the eight levels: 8,347,681 is the inverse of 256 modulo
    // Q.
    for (auto& c : w) c = mulq(c, 8347681);
}

// Adds one product to acc, reducing each time, so a row of the matrix is summed by repeated calls.
// The caller must start from a zero polynomial.
void pointwise_acc(MlDsaPoly& acc, const MlDsaPoly& a, const MlDsaPoly& b) {
    for (unsigned i = 0; i < N; ++i) acc[i] = modq(acc[i] + static_cast<std::int64_t>(a[i]) * b[i]);
}

// Samples one matrix entry by rejection. The column s is absorbed before the row r, and signer and
// verifier both depend on that order.
MlDsaPoly rej_ntt_poly(std::span<const std::uint8_t, 32> rho, std::uint8_t s, std::uint8_t r) {
    Shake128 xof;
    xof.absorb(rho);
    std::uint8_t sr[2] = {s, r};
    xof.absorb(sr);
    MlDsaPoly a{};
    unsigned j = 0;
    std::uint8_t buf[Shake128::kRate];
    while (j < N) {
        xof.squeeze(buf);
        for (unsigned off = 0; off + 3 <= sizeof buf && j < N; off += 3) {
            std::int32_t v = buf[off] | (buf[off + 1] << 8) | ((buf[off + 2] & 0x7F) << 16);
            // The top bit was masked off, leaving 23 bits; values from Q upwards are dropped so
            // that the entries stay uniform.
            if (v < Q) a[j++] = v;
        }
    }
    return a;
}

// A_hat as rows of k, each of l polynomials.
std::vector<MlDsaPolyVec> expand_a(const MlDsaParams& p, std::span<const std::uint8_t, 32> rho) {
    std::vector<MlDsaPolyVec> a(p.k, MlDsaPolyVec(p.l));
    for (unsigned r = 0; r < p.k; ++r)
        for (unsigned s = 0; s < p.l; ++s)
            a[r][s] = rej_ntt_poly(rho, static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(r));
    return a;
}

// Coefficients in -eta..eta, stored reduced mod Q.
MlDsaPoly rej_bounded_poly(unsigned eta, std::span<const std::uint8_t, 64> rho, std::uint16_t nonce) {
    Shake256 xof;
    xof.absorb(rho);
    std::uint8_t nb[2] = {static_cast<std::uint8_t>(nonce), static_cast<std::uint8_t>(nonce >> 8)};
    xof.absorb(nb);
    MlDsaPoly a{};
    unsigned j = 0;
    std::uint8_t buf[Shake256::kRate];
    auto coeff = [&](unsigned b, std::int32_t& out) {
        if (eta == 2 && b < 15) {
            // With eta = 2, nibbles 0 to 14 cover the five residues evenly, and 15 is rejected.
            // Nibble 9 gives 2 - 4 = -2, stored as Q - 2.
            out = 2 - static_cast<std::int32_t>(b % 5);
            return true;
        }
        if (eta == 4 && b < 9) {
            out = 4 - static_cast<std::int32_t>(b);
            return true;
        }
        return false;
    };
    while (j < N) {
        xof.squeeze(buf);
        for (unsigned off = 0; off < sizeof buf && j < N; ++off) {
            std::int32_t c;
            if (coeff(buf[off] & 15, c)) a[j++] = modq(c);
            // The low half may have filled the last slot, so the count is tested again before the
            // high half is used.
            if (j < N && coeff(buf[off] >> 4, c)) a[j++] = modq(c);
        }
    }
    codec::wipe_bytes(buf, sizeof buf);
    return a;
}

// Little-endian bit packing of values 0 .. 2^bits - 1.
void pack_bits(const std::uint32_t* v, unsigned count, unsigned bits, std::uint8_t* out) {
    // The loop only ORs bits in, so stale bytes in the buffer must be cleared first. count * bits
    // has to be a multiple of 8 for the clearing to reach the last byte.
    std::memset(out, 0, count * bits / 8);
    unsigned pos = 0;
    for (unsigned i = 0; i < count; ++i)
        for (unsigned b = 0; b < bits; ++b, ++pos) out[pos / 8] |= static_cast<std::uint8_t>(((v[i] >> b) & 1u) << (pos % 8));
}
void unpack_bits(const std::uint8_t* in, unsigned count, unsigned bits, std::uint32_t* v) {
    unsigned pos = 0;
    for (unsigned i = 0; i < count; ++i) {
        std::uint32_t x = 0;
        for (unsigned b = 0; b < bits; ++b, ++pos) x |= static_cast<std::uint32_t>((in[pos / 8] >> (pos % 8)) & 1u) << b;
        v[i] = x;
    }
}

// BitPack(w, a, b): each coefficient as b - w (w centred) in `bits` bits.
void bit_pack(const MlDsaPoly& w, std::int32_t b, unsigned bits, std::uint8_t* out) {
    std::uint32_t v[N];
    // For b = 2 the stored coefficient Q - 2 is centred to -2 and written as 4; bit_unpack turns 4
    // back into 2 - 4 = -2, that is Q - 2.
    for (unsigned i = 0; i < N; ++i) v[i] = static_cast<std::uint32_t>(b - centred(w[i]));
    pack_bits(v, N, bits, out);
    codec::wipe_bytes(v, sizeof v);
}
MlDsaPoly bit_unpack(const std::uint8_t* in, std::int32_t b, unsigned bits) {
    std::uint32_t v[N];
    unpack_bits(in, N, bits, v);
    MlDsaPoly w;
    for (unsigned i = 0; i < N; ++i) w[i] = modq(b - static_cast<std::int64_t>(v[i]));
    codec::wipe_bytes(v, sizeof v);
    return w;
}

// The packed values eta - s run from 0 to 2 * eta: up to 4 needs three bits, up to 8 needs four.
unsigned eta_bits(unsigned eta) { return eta == 2 ? 3 : 4; }

// The two parts satisfy r = r1 * 2 * gamma2 + r0 modulo Q, with r1 as the high part that signer
// and verifier must agree on.
struct Decomposed {
    std::int32_t r1, r0;
};
Decomposed decompose(std::int32_t r, std::int32_t gamma2) {
    std::int32_t r0 = mod_pm(r, 2 * gamma2);
    // Without this case the top of the range would give a seventeenth high value, 16. It is folded
    // into 0 instead: r = Q - 1 has r0 = 0 and becomes {0, -1}, which is still the same residue.
    if (r - r0 == Q - 1) return {0, r0 - 1};
    return {(r - r0) / (2 * gamma2), r0};
}

// Recovers the signer's high part from a slightly shifted r. A set hint moves r1 one step towards
// the side that r0 lies on, wrapping among m = 16 values: r1 = 0 with r0 <= 0 becomes 15, and r1 =
// 15 with r0 > 0 becomes 0.
std::int32_t use_hint(bool h, std::int32_t r, std::int32_t gamma2) {
    const std::int32_t m = static_cast<std::int32_t>((Q - 1) / (2 * gamma2));
    Decomposed d = decompose(r, gamma2);
    if (!h) return d.r1;
    if (d.r0 > 0) return (d.r1 + 1) % m;
    return (d.r1 - 1 + m) % m;
}

// w1Encode for gamma2 = (q-1)/32: four bits a coefficient.
void w1_encode(const MlDsaPolyVec& w1, std::uint8_t* out) {
    for (const MlDsaPoly& p : w1) {
        std::uint32_t v[N];
        for (unsigned i = 0; i < N; ++i) v[i] = static_cast<std::uint32_t>(p[i]);
        pack_bits(v, N, 4, out);
        // 256 values of four bits take 128 bytes, so out must have room for 128 bytes per
        // polynomial.
        out += 128;
    }
}

MlDsaPoly sample_in_ball(std::span<const std::uint8_t> seed, unsigned tau) {
    Shake256 xof;
    xof.absorb(seed);
    std::uint8_t s[8];
    xof.squeeze(s);
    std::uint64_t signs = 0;
    for (int i = 0; i < 8; ++i) signs |= static_cast<std::uint64_t>(s[i]) << (8 * i);
    MlDsaPoly c{};
    for (unsigned i = N - tau; i < N; ++i) {
        std::uint8_t j;
        do {
            xof.squeeze(std::span<std::uint8_t>(&j, 1));
        } while (j > i);
        // Moves the old value at j up to i, then puts the new sign at j. Position i has not been
        // touched before, so exactly tau coefficients end up nonzero; the 64 sign bits limit tau
        // to 64.
        c[i] = c[j];
        c[j] = (signs & 1) ? static_cast<std::int32_t>(Q - 1) : 1;
        signs >>= 1;
    }
    return c;
}

std::int32_t inf_norm(const MlDsaPoly& p) {
    std::int32_t m = 0;
    for (std::int32_t c : p) {
        // Measures distance from zero on either side: a stored Q - 3 counts as 3.
        std::int32_t v = centred(c);
        if (v < 0) v = -v;
        if (v > m) m = v;
    }
    return m;
}

void wipe_polys(MlDsaPolyVec& v) { codec::wipe_bytes(v.data(), v.size() * sizeof(MlDsaPoly)); }

// The destructor wipes the secret fields however the signer is left. rho also appears in the
// public key and tr is a hash of that key, so neither is wiped.
struct SecretKey {
    std::uint8_t rho[32], key[32], tr[64];
    MlDsaPolyVec s1, s2, t0;
    ~SecretKey() {
        codec::wipe_bytes(key, sizeof key);
        wipe_polys(s1);
        wipe_polys(s2);
        wipe_polys(t0);
    }
};

// Reads the layout written by mldsa_keygen: rho, key, tr, then s1, s2 and t0. The walk follows p
// alone, so sk must hold 128 + 32 * eb * (l + k) + 416 * k bytes; k = 6, l = 5 and eta = 4 make
// 4,032.
void sk_decode(const MlDsaParams& p, std::span<const std::uint8_t> sk, SecretKey& out) {
    const std::uint8_t* q = sk.data();
    std::memcpy(out.rho, q, 32);
    std::memcpy(out.key, q + 32, 32);
    std::memcpy(out.tr, q + 64, 64);
    q += 128;
    unsigned eb = eta_bits(p.eta);
    out.s1.resize(p.l);
    out.s2.resize(p.k);
    out.t0.resize(p.k);
    for (auto& s : out.s1) {
        s = bit_unpack(q, static_cast<std::int32_t>(p.eta), eb);
        q += 32 * eb;
    }
    for (auto& s : out.s2) {
        s = bit_unpack(q, static_cast<std::int32_t>(p.eta), eb);
        q += 32 * eb;
    }
    for (auto& t : out.t0) {
        t = bit_unpack(q, 1 << (D - 1), D);
        q += 32 * D;
    }
}

// Hashes the pieces as one concatenation, with no separators or lengths between them, so their
// order and sizes are part of the result.
void h_bytes(std::initializer_list<std::span<const std::uint8_t>> in, std::span<std::uint8_t> out) {
    Shake256 h;
    for (auto s : in) h.absorb(s);
    h.squeeze(out);
}

}  // namespace

MlDsaKeyPair mldsa_keygen(const MlDsaParams& p, std::span<const std::uint8_t, 32> xi) {
    std::uint8_t seeds[128];
    // Mixing in k and l makes the same xi lead to unrelated keys under parameter sets of different
    // dimensions.
    std::uint8_t kl[2] = {static_cast<std::uint8_t>(p.k), static_cast<std::uint8_t>(p.l)};
    h_bytes({xi, kl}, seeds);
    // The 128 bytes split into 32 for the public rho, 64 for rho_prime and 32 for the signing key.
    std::span<const std::uint8_t, 32> rho(seeds, 32);
    std::span<const std::uint8_t, 64> rho_prime(seeds + 32, 64);
    const std::uint8_t* key = seeds + 96;

    auto a = expand_a(p, rho);
    MlDsaPolyVec s1(p.l), s2(p.k);
    for (unsigned r = 0; r < p.l; ++r) s1[r] = rej_bounded_poly(p.eta, rho_prime, static_cast<std::uint16_t>(r));
    // Nonces continue after those of s1, so no two secret polynomials come from the same stream.
    for (unsigned r = 0; r < p.k; ++r) s2[r] = rej_bounded_poly(p.eta, rho_prime, static_cast<std::uint16_t>(r + p.l));
    MlDsaPolyVec s1_hat = s1;
    for (auto& s : s1_hat) ntt(s);

    MlDsaKeyPair kp;
    kp.pk.resize(p.pk_size());
    kp.sk.resize(p.sk_size());
    std::memcpy(kp.pk.data(), rho.data(), 32);
    MlDsaPolyVec t0(p.k);
    for (unsigned i = 0; i < p.k; ++i) {
        MlDsaPoly t{};
        for (unsigned j = 0; j < p.l; ++j) pointwise_acc(t, a[i][j], s1_hat[j]);
        inv_ntt(t);
        std::uint32_t t1[N];
        for (unsigned c = 0; c < N; ++c) {
            std::int32_t v = modq(static_cast<std::int64_t>(t[c]) + s2[i][c]);
            std::int32_t r0 = mod_pm(v, 1 << D);
            // v - r0 is a multiple of 8192: v = 12,288 gives r0 = 4096 and t1 = 1, while 12,289
            // gives r0 = -4095 and t1 = 2. The largest v, Q - 1, gives 1023, which just fits the
            // ten bits packed below.
            t1[c] = static_cast<std::uint32_t>((v - r0) >> D);
            t0[i][c] = modq(r0);
        }
        pack_bits(t1, N, 10, kp.pk.data() + 32 + 320 * i);
    }

    std::uint8_t tr[64];
    // Hashes the finished public key, so it has to come after every t1 has been packed.
    h_bytes({kp.pk}, tr);
    std::uint8_t* q = kp.sk.data();
    std::memcpy(q, rho.data(), 32);
    std::memcpy(q + 32, key, 32);
    std::memcpy(q + 64, tr, 64);
    q += 128;
    unsigned eb = eta_bits(p.eta);
    for (auto& s : s1) {
        bit_pack(s, static_cast<std::int32_t>(p.eta), eb, q);
        q += 32 * eb;
    }
    for (auto& s : s2) {
        bit_pack(s, static_cast<std::int32_t>(p.eta), eb, q);
        q += 32 * eb;
    }
    for (auto& t : t0) {
        bit_pack(t, 1 << (D - 1), D, q);
        q += 32 * D;
    }
    wipe_polys(s1);
    wipe_polys(s2);
    wipe_polys(s1_hat);
    wipe_polys(t0);
    codec::wipe_bytes(seeds, sizeof seeds);
    return kp;
}

std::vector<std::uint8_t> mldsa_sign(const MlDsaParams& p, std::span<const std::uint8_t> sk_bytes,
                                     std::span<const std::uint8_t> message, std::span<const std::uint8_t> ctx,
                                     std::span<const std::uint8_t, 32> rnd) {
    SecretKey sk;
    sk_decode(p, sk_bytes, sk);
    // The secret vectors stay in the NTT domain for the whole call, so every attempt needs just a
    // pointwise product and one inverse transform for each c * s.
    for (auto& v : sk.s1) ntt(v);
    for (auto& v : sk.s2) ntt(v);
    for (auto& v : sk.t0) ntt(v);
    auto a = expand_a(p, std::span<const std::uint8_t, 32>(sk.rho, 32));

    std::uint8_t prefix[2] = {0, static_cast<std::uint8_t>(ctx.size())};
    std::uint8_t mu[64];
    h_bytes({std::span<const std::uint8_t>(sk.tr, 64), prefix, ctx, message}, mu);
    std::uint8_t rho2[64];
    // Binds the masks to the key, the message hash and rnd, so different messages do not share a
    // mask seed.
    h_bytes({std::span<const std::uint8_t>(sk.key, 32), rnd, mu}, rho2);

    const std::int32_t gamma1 = static_cast<std::int32_t>(p.gamma1);
    const std::int32_t gamma2 = static_cast<std::int32_t>(p.gamma2);
    const std::int32_t beta = static_cast<std::int32_t>(p.tau * p.eta);
    const std::size_t ct_len = p.lambda / 4;
    std::vector<std::uint8_t> sig(p.sig_size());
    std::vector<std::uint8_t> w1buf(128 * p.k);
    std::vector<std::uint8_t> ybuf(32 * 20);
    MlDsaPolyVec y(p.l), z(p.l), w(p.k), r0v(p.k);
    std::vector<std::uint8_t> hints(p.k * N);

    // Each attempt takes the next l nonces, so a rejected mask is followed by fresh ones.
    for (std::uint32_t kappa = 0;; kappa += p.l) {
        for (unsigned r = 0; r < p.l; ++r) {
            std::uint16_t nonce = static_cast<std::uint16_t>(kappa + r);
            std::uint8_t nb[2] = {static_cast<std::uint8_t>(nonce), static_cast<std::uint8_t>(nonce >> 8)};
            h_bytes({std::span<const std::uint8_t>(rho2, 64), nb}, ybuf);
            y[r] = bit_unpack(ybuf.data(), gamma1, 20);
        }
        MlDsaPolyVec y_hat = y;
        for (auto& v : y_hat) ntt(v);
        MlDsaPolyVec w1(p.k);
        for (unsigned i = 0; i < p.k; ++i) {
            MlDsaPoly acc{};
            for (unsigned j = 0; j < p.l; ++j) pointwise_acc(acc, a[i][j], y_hat[j]);
            inv_ntt(acc);
            w[i] = acc;
            for (unsigned c = 0; c < N; ++c) w1[i][c] = decompose(acc[c], gamma2).r1;
        }
        w1_encode(w1, w1buf.data());
        // The challenge hash goes straight into the head of sig; a later attempt simply overwrites
        // it.
        h_bytes({std::span<const std::uint8_t>(mu, 64), w1buf}, std::span<std::uint8_t>(sig.data(), ct_len));
        MlDsaPoly c_hat = sample_in_ball(std::span<const std::uint8_t>(sig.data(), ct_len), p.tau);
        ntt(c_hat);

        bool reject = false;
        for (unsigned j = 0; j < p.l && !reject; ++j) {
            MlDsaPoly cs1{};
            pointwise_acc(cs1, c_hat, sk.s1[j]);
            inv_ntt(cs1);
            for (unsigned c = 0; c < N; ++c) z[j][c] = modq(static_cast<std::int64_t>(y[j][c]) + cs1[c]);
            // A z near the edge of the mask range would reveal something about s1, so such
            // attempts are thrown away.
            if (inf_norm(z[j]) >= gamma1 - beta) reject = true;
        }
        for (unsigned i = 0; i < p.k && !reject; ++i) {
            MlDsaPoly cs2{};
            pointwise_acc(cs2, c_hat, sk.s2[i]);
            inv_ntt(cs2);
            for (unsigned c = 0; c < N; ++c) {
                r0v[i][c] = modq(static_cast<std::int64_t>(w[i][c]) - cs2[c]);  // w - c s2
                std::int32_t lo = decompose(r0v[i][c], gamma2).r0;
                // With the low part this far from the edge, adding back c * s2, which is at most
                // beta in size, cannot change the high part. w - c s2 therefore has the same high
                // bits as w, the ones already hashed into the challenge.
                if ((lo < 0 ? -lo : lo) >= gamma2 - beta) reject = true;
            }
        }
        unsigned ones = 0;
        for (unsigned i = 0; i < p.k && !reject; ++i) {
            MlDsaPoly ct0{};
            pointwise_acc(ct0, c_hat, sk.t0[i]);
            inv_ntt(ct0);
            if (inf_norm(ct0) >= gamma2) {
                reject = true;
                break;
            }
            for (unsigned c = 0; c < N; ++c) {
                // MakeHint(-ct0, w - cs2 + ct0).
                std::int32_t r = modq(static_cast<std::int64_t>(r0v[i][c]) + ct0[c]);
                std::int32_t r1 = decompose(r, gamma2).r1;
                std::int32_t v1 = decompose(r0v[i][c], gamma2).r1;
                hints[i * N + c] = r1 != v1;
                ones += r1 != v1;
            }
        }
        // Only omega hint positions fit in the signature. An accepted attempt has rewritten every
        // entry of hints, so nothing from a rejected one remains.
        if (!reject && ones <= p.omega) break;
        wipe_polys(y_hat);
    }

    std::uint8_t* q = sig.data() + ct_len;
    for (unsigned j = 0; j < p.l; ++j) {
        bit_pack(z[j], gamma1, 20, q);
        q += 32 * 20;
    }
    // Positions are listed polynomial by polynomial, followed by k running totals. Hints at 5 and
    // 9 in the first polynomial and none in the second give positions 5, 9 and totals 2, 2. Unused
    // position slots keep the zeros sig was created with, which mldsa_verify insists on.
    unsigned index = 0;
    for (unsigned i = 0; i < p.k; ++i) {
        for (unsigned c = 0; c < N; ++c)
            if (hints[i * N + c]) q[index++] = static_cast<std::uint8_t>(c);
        q[p.omega + i] = static_cast<std::uint8_t>(index);
    }
    // The mask must not outlive the call: z - y equals c * s1, so anyone holding y and the
    // signature could work towards s1. rho2 and ybuf are wiped for the same reason.
    wipe_polys(y);
    wipe_polys(z);
    wipe_polys(w);
    wipe_polys(r0v);
    codec::wipe_bytes(rho2, sizeof rho2);
    codec::wipe_bytes(ybuf.data(), ybuf.size());
    return sig;
}

std::vector<std::uint8_t> mldsa_sign_deterministic(const MlDsaParams& p, std::span<const std::uint8_t> sk,
                                                   std::span<const std::uint8_t> message) {
    // rnd is fixed, so the same key and message always give the same signature. The context passed
    // on is empty, and verification has to use an empty one too.
    static const std::uint8_t kZero[32] = {};
    return mldsa_sign(p, sk, message, {}, std::span<const std::uint8_t, 32>(kZero, 32));
}

bool mldsa_verify(const MlDsaParams& p, std::span<const std::uint8_t> pk, std::span<const std::uint8_t> message,
                  std::span<const std::uint8_t> ctx, std::span<const std::uint8_t> sig) {
    // Everything below reads at fixed offsets, so the sizes are settled first. A context above 255
    // bytes is refused because its length has a single byte in the prefix.
    if (pk.size() != p.pk_size() || sig.size() != p.sig_size() || ctx.size() > 255) return false;
    const std::int32_t gamma1 = static_cast<std::int32_t>(p.gamma1);
    const std::int32_t gamma2 = static_cast<std::int32_t>(p.gamma2);
    const std::int32_t beta = static_cast<std::int32_t>(p.tau * p.eta);
    const std::size_t ct_len = p.lambda / 4;

    // Hints first: a malformed encoding is refused before any arithmetic.
    const std::uint8_t* hb = sig.data() + ct_len + p.l * 32 * 20;
    std::vector<std::uint8_t> hints(p.k * N, 0);
    unsigned index = 0;
    for (unsigned i = 0; i < p.k; ++i) {
        unsigned end = hb[p.omega + i];
        // Running totals may not fall or exceed omega, which also keeps every index into hb within
        // the position slots.
        if (end < index || end > p.omega) return false;
        unsigned first = index;
        while (index < end) {
            // Positions must rise strictly within one polynomial, ruling out duplicates and
            // reorderings. The first one is exempt, since its predecessor belongs to another
            // polynomial or does not exist.
            if (index > first && hb[index - 1] >= hb[index]) return false;
            hints[i * N + hb[index]] = 1;
            ++index;
        }
    }
    // Unused slots must be zero; together with the ordering rule this leaves one valid encoding
    // for each set of hints.
    for (unsigned i = index; i < p.omega; ++i)
        if (hb[i] != 0) return false;

    MlDsaPolyVec z(p.l);
    const std::uint8_t* q = sig.data() + ct_len;
    for (unsigned j = 0; j < p.l; ++j) {
        z[j] = bit_unpack(q, gamma1, 20);
        q += 32 * 20;
        // The same bound the signer enforces, so accepted signatures always pass it.
        if (inf_norm(z[j]) >= gamma1 - beta) return false;
    }

    std::span<const std::uint8_t, 32> rho(pk.data(), 32);
    auto a = expand_a(p, rho);
    std::uint8_t tr[64];
    h_bytes({pk}, tr);
    std::uint8_t prefix[2] = {0, static_cast<std::uint8_t>(ctx.size())};
    std::uint8_t mu[64];
    h_bytes({std::span<const std::uint8_t>(tr, 64), prefix, ctx, message}, mu);
    MlDsaPoly c_hat = sample_in_ball(sig.subspan(0, ct_len), p.tau);
    ntt(c_hat);
    for (auto& v : z) ntt(v);

    MlDsaPolyVec w1(p.k);
    for (unsigned i = 0; i < p.k; ++i) {
        std::uint32_t raw[N];
        unpack_bits(pk.data() + 32 + 320 * i, N, 10, raw);
        MlDsaPoly t1;
        // Restores the scale removed by keygen; the largest case, 1023 * 8192 = Q - 1, is already
        // reduced.
        for (unsigned c = 0; c < N; ++c) t1[c] = static_cast<std::int32_t>(raw[c] << D);
        ntt(t1);
        MlDsaPoly acc{};
        for (unsigned j = 0; j < p.l; ++j) pointwise_acc(acc, a[i][j], z[j]);
        // Gives A z - c t1 2^13, which equals w - c s2 + c t0 for a genuine signature. The hints
        // then cancel the effect of c t0 on the high bits.
        for (unsigned c = 0; c < N; ++c) acc[c] = modq(acc[c] - static_cast<std::int64_t>(c_hat[c]) * t1[c]);
        inv_ntt(acc);
        for (unsigned c = 0; c < N; ++c) w1[i][c] = use_hint(hints[i * N + c] != 0, acc[c], gamma2);
    }
    std::vector<std::uint8_t> w1buf(128 * p.k);
    w1_encode(w1, w1buf.data());
    std::vector<std::uint8_t> c2(ct_len);
    h_bytes({std::span<const std::uint8_t>(mu, 64), w1buf}, c2);
    // Collects the differences of all bytes before deciding, so the loop takes no early exit at
    // the first mismatch.
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < ct_len; ++i) diff |= static_cast<std::uint8_t>(c2[i] ^ sig[i]);
    return diff == 0;
}

}  // namespace tovu::crypto
