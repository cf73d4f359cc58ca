// The game network over loopback: the process-wide network as host with
// raw sockets as its clients, and joined to a raw listener as its host.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <set>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/game_lines.h"
#include "net/game_net.h"
#include "net/tcp.h"
#include "net_test_probes.h"

namespace tovu::net {
namespace {

using namespace std::chrono_literals;

bool game_wait(const std::function<bool()>& cond) {
    for (int i = 0; i < 500; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return cond();
}

std::uint16_t game_free_port() {
    int fd = tcp_listen(0, true);
    std::uint16_t p = tcp_local_port(fd);
    tcp_close(fd);
    return p;
}

void game_send_raw(int fd, const std::string& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// What arrives on a raw socket within the time limit ("" when nothing;
// "<eof>" appended when the peer closed).
std::string game_read_raw(int fd, std::chrono::milliseconds limit = 2000ms) {
    std::string out;
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1) {
            if (!out.empty()) break;
            continue;
        }
        char buf[4096];
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) return out + "<eof>";
        out.append(buf, static_cast<std::size_t>(r));
    }
    return out;
}

class GameNet : public ::testing::Test {
protected:
    void SetUp() override { game_net_close(); }
    void TearDown() override { game_net_close(); }
};

TEST_F(GameNet, NothingOpenAnswersEmpty) {
    EXPECT_EQ(game_net_status(), 0);
    EXPECT_EQ(game_net_recv(), "");
    EXPECT_EQ(game_net_recv_from(), "");
    EXPECT_EQ(game_net_events(), "");
    EXPECT_EQ(game_net_clients(), "");
    EXPECT_EQ(game_net_client_count(), 0u);
    game_net_send("ignored");
    game_net_send_to(1, "ignored");
}

TEST_F(GameNet, HostReceivesSplitsBroadcastsAndReportsClients) {
    const std::uint16_t port = game_free_port();
    game_net_host(port);
    ASSERT_TRUE(game_wait([] { return game_net_status() == 1; }));
    int a = -1;
    ASSERT_TRUE(game_wait([&] { return (a = tcp_connect("127.0.0.1", port, 1000ms)) >= 0; }));
    ASSERT_TRUE(game_wait([] { return game_net_client_count() == 1; }));
    int b = tcp_connect("127.0.0.1", port, 1000ms);
    ASSERT_TRUE(game_wait([] { return game_net_client_count() == 2; }));
    EXPECT_EQ(game_net_status(), 2);
    EXPECT_EQ(game_net_clients(), "1,2");

    game_send_raw(a, "a\nb\r\n\nc\r\r\n");
    std::vector<std::string> got;
    ASSERT_TRUE(game_wait([&] {
        for (std::string m; !(m = game_net_recv_from()).empty();) got.push_back(m);
        return got.size() >= 4;
    }));
    EXPECT_EQ(got, (std::vector<std::string>{"1|a", "1|b", "1|", "1|c"}));

    game_net_send("to all");
    EXPECT_EQ(game_read_raw(a), "to all\n");
    EXPECT_EQ(game_read_raw(b), "to all\n");
    game_net_send_to(2, "only b");
    game_net_send_to(99, "nobody");
    EXPECT_EQ(game_read_raw(b), "only b\n");
    EXPECT_EQ(game_read_raw(a, 200ms), "");

    // A line that is not UTF-8 ends that client's connection.
    game_send_raw(a, "ok\n\xFF\xFE\nlost\n");
    EXPECT_EQ(game_read_raw(a), "<eof>");
    ASSERT_TRUE(game_wait([] { return game_net_client_count() == 1; }));
    EXPECT_EQ(game_net_recv(), "ok");
    EXPECT_EQ(game_net_recv(), "");
    EXPECT_EQ(game_net_status(), 2);
    EXPECT_EQ(game_net_clients(), "2");

    // A last line without a line feed still arrives when the stream ends.
    game_send_raw(b, "tail");
    tcp_close(b);
    ASSERT_TRUE(game_wait([] { return game_net_status() == 1; }));
    EXPECT_EQ(game_net_recv_from(), "2|tail");
    EXPECT_EQ(game_net_events(), "connect:1\nconnect:2\ndisconnect:1\ndisconnect:2");
    EXPECT_EQ(game_net_events(), "");

    // Ids are not reused.
    int c = tcp_connect("127.0.0.1", port, 1000ms);
    ASSERT_TRUE(game_wait([] { return game_net_clients() == "3"; }));
    game_net_close();
    EXPECT_EQ(game_read_raw(c), "<eof>");
    EXPECT_EQ(game_net_status(), 0);
    tcp_close(a);
    tcp_close(c);
}

TEST_F(GameNet, SixtyFifthClientIsClosedAtOnce) {
    const std::uint16_t port = game_free_port();
    game_net_host(port);
    std::vector<int> fds;
    ASSERT_TRUE(game_wait([&] {
        int fd = tcp_connect("127.0.0.1", port, 1000ms);
        if (fd < 0) return false;
        fds.push_back(fd);
        return true;
    }));
    for (int i = 1; i < 64; ++i) fds.push_back(tcp_connect("127.0.0.1", port, 1000ms));
    ASSERT_TRUE(game_wait([] { return game_net_client_count() == 64; }));
    int extra = tcp_connect("127.0.0.1", port, 1000ms);
    EXPECT_EQ(game_read_raw(extra), "<eof>");
    EXPECT_EQ(game_net_client_count(), 64u);
    tcp_close(extra);
    for (int fd : fds) tcp_close(fd);
}

TEST_F(GameNet, AClientThatStopsReadingIsDisconnected) {
    const std::uint16_t port = game_free_port();
    game_net_host(port);
    int a = -1;
    ASSERT_TRUE(game_wait([&] { return (a = tcp_connect("127.0.0.1", port, 1000ms)) >= 0; }));
    ASSERT_TRUE(game_wait([] { return game_net_client_count() == 1; }));
    // The client reads nothing: once the socket buffers are full the host's
    // queue for it grows until it passes its limit.
    const std::string big(1u << 20, 'x');
    for (std::size_t i = 0; i < 2 * (kGameOutByteLimit >> 20) && game_net_client_count() == 1; ++i) game_net_send(big);
    ASSERT_TRUE(game_wait([] { return game_net_client_count() == 0; }));
    EXPECT_EQ(game_net_events(), "connect:1\ndisconnect:1");
    EXPECT_EQ(game_net_status(), 1);
    // What reached the client ends in a closed stream, never mid-message.
    std::string got;
    for (std::string more; (more = game_read_raw(a, 500ms)).size() > 0;) {
        got += more;
        if (got.size() >= 5 && got.compare(got.size() - 5, 5, "<eof>") == 0) break;
    }
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got.substr(got.size() - 5), "<eof>");
    tcp_close(a);
}

