// Small TCP helpers over POSIX sockets: connect with a time limit, a
// non-blocking listener, and naming the calling thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tovu::net {

// Tries every address the host and port resolve to, each with the time
// limit; the connected descriptor (blocking, TCP_NODELAY set) or -1, with
// the system's text for the last failure in `error` when one is given.
int tcp_connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit,
                std::string* error = nullptr);
// A non-blocking IPv4 listener on 0.0.0.0 (127.0.0.1 when `loopback_only`)
// at the port (0 picks a free one), or -1.
int tcp_listen(std::uint16_t port, bool loopback_only = false);
// A non-blocking listener on the first address the text resolves to that
// binds (a numeric IPv4 or IPv6 address or a host name; empty is
// 0.0.0.0), or -1.
int tcp_listen_at(const std::string& address, std::uint16_t port);
// The peer's address as numeric text ("" when unknown).
std::string tcp_peer_address(int fd);
// The port a bound socket listens on; 0 on error.
std::uint16_t tcp_local_port(int fd);
// False when the option cannot be set (errno tells why).
bool tcp_set_nodelay(int fd);
void tcp_set_blocking(int fd, bool blocking);
void tcp_close(int fd);
// Names the calling thread (at most 15 characters are kept).
void name_this_thread(const char* name);

}  // namespace tovu::net
