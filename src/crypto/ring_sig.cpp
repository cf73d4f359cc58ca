/*
 * Signs for one member of a ring without showing which, and verifies such signatures. Signing and
 * verification both build a ChallengeContext and run challenge_step around the ring, where each
 * link hashes into the next challenge; the signer can close the circle because the secret turns
 * its mask into a matching response. The key image depends on the secret alone, which makes two
 * signatures by one key linkable. One-time keys shift the secret and public sides by the same
 * derived vector, so the pair still matches.
 */
#include "crypto/ring_sig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codec/bytes.h"
#include "crypto/kdf.h"
#include "crypto/labels.h"
#include "crypto/random.h"

namespace tovu::crypto {

using lattice::kN;
using lattice::kQ;
using lattice::Poly;
using lattice::PolyVec;
using lattice::SignedPolyVec;

namespace {

// For broken preconditions that leave no result to return; the message is flushed because abort
// need not do it.
[[noreturn]] void ring_sig_stop(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

void put_u32le(std::uint8_t out[4], std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// What every challenge step of one signature or verification shares.
struct ChallengeContext {
    // A view, not a copy: the message must outlive the context.
    std::span<const std::uint8_t, 32> message;
    codec::FixedBytes<32> digest;
    std::vector<std::uint8_t> image_bytes;
    PolyVec image_hat;                 // NTT(I)
    std::vector<PolyVec> members_hat;  // NTT(P_j)
};

using Challenge = std::array<std::uint8_t, 32>;

// H(j, z, c_hat): with no c_hat the link is computed from A z and B z alone
// (the signer's own position).
Challenge challenge_step(const ChallengeContext& ctx, std::uint32_t j, const SignedPolyVec& z, const Poly* c_hat) {
    // Computes w1 = A z - c P_j and w2 = B z - c I. Work is done on transformed values, where a
    // polynomial product is a product per coefficient.
    PolyVec z_hat(z.size());
    for (std::size_t k = 0; k < z.size(); ++k) {
        z_hat[k] = lattice::to_unsigned(z[k]);
        lattice::ntt_forward(z_hat[k]);
    }
    PolyVec w1 = lattice::matrix_mul_ntt(lattice::matrix_a(), z_hat);
    PolyVec w2 = lattice::matrix_mul_ntt(lattice::matrix_b(), z_hat);
    if (c_hat) {
        const PolyVec& p_hat = ctx.members_hat[j];
        for (std::size_t r = 0; r < lattice::kPublicPolys; ++r)
            for (std::size_t i = 0; i < kN; ++i) {
                // Both factors are below q, about 2^23, so their product needs up to 46 bits and
                // must be widened before the reduction.
                const std::uint32_t a = static_cast<std::uint32_t>(std::uint64_t{c_hat->c[i]} * p_hat[r].c[i] % kQ);
                const std::uint32_t b =
                    static_cast<std::uint32_t>(std::uint64_t{c_hat->c[i]} * ctx.image_hat[r].c[i] % kQ);
                // Subtraction modulo q without going below zero in unsigned arithmetic: 5 - 7
                // becomes 5 + 8,380,417 - 7 = 8,380,415.
                w1[r].c[i] = w1[r].c[i] >= a ? w1[r].c[i] - a : w1[r].c[i] + kQ - a;
                w2[r].c[i] = w2[r].c[i] >= b ? w2[r].c[i] - b : w2[r].c[i] + kQ - b;
            }
    }
    // Signer and verifier must hash identical bytes, so both return to ordinary coefficients
    // before encoding.
    lattice::polyvec_inverse_ntt(w1);
    lattice::polyvec_inverse_ntt(w2);
    std::vector<std::uint8_t> e1 = lattice::encode_polyvec(w1);
    std::vector<std::uint8_t> e2 = lattice::encode_polyvec(w2);
    std::uint8_t jb[4];
    put_u32le(jb, j);
    // The hash covers the message, the whole ring, the image and the position, so altering one of
    // them changes the link and all that follow from it.
    codec::FixedBytes<32> next = shake_kdf32(
        labels::kRingChallenge, {Bytes(ctx.message), Bytes(ctx.digest.span()), Bytes(ctx.image_bytes), Bytes(jb, 4),
                                 Bytes(e1), Bytes(e2)});
    codec::wipe_bytes(e1);
    codec::wipe_bytes(e2);
    Challenge out;
    std::memcpy(out.data(), next.data, 32);
    return out;
}

// Expands a 32-byte challenge to a polynomial and returns it transformed, ready for the pointwise
// products in challenge_step and lrs_sign.
Poly challenge_poly_hat(const Challenge& c) {
    Poly p = lattice::sample_in_ball(std::span<const std::uint8_t, 32>(c.data(), 32));
    lattice::ntt_forward(p);
    return p;
}

// Empty when the bytes are malformed; otherwise the member in transformed form, as members_hat
// holds it.
std::optional<PolyVec> decode_member(RingBytes member) {
    auto p = lattice::unpack_polyvec(member, lattice::kPublicPolys);
    if (p) lattice::polyvec_ntt(*p);
    return p;
}

// Deterministic in r and index. The secret and public derivations both call it and must obtain the
// same vector, since A (s + d) = A s + A d.
PolyVec one_time_delta(std::span<const std::uint8_t, 32> r, std::uint32_t index) {
    std::uint8_t ib[4];
    put_u32le(ib, index);
    codec::FixedBytes<32> seed;
    shake_kdf(labels::kOneTime, {Bytes(r), Bytes(ib, 4)}, seed.span());
    return lattice::small_secret_from_seed(seed.span());
}

}  // namespace

PolyVec qv_spend_keypair(std::span<const std::uint8_t, 32> seed) { return lattice::small_secret_from_seed(seed); }

std::vector<std::uint8_t> qv_spend_public(std::span<const Poly> secret) {
    return lattice::encode_polyvec(lattice::mat_vec_mul(lattice::matrix_a(), secret));
}

// No randomness enters, so a secret has one image, whatever the message or ring.
std::vector<std::uint8_t> qv_onetime_key_image(std::span<const Poly> secret) {
    return lattice::encode_polyvec(lattice::mat_vec_mul(lattice::matrix_b(), secret));
}

std::optional<std::vector<std::uint8_t>> spend_public_check(RingBytes bytes) {
    if (!lattice::unpack_polyvec(bytes, lattice::kPublicPolys)) return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

codec::FixedBytes<32> ring_digest(std::span<const RingBytes> ring) {
    std::vector<std::uint8_t> all;
    // Members are joined without lengths. lrs_sign and lrs_verify decode them first, which fixes
    // their size and keeps the boundaries unambiguous. The order of the ring counts.
    for (RingBytes m : ring) all.insert(all.end(), m.begin(), m.end());
    return shake_kdf32(labels::kRingDigest, {Bytes(all)});
}

std::optional<LrsSignature> lrs_sign_with_ring(std::span<const Poly> secret, std::span<const std::uint8_t, 32> message,
                                               std::span<const RingBytes> ring, std::size_t signer) {
    // lrs_sign repeats these checks but aborts on failure and draws its random bytes first, so
    // everything must be settled here for a refusal to return quietly.
    if (ring.empty() || ring.size() > kRingMaxMembers || signer >= ring.size()) return std::nullopt;
    for (RingBytes m : ring)
        if (!lattice::unpack_polyvec(m, lattice::kPublicPolys)) return std::nullopt;
    const std::vector<std::uint8_t> pub = qv_spend_public(secret);
    const RingBytes mine = ring[signer];
    if (pub.size() != mine.size() || std::memcmp(pub.data(), mine.data(), pub.size()) != 0) return std::nullopt;
    return lrs_sign(secret, message, ring, signer);
}

LrsSignature lrs_sign(std::span<const Poly> secret, std::span<const std::uint8_t, 32> message,
                      std::span<const RingBytes> ring, std::size_t signer) {
    codec::FixedBytes<32> rnd;
    // Drawn once per signature, however many attempts the loop below takes.
    secure_fill_bytes(rnd.span());
    const std::size_t n_members = ring.size();
    if (n_members < 1 || n_members > kRingMaxMembers)
        ring_sig_stop("lrs::sign: ring size must be 1..=" + std::to_string(kRingMaxMembers));
    if (signer >= n_members) ring_sig_stop("lrs::sign: signer index out of range");

    ChallengeContext ctx{message, {}, {}, {}, {}};
    ctx.members_hat.reserve(n_members);
    for (RingBytes m : ring) {
        auto p = decode_member(m);
        if (!p) ring_sig_stop("lrs::sign: malformed ring member");
        ctx.members_hat.push_back(std::move(*p));
    }
    {
        const std::vector<std::uint8_t> pub = qv_spend_public(secret);
        const RingBytes mine = ring[signer];
        if (pub.size() != mine.size() || std::memcmp(pub.data(), mine.data(), pub.size()) != 0)
            ring_sig_stop("lrs::sign: secret does not match ring[signer]");
    }
    PolyVec image = lattice::mat_vec_mul(lattice::matrix_b(), secret);
    // Encoded before the transform below overwrites the ordinary coefficients; the hash uses these
    // bytes and the arithmetic uses image_hat.
    ctx.image_bytes = lattice::encode_polyvec(image);
    ctx.digest = ring_digest(ring);
    lattice::polyvec_ntt(image);
    ctx.image_hat = std::move(image);

    codec::FixedBytes<32> seed;
    {
        codec::SecureBytes sbytes(secret.size() * kN * 4);
        std::size_t o = 0;
        for (const Poly& p : secret)
            for (std::uint32_t v : p.c) {
                put_u32le(sbytes.data() + o, v);
                o += 4;
            }
        // Mixing the secret and message with the random bytes keeps masks apart even if those
        // bytes repeat. One mask under two challenges would give z1 - z2 = (c1 - c2) s and expose
        // the secret.
        seed = shake_kdf32(labels::kRingSignSeed, {Bytes(sbytes.data(), sbytes.size()), Bytes(message),
                                                   Bytes(ctx.digest.span()), Bytes(ctx.image_bytes), Bytes(rnd.span())});
    }
    // Masks and the other members' responses come from this one stream in the order drawn, so a
    // retry continues with new values.
    ShakeKdfStream stream(labels::kRingSignStream, {Bytes(seed.span())});
    lattice::BoundedSampler sampler(stream);
    PolyVec s_hat(secret.begin(), secret.end());
    lattice::polyvec_ntt(s_hat);

    constexpr std::uint32_t kHalfQ = (kQ + 1) / 2;  // 4,190,209
    std::vector<Challenge> c(n_members);
    std::vector<SignedPolyVec> z(n_members);
    for (;;) {
        SignedPolyVec y = sampler.sample(lattice::kMaskBound);
        // The circle starts just after the signer. With four members and signer 2, this sets c[3];
        // the loop then visits 3, 0 and 1 and sets c[0], c[1] and c[2]. With one member the loop
        // is skipped and this sets c[0] itself.
        c[(signer + 1) % n_members] = challenge_step(ctx, static_cast<std::uint32_t>(signer), y, nullptr);
        for (std::size_t step = 1; step < n_members; ++step) {
            const std::size_t k = (signer + step) % n_members;
            // Drawn with the same bound that the signer's response must meet below, so size does
            // not mark the signer.
            z[k] = sampler.sample(lattice::kResponseBound);
            const Poly ch = challenge_poly_hat(c[k]);
            c[(k + 1) % n_members] = challenge_step(ctx, static_cast<std::uint32_t>(k), z[k], &ch);
        }
        const Poly cn = challenge_poly_hat(c[signer]);
        bool ok = true;
        SignedPolyVec zn(lattice::kSecretPolys);
        for (std::size_t k = 0; k < lattice::kSecretPolys; ++k) {
            Poly t = lattice::poly_pointwise(cn, s_hat[k]);
            lattice::ntt_inverse(t);
            for (std::size_t i = 0; i < kN; ++i) {
                // Moves a residue from 0..q-1 to the signed range around zero: 8,380,400 becomes
                // -17.
                const std::int32_t tc = t.c[i] >= kHalfQ ? static_cast<std::int32_t>(t.c[i]) - static_cast<std::int32_t>(kQ)
                                                         : static_cast<std::int32_t>(t.c[i]);
                // A short secret keeps this product small. A larger value means the secret is no
                // such vector, so a retry would not help.
                if (tc > 240 || tc < -240) ring_sig_stop("lrs::sign: one-time secret out of range");
                const std::int32_t v = y[k].c[i] + tc;
                // The response is z = y + c s. One coefficient beyond the bound rejects the whole
                // vector, because its size would depend on the secret.
                if (v > lattice::kResponseBound || v < -lattice::kResponseBound) ok = false;
                zn[k].c[i] = v;
            }
            // Holds c s, from which the secret follows once the challenge is known, so it is
            // cleared on every pass.
            codec::wipe_bytes(reinterpret_cast<std::uint8_t*>(t.c.data()), sizeof t.c);
        }
        // A new mask changes every challenge, so the whole circle is computed again.
        if (!ok) continue;
        z[signer] = std::move(zn);
        break;
    }
    LrsSignature sig;
    // Stored from position 0 whoever signed; the verifier recomputes the other challenges from it.
    sig.c0 = c[0];
    sig.responses.reserve(n_members);
    for (const SignedPolyVec& r : z) sig.responses.push_back(lattice::encode_response(r));
    return sig;
}

std::vector<std::uint8_t> lrs_signature_bytes(const LrsSignature& sig) {
    std::vector<std::uint8_t> out(sig.c0.begin(), sig.c0.end());
    for (const auto& r : sig.responses) out.insert(out.end(), r.begin(), r.end());
    return out;
}

std::optional<LrsSignature> lrs_signature_from_bytes(RingBytes bytes, std::size_t ring_size) {
    if (ring_size < 1 || ring_size > kRingMaxMembers) return std::nullopt;
    // The ring size is not in the bytes and must come from the caller. The exact length, 32 + 2 *
    // 9,600 = 19,232 for two members, keeps the subspans below in range.
    if (bytes.size() != 32 + lattice::kResponseBytes * ring_size) return std::nullopt;
    LrsSignature sig;
    std::memcpy(sig.c0.data(), bytes.data(), 32);
    for (std::size_t k = 0; k < ring_size; ++k) {
        RingBytes r = bytes.subspan(32 + k * lattice::kResponseBytes, lattice::kResponseBytes);
        // Decoded only to validate; the signature keeps the encoded bytes.
        if (!lattice::decode_response(r)) return std::nullopt;
        sig.responses.emplace_back(r.begin(), r.end());
    }
    return sig;
}

bool lrs_verify(std::span<const std::uint8_t, 32> message, std::span<const RingBytes> ring, RingBytes key_image,
                const LrsSignature& sig) {
    const std::size_t n_members = ring.size();
    // The response count must equal the ring size because z is indexed by member below.
    if (n_members < 1 || n_members > kRingMaxMembers || sig.responses.size() != n_members) return false;
    auto image = lattice::unpack_polyvec(key_image, lattice::kPublicPolys);
    if (!image) return false;
    ChallengeContext ctx{message, {}, {}, {}, {}};
    for (RingBytes m : ring) {
        auto p = decode_member(m);
        if (!p) return false;
        ctx.members_hat.push_back(std::move(*p));
    }
    std::vector<SignedPolyVec> z;
    z.reserve(n_members);
    for (const auto& r : sig.responses) {
        // Decoded here even after lrs_signature_from_bytes, as a caller can fill an LrsSignature
        // directly.
        auto d = lattice::decode_response(r);
        if (!d) return false;
        z.push_back(std::move(*d));
    }
    ctx.digest = ring_digest(ring);
    ctx.image_bytes.assign(key_image.begin(), key_image.end());
    lattice::polyvec_ntt(*image);
    ctx.image_hat = std::move(*image);
    Challenge c = sig.c0;
    for (std::size_t j = 0; j < n_members; ++j) {
        const Poly ch = challenge_poly_hat(c);
        // At the signer's position A z - c P = A (y + c s) - c A s = A y, the value hashed while
        // signing, so an honest circle returns to c0.
        c = challenge_step(ctx, static_cast<std::uint32_t>(j), z[j], &ch);
    }
    return codec::constant_time_equal(c, sig.c0);
}

codec::FixedBytes<32> key_image_id(RingBytes key_image) { return shake_kdf32(labels::kKeyImageId, {key_image}); }

PolyVec qv_onetime_secret(std::span<const Poly> spend_secret, std::span<const std::uint8_t, 32> r,
                          std::uint32_t index) {
    // Two vectors with coefficients in -2..2 add to one in -4..4 modulo q, still short enough for
    // lrs_sign. The sum's public key is what derive_onetime_public computes.
    PolyVec delta = one_time_delta(r, index);
    return lattice::polyvec_add(spend_secret, delta);
}

std::vector<std::uint8_t> derive_onetime_public(RingBytes spend_public, std::span<const std::uint8_t, 32> r,
                                                std::uint32_t index) {
    auto p = lattice::unpack_polyvec(spend_public, lattice::kPublicPolys);
    if (!p) ring_sig_stop("derive_onetime_public: malformed spend public key");
    PolyVec a_delta;
    {
        PolyVec delta = one_time_delta(r, index);
        a_delta = lattice::mat_vec_mul(lattice::matrix_a(), delta);
    }
    // Both terms are in ordinary coefficients here, so they can be added and encoded without a
    // transform.
    return lattice::encode_polyvec(lattice::polyvec_add(*p, a_delta));
}

std::optional<std::vector<std::uint8_t>> onetime_public_from_spend(RingBytes spend_public,
                                                                   std::span<const std::uint8_t, 32> r,
                                                                   std::uint32_t index) {
    // Checking first turns the abort in derive_onetime_public into an empty result.
    if (!lattice::unpack_polyvec(spend_public, lattice::kPublicPolys)) return std::nullopt;
    return derive_onetime_public(spend_public, r, index);
}

}  // namespace tovu::crypto
