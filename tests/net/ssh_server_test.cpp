// The SSH server against independent clients on loopback: OpenSSH's ssh
// (through sshpass) for logins, commands and the host key it records, and
// paramiko for the requests the server must answer or refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "codec/base64.h"
#include "crypto/ed25519.h"
#include "net/ssh_client.h"
#include "net/ssh_host_key.h"
#include "net/ssh_module.h"
#include "net/ssh_server.h"
#include "net/ssh_server_session.h"
#include "net/tcp.h"
#include "net_test_dir.h"
#include "platform/process_runner.h"

namespace tovu::net {
namespace {

using testing::NetTestDir;
using namespace std::chrono_literals;

std::string srv_read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool srv_key_usable(const std::string& text) { return ssh_ops().host_key_usable(text.c_str()); }

// Polls until the condition holds or about five seconds pass.
template <class F>
bool srv_eventually(F f) {
    for (int i = 0; i < 500; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return f();
}

// The server's events until one holds `until`, the drains joined by line
// feeds as one drain would give them.
std::string srv_events_until(const std::string& until) {
    std::string events;
    srv_eventually([&] {
        std::string more = ssh_server_events();
        if (!more.empty()) events += (events.empty() ? "" : "\n") + more;
        return events.find(until) != std::string::npos;
    });
    return events;
}

std::vector<std::string> srv_lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) out.push_back(line);
    return out;
}

TEST(SshHostKey, WrittenKeyIsOpensshsOwn) {
    NetTestDir dir;
    const std::string path = dir.file(".tovu-ssh/host_ed25519");
    auto text = ssh_load_or_create_host_key(path, srv_key_usable);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(srv_read_file(path), *text);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.file(".tovu-ssh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const std::string& line : srv_lines(*text)) EXPECT_LE(line.size(), 70u);

    // OpenSSH reads it as an unencrypted Ed25519 key with an empty comment.
    auto pub = platform::run_process({"ssh-keygen", "-y", "-f", path});
    ASSERT_TRUE(pub.started);
    EXPECT_EQ(pub.exit_code, 0);
    EXPECT_EQ(pub.out.rfind("ssh-ed25519 ", 0), 0u) << pub.out;
    auto comment = platform::run_process({"ssh-keygen", "-l", "-f", path});
    EXPECT_NE(comment.out.find("  (ED25519)"), std::string::npos) << comment.out;  // the comment is empty

    // A second load reads the same key and leaves the file.
    EXPECT_EQ(ssh_load_or_create_host_key(path, srv_key_usable), text);
    EXPECT_EQ(srv_read_file(path), *text);
}

TEST(SshHostKey, FixedSeedGivesTheSamePublicKeyAsOpenssh) {
    NetTestDir dir;
    std::array<std::uint8_t, 32> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
    crypto::Ed25519Key key = crypto::ed25519_keygen_from_seed(seed);
    std::ofstream(dir.file("k"), std::ios::binary) << ssh_host_key_text(key, 0x01020304u);
    ::chmod(dir.file("k").c_str(), 0600);
    auto pub = platform::run_process({"ssh-keygen", "-y", "-f", dir.file("k")});
    ASSERT_EQ(pub.exit_code, 0);
    // The public blob: the length-prefixed name and the 32 key bytes.
    std::vector<std::uint8_t> blob{0, 0, 0, 11};
    for (char c : std::string("ssh-ed25519")) blob.push_back(static_cast<std::uint8_t>(c));
    blob.insert(blob.end(), {0, 0, 0, 32});
    blob.insert(blob.end(), key.public_key.span().begin(), key.public_key.span().end());
    EXPECT_EQ(pub.out, "ssh-ed25519 " + codec::base64_encode(blob) + "\n");
}

TEST(SshHostKey, ExistingFilesAreNeverReplaced) {
    NetTestDir dir;
    // Text that is not a key: refused and left as it was.
    const std::string junk = dir.file("junk");
    std::ofstream(junk) << "not a key\n";
    EXPECT_FALSE(ssh_load_or_create_host_key(junk, srv_key_usable).has_value());
    EXPECT_EQ(srv_read_file(junk), "not a key\n");
    // A folder where the file should be.
    std::filesystem::create_directories(dir.file("folder"));
    EXPECT_FALSE(ssh_load_or_create_host_key(dir.file("folder"), srv_key_usable).has_value());
    // A key made by OpenSSH is taken unchanged; one with a passphrase is not.
    const std::string made = dir.file("made");
    auto gen = platform::run_process({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "x", "-f", made});
    ASSERT_EQ(gen.exit_code, 0);
    std::string before = srv_read_file(made);
    EXPECT_EQ(ssh_load_or_create_host_key(made, srv_key_usable), before);
    const std::string locked = dir.file("locked");
    platform::run_process({"ssh-keygen", "-q", "-t", "ed25519", "-N", "pass phrase", "-f", locked});
    EXPECT_FALSE(ssh_load_or_create_host_key(locked, srv_key_usable).has_value());
    // A folder that cannot be written: nothing.
    std::filesystem::create_directories(dir.file("ro"));
    ::chmod(dir.file("ro").c_str(), 0500);
    if (::access(dir.file("ro").c_str(), W_OK) != 0) {
        EXPECT_FALSE(ssh_load_or_create_host_key(dir.file("ro/key"), srv_key_usable).has_value());
    }
    ::chmod(dir.file("ro").c_str(), 0700);
}

// A key file that does not read is named with the reason, at once (a pipe
// used to hold the open for ever), and left as it was; so is a key that
// cannot be written. The server's serve answers false with the same text.
TEST(SshHostKey, AKeyThatDoesNotReadIsNamedWithTheReason) {
    NetTestDir dir;
    std::ofstream(dir.file("garbage")) << "arbitrary text";
    std::filesystem::create_directories(dir.file("folder"));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.file("ro"));
    ::chmod(dir.file("ro").c_str(), 0500);
    const bool read_only = ::access(dir.file("ro").c_str(), W_OK) != 0;
    const struct {
        std::string path, error;
    } cases[] = {
        {dir.file("garbage"), "host key file " + dir.file("garbage") + " does not hold an unencrypted OpenSSH private key"},
        {dir.file("folder"), "cannot read host key file " + dir.file("folder") + ": Is a directory"},
        {dir.file("pipe"), "cannot read host key file " + dir.file("pipe") + ": not a regular file"},
        {dir.file("ro/key"), read_only ? "cannot write host key file " + dir.file("ro/key") + ": Permission denied" : ""},
    };
    for (const auto& k : cases) {
        if (k.error.empty()) continue;  // run as root: every folder can be written
        std::string error;
        EXPECT_FALSE(ssh_load_or_create_host_key(k.path, srv_key_usable, &error).has_value()) << k.path;
        EXPECT_EQ(error, k.error);
        ssh_server_config({"u", "pw", k.path, 0});
        EXPECT_FALSE(ssh_server_serve({true, {}})) << k.path;
        EXPECT_EQ(ssh_server_serve_error(), k.error);
    }
    EXPECT_EQ(srv_read_file(dir.file("garbage")), "arbitrary text");
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("ro/key")));
    ::chmod(dir.file("ro").c_str(), 0700);
    // A key that reads clears the text.
    ssh_server_config({"u", "pw", dir.file("made"), 0});
    ASSERT_TRUE(ssh_server_serve({true, {}}));
    EXPECT_EQ(ssh_server_serve_error(), "");
    ssh_server_stop();
}

