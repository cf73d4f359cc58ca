#include "p2p/seed_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "p2p/peer_address.h"
#include "text/utf8.h"

namespace tovu::p2p {

namespace {

constexpr std::string_view kSeedListContext = "seed-list";
constexpr std::size_t kSeedHeader = 16;

void put_le(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint64_t get_le(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

}  // namespace

std::optional<SeedList> seed_list_parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kSeedListMaxBytes || bytes.size() < kSeedHeader) return std::nullopt;
    if (std::memcmp(bytes.data(), "QVSD", 4) != 0 || bytes[4] != 1) return std::nullopt;
    SeedList list;
    list.network = bytes[5];
    list.issued_at = get_le(bytes, 6, 8);
    std::size_t count = static_cast<std::size_t>(get_le(bytes, 14, 2));
    if (count > kSeedListMaxEntries) return std::nullopt;
    std::size_t at = kSeedHeader;
    for (std::size_t i = 0; i < count; ++i) {
        if (at >= bytes.size()) return std::nullopt;
        std::size_t len = bytes[at++];
        if (bytes.size() - at < len + crypto::kIdentityPublicSize) return std::nullopt;
        std::string address(reinterpret_cast<const char*>(bytes.data() + at), len);
        if (!text::utf8_valid(address) || !peer_address_is_valid(address)) return std::nullopt;
        at += len;
        auto key = crypto::mldsa_public_from_slice(bytes.subspan(at, crypto::kIdentityPublicSize));
        if (!key) return std::nullopt;
        at += crypto::kIdentityPublicSize;
        list.entries.push_back({std::move(address), std::move(*key)});
    }
    if (bytes.size() - at != crypto::kIdentitySignatureSize) return std::nullopt;
    auto sig = crypto::mldsa_signature_from_slice(bytes.subspan(at));
    if (!sig) return std::nullopt;
    list.signature = std::move(*sig);
    return list;
}

std::optional<std::vector<std::uint8_t>> seed_list_encode_body(std::uint8_t network, std::uint64_t issued_at,
                                                               const std::vector<SeedEntry>& entries) {
    if (entries.size() > kSeedListMaxEntries) return std::nullopt;
    std::vector<std::uint8_t> out{'Q', 'V', 'S', 'D', 1, network};
    put_le(out, issued_at, 8);
    put_le(out, entries.size(), 2);
    for (const SeedEntry& e : entries) {
        if (!peer_address_is_valid(e.address) || e.identity.size() != crypto::kIdentityPublicSize) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(e.address.size()));
        out.insert(out.end(), e.address.begin(), e.address.end());
        out.insert(out.end(), e.identity.begin(), e.identity.end());
    }
    return out;
}

SeedList seed_list_sign(std::uint8_t network, std::uint64_t issued_at, std::vector<SeedEntry> entries,
                        const crypto::IdentityKeypair& authority) {
    auto body = seed_list_encode_body(network, issued_at, entries);
    if (!body) {
        std::fprintf(stderr, "fatal: seed list: >256 seeds, invalid address, or invalid identity\n");
        std::abort();
    }
    SeedList list;
    list.signature = crypto::qv_id_sign(authority, kSeedListContext, *body);
    list.entries = std::move(entries);
    list.issued_at = issued_at;
    list.network = network;
    return list;
}

std::optional<std::vector<SeedEntry>> seed_list_verify(const SeedList& list,
                                                       std::span<const std::uint8_t> authority_public) {
    auto body = seed_list_encode_body(list.network, list.issued_at, list.entries);
    if (!body || list.signature.size() != crypto::kIdentitySignatureSize) return std::nullopt;
    if (authority_public.size() != crypto::kIdentityPublicSize) return std::nullopt;
    if (!crypto::mldsa_verify_detached(authority_public, kSeedListContext, *body, list.signature))
        return std::nullopt;
    return list.entries;
}

std::vector<std::uint8_t> seed_list_to_bytes(const SeedList& list) {
    auto body = seed_list_encode_body(list.network, list.issued_at, list.entries);
    if (!body) return {};
    body->insert(body->end(), list.signature.begin(), list.signature.end());
    return *body;
}

}  // namespace tovu::p2p
