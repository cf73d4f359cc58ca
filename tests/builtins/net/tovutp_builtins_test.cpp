// The tovutp_ built-ins end to end: a serving interpreter with handler
// functions and a calling interpreter, both in this process over loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "builtins/core/std_output.h"
#include "net/tcp.h"
#include "net/transport_server.h"
#include "builtins/private_net.h"
#include "builtins/source_probe.h"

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

// A host key file that does not read: tovutp_serve answers false and says
// which file and why on standard error (it used to say nothing); the file
// stays as it was, and so does the pipe.
TEST_F(TovutpBuiltins, AHostKeyThatDoesNotReadIsNamed) {
    std::ofstream("garbage") << "arbitrary text";
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    fs::create_directory("folder");
    const std::pair<const char*, const char*> cases[] = {
        {"garbage", "tovutp_serve failed: host key file garbage does not hold a 64-digit hexadecimal seed\n"},
        {"pipe", "tovutp_serve failed: cannot read host key file pipe: not a regular file\n"},
        {"folder", "tovutp_serve failed: cannot read host key file folder: Is a directory\n"},
    };
    SourceProbe in("bind start = do { 0 }\n");
    for (const auto& [key, said] : cases) {
        std::string err;
        tovu::runtime::set_stderr_capture(&err);
        EXPECT_EQ(in.eval("tovutp_config(0, \"" + std::string(key) + "\")"), "()");
        EXPECT_EQ(in.eval("tovutp_serve()"), "false") << key;
        EXPECT_EQ(in.eval("tovutp_status()"), "0") << key;
        tovu::runtime::set_stderr_capture(nullptr);
        EXPECT_EQ(err, said);
    }
    std::ifstream kept("garbage");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "arbitrary text");
    EXPECT_TRUE(fs::is_fifo("pipe"));
}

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

