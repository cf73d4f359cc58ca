/*
 * Implements key encapsulation on top of a public-key encryption over vectors of polynomials with
 * 256 coefficients modulo 3329. Key generation expands one seed into a public matrix and small
 * secret vectors, and stores the secret in NTT form. Encapsulation hashes the message with the
 * key's hash to get both the shared key and the encryption randomness; decapsulation decrypts,
 * repeats that hash and the encryption, and compares ciphertexts. pke_encrypt must therefore
 * depend on nothing but its arguments. Polynomials go through mlkem_ntt before mul_acc, and
 * products come back through mlkem_inv_ntt before plain-domain noise is added.
 */
#include "crypto/mlkem.h"

#include <cstring>

#include "crypto/keccak.h"

namespace tovu::crypto {

namespace {

constexpr std::uint32_t MlkemQ = 3329;
constexpr unsigned MlkemN = 256;

using MlkemPoly = std::array<std::uint16_t, MlkemN>;  // coefficients in 0..Q-1

// Mirrors the low seven bits, so 1 becomes 64 and 3 becomes 96.
unsigned bitrev7(unsigned x) {
    unsigned r = 0;
    for (int i = 0; i < 7; ++i) r |= ((x >> i) & 1u) << (6 - i);
    return r;
}

// With b below Q each product stays under 3329 squared, far from the 32-bit limit. The exponent
// here is at most 255, so a plain loop is enough.
std::uint32_t mlkem_pow_mod(std::uint32_t b, unsigned e) {
    std::uint32_t r = 1;
    for (unsigned i = 0; i < e; ++i) r = r * b % MlkemQ;
    return r;
}

// Powers of 17, which has order 256 modulo 3329, in the order the transforms consume them:
// zetas[1] is 17^64 = 1729. The gammas are the odd powers that mul_acc needs: gammas[0] is 17 and
// gammas[1] is 17^129 = 3312, that is -17.
struct Tables {
    std::uint16_t zetas[128];
    std::uint16_t gammas[128];
    Tables() {
        for (unsigned i = 0; i < 128; ++i) {
            zetas[i] = static_cast<std::uint16_t>(mlkem_pow_mod(17, bitrev7(i)));
            gammas[i] = static_cast<std::uint16_t>(mlkem_pow_mod(17, 2 * bitrev7(i) + 1));
        }
    }
};
// Built on the first call, with initialisation the language makes thread-safe, and read-only
// afterwards.
const Tables& tables() {
    static const Tables t;
    return t;
}

inline std::uint16_t addq(std::uint32_t a, std::uint32_t b) { return static_cast<std::uint16_t>((a + b) % MlkemQ); }
// Q is added before subtracting so the unsigned value can't wrap while b is at most a + Q: subq(0,
// 2) gives 3327.
inline std::uint16_t subq(std::uint32_t a, std::uint32_t b) { return static_cast<std::uint16_t>((a + MlkemQ - b) % MlkemQ); }
inline std::uint16_t mlkem_mulq(std::uint32_t a, std::uint32_t b) { return static_cast<std::uint16_t>(a * b % MlkemQ); }

// In-place forward transform. It stops at len = 2, leaving 128 coefficient pairs rather than 256
// single values, because 3329 has no 512th root of unity; mul_acc works on those pairs. The index
// i runs once through zetas[1] to zetas[127].
void mlkem_ntt(MlkemPoly& f) {
    const auto& t = tables();
    unsigned i = 1;
    for (unsigned len = 128; len >= 2; len /= 2) {
        for (unsigned start = 0; start < MlkemN; start += 2 * len) {
            std::uint32_t zeta = t.zetas[i++];
            for (unsigned j = start; j < start + len; ++j) {
                std::uint16_t x = mlkem_mulq(zeta, f[j + len]);
                // The upper half is written first because it needs f[j] before the next line
                // changes it.
                f[j + len] = subq(f[j], x);
                f[j] = addq(f[j], x);
            }
        }
    }
}

// Undoes the layers of mlkem_ntt from the last to the first, so the zetas are read backwards from
// 127 to 1.
void mlkem_inv_ntt(MlkemPoly& f) {
    const auto& t = tables();
    unsigned i = 127;
    for (unsigned len = 2; len <= 128; len *= 2) {
        for (unsigned start = 0; start < MlkemN; start += 2 * len) {
            std::uint32_t zeta = t.zetas[i--];
            for (unsigned j = start; j < start + len; ++j) {
                std::uint16_t x = f[j];
                f[j] = addq(x, f[j + len]);
                // The operands are subtracted in the opposite order to the usual inverse step. The
                // mirrored zeta is the negated inverse of the forward one, and the two signs
                // cancel, so no second table is needed.
                f[j + len] = mlkem_mulq(zeta, subq(f[j + len], x));
            }
        }
    }
    // Seven layers each double the values, and 3303 is the inverse of 128: 128 * 3303 = 422784 =
    // 127 * 3329 + 1.
    for (auto& c : f) c = mlkem_mulq(c, 3303);
}

// h += f * g in the NTT domain.
void mul_acc(MlkemPoly& h, const MlkemPoly& f, const MlkemPoly& g) {
    const auto& t = tables();
    for (unsigned i = 0; i < 128; ++i) {
        std::uint32_t a0 = f[2 * i], a1 = f[2 * i + 1], b0 = g[2 * i], b1 = g[2 * i + 1];
        // Each pair is a polynomial a0 + a1 X multiplied modulo X^2 - gamma. Reducing a1 * b1
        // before multiplying by gamma matters, since the triple product could exceed 32 bits.
        std::uint32_t c0 = (a0 * b0 + mlkem_mulq(mlkem_mulq(a1, b1), t.gammas[i])) % MlkemQ;
        std::uint32_t c1 = (a0 * b1 + a1 * b0) % MlkemQ;
        h[2 * i] = addq(h[2 * i], c0);
        h[2 * i + 1] = addq(h[2 * i + 1], c1);
    }
}

void add_to(MlkemPoly& a, const MlkemPoly& b) {
    for (unsigned i = 0; i < MlkemN; ++i) a[i] = addq(a[i], b[i]);
}

// Rejection sampling: three bytes give two 12-bit candidates, and those of 3329 or more are
// dropped to keep the result uniform. Bytes 01 2D 00 give 3329, rejected, and 2, kept. The output
// counts as already being in the NTT domain. Note the argument order, column before row.
MlkemPoly sample_ntt(std::span<const std::uint8_t, 32> rho, std::uint8_t j, std::uint8_t i) {
    Shake128 xof;
    xof.absorb(rho);
    std::uint8_t ji[2] = {j, i};
    xof.absorb(ji);
    MlkemPoly a{};
    unsigned n = 0;
    std::uint8_t buf[Shake128::kRate];
    while (n < MlkemN) {
        xof.squeeze(buf);
        for (unsigned off = 0; off + 3 <= sizeof buf && n < MlkemN; off += 3) {
            std::uint32_t d1 = buf[off] | (static_cast<std::uint32_t>(buf[off + 1] & 15) << 8);
            std::uint32_t d2 = (buf[off + 1] >> 4) | (static_cast<std::uint32_t>(buf[off + 2]) << 4);
            if (d1 < MlkemQ) a[n++] = static_cast<std::uint16_t>(d1);
            if (d2 < MlkemQ && n < MlkemN) a[n++] = static_cast<std::uint16_t>(d2);
        }
    }
    return a;
}

// CBD_eta over PRF_eta(s, b) = SHAKE256(s || b, 64 eta).
MlkemPoly sample_cbd(unsigned eta, std::span<const std::uint8_t, 32> s, std::uint8_t b) {
    std::uint8_t buf[64 * 3];
    Shake256 prf;
    prf.absorb(s);
    prf.absorb(std::span<const std::uint8_t>(&b, 1));
    prf.squeeze(std::span<std::uint8_t>(buf, 64 * eta));
    MlkemPoly f{};
    auto bit = [&](unsigned k) { return (buf[k / 8] >> (k % 8)) & 1u; };
    for (unsigned i = 0; i < MlkemN; ++i) {
        unsigned x = 0, y = 0;
        for (unsigned j = 0; j < eta; ++j) {
            x += bit(2 * i * eta + j);
            y += bit(2 * i * eta + eta + j);
        }
        // The difference of two bit counts lies in -eta..eta and is stored modulo Q: x = 0, y = 2
        // becomes 3327.
        f[i] = subq(x, y);
    }
    codec::wipe_bytes(buf, sizeof buf);
    return f;
}

// Packs d bits per coefficient, lowest bit first, into 32 * d bytes; with d = 4, coefficients 1
// and 2 make the byte 0x21. Bits above d are lost, so values must be below 2^d. The buffer is
// zeroed first because bits are ORed in.
void encode(unsigned d, const MlkemPoly& f, std::uint8_t* out) {
    std::memset(out, 0, 32 * d);
    unsigned bitpos = 0;
    for (unsigned i = 0; i < MlkemN; ++i) {
        std::uint32_t v = f[i];
        for (unsigned b = 0; b < d; ++b, ++bitpos)
            out[bitpos / 8] |= static_cast<std::uint8_t>(((v >> b) & 1u) << (bitpos % 8));
    }
}

// Decoding without reduction: d = 12 callers check or reduce themselves.
void decode_raw(unsigned d, const std::uint8_t* in, std::uint32_t out[MlkemN]) {
    unsigned bitpos = 0;
    for (unsigned i = 0; i < MlkemN; ++i) {
        std::uint32_t v = 0;
        for (unsigned b = 0; b < d; ++b, ++bitpos) v |= static_cast<std::uint32_t>((in[bitpos / 8] >> (bitpos % 8)) & 1u) << b;
        out[i] = v;
    }
}

// Twelve bits can hold up to 4095, so values are brought back below Q here, while mlkem_ek_valid
// rejects them.
MlkemPoly decode12(const std::uint8_t* in) {
    std::uint32_t raw[MlkemN];
    decode_raw(12, in, raw);
    MlkemPoly f;
    for (unsigned i = 0; i < MlkemN; ++i) f[i] = static_cast<std::uint16_t>(raw[i] % MlkemQ);
    return f;
}

// Rounds x * 2^d / Q to the nearest integer, and the mask wraps the top back to zero. For d = 1,
// 833 to 2496 give 1 and the rest give 0, including 3000, which rounds to 2.
std::uint16_t compress(unsigned d, std::uint32_t x) {
    return static_cast<std::uint16_t>((((x << d) + MlkemQ / 2) / MlkemQ) & ((1u << d) - 1));
}
// Approximate inverse of compress, with rounding: d = 4 and y = 8 give 1665. It needs d of at
// least 1 and y below 2^d.
std::uint16_t decompress(unsigned d, std::uint32_t y) {
    return static_cast<std::uint16_t>((y * MlkemQ + (1u << (d - 1))) >> d);
}

struct Matrix {
    std::vector<MlkemPoly> a;  // a[i*k + j] = A_hat[i][j]
    unsigned k;
    // The member a is initialised before k, so its size must come from the parameter k_.
    Matrix(std::span<const std::uint8_t, 32> rho, unsigned k_) : a(k_ * k_), k(k_) {
        for (unsigned i = 0; i < k; ++i)
            for (unsigned j = 0; j < k; ++j)
                a[i * k + j] = sample_ntt(rho, static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(i));
    }
    const MlkemPoly& at(unsigned i, unsigned j) const { return a[i * k + j]; }
};

// Clears only the elements' own bytes, so T must hold its data inline, as MlkemPoly does.
template <class T>
void wipe_vec(std::vector<T>& v) {
    codec::wipe_bytes(v.data(), v.size() * sizeof(T));
}

void pke_encrypt(const MlKemParams& p, std::span<const std::uint8_t> ek, std::span<const std::uint8_t, 32> m,
                 std::span<const std::uint8_t, 32> r, std::uint8_t* ct) {
    const unsigned k = p.k;
    std::vector<MlkemPoly> t(k), y(k), u(k);
    for (unsigned i = 0; i < k; ++i) t[i] = decode12(ek.data() + 384 * i);
    std::span<const std::uint8_t, 32> rho(ek.data() + 384 * k, 32);
    Matrix a(rho, k);
    // Each noise polynomial needs its own counter byte under the same r: y takes 0 to k-1, e1 k to
    // 2k-1, and e2 2k.
    std::uint8_t n = 0;
    for (unsigned i = 0; i < k; ++i) {
        y[i] = sample_cbd(2, r, n++);
        mlkem_ntt(y[i]);
    }
    for (unsigned i = 0; i < k; ++i) {
        MlkemPoly e1 = sample_cbd(2, r, n++);
        MlkemPoly acc{};
        // Indices are swapped against key generation: encryption multiplies by the transposed
        // matrix, which lets the two products cancel on decryption.
        for (unsigned j = 0; j < k; ++j) mul_acc(acc, a.at(j, i), y[j]);
        mlkem_inv_ntt(acc);
        add_to(acc, e1);
        u[i] = acc;
    }
    MlkemPoly e2 = sample_cbd(2, r, n++);
    MlkemPoly v{};
    for (unsigned j = 0; j < k; ++j) mul_acc(v, t[j], y[j]);
    mlkem_inv_ntt(v);
    add_to(v, e2);
    for (unsigned i = 0; i < MlkemN; ++i) {
        unsigned bit = (m[i / 8] >> (i % 8)) & 1u;
        // A one bit adds 1665, about half of Q, and a zero bit adds nothing; decryption rounds to
        // whichever is nearer.
        v[i] = addq(v[i], bit * ((MlkemQ + 1) / 2));
    }
    std::uint8_t* out = ct;
    for (unsigned i = 0; i < k; ++i) {
        MlkemPoly c;
        for (unsigned j = 0; j < MlkemN; ++j) c[j] = compress(p.du, u[i][j]);
        encode(p.du, c, out);
        out += 32 * p.du;
    }
    MlkemPoly c;
    for (unsigned j = 0; j < MlkemN; ++j) c[j] = compress(p.dv, v[j]);
    encode(p.dv, c, out);
    // Whoever knows y can subtract the product with t from v and read the message.
    wipe_vec(y);
    wipe_vec(u);
    codec::wipe_bytes(v.data(), sizeof v);
    codec::wipe_bytes(e2.data(), sizeof e2);
    codec::wipe_bytes(c.data(), sizeof c);
}

}  // namespace

bool mlkem_ek_valid(const MlKemParams& p, std::span<const std::uint8_t> ek) {
    if (ek.size() != p.ek_size()) return false;
    std::uint32_t raw[MlkemN];
    for (unsigned i = 0; i < p.k; ++i) {
        decode_raw(12, ek.data() + 384 * i, raw);
        for (unsigned j = 0; j < MlkemN; ++j)
            if (raw[j] >= MlkemQ) return false;
    }
    return true;
}

MlKemKeyPair mlkem_keygen(const MlKemParams& p, std::span<const std::uint8_t, 32> d,
                          std::span<const std::uint8_t, 32> z) {
    const unsigned k = p.k;
    std::uint8_t g[64];
    {
        Sha3_512 h;
        h.absorb(d);
        // Hashing k along with d makes the same seed give unrelated keys for different parameter
        // sets.
        std::uint8_t kb = static_cast<std::uint8_t>(k);
        h.absorb(std::span<const std::uint8_t>(&kb, 1));
        h.squeeze(g);
    }
    std::span<const std::uint8_t, 32> rho(g, 32), sigma(g + 32, 32);
    Matrix a(rho, k);
    std::vector<MlkemPoly> s(k), e(k);
    std::uint8_t n = 0;
    for (unsigned i = 0; i < k; ++i) s[i] = sample_cbd(2, sigma, n++);
    for (unsigned i = 0; i < k; ++i) e[i] = sample_cbd(2, sigma, n++);
    for (unsigned i = 0; i < k; ++i) {
        mlkem_ntt(s[i]);
        mlkem_ntt(e[i]);
    }
    MlKemKeyPair kp;
    kp.ek.resize(p.ek_size());
    kp.dk.resize(p.dk_size());
    for (unsigned i = 0; i < k; ++i) {
        // Accumulation starts from the transformed error, so t = A s + e stays in the NTT domain
        // and is encoded that way.
        MlkemPoly t = e[i];
        for (unsigned j = 0; j < k; ++j) mul_acc(t, a.at(i, j), s[j]);
        encode(12, t, kp.ek.data() + 384 * i);
        encode(12, s[i], kp.dk.data() + 384 * i);
    }
    std::memcpy(kp.ek.data() + 384 * k, rho.data(), 32);
    // For k = 3, ek starts at byte 1152, its hash at 2336 and z at 2368, for 2400 in all;
    // mlkem_decaps relies on these offsets.
    std::uint8_t* q = kp.dk.data() + 384 * k;
    std::memcpy(q, kp.ek.data(), kp.ek.size());
    q += kp.ek.size();
    auto h = sha3_256(kp.ek);
    std::memcpy(q, h.data(), 32);
    std::memcpy(q + 32, z.data(), 32);
    wipe_vec(s);
    wipe_vec(e);
    codec::wipe_bytes(g, sizeof g);
    return kp;
}

MlKemEncapsulation mlkem_encaps(const MlKemParams& p, std::span<const std::uint8_t> ek,
                                std::span<const std::uint8_t, 32> m) {
    auto h = sha3_256(ek);
    std::uint8_t g[64];
    Sha3_512 gh;
    gh.absorb(m);
    gh.absorb(h);
    gh.squeeze(g);
    MlKemEncapsulation out;
    out.ct.resize(p.ct_size());
    // The first half of g is the shared key and the second half drives the encryption, so
    // decapsulation can rebuild both from m.
    pke_encrypt(p, ek, m, std::span<const std::uint8_t, 32>(g + 32, 32), out.ct.data());
    std::memcpy(out.key.data, g, 32);
    codec::wipe_bytes(g, sizeof g);
    return out;
}

codec::FixedBytes<32> mlkem_decaps(const MlKemParams& p, std::span<const std::uint8_t> dk,
                                   std::span<const std::uint8_t> ct) {
    const unsigned k = p.k;
    const std::uint8_t* dk_pke = dk.data();
    std::span<const std::uint8_t> ek(dk.data() + 384 * k, p.ek_size());
    const std::uint8_t* h = dk.data() + 768 * k + 32;
    const std::uint8_t* z = h + 32;

    // Decrypt.
    std::uint32_t raw[MlkemN];
    MlkemPoly w{};
    for (unsigned i = 0; i < k; ++i) {
        decode_raw(p.du, ct.data() + 32 * p.du * i, raw);
        MlkemPoly u;
        for (unsigned j = 0; j < MlkemN; ++j) u[j] = decompress(p.du, raw[j]);
        mlkem_ntt(u);
        MlkemPoly s = decode12(dk_pke + 384 * i);
        mul_acc(w, s, u);
        codec::wipe_bytes(s.data(), sizeof s);
    }
    mlkem_inv_ntt(w);
    decode_raw(p.dv, ct.data() + 32 * p.du * k, raw);
    std::uint8_t m[32] = {};
    for (unsigned j = 0; j < MlkemN; ++j) {
        // What remains is the encoded bit plus small noise, which compress(1, v) rounds away.
        std::uint16_t v = subq(decompress(p.dv, raw[j]), w[j]);
        m[j / 8] |= static_cast<std::uint8_t>(compress(1, v) << (j % 8));
    }
    codec::wipe_bytes(w.data(), sizeof w);

    std::uint8_t g[64];
    Sha3_512 gh;
    gh.absorb(std::span<const std::uint8_t>(m, 32));
    gh.absorb(std::span<const std::uint8_t>(h, 32));
    gh.squeeze(g);
    std::uint8_t kbar[32];
    // The rejection key depends on z and the ciphertext, so a bad ciphertext yields the same key
    // each time. It is computed even when the ciphertext matches.
    Shake256 j;
    j.absorb(std::span<const std::uint8_t>(z, 32));
    j.absorb(ct);
    j.squeeze(kbar);

    std::vector<std::uint8_t> again(p.ct_size());
    pke_encrypt(p, ek, std::span<const std::uint8_t, 32>(m, 32), std::span<const std::uint8_t, 32>(g + 32, 32),
                again.data());
    std::uint8_t diff = 0;
    // Differences are gathered over the whole length, with no early exit at the first mismatch.
    for (std::size_t i = 0; i < again.size(); ++i) diff |= static_cast<std::uint8_t>(again[i] ^ ct[i]);
    // All ones when the ciphertexts differ, without a branch on the secret.
    std::uint8_t mask = static_cast<std::uint8_t>(-static_cast<std::uint8_t>((static_cast<unsigned>(diff) + 0xFFu) >> 8));
    codec::FixedBytes<32> key;
    // A diff of 0 gives mask 0 and selects g; a diff of 1 gives (1 + 255) >> 8 = 1, so mask 0xFF
    // selects kbar.
    for (int i = 0; i < 32; ++i) key.data[i] = static_cast<std::uint8_t>((g[i] & ~mask) | (kbar[i] & mask));
    codec::wipe_bytes(m, sizeof m);
    codec::wipe_bytes(g, sizeof g);
    codec::wipe_bytes(kbar, sizeof kbar);
    return key;
}

}  // namespace tovu::crypto
