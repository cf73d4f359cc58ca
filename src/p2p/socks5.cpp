#include "p2p/socks5.h"

#include <algorithm>
#include <vector>

#include "codec/hex.h"
#include "crypto/random.h"
#include "net/tcp.h"
#include "p2p/frame.h"

namespace tovu::p2p {

namespace {

std::string socks_write(net::FdStream& s, std::span<const std::uint8_t> bytes,
                        std::chrono::steady_clock::time_point deadline) {
    s.set_deadline(std::max(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(1)));
    std::string e = s.write_all(bytes);
    s.set_deadline(std::nullopt);
    return e == "timed out" ? "deadline" : e;
}

}  // namespace

std::string qvp_socks5_negotiate(net::FdStream& s, const Socks5Target& target,
                                 std::chrono::steady_clock::time_point deadline) {
    const std::uint8_t greeting[4] = {5, 2, 2, 0};
    if (auto e = socks_write(s, greeting, deadline); !e.empty()) return e;
    std::array<std::uint8_t, 2> choice{};
    if (auto e = qvp_read_exact_deadline(s, choice, deadline); !e.empty()) return e;
    if (choice[0] != 5) return "socks5: bad version";
    if (choice[1] == 2) {
        codec::FixedBytes<16> random;
        crypto::os_random_bytes(std::span<std::uint8_t>(random.data, 16));
        const std::string user = codec::hex_encode_lower(std::span<const std::uint8_t>(random.data, 8));
        const std::string pass = codec::hex_encode_lower(std::span<const std::uint8_t>(random.data + 8, 8));
        std::vector<std::uint8_t> auth{1, 16};
        auth.insert(auth.end(), user.begin(), user.end());
        auth.push_back(16);
        auth.insert(auth.end(), pass.begin(), pass.end());
        if (auto e = socks_write(s, auth, deadline); !e.empty()) return e;
        std::array<std::uint8_t, 2> status{};
        if (auto e = qvp_read_exact_deadline(s, status, deadline); !e.empty()) return e;
        if (status[1] != 0) return "socks5: auth rejected";
    } else if (choice[1] != 0) {
        return "socks5: no acceptable method";
    }

    std::vector<std::uint8_t> request{5, 1, 0};
    switch (target.kind) {
    case Socks5Target::Kind::Name:
        if (target.host.size() > 255) return "socks5: name too long";
        request.push_back(3);
        request.push_back(static_cast<std::uint8_t>(target.host.size()));
        request.insert(request.end(), target.host.begin(), target.host.end());
        break;
    case Socks5Target::Kind::Ipv6:
        request.push_back(4);
        request.insert(request.end(), target.ip.begin(), target.ip.end());
        break;
    case Socks5Target::Kind::Ipv4:
        request.push_back(1);
        request.insert(request.end(), target.ip.begin(), target.ip.begin() + 4);
        break;
    }
    request.push_back(static_cast<std::uint8_t>(target.port >> 8));
    request.push_back(static_cast<std::uint8_t>(target.port & 0xff));
    if (auto e = socks_write(s, request, deadline); !e.empty()) return e;

    std::array<std::uint8_t, 4> head{};
    if (auto e = qvp_read_exact_deadline(s, head, deadline); !e.empty()) return e;
    if (head[0] != 5 || head[1] != 0) return "socks5: connect failed";
    std::size_t rest = 0;
    if (head[3] == 1) {
        rest = 6;
    } else if (head[3] == 4) {
        rest = 18;
    } else if (head[3] == 3) {
        std::array<std::uint8_t, 1> len{};
        if (auto e = qvp_read_exact_deadline(s, len, deadline); !e.empty()) return e;
        rest = std::size_t{len[0]} + 2;
    } else {
        return "socks5: bad reply";
    }
    std::array<std::uint8_t, 257> bound{};
    return qvp_read_exact_deadline(s, std::span<std::uint8_t>(bound.data(), rest), deadline);
}

Socks5Connection qvp_socks5_connect(const std::string& proxy_host, std::uint16_t proxy_port,
                                    const Socks5Target& target, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Socks5Connection c;
    int fd = net::tcp_connect(proxy_host, proxy_port, timeout, &c.error);
    if (fd < 0) {
        if (c.error.empty()) c.error = "proxy connect failed";
        return c;
    }
    net::FdStream stream(fd);
    c.error = qvp_socks5_negotiate(stream, target, deadline);
    if (!c.error.empty()) {
        net::tcp_close(fd);
        return c;
    }
    c.fd = fd;
    return c;
}

}  // namespace tovu::p2p
