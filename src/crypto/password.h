// Password hashing with Argon2id (RFC 9106) in PHC strings, and raw
// password keys, through libargon2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "codec/wipe.h"

namespace tovu::crypto {

struct Argon2Params {
    std::uint32_t m_kib, t, p;
};

inline constexpr Argon2Params kPasswordHashParams{65536, 3, 4};

// 1 <= p <= 16,777,215, t >= 1, m >= 8 and m >= 8p.
bool argon2_params_valid(const Argon2Params& params);

// Costs a stored hash string may ask for before verification refuses to
// compute: beyond these a string could tie up the process for hours.
inline constexpr std::uint32_t kVerifyMaxMemoryKib = 4194304;
inline constexpr std::uint32_t kVerifyMaxPasses = 1024;
inline constexpr std::uint32_t kVerifyMaxLanes = 64;
inline constexpr std::size_t kVerifyMaxOutput = 1024;

struct PasswordHashResult {
    std::string hash;   // "$argon2id$v=19$m=...,t=...,p=...$salt$hash"
    std::string error;  // "invalid argon2 params" or "argon2 hashing failed"
};
// A fresh 16-byte salt from the operating system's generator, 32-byte hash.
PasswordHashResult password_hash(const Argon2Params& params, std::string_view password);
// Empty when the password matches; else "invalid hash string" or
// "password incorrect".
std::string password_verify(std::string_view password, std::string_view hash);

struct DerivedKey {
    codec::SecureBytes key;
    std::string error;
};
// 32 bytes of Argon2id (v19) for a 16-byte salt; "invalid argon2 params".
DerivedKey password_key(std::string_view password, std::span<const std::uint8_t, 16> salt, const Argon2Params& params);
// Any salt, output of 4 .. 2^32-1 bytes; "invalid params" or
// "argon2 derive failed".
DerivedKey argon2_derive_key(const Argon2Params& params, std::string_view password, std::span<const std::uint8_t> salt,
                             std::size_t out_len);

}  // namespace tovu::crypto
