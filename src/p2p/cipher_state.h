// One direction of a peer connection's keys: the inner XChaCha20-Poly1305
// key, the helix key behind the Zivari-deder outer layer and the dice-nonce
// key, with the frame counters that keep both ends' nonces in step.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "codec/wipe.h"
#include "crypto/kdf.h"
#include "crypto/zivari.h"

namespace tovu::p2p {

// Direction bytes: initiator to responder, responder to initiator.
inline constexpr std::uint8_t kDirectionInitiator = 1;
inline constexpr std::uint8_t kDirectionResponder = 2;

// The labelled SHAKE256 derivation of the peer protocol.
std::vector<std::uint8_t> qvp_kdf(std::string_view label, std::initializer_list<crypto::Bytes> parts,
                                  std::size_t length);
codec::FixedBytes<32> qvp_kdf32(std::string_view label, std::initializer_list<crypto::Bytes> parts);

struct QvCipherState {
    std::chrono::steady_clock::time_point key_time;
    codec::FixedBytes<32> aead_key;
    codec::FixedBytes<32> helix_key;
    codec::FixedBytes<32> dice_key;
    std::uint64_t frame_counter = 0;
    std::uint64_t frames_since_rekey = 0;
    crypto::ZivariDeder zivari;
    std::uint8_t direction = kDirectionInitiator;
};

// Key material: AEAD key (32) then helix key (32).
QvCipherState qvp_cipher_state_new(std::span<const std::uint8_t, 64> material, std::uint8_t direction);
// New keys from the old ones and the direction alone, so both ends of a
// direction agree; the frame counter keeps running.
void qvp_rekey(QvCipherState& state);

std::array<std::uint8_t, 24> qvp_inner_nonce(const QvCipherState& state);
std::array<std::uint8_t, 24> qvp_dice_nonce(const QvCipherState& state);

}  // namespace tovu::p2p