TEST(SshServerText, LoginLinesAndEvents) {
    SshServerHandle h;
    h.user = "tovu";
    h.password = "secret";
    struct Login {
        const char* user;
        const char* password;
        bool ok;
    };
    const Login logins[] = {
        {"tovu", "secret", true},   {"tovu", "Secret", false}, {"tovu", "secret\n", false},
        {"root", "secret", false},  {"tov", "secret", false},  {"", "secret", false},
    };
    for (const Login& l : logins) EXPECT_EQ(ssh_login_matches(h, l.user, l.password), l.ok) << l.user << l.password;
    h.user = "";
    EXPECT_TRUE(ssh_login_matches(h, "", "secret"));
    EXPECT_FALSE(ssh_login_matches(h, "x", "secret"));

    EXPECT_EQ(ssh_authfail_event("root"), "authfail:root");
    EXPECT_EQ(ssh_authfail_event("a\nb\x1b[2J\x7f"), "authfail:a\xEF\xBF\xBD" "b\xEF\xBF\xBD[2J\xEF\xBF\xBD");
    EXPECT_EQ(ssh_authfail_event("\xff"), "authfail:\xEF\xBF\xBD");
    // A long name is kept whole.
    EXPECT_EQ(ssh_authfail_event(std::string(1000, 'u') + "\xC3\xA9"), "authfail:" + std::string(1000, 'u') + "\xC3\xA9");

    // Input in packets as clients send it: the lines come out whatever the
    // cuts between packets.
    struct Data {
        std::vector<std::string> packets;
        std::vector<std::string> lines;
    };
    const Data data[] = {
        {{"ls\r\n"}, {"ls"}},
        {{"\r\n\n\r"}, {}},
        {{"\nfirst\n"}, {"first"}},
        {{"hello\nquit\n"}, {"hello", "quit"}},
        {{"hel", "lo\nqu", "it\n"}, {"hello", "quit"}},
        {{"typed\r", "next\r"}, {"typed", "next"}},
        {{"tab\t \n"}, {"tab\t "}},
        {{"x\xffy\n"}, {"x\xEF\xBF\xBDy"}},
        {{"no end"}, {"no end"}},  // handed on when the input ends
    };
    for (const Data& d : data) {
        SshLineSplitter split;
        std::vector<std::string> lines;
        auto out = [&](std::string line) { lines.push_back(std::move(line)); };
        for (const std::string& p : d.packets) split.feed(p, out);
        split.finish(out);
        EXPECT_EQ(lines, d.lines) << d.packets.front();
    }
    {
        SshLineSplitter split;
        std::vector<std::string> lines;
        split.feed(std::string(SshLineSplitter::kLongestLine + 1, 'a') + "\n",
                   [&](std::string line) { lines.push_back(std::move(line)); });
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].size(), SshLineSplitter::kLongestLine);
        EXPECT_EQ(lines[1], "a");
    }

    for (int i = 0; i < 4097; ++i) ssh_inbox_push(h, 1, std::to_string(i));
    ASSERT_EQ(h.inbox.size(), kSshInboxLimit);
    EXPECT_EQ(h.inbox.front().second, "1");
}

