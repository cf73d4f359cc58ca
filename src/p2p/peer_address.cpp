/*
 * Converts peer addresses between text and PeerAddr, and sorts them into local, routable and net
 * groups. Parsing yields one canonical form, with host names in lower case and IPv4-mapped IPv6
 * turned into plain IPv4, so that writing the result back gives a text fit for use as a key. The
 * classifiers unwrap mapped addresses again, because those built from a socket have not been
 * through the parser. Nothing here looks up a name or keeps state between calls.
 */
#include "p2p/peer_address.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

namespace tovu::p2p {

namespace {

// An empty string is not a number, so it yields false.
bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

std::optional<std::uint16_t> parse_port(std::string_view s) {
    // Five digits at most keep the sum far from overflow. Leading zeros are accepted within that
    // length: 00080 gives port 80.
    if (s.empty() || s.size() > 5 || !all_digits(s)) return std::nullopt;
    unsigned v = 0;
    for (char c : s) v = v * 10 + static_cast<unsigned>(c - '0');
    if (v == 0 || v > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

// Upper case is refused, so callers must lower the name first.
bool label_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

std::string ipv6_text(const std::array<std::uint8_t, 16>& b) {
    std::uint16_t g[8];
    // Joins two bytes, high one first: 0x20 and 0x01 give 0x2001.
    for (int i = 0; i < 8; ++i) g[i] = static_cast<std::uint16_t>((b[2 * i] << 8) | b[2 * i + 1]);
    int best = -1, best_len = 0;
    for (int i = 0; i < 8;) {
        if (g[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && g[j] == 0) ++j;
        // The strict comparison keeps the first of two equally long runs, so 2001:db8:0:0:1:0:0:1
        // becomes 2001:db8::1:0:0:1.
        if (j - i > best_len) best = i, best_len = j - i;
        i = j;
    }
    // A single zero group is written as 0, not shortened.
    if (best_len < 2) best = -1;
    std::string out;
    char buf[8];
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            out += "::";
            // The loop's own increment takes the last step past the run. For ::1 the run covers
            // groups 0 to 6, so i becomes 6 and then 7, and only the 1 is left to print.
            i += best_len - 1;
            continue;
        }
        // No separator is added at the start or right after the double colon.
        if (!out.empty() && out.back() != ':') out += ':';
        std::snprintf(buf, sizeof buf, "%x", g[i]);
        out += buf;
    }
    return out;
}

}  // namespace

std::optional<std::array<std::uint8_t, 4>> parse_ipv4_strict(std::string_view text) {
    if (text.empty() || text.size() > 15) return std::nullopt;
    std::array<std::uint8_t, 4> out{};
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        std::size_t dot = text.find('.', at);
        // The first three parts must end in a dot and the fourth must not: 1.2.3 fails at its
        // third part and 1.2.3.4.5 at its fourth.
        if ((part < 3) != (dot != std::string_view::npos)) return std::nullopt;
        std::string_view num = text.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
        // Leading zeros are refused because some parsers read 010 as octal 8, which would give one
        // text two meanings.
        if (num.empty() || num.size() > 3 || !all_digits(num) || (num.size() > 1 && num[0] == '0')) return std::nullopt;
        unsigned v = 0;
        for (char c : num) v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > 255) return std::nullopt;
        out[static_cast<std::size_t>(part)] = static_cast<std::uint8_t>(v);
        at = dot + 1;
    }
    return out;
}

bool host_name_is_valid(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::string_view last;
    std::size_t at = 0;
    for (;;) {
        std::size_t dot = host.find('.', at);
        std::string_view label = host.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
        // Empty labels are refused, which also rules out a trailing dot.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!label_char(c)) return false;
        last = label;
        if (dot == std::string_view::npos) break;
        at = dot + 1;
    }
    return !all_digits(last);
}

std::optional<PeerAddr> peer_address_parse(std::string_view text) {
    if (text.empty() || text.size() > 255) return std::nullopt;
    PeerAddr a;
    std::string_view port_text;
    if (text.front() == '[') {
        // In [::1]:8080 the match is at index 4, which leaves ::1 inside and the port from index
        // 6.
        std::size_t close = text.find("]:", 1);
        if (close == std::string_view::npos) return std::nullopt;
        // Copied because inet_pton needs a terminated string.
        std::string inner(text.substr(1, close - 1));
        if (inner.find('%') != std::string::npos) return std::nullopt;
        in6_addr addr{};
        if (::inet_pton(AF_INET6, inner.c_str(), &addr) != 1) return std::nullopt;
        std::copy(addr.s6_addr, addr.s6_addr + 16, a.ip.begin());
        bool mapped = true;
        for (int i = 0; i < 10; ++i) mapped = mapped && a.ip[static_cast<std::size_t>(i)] == 0;
        mapped = mapped && a.ip[10] == 0xff && a.ip[11] == 0xff;
        if (mapped) {
            std::array<std::uint8_t, 16> v4{};
            std::copy(a.ip.begin() + 12, a.ip.end(), v4.begin());
            a.ip = v4;
        } else {
            a.v6 = true;
        }
        port_text = text.substr(close + 2);
    } else {
        std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        std::string_view host = text.substr(0, colon);
        // A second colon means IPv6 without brackets, where the port could not be told from the
        // last group.
        if (host.find(':') != std::string_view::npos) return std::nullopt;
        port_text = text.substr(colon + 1);
        // IPv4 is tried first; whatever fails it must then pass as a host name.
        if (auto v4 = parse_ipv4_strict(host)) {
            std::copy(v4->begin(), v4->end(), a.ip.begin());
        } else {
            std::string lower(host);
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (!host_name_is_valid(lower)) return std::nullopt;
            a.kind = lower.ends_with(".onion") ? PeerAddrKind::Onion : PeerAddrKind::Name;
            a.host = std::move(lower);
        }
    }
    auto port = parse_port(port_text);
    if (!port) return std::nullopt;
    a.port = *port;
    return a;
}

