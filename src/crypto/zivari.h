// The Zivari-deder cipher: the outer authenticated layer the transport and
// peer protocols wrap around XChaCha20-Poly1305. Whitening keystream, keyed
// S-box, a stride permutation that inverts bytes on odd wraps, and a keyed
// BLAKE3 MAC over nonce and body (encrypt-then-MAC).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "codec/wipe.h"

namespace tovu::crypto {

struct ZivariDeder {
    std::uint8_t sbox[256];
    std::uint8_t inverse[256];
    codec::FixedBytes<32> helix_key;
    codec::FixedBytes<32> mac_key;
    std::uint8_t colour[3];
    std::uint8_t die;
    ~ZivariDeder() {
        codec::wipe_bytes(sbox, sizeof sbox);
        codec::wipe_bytes(inverse, sizeof inverse);
        codec::wipe_bytes(colour, sizeof colour);
    }
};

inline constexpr std::size_t kZadediOverhead = 56;

ZivariDeder zadedi_key_schedule(std::span<const std::uint8_t, 32> key);
std::vector<std::uint8_t> zadedi_seal(const ZivariDeder& st, std::span<const std::uint8_t, 24> nonce,
                                      std::span<const std::uint8_t> plain);
struct ZadediOpen {
    codec::SecureBytes plain;
    std::string error;  // "zivari-deder: sealed message too short" / "...authentication tag mismatch"
};
ZadediOpen zadedi_open(const ZivariDeder& st, std::span<const std::uint8_t> sealed);

std::uint64_t zadedi_stride(std::span<const std::uint8_t, 32> helix_key, std::span<const std::uint8_t, 24> nonce,
                            std::uint64_t n);
std::array<std::uint8_t, 32> zadedi_mac(std::span<const std::uint8_t, 32> mac_key, std::span<const std::uint8_t, 24> nonce,
                                        std::span<const std::uint8_t> body);
codec::FixedBytes<32> zadedi_derive_key(std::span<const std::uint8_t, 32> key, std::string_view label);
void blake3_keyed_xof_parts(std::span<const std::uint8_t, 32> key,
                            std::initializer_list<std::span<const std::uint8_t>> parts, std::span<std::uint8_t> out);

}  // namespace tovu::crypto