class SshServe : public ::testing::Test {
protected:
    void SetUp() override {
        ssh_server_stop();
        key = dir.file(".tovu-ssh/host_ed25519");
    }
    void TearDown() override { ssh_server_stop(); }
    std::uint16_t serve(const std::string& user = "tovu", const std::string& password = "secret",
                        SshServeTimeouts timeouts = {}) {
        ssh_server_config({user, password, key, 0});
        if (!ssh_server_serve({true, timeouts})) return 0;
        srv_eventually([] { return ssh_server_local_port() != 0 || ssh_server_status() == 0; });
        return ssh_server_local_port();
    }
    std::vector<std::string> openssh(std::uint16_t port, const std::string& password, const std::string& command) {
        return {"timeout", "60", "sshpass", "-p", password, "ssh", "-F", "/dev/null", "-o", "BatchMode=no",
                "-o", "StrictHostKeyChecking=accept-new", "-o", "UserKnownHostsFile=" + dir.file("known"),
                "-o", "PubkeyAuthentication=no", "-o", "PreferredAuthentications=password",
                "-o", "NumberOfPasswordPrompts=1", "-p", std::to_string(port), "tovu@127.0.0.1", command};
    }
    // The client's known-hosts file holding this server's key for each port.
    std::string known_for(std::initializer_list<std::uint16_t> ports) {
        auto pub = platform::run_process({"ssh-keygen", "-y", "-f", key});
        const std::string path = dir.file("client/known_hosts");
        std::filesystem::create_directories(dir.file("client"));
        std::ofstream out(path, std::ios::binary);
        for (std::uint16_t port : ports) out << "[127.0.0.1]:" << port << " " << pub.out;
        return path;
    }
    NetTestDir dir;
    std::string key;
};

