// Both ends of the handshake over loopback: the real client against the
// real server, and hand-made peers for every failing step.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "crypto/random.h"
#include "net/stream.h"
#include "net/tcp.h"
#include "net/transport_frame.h"
#include "net/transport_handshake.h"
#include "net/transport_host_keys.h"
#include "net/transport_server.h"
#include "net_test_dir.h"
#include "net_test_probes.h"

namespace tovu::net {
namespace {

using testing::NetTestDir;
using namespace std::chrono_literals;

std::string handshake_read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A server on a loopback port with a fresh host key, and a thread that
// answers each request with "echo:" and its text.
class LoopbackServer {
public:
    explicit LoopbackServer(const std::string& key_path, std::chrono::milliseconds handshake_limit = 5s,
                            int connection_limit = kTransportConnectionLimit) {
        HostKey key = transport_load_host_key(key_path);
        state = std::make_shared<TransportServerState>();
        state->host_public = key.public_key;
        state->host_signing = std::move(key.signing_key);
        state->handshake_limit = handshake_limit;
        state->connection_limit = connection_limit;
        started = transport_start_listener(state, 0, true);
        answerer = std::thread([this] {
            while (!done.load()) {
                if (auto r = state->pop_request()) {
                    ++answered;
                    r->reply.send("echo:" + r->text);
                } else {
                    std::this_thread::sleep_for(2ms);
                }
            }
        });
    }
    ~LoopbackServer() {
        state->shut_down();
        done = true;
        answerer.join();
        for (int i = 0; i < 100 && !state->listener_closed.load(); ++i) std::this_thread::sleep_for(10ms);
    }
    // Waits until `n` events are queued, then takes them all.
    std::vector<std::string> events(std::size_t n) {
        for (int i = 0; i < 500 && state->events.size() < n; ++i) std::this_thread::sleep_for(10ms);
        return state->events.drain();
    }
    int raw_connect() const { return tcp_connect("127.0.0.1", state->port, 5s); }

    std::shared_ptr<TransportServerState> state;
    bool started = false;
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::thread answerer;
};

ConnectOptions options_in(const NetTestDir& dir) {
    ConnectOptions o;
    o.known_hosts_path = dir.file(".tovutp/known_hosts");
    o.limit = 5s;
    return o;
}

TEST(TransportHandshake, RequestAndReplyOverLoopbackWithTrustOnFirstUse) {
    NetTestDir dir;
    LoopbackServer server(dir.file("host"));
    ASSERT_TRUE(server.started);
    ConnectResult r = transport_connect("127.0.0.1", server.state->port, "/p\nx", options_in(dir));
    EXPECT_EQ(r.code, kTransportOk) << r.failure;
    EXPECT_EQ(r.reply, "echo:/p\nx");
    std::string name = "127.0.0.1:" + std::to_string(server.state->port);
    std::string stored = handshake_read_file(dir.file(".tovutp/known_hosts"));
    EXPECT_EQ(stored.substr(0, name.size() + 1), name + " ");
    EXPECT_EQ(stored.size(), name.size() + 1 + 5184 + 1);

    // A second call matches the stored entry and adds nothing.
    r = transport_connect("127.0.0.1", server.state->port, "again", options_in(dir));
    EXPECT_EQ(r.code, kTransportOk);
    EXPECT_EQ(r.reply, "echo:again");
    EXPECT_EQ(handshake_read_file(dir.file(".tovutp/known_hosts")), stored);

    // Another spelling of the same address is another entry.
    r = transport_connect("localhost", server.state->port, "", options_in(dir));
    if (r.code == kTransportOk) {
        EXPECT_EQ(r.reply, "echo:");
        EXPECT_NE(handshake_read_file(dir.file(".tovutp/known_hosts")).find("localhost:"), std::string::npos);
    }

    auto ev = server.events(2);
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[0], "connect:1");
    EXPECT_EQ(ev[1], "disconnect:1");
}

TEST(TransportHandshake, ServerHelloHasItsFixedSize) {
    NetTestDir dir;
    LoopbackServer server(dir.file("host"));
    int fd = server.raw_connect();
    ASSERT_GE(fd, 0);
    FdStream s(fd);
    s.set_deadline(std::chrono::steady_clock::now() + 5s);
    std::uint8_t hello[32] = {};
    ASSERT_EQ(transport_write_frame(s, hello), "");
    std::uint8_t head[4];
    ASSERT_EQ(s.read_exact(head), "");
    EXPECT_EQ(std::vector<std::uint8_t>(head, head + 4), (std::vector<std::uint8_t>{0x00, 0x00, 0x21, 0x17}));
    FrameRead body = transport_read_frame_body(s, 8471);
    ASSERT_EQ(body.error, "");
    ServerHello parsed = parse_server_hello(body.body);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.host_public.size(), 2592u);
    EXPECT_EQ(parsed.signature.size(), 4627u);
    EXPECT_EQ(std::vector<std::uint8_t>(parsed.host_public.begin(), parsed.host_public.end()),
              server.state->host_public);
    tcp_close(fd);
    EXPECT_EQ(server.events(1), (std::vector<std::string>{"handshake_failed:1:read_client_key_exchange"}));
}

