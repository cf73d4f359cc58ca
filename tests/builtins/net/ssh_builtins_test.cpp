// The ssh_ built-ins through the interpreter. The server listens on every
// IPv4 interface and, by default, on port 22, so serving runs in a private
// network namespace (private_net.h), against OpenSSH's client and the
// built-in client.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "builtins/core/std_output.h"
#include "platform/process_runner.h"
#include "builtins/private_net.h"
#include "builtins/source_probe.h"

using tovu::runtime::testing::SourceProbe;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const kSshStart = "bind start = do { 0 }\n";

// Each test in a folder of its own: the key and known-hosts files lie
// relative to the current folder.
class SshBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd = fs::current_path();
        std::string tmpl = (fs::temp_directory_path() / "tovu-sshbi-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::current_path(dir);
    }
    void TearDown() override {
        SourceProbe("bind start = do { 0 }\n").eval("ssh_stop()");
        fs::current_path(old_cwd);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::vector<std::string> openssh(const std::string& host, std::uint16_t port, const std::string& password,
                                     const std::string& command) const {
        return {"timeout", "60", "sshpass", "-p", password, "ssh", "-F", "/dev/null", "-o", "BatchMode=no",
                "-o", "StrictHostKeyChecking=accept-new", "-o", "UserKnownHostsFile=" + (dir / "openssh_known").string(),
                "-o", "PubkeyAuthentication=no", "-o", "PreferredAuthentications=password",
                "-o", "NumberOfPasswordPrompts=1", "-p", std::to_string(port), "tovu@" + host, command};
    }
    // The server program's next inbox line, "" when none came.
    static std::string next_line(SourceProbe& server) {
        std::string line;
        tovu::testing::private_net_eventually([&] { return !(line = server.eval("ssh_serve_recv()")).empty(); });
        return line;
    }
    static std::string events_until(SourceProbe& server, const std::string& until) {
        std::string events;
        tovu::testing::private_net_eventually([&] {
            std::string more = server.eval("ssh_serve_events()");
            if (!more.empty()) events += (events.empty() ? "" : "\n") + more;
            return events.find(until) != std::string::npos;
        });
        return events;
    }
    fs::path old_cwd, dir;
};

TEST_F(SshBuiltins, WithoutAServerOrSession) {
    SourceProbe in(kSshStart);
    const std::pair<const char*, const char*> cases[] = {
        {"ssh_serve_status()", "0"},        {"ssh_serve_recv()", ""},       {"ssh_serve_events()", ""},
        {"ssh_serve_clients()", ""},        {"ssh_serve_client_count()", "0"}, {"ssh_serve_send(1, \"x\")", "()"},
        {"ssh_serve_exit(1, 2)", "()"},     {"ssh_stop()", "()"},           {"ssh_stop()", "()"},
        {"ssh_client_status()", "0"},       {"ssh_exec(\"ls\")", ""},        {"ssh_exit_code()", "-1"},
        {"ssh_close()", "()"},              {"ssh_close()", "()"},
        // Defaults: port 22, no user, no password; no password, no server.
        {"ssh_config()", "()"},             {"ssh_serve()", "false"},       {"ssh_serve_status()", "0"},
        // Numbers given as decimal text are numbers.
        {"ssh_config(\"2222\", \"u\")", "()"}, {"ssh_serve()", "false"},
    };
    for (const auto& [call, want] : cases) EXPECT_EQ(in.eval(call), want) << call;
    // Refused before any key is made.
    EXPECT_FALSE(fs::exists(dir / ".tovu-ssh"));
    for (const char* call : {"ssh_config(\"x\")", "ssh_config([1])", "ssh_serve_send(\"one\", \"x\")",
                             "ssh_serve_exit(1, \"three\")", "ssh_connect(\"127.0.0.1\", \"port\")"})
        EXPECT_EQ(in.eval(call).substr(0, 6), "error:") << call;
}

// A host key file that does not read: ssh_serve answers false and says
// which file and why on standard error (it used to say nothing, and a pipe
// held it for ever); the file stays as it was.
TEST_F(SshBuiltins, AHostKeyThatDoesNotReadIsNamed) {
    std::ofstream("garbage") << "arbitrary text";
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"garbage", "ssh_serve failed: host key file garbage does not hold an unencrypted OpenSSH private key\n"},
        {"pipe", "ssh_serve failed: cannot read host key file pipe: not a regular file\n"},
    };
    SourceProbe in(kSshStart);
    for (const auto& [key, said] : cases) {
        std::string err;
        tovu::runtime::set_stderr_capture(&err);
        EXPECT_EQ(in.eval("ssh_config(0, \"u\", \"pw\", \"" + std::string(key) + "\")"), "()");
        EXPECT_EQ(in.eval("ssh_serve()"), "false") << key;
        EXPECT_EQ(in.eval("ssh_serve_status()"), "0") << key;
        tovu::runtime::set_stderr_capture(nullptr);
        EXPECT_EQ(err, said);
    }
    std::ifstream kept("garbage");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "arbitrary text");
    EXPECT_TRUE(fs::is_fifo("pipe"));
}