TEST_F(SshServe, RefusesToStartWithoutPasswordOrKey) {
    EXPECT_EQ(ssh_server_status(), 0);
    EXPECT_EQ(ssh_server_recv(), "");
    EXPECT_EQ(ssh_server_events(), "");
    EXPECT_EQ(ssh_server_clients(), "");
    EXPECT_EQ(ssh_server_client_count(), 0u);
    ssh_server_send(1, "x");
    ssh_server_exit(1, 0);
    ssh_server_config({"tovu", "", key, 0});
    EXPECT_FALSE(ssh_server_serve({true}));
    std::filesystem::create_directories(dir.file(".tovu-ssh"));
    std::ofstream(key) << "junk";
    ssh_server_config({"tovu", "secret", key, 0});
    EXPECT_FALSE(ssh_server_serve({true}));
    EXPECT_EQ(srv_read_file(key), "junk");
    EXPECT_EQ(ssh_server_status(), 0);
}

TEST_F(SshServe, OpensshRunsACommandAndSeesTheHostKey) {
    std::uint16_t port = serve();
    ASSERT_NE(port, 0);
    EXPECT_EQ(ssh_server_status(), 1);
    platform::ProcessResult result;
    std::thread client([&] { result = platform::run_process(openssh(port, "secret", "echo hi")); });
    std::string line;
    srv_eventually([&] { return !(line = ssh_server_recv()).empty(); });
    EXPECT_EQ(line, "1|echo hi");
    EXPECT_EQ(ssh_server_status(), 2);
    EXPECT_EQ(ssh_server_clients(), "1");
    EXPECT_EQ(ssh_server_client_count(), 1u);
    ssh_server_send(1, "hello");
    ssh_server_send(99, "nobody");
    ssh_server_exit(1, 3);
    client.join();
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.out, "hello\n");
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_TRUE(srv_eventually([] { return ssh_server_client_count() == 0; }));
    EXPECT_EQ(ssh_server_status(), 1);
    EXPECT_TRUE(srv_eventually([] { return ssh_server_events().find("disconnect:1") != std::string::npos; }));

    // The key OpenSSH recorded is the one in the host key file.
    auto pub = platform::run_process({"ssh-keygen", "-y", "-f", key});
    std::string known = srv_read_file(dir.file("known"));
    EXPECT_NE(known.find(pub.out.substr(0, pub.out.find_first_of(" \n", 12))), std::string::npos) << known;

    // A wrong password: refused after the delay, one event with the name.
    auto started = std::chrono::steady_clock::now();
    auto refused = platform::run_process(openssh(port, "wrong", "echo hi"));
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1s);
    std::string events = srv_events_until("disconnect:2");
    EXPECT_EQ(events, "authfail:tovu\ndisconnect:2");
    EXPECT_EQ(ssh_server_recv(), "");

    // Stopped: the status reads 0 and the port refuses connections.
    ssh_server_stop();
    EXPECT_EQ(ssh_server_status(), 0);
    EXPECT_TRUE(srv_eventually([&] {
        return platform::run_process({"timeout", "10", "python3", "-c",
                                      "import socket;socket.create_connection(('127.0.0.1'," +
                                          std::to_string(port) + "),timeout=2)"})
                   .exit_code != 0;
    }));
}

TEST_F(SshServe, TheOwnClientRunsACommandOnIt) {
    std::uint16_t port = serve("tovu", "pass word");
    ASSERT_NE(port, 0);
    const std::string known = known_for({port});
    EXPECT_EQ(ssh_client_connect("127.0.0.1", port, "someone", "pass word", known), 0);
    ASSERT_EQ(ssh_client_connect("127.0.0.1", port, "tovu", "pass word", known), 1);
    std::thread answer([] {
        std::string line;
        if (!srv_eventually([&] { return !(line = ssh_server_recv()).empty(); })) return;
        std::uint64_t id = std::stoull(line.substr(0, line.find('|')));
        ssh_server_send(id, line);
        ssh_server_exit(id, 5);
    });
    std::string out = ssh_client_exec("uptime");
    answer.join();
    EXPECT_EQ(out, "2|uptime\n");  // the refused login was connection 1
    EXPECT_EQ(ssh_client_exit_code(), 5);
    ssh_client_close();
    std::string events = srv_events_until("disconnect:2");
    EXPECT_EQ(events, "authfail:someone\ndisconnect:1\nconnect:2\ndisconnect:2");
}

