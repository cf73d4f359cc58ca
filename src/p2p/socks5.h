// Outbound connections through a SOCKS5 proxy: CONNECT with no
// authentication or with per-connection random user name and password,
// names (".onion" ones too) handed to the proxy unresolved.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "net/stream.h"

namespace tovu::p2p {

struct Socks5Target {
    enum class Kind { Name, Ipv4, Ipv6 };
    Kind kind = Kind::Name;
    std::string host;                   // Name
    std::array<std::uint8_t, 16> ip{};  // network order; IPv4 in the first 4
    std::uint16_t port = 0;
};

struct Socks5Connection {
    int fd = -1;        // connected through the proxy; the caller closes it
    std::string error;  // "socks5: ...", "deadline", "end of stream", or why the connect failed
};

// Connecting and the whole exchange share one time limit.
Socks5Connection qvp_socks5_connect(const std::string& proxy_host, std::uint16_t proxy_port,
                                    const Socks5Target& target, std::chrono::milliseconds timeout);

// The exchange alone over an open stream, for the connect above and tests.
std::string qvp_socks5_negotiate(net::FdStream& stream, const Socks5Target& target,
                                 std::chrono::steady_clock::time_point deadline);

}  // namespace tovu::p2p
