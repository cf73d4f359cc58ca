// Signed seed lists: the peers an authority vouches for, each an address
// (kept exactly as written, since it is signed) and an ML-DSA-87 identity
// public key, the whole body signed by the authority's identity.
//
//   "QVSD", version 1, network (1), issued_at (8, LE), count (2, LE),
//   count x { address length (1), address, identity key (2592) },
//   signature (4627)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "crypto/identity.h"

namespace tovu::p2p {

inline constexpr std::size_t kSeedListMaxEntries = 256;
inline constexpr std::size_t kSeedListMaxBytes = 733731;

struct SeedEntry {
    std::string address;
    std::vector<std::uint8_t> identity;
    bool operator==(const SeedEntry&) const = default;
};

struct SeedList {
    std::vector<SeedEntry> entries;
    std::vector<std::uint8_t> signature;
    std::uint64_t issued_at = 0;
    std::uint8_t network = 0;
    bool operator==(const SeedList&) const = default;
};

std::optional<SeedList> seed_list_parse(std::span<const std::uint8_t> bytes);
// Nothing with more than 256 entries, an invalid address or a key that is
// not 2592 bytes.
std::optional<std::vector<std::uint8_t>> seed_list_encode_body(std::uint8_t network, std::uint64_t issued_at,
                                                               const std::vector<SeedEntry>& entries);
// The caller has checked the entries; a list that still cannot be encoded
// is a programming error and stops the process with the reason.
SeedList seed_list_sign(std::uint8_t network, std::uint64_t issued_at, std::vector<SeedEntry> entries,
                        const crypto::IdentityKeypair& authority);
std::optional<std::vector<SeedEntry>> seed_list_verify(const SeedList& list,
                                                       std::span<const std::uint8_t> authority_public);
std::vector<std::uint8_t> seed_list_to_bytes(const SeedList& list);

}  // namespace tovu::p2p