TEST_F(SshBuiltins, ServeAndConnectInAPrivateNetwork) {
    if (std::string why = tovu::testing::private_net_check("SshBuiltins.DISABLED_ServeOnEveryInterfaceAndClampPorts");
        !why.empty())
        GTEST_SKIP() << why;
}

// Run by the test above inside its namespace.
TEST_F(SshBuiltins, DISABLED_ServeOnEveryInterfaceAndClampPorts) {
    ASSERT_TRUE(tovu::testing::private_net_inside()) << "listens only inside a private network namespace";
    const std::string other_address = "10.77.0.1";
    ASSERT_TRUE(tovu::testing::private_net_bring_up(other_address));
    auto listening = [](const std::set<std::uint16_t>& want) {
        return tovu::testing::private_net_eventually([&] { return tovu::testing::private_net_listening_ports() == want; });
    };

    SourceProbe server(kSshStart);
    // 22.9 is port 22; no key path: ".tovu-ssh/host_ed25519" here.
    EXPECT_EQ(server.eval("ssh_config(22.9, \"tovu\", \"secret\")"), "()");
    EXPECT_EQ(server.eval("ssh_serve()"), "true");
    ASSERT_TRUE(listening({22}));
    EXPECT_EQ(server.eval("ssh_serve_status()"), "1");
    struct stat st {};
    ASSERT_EQ(::stat(".tovu-ssh/host_ed25519", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // OpenSSH through the namespace's other address: every interface
    // listens. The program answers; the exit code drops its fraction.
    tovu::platform::ProcessResult ssh;
    std::thread first([&] { ssh = tovu::platform::run_process(openssh(other_address, 22, "secret", "echo hi")); });
    EXPECT_EQ(next_line(server), "1|echo hi");
    EXPECT_EQ(server.eval("ssh_serve_status()"), "2");
    EXPECT_EQ(server.eval("ssh_serve_clients()"), "1");
    EXPECT_EQ(server.eval("ssh_serve_client_count()"), "1");
    EXPECT_EQ(server.eval("ssh_serve_send(1, \"hello\")"), "()");
    EXPECT_EQ(server.eval("ssh_serve_send(9, \"nobody\")"), "()");
    EXPECT_EQ(server.eval("ssh_serve_exit(1, 3.7)"), "()");
    first.join();
    EXPECT_EQ(ssh.out, "hello\n");
    EXPECT_EQ(ssh.exit_code, 3);
    EXPECT_TRUE(tovu::testing::private_net_eventually([&] { return server.eval("ssh_serve_client_count()") == "0"; }));
    EXPECT_EQ(server.eval("ssh_serve_status()"), "1");
    EXPECT_EQ(events_until(server, "disconnect:1"), "connect:1\ndisconnect:1");
    // The host key OpenSSH recorded is the key file's.
    auto pub = tovu::platform::run_process({"ssh-keygen", "-y", "-f", ".tovu-ssh/host_ed25519"});
    ASSERT_EQ(pub.exit_code, 0);
    std::ifstream known_in(dir / "openssh_known");
    std::string known((std::istreambuf_iterator<char>(known_in)), std::istreambuf_iterator<char>());
    EXPECT_NE(known.find(pub.out.substr(0, pub.out.find_first_of(" \n", 12))), std::string::npos) << known;

    // Through loopback, with an exit code below zero: status 0.
    std::thread second([&] { ssh = tovu::platform::run_process(openssh("127.0.0.1", 22, "secret", "true")); });
    EXPECT_EQ(next_line(server), "2|true");
    EXPECT_EQ(server.eval("ssh_serve_exit(2, -1)"), "()");
    second.join();
    EXPECT_EQ(ssh.out, "");
    EXPECT_EQ(ssh.exit_code, 0);

    // The built-in client refuses a host key its known-hosts file does not
    // hold, and records nothing.
    SourceProbe client(kSshStart);
    EXPECT_EQ(client.eval("ssh_connect(\"127.0.0.1\", 22, \"tovu\", \"secret\")"), "-2");
    EXPECT_FALSE(fs::exists(".tovu-ssh/known_hosts"));
    EXPECT_EQ(events_until(server, "disconnect:3"), "connect:2\ndisconnect:2\ndisconnect:3");
    // Known under OpenSSH's names, for port 22 and for others.
    const std::string host_pub = pub.out;
    auto know = [&](const std::string& name) { std::ofstream(".tovu-ssh/known_hosts", std::ios::app) << name << " " << host_pub; };
    know("127.0.0.1");
    know("[127.0.0.1]:65535");
    // With only a host: port 22, the empty user name and password, refused.
    EXPECT_EQ(client.eval("ssh_connect(\"127.0.0.1\")"), "0");
    EXPECT_EQ(client.eval("ssh_client_status()"), "0");
    EXPECT_EQ(events_until(server, "disconnect:4"), "authfail:\ndisconnect:4");

    // 70000 is port 65535, for the server and for the client.
    EXPECT_EQ(server.eval("ssh_stop()"), "()");
    EXPECT_EQ(server.eval("ssh_serve_status()"), "0");
    ASSERT_TRUE(listening({}));
    EXPECT_EQ(server.eval("ssh_config(70000, \"tovu\", \"secret\")"), "()");
    EXPECT_EQ(server.eval("ssh_serve()"), "true");
    ASSERT_TRUE(listening({65535}));
    EXPECT_EQ(client.eval("ssh_connect(\"127.0.0.1\", 70000, \"tovu\", \"secret\")"), "1");
    EXPECT_EQ(client.eval("ssh_client_status()"), "2");
    EXPECT_EQ(client.eval("ssh_exit_code()"), "-1");
    std::string out;
    std::thread exec([&] { out = client.eval("ssh_exec(\"uptime\")"); });
    EXPECT_EQ(next_line(server), "1|uptime");  // a new server numbers from 1
    EXPECT_EQ(server.eval("ssh_serve_send(1, \"up\")"), "()");
    EXPECT_EQ(server.eval("ssh_serve_exit(1, 4)"), "()");
    exec.join();
    EXPECT_EQ(out, "up\n");
    EXPECT_EQ(client.eval("ssh_exit_code()"), "4");
    // An exit code beyond 32 bits is the largest one.
    std::thread again([&] { out = client.eval("ssh_exec(\"again\")"); });
    EXPECT_EQ(next_line(server), "1|again");
    EXPECT_EQ(server.eval("ssh_serve_exit(1, 5000000000)"), "()");
    again.join();
    EXPECT_EQ(out, "");
    EXPECT_EQ(client.eval("ssh_exit_code()"), "4294967295");
    // OpenSSH finds the entry the client looked up for a port other than 22.
    auto found = tovu::platform::run_process(
        {"ssh-keygen", "-F", "[127.0.0.1]:65535", "-f", (dir / ".tovu-ssh/known_hosts").string()});
    EXPECT_EQ(found.exit_code, 0) << found.out;
    EXPECT_EQ(client.eval("ssh_close()"), "()");
    EXPECT_EQ(client.eval("ssh_client_status()"), "0");
    EXPECT_EQ(client.eval("ssh_exit_code()"), "-1");

    // -3 is port 0: the system picks one.
    EXPECT_EQ(server.eval("ssh_stop()"), "()");
    ASSERT_TRUE(listening({}));
    EXPECT_EQ(server.eval("ssh_config(-3, \"tovu\", \"secret\")"), "()");
    EXPECT_EQ(server.eval("ssh_serve()"), "true");
    std::set<std::uint16_t> ports;
    ASSERT_TRUE(tovu::testing::private_net_eventually([&] { return (ports = tovu::testing::private_net_listening_ports()).size() == 1; }));
    const std::uint16_t picked = *ports.begin();
    EXPECT_NE(picked, 0);
    EXPECT_NE(picked, 22);
    EXPECT_NE(picked, 65535);
    know("[" + other_address + "]:" + std::to_string(picked));
    EXPECT_EQ(client.eval("ssh_connect(\"" + other_address + "\", " + std::to_string(picked) + ", \"tovu\", \"secret\")"),
              "1");
    EXPECT_EQ(client.eval("ssh_close()"), "()");
    EXPECT_EQ(server.eval("ssh_stop()"), "()");
    EXPECT_EQ(server.eval("ssh_serve_status()"), "0");
    EXPECT_EQ(server.eval("ssh_serve_events()"), "");  // the stopped record is gone
    ASSERT_TRUE(listening({}));

    // A fifth argument is ignored like any extra one: the server still
    // listens on every interface, the namespace's other address included.
    EXPECT_EQ(server.eval("ssh_config(2222, \"tovu\", \"secret\", \"\", \"127.0.0.1\")"), "()");
    EXPECT_EQ(server.eval("ssh_serve()"), "true");
    ASSERT_TRUE(listening({2222}));
    know("[127.0.0.1]:2222");
    know("[" + other_address + "]:2222");
    EXPECT_EQ(client.eval("ssh_connect(\"" + other_address + "\", 2222, \"tovu\", \"secret\")"), "1");
    EXPECT_EQ(client.eval("ssh_close()"), "()");
    EXPECT_EQ(client.eval("ssh_connect(\"127.0.0.1\", 2222, \"tovu\", \"secret\")"), "1");
    EXPECT_EQ(client.eval("ssh_close()"), "()");
    EXPECT_EQ(server.eval("ssh_stop()"), "()");
    ASSERT_TRUE(listening({}));
}

}  // namespace
