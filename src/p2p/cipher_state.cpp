/*
 * Derives the keys and nonces for one direction of a framed p2p stream. qvp_cipher_state_new
 * splits 64 bytes into two keys, qvp_rekey replaces them with a hash of the old ones, and both go
 * through cipher_install so that dice_key and zivari match the new keys. The nonce functions read
 * frame_counter without advancing it, so the caller must do that between frames, or both nonces
 * repeat.
 */
#include "p2p/cipher_state.h"

#include <cstring>

namespace tovu::p2p {

namespace {

std::array<std::uint8_t, 8> cipher_le64(std::uint64_t v) {
    std::array<std::uint8_t, 8> out{};
    // Lowest byte first on any host: 0x0102 gives 02 01 and six zeros.
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return out;
}

void cipher_install(QvCipherState& st, std::span<const std::uint8_t, 32> aead, std::span<const std::uint8_t, 32> helix) {
    st.zivari = crypto::zadedi_key_schedule(helix);
    st.dice_key = qvp_kdf32("QV1/p2p/dice-nonce-key", {helix});
    std::memcpy(st.aead_key.data, aead.data(), 32);
    std::memcpy(st.helix_key.data, helix.data(), 32);
    // frame_counter is left alone, so the nonces go on counting across a rekey.
    st.frames_since_rekey = 0;
    st.key_time = std::chrono::steady_clock::now();
}

}  // namespace

std::vector<std::uint8_t> qvp_kdf(std::string_view label, std::initializer_list<crypto::Bytes> parts,
                                  std::size_t length) {
    std::vector<std::uint8_t> out(length);
    crypto::shake_kdf(label, parts, out);
    return out;
}

codec::FixedBytes<32> qvp_kdf32(std::string_view label, std::initializer_list<crypto::Bytes> parts) {
    return crypto::shake_kdf32(label, parts);
}

QvCipherState qvp_cipher_state_new(std::span<const std::uint8_t, 64> material, std::uint8_t direction) {
    QvCipherState st;
    st.direction = direction;
    cipher_install(st, material.subspan<0, 32>(), material.subspan<32, 32>());
    return st;
}

void qvp_rekey(QvCipherState& st) {
    codec::FixedBytes<64> fresh;
    const std::uint8_t dir[1] = {st.direction};
    // Must run before the wipes below, as the old keys are its input.
    crypto::shake_kdf("QV1/p2p/rekey", {crypto::Bytes(dir, 1), st.aead_key.span(), st.helix_key.span()},
                      std::span<std::uint8_t>(fresh.data, 64));
    codec::wipe_bytes(st.dice_key.data, 32);
    codec::wipe_bytes(st.aead_key.data, 32);
    codec::wipe_bytes(st.helix_key.data, 32);
    std::span<const std::uint8_t, 64> f = fresh.span();
    cipher_install(st, f.subspan<0, 32>(), f.subspan<32, 32>());
}

std::array<std::uint8_t, 24> qvp_inner_nonce(const QvCipherState& st) {
    // Byte 0 is the direction, bytes 1 to 8 the counter, and 9 to 23 stay zero.
    std::array<std::uint8_t, 24> n{};
    n[0] = st.direction;
    auto c = cipher_le64(st.frame_counter);
    std::memcpy(n.data() + 1, c.data(), 8);
    return n;
}

std::array<std::uint8_t, 24> qvp_dice_nonce(const QvCipherState& st) {
    std::array<std::uint8_t, 24> n{};
    const std::uint8_t dir[1] = {st.direction};
    auto c = cipher_le64(st.frame_counter);
    // dice_key is hashed in, so this nonce depends on the current keys, unlike the inner one.
    crypto::shake_kdf("QV1/p2p/dice-nonce", {st.dice_key.span(), crypto::Bytes(dir, 1), crypto::Bytes(c)}, n);
    return n;
}

}  // namespace tovu::p2p
