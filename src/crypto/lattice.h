// The polynomial ring Z_q[X]/(X^256 + 1) with q = 8,380,417 (the ring of
// ML-DSA) behind the ring signatures and one-time keys: the number-theoretic
// transform, the two public matrices, the samplers and the fixed-width bit
// encodings with their range checks. Plain modular arithmetic throughout
// (no Montgomery form), so every value is a canonical residue and byte
// encodings follow directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "codec/wipe.h"
#include "crypto/kdf.h"

namespace tovu::crypto::lattice {

inline constexpr std::uint32_t kQ = 8380417;
inline constexpr std::size_t kN = 256;
inline constexpr std::uint32_t kZeta = 1753;
inline constexpr std::uint32_t kNInverse = 8347681;
inline constexpr std::size_t kSecretPolys = 15;  // secrets, masks, responses
inline constexpr std::size_t kPublicPolys = 4;   // public keys, key images, products
inline constexpr std::int32_t kResponseBound = 524047;  // 2^19 - 241
inline constexpr std::int32_t kMaskBound = 524287;      // 2^19 - 1
inline constexpr int kChallengeWeight = 60;
inline constexpr std::size_t kPolyBytes23 = 736;
inline constexpr std::size_t kVecBytes = kPublicPolys * kPolyBytes23;       // 2,944
inline constexpr std::size_t kResponsePolyBytes = 640;
inline constexpr std::size_t kResponseBytes = kSecretPolys * kResponsePolyBytes;  // 9,600

// Coefficients in 0..q-1 (a negative v held as q + v), in the normal or the
// NTT domain.
struct Poly {
    std::array<std::uint32_t, kN> c{};
};
// Signed coefficients: masks and responses.
struct SignedPoly {
    std::array<std::int32_t, kN> c{};
};

// Every vector wipes its storage when released: most of them hold secrets
// or values derived from them, and telling the others apart is not worth a
// second type.
using PolyVec = std::vector<Poly, codec::WipingAllocator<Poly>>;
using SignedPolyVec = std::vector<SignedPoly, codec::WipingAllocator<SignedPoly>>;

// 4 x 15 polynomials in the NTT domain, row by row.
using Matrix = std::array<Poly, kPublicPolys * kSecretPolys>;

// Entry i = zeta^brv8(i) mod q, built once.
const std::array<std::uint32_t, kN>& zeta_table();

void ntt_forward(Poly& a);
void ntt_inverse(Poly& a);
void polyvec_ntt(std::span<Poly> v);
void polyvec_inverse_ntt(std::span<Poly> v);

Poly poly_mul_ntt(const Poly& a, const Poly& b);
Poly poly_mul_schoolbook(const Poly& a, const Poly& b);
// Pointwise product of two NTT-domain polynomials.
Poly poly_pointwise(const Poly& a, const Poly& b);

// Coefficient-wise sums; the lengths must agree.
PolyVec polyvec_add(std::span<const Poly> a, std::span<const Poly> b);
// Sums up to the shorter length appended to out, no length check.
void polyvec_add_into(PolyVec& out, std::span<const Poly> a, std::span<const Poly> b);
bool poly_is_reduced(const Poly& a);

// Rejection sampling of SHAKE128(label || column || row), entries in the
// NTT domain.
Matrix expand_matrix(std::string_view label);
const Matrix& matrix_a();
const Matrix& matrix_b();

// 4 x 15 by 15 in the NTT domain: 4 polynomials in the NTT domain.
PolyVec matrix_mul_ntt(const Matrix& m, std::span<const Poly> v);
// Normal domain in and out; the transformed copy of the (secret) input is
// wiped.
PolyVec mat_vec_mul(const Matrix& m, std::span<const Poly> s);

// 15 polynomials with coefficients in -2..2.
PolyVec small_secret_from_seed(std::span<const std::uint8_t, 32> seed);

// Uniform coefficients in -bound..bound from a KDF stream, 15 polynomials a
// call; the position inside the current block carries over between calls.
class BoundedSampler {
public:
    explicit BoundedSampler(ShakeKdfStream& stream) : stream_(stream) {}
    ~BoundedSampler() { codec::wipe_bytes(block_, sizeof block_); }
    BoundedSampler(const BoundedSampler&) = delete;
    BoundedSampler& operator=(const BoundedSampler&) = delete;
    SignedPolyVec sample(std::int32_t bound);

private:
    ShakeKdfStream& stream_;
    std::uint8_t block_[640] = {};
    std::size_t position_ = 256;
};

// Exactly 60 coefficients of +-1 (q - 1 for -1).
Poly sample_in_ball(std::span<const std::uint8_t, 32> seed);

// Fixed-width little-endian bit packing. pack_bits stops the process when
// the values do not fill the buffer exactly; callers size buffers exactly.
void pack_bits(std::span<const std::uint32_t> values, unsigned bits, std::span<std::uint8_t> out);
std::vector<std::uint32_t> unpack_bits(std::span<const std::uint8_t> in, unsigned bits, std::size_t count);

// 23 bits per coefficient, k x 736 bytes.
std::vector<std::uint8_t> encode_polyvec(std::span<const Poly> v);
// Exactly k x 736 bytes, every value below q; nothing otherwise.
std::optional<PolyVec> unpack_polyvec(std::span<const std::uint8_t> bytes, std::size_t k);

// 15 signed polynomials at 20 bits each as 524,287 - z: 9,600 bytes.
std::vector<std::uint8_t> encode_response(const SignedPolyVec& z);
// Exactly 9,600 bytes with every |z| <= 524,047; nothing otherwise.
std::optional<SignedPolyVec> decode_response(std::span<const std::uint8_t> bytes);

// Signed coefficients brought into 0..q-1.
Poly to_unsigned(const SignedPoly& p);

}  // namespace tovu::crypto::lattice