// The paramiko client script playing `scenario` against the server on
// `port`, given a minute at most.
platform::ProcessResult run_paramiko(std::uint16_t port, const char* scenario) {
    return platform::run_process({"timeout", "60", "/usr/bin/python3",
                                  std::string(TOVU_TESTDATA_DIR) + "/net/ssh_paramiko_client.py", std::to_string(port),
                                  scenario});
}

// The same, with each refused login answered after 10 ms instead of the
// second a guesser is made to wait, so that many refusals fit in a test.
platform::ProcessResult run_paramiko_quick_refusals(std::uint16_t port, const char* scenario) {
    SshSessionHandler::set_refusal_delay(10ms);
    platform::ProcessResult result = run_paramiko(port, scenario);
    SshSessionHandler::set_refusal_delay(1000ms);
    return result;
}

// Answers what the paramiko client sends until it ends.
std::vector<std::string> srv_respond_until(platform::ProcessResult& result, std::thread& client) {
    std::vector<std::string> inbox;
    std::atomic<bool> done{false};  // written by the waiter, read here
    std::thread waiter([&] {
        client.join();
        done = true;
    });
    for (int i = 0; i < 6000 && !done; ++i) {
        std::string line = ssh_server_recv();
        if (line.empty()) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        std::uint64_t id = std::stoull(line.substr(0, line.find('|')));
        std::string text = line.substr(line.find('|') + 1);
        inbox.push_back(text);
        if (text == "run me") {
            ssh_server_send(id, "ran");
            ssh_server_exit(id, 0);
        } else if (text == "ping") {
            ssh_server_send(id, "pong");
        } else if (text == "bye") {
            ssh_server_exit(id, 7);
        }
    }
    waiter.join();
    (void)result;
    return inbox;
}

TEST_F(SshServe, ParamikoRequestsAreAnsweredAsTheServerDecides) {
    std::uint16_t port = serve();
    ASSERT_NE(port, 0);
    platform::ProcessResult result;
    std::thread client([&] {
        result = run_paramiko(port, "session");
    });
    std::vector<std::string> inbox = srv_respond_until(result, client);
    ASSERT_TRUE(result.started);
    if (result.out == "skip\n") GTEST_SKIP() << "paramiko unavailable";
    EXPECT_EQ(result.out,
              "none:refused:password\n"
              "root:refused\n"
              "case:refused\n"
              "login:1\n"
              "forward:refused\n"
              "direct:refused\n"
              "x11:noreply\n"
              "subsystem:noreply\n"
              "env:noreply\n"
              "window-change:noreply\n"
              "signal:noreply\n"
              "agent:refused\n"
              "unknown:refused\n"
              "exec-out:ran\n"
              "exec-exit:0\n"
              "pty:ok\n"
              "reply:pong\n"
              "shell-exit:7\n");
    const std::vector<std::string> want{"run me", "early", "ping",  "x\xEF\xBF\xBDy", "two",
                                        "lines",  "split", "cr",    "  spaced \t",     "bye"};
    EXPECT_EQ(inbox, want);
    // One "connect:" per session channel. paramiko closes a channel when
    // it lets it go, and a channel opened after that takes the number again;
    // one opened before the close is seen takes a new one.
    std::string events = srv_events_until("disconnect:1");
    EXPECT_EQ(events.rfind("authfail:root\nauthfail:tovu\nconnect:1\n", 0), 0u) << events;
    std::size_t connects = 0;
    for (const std::string& e : srv_lines(events)) connects += e.rfind("connect:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(connects, 9u) << events;
    EXPECT_EQ(ssh_server_status(), 1);
}

// Each channel is a client of its own: the answers reach the command that
// asked, not only the newest channel.
TEST_F(SshServe, ParamikoChannelsOnOneConnectionAreClientsOfTheirOwn) {
    std::uint16_t port = serve();
    ASSERT_NE(port, 0);
    platform::ProcessResult result;
    std::thread client([&] {
        result = run_paramiko(port, "channels");
    });
    std::vector<std::string> seen;
    for (int i = 0; i < 1000 && seen.size() < 2; ++i) {
        std::string line = ssh_server_recv();
        if (line.empty()) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        seen.push_back(line);
        std::uint64_t id = std::stoull(line.substr(0, line.find('|')));
        ssh_server_send(id, line.substr(line.find(' ') + 1));
        ssh_server_exit(id, static_cast<std::uint32_t>(id));
    }
    client.join();
    ASSERT_TRUE(result.started);
    if (result.out == "skip\n") GTEST_SKIP() << "paramiko unavailable";
    EXPECT_EQ(seen, (std::vector<std::string>{"1|which first", "2|which second"}));
    EXPECT_EQ(result.out, "second:second:2\nfirst:first:1\n");
    EXPECT_EQ(srv_events_until("disconnect:2"), "connect:1\nconnect:2\ndisconnect:1\ndisconnect:2");
}

// OpenSSH without a terminal sends its input as it reads it, several lines
// to a packet: each line reaches the program, the last one too.
TEST_F(SshServe, OpensshInputWithoutATerminalArrivesByLine) {
    std::uint16_t port = serve();
    ASSERT_NE(port, 0);
    std::vector<std::string> argv = openssh(port, "secret", "");
    argv.pop_back();  // no command: a shell
    argv.insert(argv.end() - 1, "-T");
    platform::ProcessResult result;
    std::thread client([&] { result = platform::run_process(argv, "hello\nquit\n"); });
    std::vector<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        std::string line = ssh_server_recv();
        if (line.empty()) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        seen.push_back(line);
        if (line == "1|quit") {
            ssh_server_send(1, "bye");
            ssh_server_exit(1, 4);
            break;
        }
    }
    client.join();
    ASSERT_TRUE(result.started);
    EXPECT_EQ(seen, (std::vector<std::string>{"1|hello", "1|quit"}));
    EXPECT_EQ(result.out, "bye\n");
    EXPECT_EQ(result.exit_code, 4);
}

