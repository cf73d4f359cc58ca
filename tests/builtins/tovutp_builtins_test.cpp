// The tovutp_ built-ins end to end: a serving interpreter with handler
// functions and a calling interpreter, both in this process over loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "net/tcp.h"
#include "net/transport_server.h"
#include "source_probe.h"

using tovu::runtime::testing::SourceProbe;
namespace fs = std::filesystem;

namespace {

std::uint16_t tovutp_free_port() {
    int fd = tovu::net::tcp_listen(0, true);
    std::uint16_t port = tovu::net::tcp_local_port(fd);
    tovu::net::tcp_close(fd);
    return port;
}

// Each test runs in a folder of its own: the client's known-hosts file lies
// relative to the current folder.
class TovutpBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd = fs::current_path();
        std::string tmpl = (fs::temp_directory_path() / "tovu-tovutp-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::current_path(dir);
        tovu::net::transport_stop();
        tovu::net::transport_reset_config();
    }
    void TearDown() override {
        tovu::net::transport_stop();
        tovu::net::transport_reset_config();
        fs::current_path(old_cwd);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static void wait_for_status(SourceProbe& p, const std::string& want) {
        for (int i = 0; i < 500 && p.eval("tovutp_status()") != want; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fs::path old_cwd, dir;
};

TEST_F(TovutpBuiltins, ServeAnswersThroughTheLongestMatchingRoute) {
    const std::uint16_t port = tovutp_free_port();
    const std::string p = std::to_string(port);
    SourceProbe server(
        "fn h_a(r) { \"a:\" + r }\n"
        "fn h_ab(r) { \"ab:\" + r }\n"
        "fn h_ab2(r) { \"ab2:\" + r }\n"
        "fn h_num(r) { 42 }\n"
        "fn h_bad(r) { nosuch(r) }\n"
        "bind start = do { 0 }\n");
    EXPECT_EQ(server.eval("tovutp_config(" + p + ", \"keys/host\")"), "()");
    for (const char* route : {"\"/a\", |r| h_a(r)", "\"/ab\", |r| h_ab(r)", "\"/ab\", |r| h_ab2(r)",
                              "\"/n\", |r| h_num(r)", "\"/e\", |r| h_bad(r)"})
        EXPECT_EQ(server.eval(std::string("tovutp_route(") + route + ")"), "()");
    std::string served;
    std::thread serving([&] { served = server.eval("tovutp_serve()"); });

    SourceProbe client("bind start = do { 0 }\n");
    EXPECT_EQ(client.eval("tovutp_get_status()"), "0");
    wait_for_status(client, "1");
    const std::string get = "tovutp_get(\"127.0.0.1\", " + p + ", ";
    struct Case {
        std::string call, reply;
    };
    const Case cases[] = {
        {get + "\"/abc\")", "ab2:/abc"},  // longest prefix; the later of two equal ones
        {get + "\"/ax\")", "a:/ax"},
        {get + "\"/b\")", ""},  // no route
        {get + "\"/n\")", "42"},
        {get + "\"/e\")", "handler error: Runtime(\"unknown function 'nosuch'\")"},
        {"tovutp_post(\"127.0.0.1\", " + p + ", \"/a\", \"x\")", "a:/a\nx"},
        {"tovutp_post(\"127.0.0.1\", \"" + p + "\", \"/ab\")", "ab2:/ab\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client.eval(c.call), c.reply) << c.call;
        EXPECT_EQ(client.eval("tovutp_get_status()"), "1") << c.call;
    }
    EXPECT_TRUE(fs::exists(dir / ".tovutp/known_hosts"));
    EXPECT_TRUE(fs::exists(dir / "keys/host"));

    for (int i = 0; i < 500 && client.eval("tovutp_client_count()") != "0"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // One connect and one disconnect per call, numbered alike.
    std::string events = client.eval("tovutp_events()");
    std::multiset<std::string> lines;
    for (std::size_t at = 0; at <= events.size();) {
        std::size_t end = events.find('\n', at);
        lines.insert(events.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    std::multiset<std::string> want;
    for (int i = 1; i <= 7; ++i) {
        want.insert("connect:" + std::to_string(i));
        want.insert("disconnect:" + std::to_string(i));
    }
    EXPECT_EQ(lines, want) << events;
    EXPECT_EQ(client.eval("tovutp_events()"), "");

    EXPECT_EQ(client.eval("tovutp_stop()"), "()");
    serving.join();
    EXPECT_EQ(served, "true");
    EXPECT_EQ(client.eval("tovutp_status()"), "0");
    EXPECT_EQ(client.eval("tovutp_client_count()"), "0");
    // The routes were handed to the server: a second serve starts without
    // any, and answers every request with the empty text.
    EXPECT_EQ(server.eval("tovutp_config(" + p + ", \"keys/host\")"), "()");
    std::thread second([&] { served = server.eval("tovutp_serve()"); });
    wait_for_status(client, "1");
    EXPECT_EQ(client.eval(get + "\"/abc\")"), "");
    EXPECT_EQ(client.eval("tovutp_get_status()"), "1");
    EXPECT_EQ(client.eval("tovutp_stop()"), "()");
    second.join();
    EXPECT_EQ(served, "true");

    // Nothing listens any more.
    EXPECT_EQ(client.eval(get + "\"/a\")"), "");
    EXPECT_EQ(client.eval("tovutp_get_status()"), "0");
}

TEST_F(TovutpBuiltins, ServeFailsWithoutConfigurationOrPort) {
    SourceProbe in("bind start = do { 0 }\n");
    EXPECT_EQ(in.eval("tovutp_serve()"), "false");
    EXPECT_EQ(in.eval("tovutp_status()"), "0");

    int busy = tovu::net::tcp_listen(0, false);
    const std::string p = std::to_string(tovu::net::tcp_local_port(busy));
    EXPECT_EQ(in.eval("tovutp_config(" + p + ", \"host\")"), "()");
    EXPECT_EQ(in.eval("tovutp_serve()"), "false");
    EXPECT_EQ(in.eval("tovutp_status()"), "0");
    tovu::net::tcp_close(busy);
}

TEST_F(TovutpBuiltins, ArgumentFaultsAndUnparsableHostKey) {
    SourceProbe in("bind start = do { 0 }\n");
    EXPECT_EQ(in.eval("tovutp_config(\"x\")").substr(0, 6), "error:");
    EXPECT_EQ(in.eval("tovutp_get(\"127.0.0.1\", [1])").substr(0, 6), "error:");
    // A host key file that exists but does not parse stops the start and stays.
    fs::create_directories(dir / "k");
    std::ofstream(dir / "k/host") << "not a seed";
    EXPECT_EQ(in.eval("tovutp_config(0, \"k/host\")"), "()");
    EXPECT_EQ(in.eval("tovutp_serve()"), "false");
    std::ifstream check(dir / "k/host");
    std::string kept((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "not a seed");
}

}  // namespace
