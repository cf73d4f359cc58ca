/*
 * Derives the six session keys and uses them, in pairs, to seal and open records. The key schedule
 * feeds one secret and one salt through the KDF, changing the label for each key. Sealing encrypts
 * with the AEAD key first and wraps the result with the Zivari key; opening undoes the layers in
 * reverse. Nothing is kept between calls, so each record is opened without reference to the ones
 * before it.
 */
#include "net/transport_record.h"

#include <string_view>

#include "crypto/aead.h"
#include "crypto/kdf.h"
#include "crypto/labels.h"
#include "crypto/random.h"
#include "crypto/zivari.h"

namespace tovu::net {

codec::FixedBytes<32> transport_kdf(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                                    std::span<const std::uint8_t> info) {
    // 32 bytes is far below HKDF's limit, so this cannot fail.
    crypto::HkdfResult r = crypto::hkdf_sha3_expand(ikm, salt, info, 32);
    codec::FixedBytes<32> out;
    for (std::size_t i = 0; i < 32 && i < r.bytes.size(); ++i) out.data[i] = r.bytes[i];
    return out;
}

TransportKeys transport_key_schedule(std::span<const std::uint8_t, 32> shared_secret,
                                     std::span<const std::uint8_t, 32> client_random,
                                     std::span<const std::uint8_t, 32> server_random) {
    namespace L = crypto::labels;
    // The order must follow TransportKeys::Index, since label i produces keys[i]: entry 3 is the
    // server AEAD label and fills kServerAead. Both ends need the same order to agree on keys.
    static constexpr std::string_view kLabels[6] = {L::kTransportClientFinished, L::kTransportServerFinished,
                                                    L::kTransportClientAead,     L::kTransportServerAead,
                                                    L::kTransportClientZivari,   L::kTransportServerZivari};
    // Client random in bytes 0 to 31, server random in 32 to 63. Swapping them on one end would
    // change all six keys there.
    std::uint8_t salt[64];
    std::copy(client_random.begin(), client_random.end(), salt);
    std::copy(server_random.begin(), server_random.end(), salt + 32);
    TransportKeys out;
    for (std::size_t i = 0; i < 6; ++i) out.keys[i] = transport_kdf(shared_secret, salt, crypto::as_bytes(kLabels[i]));
    return out;
}

std::vector<std::uint8_t> transport_seal(std::span<const std::uint8_t, 32> aead_key,
                                         std::span<const std::uint8_t, 32> zivari_key,
                                         std::span<const std::uint8_t> plain) {
    codec::FixedBytes<32> working;
    std::copy(aead_key.begin(), aead_key.end(), working.data);
    crypto::SealResult inner = crypto::xchacha_seal_prefixed(working.span(), plain);
    crypto::ZivariDeder st = crypto::zadedi_key_schedule(zivari_key);
    std::array<std::uint8_t, 24> nonce{};
    crypto::os_random_bytes(nonce);
    std::vector<std::uint8_t> out = crypto::zadedi_seal(st, nonce, inner.bytes);
    // The inner ciphertext is only an intermediate step; the caller receives the outer layer's
    // output.
    codec::wipe_bytes(inner.bytes);
    return out;
}

RecordOpen transport_open(std::span<const std::uint8_t, 32> aead_key, std::span<const std::uint8_t, 32> zivari_key,
                          std::span<const std::uint8_t> sealed) {
    crypto::ZivariDeder st = crypto::zadedi_key_schedule(zivari_key);
    crypto::ZadediOpen outer = crypto::zadedi_open(st, sealed);
    // A record that fails the outer layer is never passed to the inner one. Either failure returns
    // empty plaintext with that layer's error, so callers must test `error`: an empty `plain`
    // alone does not show failure.
    if (!outer.error.empty()) return RecordOpen{{}, std::move(outer.error)};
    codec::FixedBytes<32> working;
    std::copy(aead_key.begin(), aead_key.end(), working.data);
    crypto::OpenResult inner = crypto::xchacha_open_prefixed(working.span(), outer.plain);
    if (!inner.error.empty()) return RecordOpen{{}, std::move(inner.error)};
    return RecordOpen{std::move(inner.bytes), {}};
}

}  // namespace tovu::net
