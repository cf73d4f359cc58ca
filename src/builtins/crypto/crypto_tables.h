// The per-interpreter tables of the cryptography and key built-ins, made on
// first use and released with the interpreter (secrets wiped).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/wipe.h"
#include "crypto/ed25519.h"
#include "crypto/hybrid768.h"
#include "crypto/hypertorus.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

// An ML-DSA identity: the seed and the public key; the signing key is
// expanded for each signature and wiped afterwards.
struct MlDsaEntry {
    codec::FixedBytes<32> seed;
    std::vector<std::uint8_t> public_key;
};

struct KnotEntry {
    std::vector<std::uint8_t> public_key;
    crypto::HybridKemKeys keys;
};

struct CryptoKeyTables {
    std::vector<crypto::Ed25519Key> ed25519;
    std::vector<MlDsaEntry> mldsa65;
    std::vector<MlDsaEntry> mldsa87;
    std::vector<KnotEntry> knot;
    // The proof of work's 16 MiB table, built by the first proof of work.
    std::optional<crypto::HypertorusTable> pow;
};

inline CryptoKeyTables& crypto_tables(Interpreter& in) {
    if (!in.crypto_keys) in.crypto_keys = std::make_shared<CryptoKeyTables>();
    return *in.crypto_keys;
}

}  // namespace tovu::runtime
