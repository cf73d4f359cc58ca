// Two processes over loopback: this test program runs again as the server
// (the ServerSide case, only when its environment names a ready file), and
// the first process connects, checks the handshake against the server's
// host key and exchanges sealed requests and replies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "codec/hex.h"
#include "net/transport_handshake.h"
#include "net/transport_host_keys.h"
#include "net/transport_server.h"
#include "net_test_dir.h"
#include "platform/child_process.h"

namespace tovu::net {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTwoProcReadyVar = "TOVU_NET_TWO_PROCESS_READY";

std::string twoproc_read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The server process: writes "port hostkeyhex" and answers until asked to
// stop ("stop" request) or 60 s pass.
TEST(TransportTwoProcess, ServerSide) {
    const char* ready = std::getenv(kTwoProcReadyVar);
    if (!ready) GTEST_SKIP() << "runs only as the child of ClientSide";
    const std::string dir = std::filesystem::path(ready).parent_path().string();
    HostKey key = transport_load_host_key(dir + "/server/host");
    ASSERT_TRUE(key.error.empty()) << key.error;
    auto state = std::make_shared<TransportServerState>();
    state->host_public = key.public_key;
    state->host_signing = std::move(key.signing_key);
    ASSERT_TRUE(transport_start_listener(state, 0, true));
    {
        std::ofstream out(std::string(ready) + ".tmp");
        out << state->port << " " << codec::hex_encode_lower(state->host_public) << "\n";
    }
    std::filesystem::rename(std::string(ready) + ".tmp", ready);
    bool stop = false;
    for (int i = 0; i < 30000 && !stop; ++i) {
        auto r = state->pop_request();
        if (!r) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        stop = r->text == "stop";
        r->reply.send("pid " + std::to_string(::getpid()) + ": " + r->text);
    }
    state->shut_down();
}

TEST(TransportTwoProcess, ClientSide) {
    if (std::getenv(kTwoProcReadyVar)) GTEST_SKIP();
    testing::NetTestDir dir;
    const std::string ready = dir.file("ready");
    platform::ChildSpec spec;
    spec.argv = {std::filesystem::read_symlink("/proc/self/exe").string(),
                 "--gtest_filter=TransportTwoProcess.ServerSide"};
    // A sharded run must not shard the child's one test away.
    spec.env = {{kTwoProcReadyVar, ready}, {"GTEST_TOTAL_SHARDS", "1"}, {"GTEST_SHARD_INDEX", "0"}};
    spec.log_path = dir.file("server.log");
    auto started = platform::start_child(spec);
    ASSERT_TRUE(std::holds_alternative<platform::ChildProcess>(started));
    auto child = std::move(std::get<platform::ChildProcess>(started));
    for (int i = 0; i < 1000 && !std::filesystem::exists(ready); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(std::filesystem::exists(ready)) << twoproc_read(dir.file("server.log"));
    std::istringstream fields(twoproc_read(ready));
    std::uint16_t port = 0;
    std::string host_hex;
    fields >> port >> host_hex;
    ASSERT_NE(port, 0);

    ConnectOptions options;
    options.known_hosts_path = dir.file("client/.tovutp/known_hosts");
    options.limit = 20s;
    const std::string prefix = "pid " + std::to_string(child.pid()) + ": ";
    for (const std::string& request : {std::string("/first"), std::string(70000, 'x'), std::string("\xff line"), std::string()}) {
        ConnectResult r = transport_connect("127.0.0.1", port, request, options);
        ASSERT_EQ(r.code, kTransportOk) << r.failure;
        EXPECT_EQ(r.reply, prefix + (request == "\xff line" ? "\xEF\xBF\xBD line" : request));
    }
    // The client trusted exactly the key the other process holds.
    EXPECT_EQ(twoproc_read(options.known_hosts_path), "127.0.0.1:" + std::to_string(port) + " " + host_hex + "\n");

    ConnectResult last = transport_connect("127.0.0.1", port, "stop", options);
    EXPECT_EQ(last.code, kTransportOk) << last.failure << "\n" << twoproc_read(dir.file("server.log"));
    int status = -2;
    for (int i = 0; i < 500; ++i) {
        auto w = child.try_wait();
        if (auto* code = std::get_if<int>(&w)) {
            status = *code;
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    if (status == -2) child.kill_and_wait();
    EXPECT_EQ(status, 0) << twoproc_read(dir.file("server.log"));
}

}  // namespace
}  // namespace tovu::net
