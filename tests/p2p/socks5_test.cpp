// The SOCKS5 client against a small scripted proxy on loopback: methods,
// credentials, request forms, reply parsing and the shared deadline.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "net/tcp.h"
#include "p2p/socks5.h"

namespace tovu::p2p {
namespace {

using namespace std::chrono_literals;

struct ProxyScript {
    std::uint8_t method = 0;
    // Sent only when method is 2; anything but 0 ends the exchange before a request is read.
    std::uint8_t auth_status = 0;
    std::vector<std::uint8_t> reply = {5, 0, 0, 1, 127, 0, 0, 1, 0, 80};
    bool silent_after_greeting = false;
};

// Filled in by the proxy thread, so a test may read it only after that thread is joined. An empty
// request means that no complete request arrived.
struct ProxySeen {
    std::vector<std::uint8_t> greeting;
    std::vector<std::uint8_t> auth;
    std::vector<std::uint8_t> request;
    std::size_t trailing = 0;  // bytes left unread after the reply
};

// One scripted exchange on fd, reading exactly what a client must send.
void proxy_serve(int fd, const ProxyScript& script, ProxySeen& seen) {
    net::FdStream s(fd);
    // The proxy has its own time limit, so a client that stops sending cannot hold up the join for
    // ever.
    s.set_deadline(std::chrono::steady_clock::now() + 5s);
    seen.greeting.resize(4);
    // read_exact returns an empty text on success, so a non-empty one ends the script here and in
    // the reads below.
    if (!s.read_exact(seen.greeting).empty()) return;
    if (script.silent_after_greeting) return;
    const std::uint8_t choice[2] = {5, script.method};
    s.write_all(choice);
    if (script.method == 2) {
        // The credentials message is a version byte, then a length byte and 16 characters for the
        // name, and the same for the password: 1 + 17 + 17 = 35.
        seen.auth.resize(35);
        if (!s.read_exact(seen.auth).empty()) return;
        const std::uint8_t status[2] = {1, script.auth_status};
        s.write_all(status);
        if (script.auth_status != 0) return;
    }
    if (script.method != 0 && script.method != 2) return;
    // Five bytes are the longest prefix that all address forms share: version, command, reserved,
    // type, and either the first address byte or the name's length.
    std::vector<std::uint8_t> head(5);
    if (!s.read_exact(head).empty()) return;
    // One address byte is already in head, so IPv4 needs 3 more and IPv6 15, plus 2 for the port.
    // For a name, head[4] is its length: "abcdef.onion" leaves 12 + 2 bytes.
    std::size_t more = head[3] == 1 ? 3 + 2 : head[3] == 4 ? 15 + 2 : std::size_t{head[4]} + 2;
    std::vector<std::uint8_t> tail(more);
    if (!s.read_exact(tail).empty()) return;
    seen.request = head;
    seen.request.insert(seen.request.end(), tail.begin(), tail.end());
    s.write_all(script.reply);
}

// Runs the negotiation over a socket pair, with proxy_serve on a second thread, and returns the
// client's error text, empty on success. What the proxy read ends up in seen, together with the
// count of reply bytes the client left behind.
std::string socks_run(const ProxyScript& script, const Socks5Target& target, ProxySeen& seen,
                      std::chrono::milliseconds timeout = 5s) {
    int fd[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
    std::thread proxy([&] {
        net::name_this_thread("p2p-test-socks");
        proxy_serve(fd[1], script, seen);
    });
    net::FdStream client(fd[0]);
    std::string error = qvp_socks5_negotiate(client, target, std::chrono::steady_clock::now() + timeout);
    ::shutdown(fd[0], SHUT_WR);  // a proxy still waiting for a request sees the end
    // Joining comes before the check for leftovers: by then the proxy has written all it will
    // write, so a poll with no waiting time is enough.
    proxy.join();
    pollfd p{fd[0], POLLIN, 0};
    if (::poll(&p, 1, 0) == 1) {
        std::uint8_t buf[512];
        ssize_t n = ::recv(fd[0], buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) seen.trailing = static_cast<std::size_t>(n);
    }
    ::close(fd[0]);
    ::close(fd[1]);
    return error;
}

// The default port 4747 is 0x128b, whose two different bytes show up a swapped byte order.
Socks5Target socks_name(std::string host, std::uint16_t port = 4747) {
    Socks5Target t;
    t.host = std::move(host);
    t.port = port;
    return t;
}

TEST(Socks5, NoAuthenticationAndRequestForms) {
    ProxySeen seen;
    EXPECT_EQ(socks_run({}, socks_name("abcdef.onion"), seen), "");
    // Version 5, then two methods offered: 2 for name and password, 0 for none.
    EXPECT_EQ(seen.greeting, (std::vector<std::uint8_t>{5, 2, 2, 0}));
    EXPECT_TRUE(seen.auth.empty());
    // Address type 3 carries the name itself, so the proxy resolves it; 12 is the length of
    // "abcdef.onion".
    std::vector<std::uint8_t> want = {5, 1, 0, 3, 12};
    for (char c : std::string("abcdef.onion")) want.push_back(static_cast<std::uint8_t>(c));
    want.push_back(0x12);
    want.push_back(0x8b);
    EXPECT_EQ(seen.request, want);
    EXPECT_EQ(seen.trailing, 0u);

    Socks5Target v4;
    v4.kind = Socks5Target::Kind::Ipv4;
    v4.ip = {10, 1, 2, 3};
    v4.port = 1;
    ProxySeen s4;
    EXPECT_EQ(socks_run({}, v4, s4), "");
    EXPECT_EQ(s4.request, (std::vector<std::uint8_t>{5, 1, 0, 1, 10, 1, 2, 3, 0, 1}));

    Socks5Target v6;
    v6.kind = Socks5Target::Kind::Ipv6;
    v6.ip[15] = 1;
    v6.port = 256;
    ProxySeen s6;
    EXPECT_EQ(socks_run({}, v6, s6), "");
    // Four fixed bytes, 16 of address and 2 of port make 22. The address's last byte is then at
    // 19, and port 256 is sent as 1, 0 from offset 20.
    ASSERT_EQ(s6.request.size(), 22u);
    EXPECT_EQ(s6.request[3], 4);
    EXPECT_EQ(s6.request[19], 1);
    EXPECT_EQ(s6.request[20], 1);
}

TEST(Socks5, FreshCredentialsPerConnection) {
    ProxyScript script;
    script.method = 2;
    ProxySeen a, b;
    EXPECT_EQ(socks_run(script, socks_name("peer.lan"), a), "");
    EXPECT_EQ(socks_run(script, socks_name("peer.lan"), b), "");
    ASSERT_EQ(a.auth.size(), 35u);
    EXPECT_EQ(a.auth[0], 1);
    EXPECT_EQ(a.auth[1], 16);
    EXPECT_EQ(a.auth[18], 16);
    // The name's characters start at 2 and the password's at 19, each just after its length byte.
    for (std::size_t i : {std::size_t{2}, std::size_t{19}})
        for (std::size_t k = 0; k < 16; ++k) {
            const char c = static_cast<char>(a.auth[i + k]);
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;
        }
    // Both runs use the same script and target, so a difference can only come from credentials
    // made anew for each connection.
    EXPECT_NE(a.auth, b.auth);
}

TEST(Socks5, Refusals) {
    struct Case {
        const char* name;
        ProxyScript script;
        std::string target;
        std::string error;
    };
    ProxyScript ff;
    ff.method = 0xff;
    ProxyScript rejected;
    rejected.method = 2;
    rejected.auth_status = 1;
    ProxyScript refused;
    refused.reply = {5, 5, 0, 1, 0, 0, 0, 0, 0, 0};
    ProxyScript v4reply;
    // A wrong version and a non-zero reply code give the same error text.
    v4reply.reply = {4, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    ProxyScript badtype;
    // Type 9 does not tell how long the address is, so the client must stop at these four bytes.
    // Asking for more would end in a stream error instead of "bad reply".
    badtype.reply = {5, 0, 0, 9};
    const std::vector<Case> cases = {
        {"method ff", ff, "peer.lan", "socks5: no acceptable method"},
        {"auth", rejected, "peer.lan", "socks5: auth rejected"},
        {"refused", refused, "peer.lan", "socks5: connect failed"},
        {"version 4 reply", v4reply, "peer.lan", "socks5: connect failed"},
        {"address type", badtype, "peer.lan", "socks5: bad reply"},
        {"name too long", ProxyScript{}, std::string(256, 'a'), "socks5: name too long"},
    };
    for (const Case& c : cases) {
        ProxySeen seen;
        EXPECT_EQ(socks_run(c.script, socks_name(c.target), seen), c.error) << c.name;
        // A length byte holds at most 255, so a name of 256 must fail before any request is sent.
        if (c.error == "socks5: name too long") {
            EXPECT_TRUE(seen.request.empty());
        }
    }
}

TEST(Socks5, NameReplyAndDeadline) {
    ProxyScript empty_name;
    // An address of length 0 is accepted: the reply is 4 fixed bytes, the length and 2 port bytes,
    // 7 in all. The eighth must stay unread, since whatever follows the reply belongs to the
    // tunnelled connection.
    empty_name.reply = {5, 0, 0, 3, 0, 0x12, 0x34, 0xee};  // the last byte is not part of the reply
    ProxySeen seen;
    EXPECT_EQ(socks_run(empty_name, socks_name("peer.lan"), seen), "");
    EXPECT_EQ(seen.trailing, 1u);

    ProxyScript silent;
    silent.silent_after_greeting = true;
    ProxySeen s2;
    // The 100 ms cover the whole negotiation, so a proxy that never picks a method cannot hold the
    // client longer.
    std::string e = socks_run(silent, socks_name("peer.lan"), s2, 100ms);
    EXPECT_TRUE(e == "deadline" || e == "end of stream") << e;
}

TEST(Socks5, ConnectsThroughLoopbackProxy) {
    // Port 0 lets the system choose a free port, which is read back for the client to use.
    int listener = net::tcp_listen(0, true);
    ASSERT_GE(listener, 0);
    const std::uint16_t port = net::tcp_local_port(listener);
    ProxySeen seen;
    std::thread proxy([&] {
        net::name_this_thread("p2p-test-proxy");
        pollfd p{listener, POLLIN, 0};
        // The wait is bounded so that the join still returns if the client never connects.
        if (::poll(&p, 1, 5000) != 1) return;
        int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) return;
        net::tcp_set_blocking(fd, true);
        proxy_serve(fd, ProxyScript{}, seen);
        ::close(fd);
    });
    Socks5Connection c = qvp_socks5_connect("127.0.0.1", port, socks_name("abc.onion", 9), 5s);
    proxy.join();
    EXPECT_EQ(c.error, "");
    EXPECT_GE(c.fd, 0);
    // On success the descriptor belongs to the caller, which has to close it.
    if (c.fd >= 0) ::close(c.fd);
    // The listener must be closed before the next connect, which expects to be refused on this
    // same port.
    net::tcp_close(listener);

    // Nothing listens on the port any more: the connect's own error.
    Socks5Connection none = qvp_socks5_connect("127.0.0.1", port, socks_name("abc.onion", 9), 500ms);
    EXPECT_EQ(none.fd, -1);
    EXPECT_EQ(none.error, std::strerror(ECONNREFUSED));
}

}  // namespace
}  // namespace tovu::p2p
