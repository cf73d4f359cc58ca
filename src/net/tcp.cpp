/*
 * Opens, adjusts and queries TCP sockets as plain descriptors, which the caller owns and must
 * close. Connecting and listening by address both walk the resolver's list, close each descriptor
 * that fails and keep the first that works. A connecting socket starts non-blocking so that poll
 * can bound the wait, and is made blocking once connected; listeners are left non-blocking.
 */
#include "net/tcp.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tovu::net {

bool tcp_set_nodelay(int fd) {
    int one = 1;
    return ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

void tcp_set_blocking(int fd, bool blocking) {
    // The current flags are read first so that the others survive the change; if that fails,
    // nothing is changed.
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return;
    ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

void tcp_close(int fd) {
    if (fd >= 0) ::close(fd);
}

int tcp_connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit, std::string* error) {
    // A later failure overwrites an earlier one. The text can also be set when a later address
    // succeeds, so the returned descriptor decides, not `error`.
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    if (host.empty()) {
        fail(std::strerror(EINVAL));
        return -1;
    }
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0) {
        fail(::gai_strerror(rc));
        return -1;
    }
    int found = -1;
    for (addrinfo* a = list; a && found < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            fail(std::strerror(errno));
            continue;
        }
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        // Saved at once, before another call can change errno.
        int err = r == 0 ? 0 : errno;
        if (r != 0 && err == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            socklen_t len = sizeof err;
            // The limit starts afresh for each address: three silent ones at 5000 ms take about 15
            // seconds. The name lookup above is not counted.
            const int ready = ::poll(&p, 1, static_cast<int>(limit.count()));
            // A ready socket only means the attempt is over. SO_ERROR tells how it went, replacing
            // EINPROGRESS in `err` with 0 or the cause.
            if (ready == 0)
                err = ETIMEDOUT;
            else if (ready < 0)
                err = errno;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                err = errno;
            if (err == 0) r = 0;
        }
        if (r == 0) {
            tcp_set_blocking(fd, true);
            tcp_set_nodelay(fd);
            found = fd;
        } else {
            fail(std::strerror(err));
            ::close(fd);
        }
    }
    ::freeaddrinfo(list);
    return found;
}

int tcp_listen(std::uint16_t port, bool loopback_only) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // SO_REUSEADDR lets a restarted server bind the port while old connections are still in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(loopback_only ? INADDR_LOOPBACK : INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
        ::close(fd);
        return -1;
    }
    tcp_set_blocking(fd, false);
    return fd;
}

int tcp_listen_at(const std::string& address, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    // The IPv4 wildcard is named outright, so an empty address does not listen on IPv6.
    const std::string host = address.empty() ? std::string("0.0.0.0") : address;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) return -1;
    int found = -1;
    for (addrinfo* a = list; a && found < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
            tcp_set_blocking(fd, false);
            found = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(list);
    return found;
}

std::string tcp_peer_address(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
    char text[NI_MAXHOST] = {};
    // NI_NUMERICHOST formats the address without a reverse name lookup, which could block.
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

std::uint16_t tcp_local_port(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    // The port is kept in network byte order in a structure that depends on the address family.
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

void name_this_thread(const char* name) {
    // Linux allows 16 bytes with the closing NUL and refuses longer names, so the text is cut; the
    // last byte stays zero.
    char shortened[16] = {};
    std::strncpy(shortened, name, 15);
    ::pthread_setname_np(::pthread_self(), shortened);
}

}  // namespace tovu::net