TEST_F(SshServe, TenRefusalsEndTheConnection) {
    std::uint16_t port = serve();
    ASSERT_NE(port, 0);
    auto result = run_paramiko_quick_refusals(port, "brute");
    if (result.out == "skip\n") GTEST_SKIP() << "paramiko unavailable";
    std::string want;
    for (int i = 0; i < 10; ++i) want += "attempt:refused\n";
    EXPECT_EQ(result.out, want + "eleventh:refused\nactive:0\n");
    std::string events = srv_events_until("disconnect:1");
    std::string want_events;
    for (int i = 0; i < 10; ++i) want_events += "authfail:tovu\n";
    EXPECT_EQ(events, want_events + "disconnect:1");
}

// What a NUL would cut short, and names or passwords longer than the
// configured ones, are refused like any wrong login.
TEST_F(SshServe, CredentialsAreComparedWhole) {
    std::uint16_t port = serve();
    ASSERT_NE(port, 0);
    auto result = run_paramiko_quick_refusals(port, "credentials");
    if (result.out == "skip\n") GTEST_SKIP() << "paramiko unavailable";
    EXPECT_EQ(result.out,
              "nul-password:refused\nnul-user:refused\nnul-end:refused\nlong-password:refused\n"
              "long-user:refused\nprefix:refused\nright:ok\n");
    std::string events = srv_events_until("disconnect:1");
    EXPECT_EQ(events, "authfail:tovu\nauthfail:tovu\nauthfail:tovu\nauthfail:tovu\nauthfail:" + std::string(40000, 'u') +
                          "\nauthfail:tovu\ndisconnect:1");
}

// Refusals are paced across connections: ten guesses on ten connections at
// once are answered one spacing apart, not all after the one delay.
TEST_F(SshServe, RefusalsArePacedAcrossConnections) {
    std::uint16_t port = serve();
    ASSERT_NE(port, 0);
    auto result = run_paramiko(port, "guess");
    if (result.out == "skip\n") GTEST_SKIP() << "paramiko unavailable";
    ASSERT_EQ(result.out.rfind("refused:10\nspread:", 0), 0u) << result.out;
    const double spread = std::stod(result.out.substr(result.out.find("spread:") + 7));
    // The last answer: the delay and nine spacings after the first guess.
    EXPECT_GE(spread, 1.0 + 9 * 0.2 - 0.1) << result.out;
}