TEST_F(GameNet, FullInboxDropsTheOldestAndThreadsAreNamed) {
    const std::uint16_t port = game_free_port();
    game_net_host(port);
    int a = -1;
    ASSERT_TRUE(game_wait([&] { return (a = tcp_connect("127.0.0.1", port, 1000ms)) >= 0; }));
    ASSERT_TRUE(game_wait([] { return game_net_client_count() == 1; }));
    // Each thread names itself once it runs.
    std::multiset<std::string> names;
    game_wait([&] {
        names = testing::thread_names();
        return names.count("gamenet-read") && names.count("gamenet-write");
    });
    for (const char* name : {"gamenet-accept", "gamenet-read", "gamenet-write"}) EXPECT_GE(names.count(name), 1u) << name;

    std::string lines;
    for (std::size_t i = 0; i <= kGameInboxLimit; ++i) lines += std::to_string(i) + "\n";
    game_send_raw(a, lines + "end\n");
    tcp_close(a);  // the reader has taken every line once it reports the end
    ASSERT_TRUE(game_wait([] { return game_net_events().find("disconnect:1") != std::string::npos; }));
    // 4,098 lines sent, 4,096 kept: the first two were dropped.
    EXPECT_EQ(game_net_recv(), "2");
    std::string last, m;
    std::size_t count = 1;
    while (!(m = game_net_recv()).empty()) {
        last = m;
        ++count;
    }
    EXPECT_EQ(count, kGameInboxLimit);
    EXPECT_EQ(last, "end");
}

