// ML-KEM (FIPS 203) for the 768 and 1024 parameter sets, from the seeds d
// and z and the encapsulation randomness m, so every draw stays with the
// caller. Decapsulation uses implicit rejection and never fails for a
// ciphertext of the right length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/wipe.h"

namespace tovu::crypto {

struct MlKemParams {
    unsigned k, du, dv;
    std::size_t ek_size() const { return 384 * k + 32; }
    std::size_t dk_size() const { return 768 * k + 96; }
    std::size_t ct_size() const { return 32 * (du * k + dv); }
};

inline constexpr MlKemParams kMlKem768{3, 10, 4};
inline constexpr MlKemParams kMlKem1024{4, 11, 5};

struct MlKemKeyPair {
    std::vector<std::uint8_t> ek;  // encapsulation key
    codec::SecureBytes dk;         // dk_pke || ek || H(ek) || z
};

struct MlKemEncapsulation {
    std::vector<std::uint8_t> ct;
    codec::FixedBytes<32> key;
};

// ML-KEM.KeyGen_internal(d, z).
MlKemKeyPair mlkem_keygen(const MlKemParams& p, std::span<const std::uint8_t, 32> d,
                          std::span<const std::uint8_t, 32> z);
// The encapsulation-key check: right length and every 12-bit coefficient
// below 3329.
bool mlkem_ek_valid(const MlKemParams& p, std::span<const std::uint8_t> ek);
// ML-KEM.Encaps_internal(ek, m); ek must pass mlkem_ek_valid.
MlKemEncapsulation mlkem_encaps(const MlKemParams& p, std::span<const std::uint8_t> ek,
                                std::span<const std::uint8_t, 32> m);
// ML-KEM.Decaps_internal(dk, c); dk and c must have their sizes.
codec::FixedBytes<32> mlkem_decaps(const MlKemParams& p, std::span<const std::uint8_t> dk,
                                   std::span<const std::uint8_t> ct);

}  // namespace tovu::crypto