bool peer_address_is_valid(std::string_view text) { return peer_address_parse(text).has_value(); }

std::string peer_address_to_text(const PeerAddr& a) {
    std::string port = ":" + std::to_string(a.port);
    if (a.kind != PeerAddrKind::Ip) return a.host + port;
    if (a.v6) return "[" + ipv6_text(a.ip) + "]" + port;
    return std::to_string(a.ip[0]) + "." + std::to_string(a.ip[1]) + "." + std::to_string(a.ip[2]) + "." +
           std::to_string(a.ip[3]) + port;
}

PeerAddr ip_canonical(const PeerAddr& a) {
    if (a.kind != PeerAddrKind::Ip || !a.v6) return a;
    static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(a.ip.data(), kMapped, 12) != 0) return a;
    PeerAddr out = a;
    out.v6 = false;
    // The remaining twelve bytes must be zero, since addresses are compared over all sixteen.
    out.ip = {};
    std::memcpy(out.ip.data(), a.ip.data() + 12, 4);
    return out;
}

namespace {

bool v4_in(const std::array<std::uint8_t, 16>& ip, std::uint32_t net, int bits) {
    const std::uint32_t v = static_cast<std::uint32_t>(ip[0]) << 24 | static_cast<std::uint32_t>(ip[1]) << 16 |
                            static_cast<std::uint32_t>(ip[2]) << 8 | ip[3];
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (v & mask) == (net & mask);
}

bool v6_all_zero_then(const std::array<std::uint8_t, 16>& ip, std::uint8_t last) {
    for (int i = 0; i < 15; ++i)
        if (ip[i] != 0) return false;
    return ip[15] == last;
}

}  // namespace

bool ip_is_local(const PeerAddr& addr) {
    // Host names are never local here, even ones that would resolve to a local address.
    if (addr.kind != PeerAddrKind::Ip) return false;
    const PeerAddr a = ip_canonical(addr);
    const auto& ip = a.ip;
    if (!a.v6)
        return v4_in(ip, 0, 32) || v4_in(ip, 0x0A000000, 8) || v4_in(ip, 0x7F000000, 8) ||
               v4_in(ip, 0xA9FE0000, 16) || v4_in(ip, 0xAC100000, 12) || v4_in(ip, 0xC0A80000, 16);
    // The masks cover whole ranges: the first byte may be fc or fd, and fe80 reaches up to febf.
    return v6_all_zero_then(ip, 0) || v6_all_zero_then(ip, 1) || (ip[0] & 0xfe) == 0xfc ||
           (ip[0] == 0xfe && (ip[1] & 0xc0) == 0x80);
}

bool ip_is_routable(const PeerAddr& addr) {
    // Not the opposite of ip_is_local: names, documentation ranges and multicast are neither local
    // nor routable.
    if (addr.kind != PeerAddrKind::Ip || ip_is_local(addr)) return false;
    const PeerAddr a = ip_canonical(addr);
    const auto& ip = a.ip;
    if (!a.v6)
        return !(v4_in(ip, 0, 8) || v4_in(ip, 0x64400000, 10) || v4_in(ip, 0xC0000200, 24) ||
                 v4_in(ip, 0xC6336400, 24) || v4_in(ip, 0xCB007100, 24) || v4_in(ip, 0xE0000000, 4) ||
                 v4_in(ip, 0xF0000000, 4));
    const bool doc = ip[0] == 0x20 && ip[1] == 0x01 && ip[2] == 0x0d && ip[3] == 0xb8;
    return !doc && ip[0] != 0xff;
}

std::string peer_address_net_group(const PeerAddr& addr) {
    switch (addr.kind) {
    case PeerAddrKind::Onion: return "onion:" + addr.host;
    case PeerAddrKind::Name: return "name:" + addr.host;
    case PeerAddrKind::Ip: break;
    }
    if (ip_is_local(addr)) return "local:" + peer_address_to_text(addr);
    const PeerAddr a = ip_canonical(addr);
    if (!a.v6) return "v4:" + std::to_string(a.ip[0]) + "." + std::to_string(a.ip[1]);
    char buf[16];
    // IPv6 groups by its first 32 bits. The longest text, v6:ffff:ffff, takes 12 characters and
    // fits the buffer with its terminator.
    std::snprintf(buf, sizeof buf, "v6:%x:%x", a.ip[0] << 8 | a.ip[1], a.ip[2] << 8 | a.ip[3]);
    return buf;
}

}  // namespace tovu::p2p
