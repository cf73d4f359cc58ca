// The four-message tovutp-v1 handshake: client hello (32 random bytes),
// server hello (random, ephemeral hybrid X25519 + ML-KEM-768 key, ML-DSA-87
// host key and its signature of the transcript), client key exchange
// (ciphertext and finished MAC), server finished MAC. Then sealed records.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/source_slots.h"
#include "net/transport_host_keys.h"

namespace tovu::net {

struct TransportServerState;

inline constexpr std::size_t kClientHelloSize = 32;
inline constexpr std::size_t kClientKeyExchangeSize = 1152;
inline constexpr std::size_t kServerFinishedSize = 32;
inline constexpr std::size_t kServerHelloFixedSize = 1248;

// Failure codes of transport_connect.
inline constexpr int kTransportOk = 1;
inline constexpr int kTransportFailed = 0;
inline constexpr int kTransportSignatureInvalid = -1;
inline constexpr int kTransportHostKeyChanged = -2;

// The server side of one connection: the handshake, then the request loop.
// Always closes the socket. `handshaking` is given back once the handshake
// has ended either way.
void transport_accept(int fd, std::uint64_t number, std::shared_ptr<TransportServerState> state,
                      std::shared_ptr<SourceSlots::Slot> handshaking = nullptr);

struct ConnectOptions {
    std::string known_hosts_path{kDefaultKnownHostsPath};
    std::chrono::milliseconds limit{30000};  // connect and handshake
};
struct ConnectResult {
    int code = kTransportFailed;
    std::string reply;    // lossy UTF-8 on success
    std::string failure;  // the failing step, for tests
};
// One request and its reply over a fresh connection.
ConnectResult transport_connect(const std::string& host, std::uint16_t port, std::string_view request,
                                const ConnectOptions& options = {});

// The parts of a server hello, viewing its body.
struct ServerHello {
    std::span<const std::uint8_t> server_random, ephemeral_public, host_public, signature;
    std::string error;  // "truncated field" / "truncated length prefix"
};
ServerHello parse_server_hello(std::span<const std::uint8_t> body);

}  // namespace tovu::net