// A handler may stop the server; the connection that brought its request
// still gets the reply, however long the handler takes after stopping.
TEST_F(TovutpBuiltins, AHandlerThatStopsTheServerStillAnswers) {
    const std::uint16_t port = tovutp_free_port();
    const std::string p = std::to_string(port);
    SourceProbe server(
        "fn h_stop(r) { tovutp_stop()\n sleep(200)\n \"bye:\" + r }\n"
        "bind start = do { 0 }\n");
    EXPECT_EQ(server.eval("tovutp_config(" + p + ", \"keys/host\")"), "()");
    EXPECT_EQ(server.eval("tovutp_route(\"/stop\", |r| h_stop(r))"), "()");
    std::string served;
    std::thread serving([&] { served = server.eval("tovutp_serve()"); });
    SourceProbe client("bind start = do { 0 }\n");
    wait_for_status(client, "1");
    EXPECT_EQ(client.eval("tovutp_get(\"127.0.0.1\", " + p + ", \"/stop\")"), "bye:/stop");
    EXPECT_EQ(client.eval("tovutp_get_status()"), "1");
    serving.join();
    EXPECT_EQ(served, "true");
    EXPECT_EQ(client.eval("tovutp_status()"), "0");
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

// Serving on the default port 7780 and on clamped ports listens on every
// interface: in a private network namespace only.
TEST_F(TovutpBuiltins, DefaultAndClampedPortsInAPrivateNetwork) {
    if (std::string why = tovu::testing::private_net_check("TovutpBuiltins.DISABLED_DefaultAndClampedPorts"); !why.empty())
        GTEST_SKIP() << why;
}

TEST_F(TovutpBuiltins, DISABLED_DefaultAndClampedPorts) {
    ASSERT_TRUE(tovu::testing::private_net_inside()) << "listens only inside a private network namespace";
    ASSERT_TRUE(tovu::testing::private_net_bring_up("10.77.0.1"));
    SourceProbe server("fn h_echo(r) { \"got:\" + r }\nbind start = do { 0 }\n");
    SourceProbe client("bind start = do { 0 }\n");
    struct Case {
        std::string config;     // the tovutp_config call
        int port;               // where it must listen; 0: any one port
        std::string get;        // the call that reaches it ("PORT" stands for the port)
        std::string reply;
    };
    const Case cases[] = {
        {"tovutp_config()", 7780, "tovutp_get(\"10.77.0.1\")", "got:/"},
        {"tovutp_config(70000, \"keys/host\")", 65535, "tovutp_get(\"127.0.0.1\", 70000, \"/x\")", "got:/x"},
        {"tovutp_config(-5, \"keys/host\")", 0, "tovutp_post(\"127.0.0.1\", PORT, \"/p\", \"x\")", "got:/p\nx"},
        // A third argument is ignored: the namespace's other address is served.
        {"tovutp_config(7790, \"keys/host\", \"127.0.0.1\")", 7790, "tovutp_get(\"10.77.0.1\", 7790, \"/l\")", "got:/l"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(server.eval(c.config), "()") << c.config;
        EXPECT_EQ(server.eval("tovutp_route(\"/\", |r| h_echo(r))"), "()");
        std::string served;
        std::thread serving([&] { served = server.eval("tovutp_serve()"); });
        std::set<std::uint16_t> ports;
        tovu::testing::private_net_eventually(
            [&] { return (ports = tovu::testing::private_net_listening_ports()).size() == 1; });
        ASSERT_EQ(ports.size(), 1u) << c.config;
        const std::uint16_t port = *ports.begin();
        if (c.port != 0) {
            EXPECT_EQ(port, c.port) << c.config;
        }
        std::string get = c.get;
        if (auto at = get.find("PORT"); at != std::string::npos) get.replace(at, 4, std::to_string(port));
        wait_for_status(client, "1");
        EXPECT_EQ(client.eval(get), c.reply) << get;
        EXPECT_EQ(client.eval("tovutp_get_status()"), "1") << get;
        EXPECT_EQ(client.eval("tovutp_stop()"), "()");
        serving.join();
        EXPECT_EQ(served, "true");
        tovu::testing::private_net_eventually([] { return tovu::testing::private_net_listening_ports().empty(); });
    }
    // A second serve on the port the running server holds fails and leaves
    // that server serving; one that binds replaces it and stops it.
    auto only_port = [](std::uint16_t port) {
        return tovu::testing::private_net_eventually(
            [&] { return tovu::testing::private_net_listening_ports() == std::set<std::uint16_t>{port}; });
    };
    EXPECT_EQ(server.eval("tovutp_config(7780)"), "()");
    EXPECT_EQ(server.eval("tovutp_route(\"/\", |r| h_echo(r))"), "()");
    std::string first_served, second_served;
    std::thread first([&] { first_served = server.eval("tovutp_serve()"); });
    ASSERT_TRUE(only_port(7780));
    SourceProbe second("fn h_two(r) { \"two:\" + r }\nbind start = do { 0 }\n");
    EXPECT_EQ(second.eval("tovutp_route(\"/\", |r| h_two(r))"), "()");
    EXPECT_EQ(second.eval("tovutp_serve()"), "false");
    EXPECT_EQ(client.eval("tovutp_status()"), "1");
    EXPECT_EQ(client.eval("tovutp_get(\"127.0.0.1\", 7780, \"/k\")"), "got:/k");
    EXPECT_EQ(second.eval("tovutp_config(7781)"), "()");
    EXPECT_EQ(second.eval("tovutp_route(\"/\", |r| h_two(r))"), "()");
    std::thread replacing([&] { second_served = second.eval("tovutp_serve()"); });
    ASSERT_TRUE(only_port(7781));
    EXPECT_EQ(client.eval("tovutp_get(\"127.0.0.1\", 7780, \"/k\")"), "");
    // Both serving loops take requests of the one published server.
    const std::string reply = client.eval("tovutp_get(\"127.0.0.1\", 7781, \"/m\")");
    EXPECT_TRUE(reply == "got:/m" || reply == "two:/m") << reply;
    EXPECT_EQ(client.eval("tovutp_stop()"), "()");
    first.join();
    replacing.join();
    EXPECT_EQ(first_served, "true");
    EXPECT_EQ(second_served, "true");

    // The default key path is relative to the current folder.
    EXPECT_TRUE(fs::exists(dir / ".tovutp/host_mldsa87"));
    EXPECT_TRUE(fs::exists(dir / "keys/host"));
}

}  // namespace
