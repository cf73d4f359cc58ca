// Peer addresses: an IPv4 address, a bracketed IPv6 address or a host name,
// then a colon and a port 1..65535. Every stored or compared address goes
// through the one canonical text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovu::p2p {

enum class PeerAddrKind : std::uint8_t { Ip = 0, Onion = 1, Name = 2 };

struct PeerAddr {
    PeerAddrKind kind = PeerAddrKind::Ip;
    bool v6 = false;                   // Ip only
    std::array<std::uint8_t, 16> ip{};  // network order; IPv4 in the first 4
    std::string host;                  // Onion and Name: lower case
    std::uint16_t port = 0;
};

std::optional<PeerAddr> peer_address_parse(std::string_view text);
bool peer_address_is_valid(std::string_view text);
std::string peer_address_to_text(const PeerAddr& a);
// An IPv4-mapped IPv6 address as the IPv4 address; any other unchanged.
PeerAddr ip_canonical(const PeerAddr& a);
// Judged on Ip addresses (IPv4-mapped ones by the IPv4 rules); Onion and
// Name addresses are neither local nor routable here.
bool ip_is_local(const PeerAddr& a);
bool ip_is_routable(const PeerAddr& a);
// The text by which stored and connected addresses are kept diverse: the
// /16 of IPv4, the /32 of IPv6, the host of a name; every local address is
// a group of its own.
std::string peer_address_net_group(const PeerAddr& a);
// Lower-cased host text: labels of a-z, 0-9 and '-', the last not all digits.
bool host_name_is_valid(std::string_view host);
// Dotted decimal without leading zeros; the four bytes.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4_strict(std::string_view text);

}  // namespace tovu::p2p
