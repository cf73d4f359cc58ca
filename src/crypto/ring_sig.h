// Linkable ring signatures over the lattice ring: public key P = A s, key
// image I = B s, a ring of Fiat-Shamir challenges in the style of LSAG with
// responses z = y + c s rejected when large. Spend keys come from a 32-byte
// seed; one-time keys add a small vector derived from a 32-byte value and an
// index to both sides (s' = s + d, P' = P + A d), so anyone holding the
// spend public key computes the one-time public key while only the spend
// secret gives the one-time secret.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codec/wipe.h"
#include "crypto/lattice.h"

namespace tovu::crypto {

inline constexpr std::size_t kRingMaxMembers = 64;
inline constexpr std::size_t kRingPublicSize = lattice::kVecBytes;  // 2,944

using RingBytes = std::span<const std::uint8_t>;

// Spend secret from a seed: coefficients in -2..2.
lattice::PolyVec qv_spend_keypair(std::span<const std::uint8_t, 32> seed);
// encode(A s): the public key of a spend or one-time secret.
std::vector<std::uint8_t> qv_spend_public(std::span<const lattice::Poly> secret);
// encode(B s).
std::vector<std::uint8_t> qv_onetime_key_image(std::span<const lattice::Poly> secret);
// A copy when the bytes are a well-formed 4-polynomial 23-bit vector
// (public keys and key images alike).
std::optional<std::vector<std::uint8_t>> spend_public_check(RingBytes bytes);

codec::FixedBytes<32> ring_digest(std::span<const RingBytes> ring);

struct LrsSignature {
    std::array<std::uint8_t, 32> c0{};
    std::vector<std::vector<std::uint8_t>> responses;  // 9,600 bytes each, ring order
};

// Checks the ring size, the signer index, every member's encoding and that
// the secret's public key is the signer's member; nothing (and nothing drawn
// from the random source) when any fails.
std::optional<LrsSignature> lrs_sign_with_ring(std::span<const lattice::Poly> secret,
                                               std::span<const std::uint8_t, 32> message,
                                               std::span<const RingBytes> ring, std::size_t signer);
// The signing algorithm proper: stops the process on broken preconditions.
LrsSignature lrs_sign(std::span<const lattice::Poly> secret, std::span<const std::uint8_t, 32> message,
                      std::span<const RingBytes> ring, std::size_t signer);

std::vector<std::uint8_t> lrs_signature_bytes(const LrsSignature& sig);
std::optional<LrsSignature> lrs_signature_from_bytes(RingBytes bytes, std::size_t ring_size);
// False for malformed input of any kind.
bool lrs_verify(std::span<const std::uint8_t, 32> message, std::span<const RingBytes> ring, RingBytes key_image,
                const LrsSignature& sig);

// A 32-byte identifier of a key image for sets of seen images.
codec::FixedBytes<32> key_image_id(RingBytes key_image);

// One-time keys from a 32-byte value R and an index.
lattice::PolyVec qv_onetime_secret(std::span<const lattice::Poly> spend_secret,
                                   std::span<const std::uint8_t, 32> r, std::uint32_t index);
// Stops the process on a malformed spend public key; the checked form is
// onetime_public_from_spend.
std::vector<std::uint8_t> derive_onetime_public(RingBytes spend_public, std::span<const std::uint8_t, 32> r,
                                                std::uint32_t index);
std::optional<std::vector<std::uint8_t>> onetime_public_from_spend(RingBytes spend_public,
                                                                   std::span<const std::uint8_t, 32> r,
                                                                   std::uint32_t index);

}  // namespace tovu::crypto