// What a hand-made client sends before it closes.
struct BadClient {
    const char* what;
    std::size_t hello_len;
    std::ptrdiff_t kex_len;  // -1: close after the server hello
    const char* stage;
    std::size_t hello_sent = SIZE_MAX;  // fewer body bytes than announced, then close
};

TEST(TransportHandshake, ServerReportsTheFailingStage) {
    const BadClient cases[] = {
        {"short hello", 31, -1, "bad_client_hello_len"},
        {"long hello", 33, -1, "bad_client_hello_len"},
        {"close after server hello", 32, -1, "read_client_key_exchange"},
        {"short key exchange", 32, 1151, "bad_client_key_exchange_len"},
        {"wrong finished MAC", 32, 1152, "client_finished_mismatch"},
        // A frame shorter than its message is read whole before its length
        // is judged, one longer is refused at its length.
        {"short hello cut short", 31, -1, "read_client_hello", 10},
        {"long hello cut short", 33, -1, "bad_client_hello_len", 10},
        {"hello announcing more than a frame may hold", 67108865, -1, "bad_client_hello_len", 0},
    };
    NetTestDir dir;
    LoopbackServer server(dir.file("host"));
    std::uint64_t number = 0;
    for (const BadClient& c : cases) {
        ++number;
        int fd = server.raw_connect();
        ASSERT_GE(fd, 0);
        FdStream s(fd);
        s.set_deadline(std::chrono::steady_clock::now() + 5s);
        if (c.hello_sent != SIZE_MAX) {
            // The announced length, fewer body bytes, then the end of input.
            const auto n = static_cast<std::uint32_t>(c.hello_len);
            std::vector<std::uint8_t> head = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                              static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
            head.resize(4 + c.hello_sent, 7);
            ASSERT_EQ(s.write_all(head), "");
            ::shutdown(fd, SHUT_WR);
            EXPECT_NE(transport_read_frame(s).error, "") << c.what;
        } else if (c.hello_len == 32) {
            ASSERT_EQ(transport_write_frame(s, std::vector<std::uint8_t>(32, 7)), "");
            FrameRead sh = transport_read_frame(s);
            ASSERT_EQ(sh.error, "") << c.what;
            if (c.kex_len >= 0) {
                std::vector<std::uint8_t> kex(static_cast<std::size_t>(c.kex_len), 0x5A);
                ASSERT_EQ(transport_write_frame(s, kex), "");
                // The server closes without a finished message.
                EXPECT_NE(transport_read_frame(s).error, "") << c.what;
            }
        } else {
            ASSERT_EQ(transport_write_frame(s, std::vector<std::uint8_t>(c.hello_len, 7)), "");
            EXPECT_NE(transport_read_frame(s).error, "") << c.what;
        }
        tcp_close(fd);
        auto ev = server.events(1);
        EXPECT_EQ(ev, (std::vector<std::string>{"handshake_failed:" + std::to_string(number) + ":" + c.stage}))
            << c.what;
    }
    EXPECT_EQ(server.state->client_count(), 0u);
    EXPECT_EQ(server.answered.load(), 0);
}