// A client that finished the key exchange but does not log in gives its
// slot up at the login deadline.
TEST_F(SshServe, NoLoginByTheDeadlineEndsTheConnection) {
    std::uint16_t port = serve("tovu", "secret", SshServeTimeouts{10, 2, 3600});
    ASSERT_NE(port, 0);
    auto result = run_paramiko(port, "linger");
    if (result.out == "skip\n") GTEST_SKIP() << "paramiko unavailable";
    ASSERT_EQ(result.out.rfind("closed-after:", 0), 0u) << result.out;
    const double after = std::stod(result.out.substr(13));
    EXPECT_LT(after, 15.0) << result.out;  // not the hour of an idle session
    EXPECT_EQ(srv_events_until("disconnect:1"), "disconnect:1");
}

TEST(SshLoginPacer, RefusalsQueueOneSpacingApart) {
    using namespace std::chrono;
    LoginPacer pacer(200ms);
    const LoginPacer::Clock::time_point t0{seconds(100)};
    struct Step {
        milliseconds arrives;
        milliseconds answered;
    };
    const Step steps[] = {
        {0ms, 1000ms},     {0ms, 1200ms},   {10ms, 1400ms},  // a burst waits its turn
        {5000ms, 6000ms},                                     // later ones only wait the delay
        {5100ms, 6200ms}, {9000ms, 10000ms},
    };
    for (const Step& s : steps)
        EXPECT_EQ(pacer.refusal_time(t0 + s.arrives, 1000ms), t0 + s.answered) << s.arrives.count();
}

TEST_F(SshServe, ASecondServerLeavesTheFirstServingUntilStop) {
    const std::uint16_t first = serve();
    ASSERT_NE(first, 0);
    ssh_server_config({"tovu", "secret", key, 0});
    ASSERT_TRUE(ssh_server_serve({true}));
    std::uint16_t second = 0;
    ASSERT_TRUE(srv_eventually([&] { return (second = ssh_server_local_port()) != 0 && second != first; }));
    EXPECT_EQ(ssh_server_status(), 1);
    // The first still answers its clients (a refusal needs a server), but
    // its events belong to its own record, which the queries no longer see.
    const std::string known = known_for({first, second});
    EXPECT_EQ(ssh_client_connect("127.0.0.1", first, "tovu", "wrong", known), 0);
    EXPECT_EQ(ssh_client_connect("127.0.0.1", second, "tovu", "wrong", known), 0);
    EXPECT_EQ(srv_events_until("disconnect:1"), "authfail:tovu\ndisconnect:1");
    // Logged in, then gone without a session channel: only the disconnect.
    ASSERT_EQ(ssh_client_connect("127.0.0.1", second, "tovu", "secret", known), 1);
    ssh_client_close();
    EXPECT_EQ(srv_events_until("disconnect:2"), "disconnect:2");
    EXPECT_EQ(ssh_server_status(), 1);
    // One stop ends both.
    ssh_server_stop();
    EXPECT_EQ(ssh_server_status(), 0);
    for (std::uint16_t port : {first, second}) {
        EXPECT_TRUE(srv_eventually([&] {
            int fd = tcp_connect("127.0.0.1", port, 1000ms);
            if (fd >= 0) tcp_close(fd);
            return fd < 0;
        })) << port;
    }
}

TEST_F(SshServe, BusyPortEndsWithStatusZero) {
    std::uint16_t port = serve();
    ASSERT_NE(port, 0);
    // A second server on the same port: it cannot bind, the first serves on.
    ssh_server_config({"tovu", "secret", key, port});
    ASSERT_TRUE(ssh_server_serve({true}));
    EXPECT_TRUE(srv_eventually([] { return ssh_server_status() == 0; }));
    EXPECT_EQ(ssh_server_events(), "");
}

}  // namespace
}  // namespace tovu::net
