// Payloads of the peer protocol's own message kinds: the address list of
// kind 4, the listen port of kind 8, and the per-connection rate limit on
// Dandelion stem messages.
//
//   address list: count (u16 LE, 0..64), count x { length (1), address text }
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "p2p/peer_address.h"

namespace tovu::p2p {

enum PeerKind : std::uint8_t {
    kKindCover = 0,
    kKindPing = 1,
    kKindPong = 2,
    kKindGetAddresses = 3,
    kKindAddresses = 4,
    kKindStem = 5,
    kKindRekey = 6,
    kKindAccept = 7,
    kKindListenPort = 8,
    kKindFirstApplication = 16,
};

inline constexpr std::size_t kAddressListMax = 64;
inline constexpr std::size_t kPingPayloadSize = 8;

// Texts of 256 bytes or more are left out; at most 64 are kept, in order.
std::vector<std::uint8_t> address_list_encode(const std::vector<std::string>& texts);
// Nothing at all when any part is malformed: short, a count above 64, an
// entry past the end, text that is not UTF-8 or not an address, or bytes
// after the last entry.
std::optional<std::vector<PeerAddr>> address_list_parse(std::span<const std::uint8_t> payload);

std::vector<std::uint8_t> listen_port_encode(std::uint16_t port);
std::optional<std::uint16_t> listen_port_parse(std::span<const std::uint8_t> payload);

// A token bucket of 50 refilled at 10 a second; each stem message takes one.
class StemBucket {
public:
    explicit StemBucket(std::chrono::steady_clock::time_point start) : last_(start) {}
    bool take(std::chrono::steady_clock::time_point now);
    double tokens() const { return tokens_; }

private:
    double tokens_ = 50.0;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace tovu::p2p