// A peer still in its handshake may send only the message the handshake
// expects: a frame announcing more is refused at its length, while the
// peer keeps the connection open and has sent none of the body.
TEST(TransportHandshake, HandshakeFrameLongerThanItsMessageIsRefusedAtItsLength) {
    struct Case {
        const char* what;
        bool after_hello;  // the key exchange announces the length
        std::uint32_t announced;
        const char* stage;
    };
    const Case cases[] = {
        {"hello of 33 bytes", false, 33, "bad_client_hello_len"},
        {"hello of 64 MiB", false, kMaxFrameLength, "bad_client_hello_len"},
        {"key exchange of 1,153 bytes", true, 1153, "bad_client_key_exchange_len"},
        {"key exchange of 64 MiB", true, kMaxFrameLength, "bad_client_key_exchange_len"},
    };
    NetTestDir dir;
    LoopbackServer server(dir.file("host"), 30s);
    std::uint64_t number = 0;
    for (const Case& c : cases) {
        ++number;
        int fd = server.raw_connect();
        ASSERT_GE(fd, 0);
        FdStream s(fd);
        s.set_deadline(std::chrono::steady_clock::now() + 5s);
        if (c.after_hello) {
            ASSERT_EQ(transport_write_frame(s, std::vector<std::uint8_t>(kClientHelloSize, 7)), "");
            ASSERT_EQ(transport_read_frame(s).error, "") << c.what;
        }
        const std::uint32_t n = c.announced;
        const std::uint8_t head[4] = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                      static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
        ASSERT_EQ(s.write_all(head), "");
        // The server ends the connection without waiting for the body.
        std::uint8_t byte[1];
        EXPECT_EQ(s.read_exact(byte), "end of stream") << c.what;
        EXPECT_EQ(server.events(1),
                  (std::vector<std::string>{"handshake_failed:" + std::to_string(number) + ":" + c.stage}))
            << c.what;
        tcp_close(fd);
    }
}

TEST(TransportHandshake, ChangedHostKeyRefusesBeforeSendingTheRequest) {
    NetTestDir dir;
    LoopbackServer server(dir.file("host"));
    std::string name = "127.0.0.1:" + std::to_string(server.state->port);
    known_hosts_append(dir.file(".tovutp/known_hosts"), name, std::string(5184, '0'));
    ConnectResult r = transport_connect("127.0.0.1", server.state->port, "secret", options_in(dir));
    EXPECT_EQ(r.code, kTransportHostKeyChanged);
    EXPECT_EQ(r.reply, "");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(server.answered.load(), 0);
}

TEST(TransportHandshake, UnreadableKnownHostsFailsInsteadOfTrusting) {
    NetTestDir dir;
    LoopbackServer server(dir.file("host"));
    std::ofstream(dir.file("kh"), std::ios::binary) << "\xFF\xFE\n";
    ConnectOptions o = options_in(dir);
    o.known_hosts_path = dir.file("kh");
    ConnectResult r = transport_connect("127.0.0.1", server.state->port, "x", o);
    EXPECT_EQ(r.code, kTransportFailed);
    EXPECT_EQ(handshake_read_file(dir.file("kh")), "\xFF\xFE\n");
}

// A fake server that reads the client hello and answers with `hello`.
class FakeServer {
public:
    explicit FakeServer(std::vector<std::uint8_t> hello) {
        listener_ = tcp_listen(0, true);
        port = tcp_local_port(listener_);
        worker_ = std::thread([this, hello = std::move(hello)] {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1) return;
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            tcp_set_blocking(fd, true);
            FdStream s(fd);
            s.set_deadline(std::chrono::steady_clock::now() + 5s);
            if (transport_read_frame(s).error.empty()) transport_write_frame(s, hello);
            std::uint8_t rest[1];
            (void)s.read_exact(rest);  // until the client closes
            tcp_close(fd);
        });
    }
    ~FakeServer() {
        worker_.join();
        tcp_close(listener_);
    }
    std::uint16_t port = 0;

private:
    int listener_ = -1;
    std::thread worker_;
};

std::vector<std::uint8_t> forged_hello() {
    std::vector<std::uint8_t> hello(1248);
    crypto::os_random_bytes(hello);
    std::vector<std::uint8_t> key(2592, 3), sig(4627, 9);
    transport_put_field(hello, key);
    transport_put_field(hello, sig);
    return hello;
}

std::vector<std::uint8_t> padded(std::vector<std::uint8_t> bytes, std::size_t extra) {
    bytes.resize(bytes.size() + extra, 0xEE);
    return bytes;
}

TEST(TransportHandshake, ClientCodesForBrokenServers) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> hello;
        int code;
    };
    const Case cases[] = {
        {"forged signature", forged_hello(), kTransportSignatureInvalid},
        {"1,247-byte hello", std::vector<std::uint8_t>(1247, 1), kTransportFailed},
        {"hello without fields", std::vector<std::uint8_t>(1248, 1), kTransportFailed},
        // Bytes after the signature field are ignored, however many.
        {"forged signature, 2 MB after it", padded(forged_hello(), 2u << 20), kTransportSignatureInvalid},
    };
    for (const Case& c : cases) {
        NetTestDir dir;
        FakeServer fake(c.hello);
        ConnectResult r = transport_connect("127.0.0.1", fake.port, "x", options_in(dir));
        EXPECT_EQ(r.code, c.code) << c.what << ": " << r.failure;
        EXPECT_FALSE(std::filesystem::exists(dir.file(".tovutp/known_hosts"))) << c.what;
    }
}