// A program that does not read holds only so much of what clients send:
// the client whose next line would take the inbox past its own share, or
// past the whole, is disconnected and reported; what it sent before stays
// to be read, and once read makes room again.
TEST_F(GameNet, AnUnreadInboxIsBoundedInBytes) {
    const std::uint16_t port = game_free_port();
    game_net_host(port);
    const std::string line(1'000'000, 'x');
    std::string events;
    // Connects the next client, sends `lines` lines and closes; answers the
    // events until that client's disconnection.
    std::uint64_t next_id = 1;
    auto client_sends = [&](std::size_t lines) {
        const std::uint64_t id = next_id++;
        int fd = -1;
        EXPECT_TRUE(game_wait([&] { return (fd = tcp_connect("127.0.0.1", port, 1000ms)) >= 0; }));
        std::string bytes;
        for (std::size_t i = 0; i < lines; ++i) bytes += line + "\n";
        // A client the host drops sees its sends fail part way.
        for (std::size_t sent = 0; sent < bytes.size();) {
            ssize_t w = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (w <= 0) break;
            sent += static_cast<std::size_t>(w);
        }
        tcp_close(fd);
        const std::string end = "disconnect:" + std::to_string(id);
        std::string got;
        EXPECT_TRUE(game_wait([&] {
            const std::string more = game_net_events();
            got += (got.empty() || more.empty() ? "" : "\n") + more;
            return got.find(end) != std::string::npos;
        })) << got;
        return got;
    };
    const std::size_t share = kGameInboxClientBytes / line.size();
    EXPECT_EQ(client_sends(share + 1), "connect:1\ninbox_full:1\ndisconnect:1");
    // More clients, each within its share, until the whole is full.
    const std::size_t whole = kGameInboxBytes / line.size();
    std::size_t queued = share;
    while (queued + share <= whole) {
        const std::uint64_t id = next_id;
        EXPECT_EQ(client_sends(share), "connect:" + std::to_string(id) + "\ndisconnect:" + std::to_string(id));
        queued += share;
    }
    const std::string last = std::to_string(next_id);
    EXPECT_EQ(client_sends(share), "connect:" + last + "\ninbox_full:" + last + "\ndisconnect:" + last);
    std::size_t read = 0;
    for (std::string m; !(m = game_net_recv()).empty(); ++read) ASSERT_EQ(m, line);
    EXPECT_EQ(read, whole);
    // Read, the inbox has room again.
    int fd = tcp_connect("127.0.0.1", port, 1000ms);
    game_send_raw(fd, line + "\n");
    std::string m;
    EXPECT_TRUE(game_wait([&] { return !(m = game_net_recv()).empty(); }));
    EXPECT_EQ(m, line);
    tcp_close(fd);
}

TEST_F(GameNet, OverlongLineEndsTheConnection) {
    const std::uint16_t port = game_free_port();
    game_net_host(port);
    int a = -1;
    ASSERT_TRUE(game_wait([&] { return (a = tcp_connect("127.0.0.1", port, 1000ms)) >= 0; }));
    std::string big(kGameLineLimit + 10, 'x');
    ::send(a, big.data(), big.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(game_wait([] { return game_net_events().find("disconnect:1") != std::string::npos; }));
    EXPECT_EQ(game_net_recv(), "");
    tcp_close(a);
}

TEST_F(GameNet, JoinQueuesUntilConnectedAndHearsTheHostAsZero) {
    int listener = tcp_listen(0, true);
    const std::uint16_t port = tcp_local_port(listener);
    game_net_send("dropped: nothing open");
    game_net_join("127.0.0.1", port);
    game_net_send("early");
    EXPECT_EQ(game_net_clients(), "");
    int host = -1;
    ASSERT_TRUE(game_wait([&] { return (host = ::accept(listener, nullptr, nullptr)) >= 0; }));
    tcp_set_blocking(host, true);
    ASSERT_TRUE(game_wait([] { return game_net_status() == 2; }));
    EXPECT_EQ(game_net_client_count(), 1u);
    EXPECT_EQ(game_read_raw(host), "early\n");
    game_send_raw(host, "welcome\n");
    ASSERT_TRUE(game_wait([] { return game_net_status() == 2; }));
    std::string m;
    ASSERT_TRUE(game_wait([&] { return !(m = game_net_recv_from()).empty(); }));
    EXPECT_EQ(m, "0|welcome");
    EXPECT_EQ(game_net_events(), "");
    tcp_close(host);
    ASSERT_TRUE(game_wait([] { return game_net_status() == 0; }));
    EXPECT_EQ(game_net_client_count(), 0u);
    tcp_close(listener);
}

TEST_F(GameNet, JoinToNothingEndsWithStatusZero) {
    game_net_join("127.0.0.1", game_free_port());
    EXPECT_TRUE(game_wait([] { return game_net_status() == 0; }));
}

TEST(GameLines, SplitterTable) {
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
        bool ok;
        const char* last;  // nullptr: none
    };
    const Case cases[] = {
        {{"a\nb"}, {"a"}, true, "b"},
        {{"a", "b\r", "\n"}, {"ab"}, true, nullptr},
        {{"\n\n"}, {"", ""}, true, nullptr},
        {{"x\r\r\n"}, {"x"}, true, nullptr},
        {{"ok\n\xC3", "\xA9\n"}, {"ok", "\xC3\xA9"}, true, nullptr},  // a character split across reads
        {{"ok\n\xFF\nmore\n"}, {"ok"}, false, nullptr},
        {{"12345"}, {}, false, nullptr},  // over the limit of 4
    };
    for (const Case& c : cases) {
        GameLineSplitter s(4);
        std::vector<std::string> got;
        bool ok = true;
        for (const std::string& chunk : c.chunks)
            ok = s.feed(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()),
                        got) && ok;
        EXPECT_EQ(got, c.lines) << c.chunks[0];
        EXPECT_EQ(ok, c.ok) << c.chunks[0];
        auto last = s.finish();
        EXPECT_EQ(last.has_value(), c.last != nullptr) << c.chunks[0];
        if (last && c.last) {
            EXPECT_EQ(*last, c.last);
        }
    }
}

}  // namespace
}  // namespace tovu::net