TEST(TransportHandshake, NothingListeningIsAFailure) {
    NetTestDir dir;
    const RefusingPort refusing;
    ASSERT_GT(refusing.port, 0);
    const auto port = static_cast<std::uint16_t>(refusing.port);
    EXPECT_EQ(transport_connect("127.0.0.1", port, "x", options_in(dir)).code, kTransportFailed);
    EXPECT_EQ(transport_connect("", port, "x", options_in(dir)).code, kTransportFailed);
}

TEST(TransportHandshake, StoppedServerAnswersQueuedRequestsEmpty) {
    NetTestDir dir;
    HostKey key = transport_load_host_key(dir.file("host"));
    auto state = std::make_shared<TransportServerState>();
    state->host_public = key.public_key;
    state->host_signing = std::move(key.signing_key);
    ASSERT_TRUE(transport_start_listener(state, 0, true));
    std::thread stopper([state] {
        for (int i = 0; i < 500 && state->client_count() == 0; ++i) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(200ms);
        state->shut_down();
    });
    ConnectResult r = transport_connect("127.0.0.1", state->port, "never answered", options_in(dir));
    stopper.join();
    EXPECT_EQ(r.code, kTransportOk) << r.failure;
    EXPECT_EQ(r.reply, "");
    EXPECT_EQ(state->status.load(), 0);
}

TEST(TransportServerLimits, SilentClientMeetsTheHandshakeDeadline) {
    NetTestDir dir;
    LoopbackServer server(dir.file("host"), 300ms);
    int fd = server.raw_connect();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(server.events(1), (std::vector<std::string>{"handshake_failed:1:read_client_hello"}));
    tcp_close(fd);
}

TEST(TransportServerLimits, ConnectionsBeyondTheLimitAreClosedAtOnce) {
    NetTestDir dir;
    LoopbackServer server(dir.file("host"), 5s, 2);
    int a = server.raw_connect(), b = server.raw_connect();
    for (int i = 0; i < 500 && server.state->open_connections.load() < 2; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.state->open_connections.load(), 2);
    int c = server.raw_connect();
    ASSERT_GE(c, 0);
    FdStream s(c);
    s.set_deadline(std::chrono::steady_clock::now() + 5s);
    std::uint8_t byte[1];
    EXPECT_EQ(s.read_exact(byte), "end of stream");
    tcp_close(a);
    tcp_close(b);
    tcp_close(c);
}

// Clients of one address arriving together, more of them than an address
// may hold handshakes: each is served.
TEST(TransportServerLimits, ClientsFromOneAddressAtOnceAreAllServed) {
    NetTestDir dir;
    LoopbackServer server(dir.file("host"));
    ConnectOptions options = options_in(dir);
    // The first use writes the known hosts file; the rest only read it.
    ASSERT_EQ(transport_connect("127.0.0.1", server.state->port, "first", options).code, kTransportOk);
    constexpr int kClients = 16;
    static_assert(kClients > static_cast<int>(kPreAuthPerSource));
    std::atomic<int> ready{0}, served{0};
    std::vector<std::string> failures(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            ++ready;
            while (ready.load() < kClients) std::this_thread::yield();
            ConnectResult r = transport_connect("127.0.0.1", server.state->port, "c" + std::to_string(i), options);
            if (r.code == kTransportOk && r.reply == "echo:c" + std::to_string(i))
                ++served;
            else
                failures[static_cast<std::size_t>(i)] = r.failure;
        });
    for (std::thread& t : clients) t.join();
    std::string why;
    for (const std::string& f : failures)
        if (!f.empty()) why += f + "; ";
    EXPECT_EQ(served.load(), kClients) << why;
}

TEST(TransportServerLimits, FullInboxDropsItsOldestRequestWithAnEmptyReply) {
    TransportServerState state;
    auto first = std::make_shared<ReplySlot>();
    state.push_request(TransportRequest{1, "first", ReplySender(first)});
    for (std::size_t i = 1; i < kTransportInboxLimit; ++i) state.push_request(TransportRequest{1, "x", ReplySender()});
    EXPECT_FALSE(first->closed);
    state.push_request(TransportRequest{2, "last", ReplySender()});
    EXPECT_TRUE(first->closed);
    EXPECT_FALSE(first->reply.has_value());
    auto next = state.pop_request();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->text, "x");
}

}  // namespace
}  // namespace tovu::net
