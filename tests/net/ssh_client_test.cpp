// The SSH client against independent servers on loopback: paramiko (a
// Python SSH implementation) for authentication and commands, OpenSSH's
// sshd for commands, with the known-hosts lines that OpenSSH's own
// ssh-keyscan writes (and ssh-keygen hashes).
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "codec/base64.h"
#include "net/ssh_client.h"
#include "net/ssh_known_hosts.h"
#include "net/tcp.h"
#include "net_test_dir.h"
#include "platform/child_process.h"
#include "platform/process_runner.h"

namespace tovu::net {
namespace {

using testing::NetTestDir;
using namespace std::chrono_literals;

std::string ssh_read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::uint16_t ssh_free_port() {
    int fd = tcp_listen(0, true);
    std::uint16_t p = tcp_local_port(fd);
    tcp_close(fd);
    return p;
}

bool ssh_wait_file(const std::string& path) {
    for (int i = 0; i < 400; ++i) {
        if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class SshPeer : public ::testing::Test {
protected:
    void SetUp() override {
        ssh_client_close();
        port = ssh_free_port();
        platform::ChildSpec spec;
        spec.argv = {"/usr/bin/python3", std::string(TOVU_TESTDATA_DIR) + "/net/ssh_paramiko_server.py",
                     std::to_string(port), dir.file("ready"), dir.file("hostkey")};
        spec.log_path = dir.file("server.log");
        auto started = platform::start_child(spec);
        if (auto* err = std::get_if<std::string>(&started)) GTEST_SKIP() << "python3 cannot start: " << *err;
        server = std::move(std::get<platform::ChildProcess>(started));
        if (!ssh_wait_file(dir.file("ready")))
            GTEST_SKIP() << "paramiko server did not start: " << ssh_read_file(dir.file("server.log"));
        std::string line = ssh_read_file(dir.file("ready"));
        host_key = line.substr(0, line.find('\n'));  // "type base64"
        known = dir.file(".tovu-ssh/known_hosts");
    }
    void TearDown() override {
        ssh_client_close();
        server.kill_and_wait();
    }
    int connect(const std::string& user, const std::string& password) {
        return ssh_client_connect("127.0.0.1", port, user, password, known);
    }
    // Makes the server known the way a user would: OpenSSH's ssh-keyscan
    // writes its line. Returns that line.
    std::string keyscan_into_known() {
        auto scan = platform::run_process(
            {"timeout", "30", "ssh-keyscan", "-p", std::to_string(port), "-t", host_key.substr(0, host_key.find(' ')),
             "127.0.0.1"});
        std::filesystem::create_directories(dir.file(".tovu-ssh"));
        std::ofstream(known, std::ios::binary | std::ios::app) << scan.out;
        return scan.out;
    }

    NetTestDir dir;
    platform::ChildProcess server;
    std::uint16_t port = 0;
    std::string host_key, known;
};

TEST_F(SshPeer, NoSessionAnswersEmpty) {
    EXPECT_EQ(ssh_client_exec("echo hello"), "");
    EXPECT_EQ(ssh_client_exit_code(), -1);
    EXPECT_EQ(ssh_client_status(), 0);
    ssh_client_close();
}

TEST_F(SshPeer, AnUnknownHostKeyIsRefusedAndNotRecorded) {
    // No known-hosts file: the key is reported as refused, nothing written.
    EXPECT_EQ(connect("tovu", "secret"), -2);
    EXPECT_EQ(ssh_client_status(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file(".tovu-ssh")));
    // A file that knows other hosts only: refused, the file unchanged.
    std::filesystem::create_directories(dir.file(".tovu-ssh"));
    const std::string others = "[127.0.0.1]:1 " + host_key + "\nexample.org " + host_key + "\n";
    std::ofstream(known, std::ios::binary) << others;
    EXPECT_EQ(connect("tovu", "secret"), -2);
    EXPECT_EQ(ssh_read_file(known), others);
    // Once the user adds the host's line, it connects.
    std::string scanned = keyscan_into_known();
    ASSERT_EQ(scanned, "[127.0.0.1]:" + std::to_string(port) + " " + host_key + "\n");
    EXPECT_EQ(connect("tovu", "secret"), 1);
    EXPECT_EQ(ssh_read_file(known), others + scanned);
}

TEST_F(SshPeer, PasswordCommandsAndExitStatus) {
    const std::string entry = keyscan_into_known();
    EXPECT_EQ(connect("tovu", "wrong"), 0);
    EXPECT_EQ(ssh_client_status(), 0);
    ASSERT_EQ(connect("tovu", "secret"), 1);
    EXPECT_EQ(ssh_read_file(known), entry);  // a known key adds nothing
    EXPECT_EQ(ssh_client_status(), 2);
    EXPECT_EQ(ssh_client_exit_code(), -1);
    struct Case {
        const char* command;
        std::string out;
        std::int64_t status;
    };
    const Case cases[] = {
        {"echo hello", "hello\n", 0},
        {"fail3", "", 3},  // standard error is not collected
        {"bad-utf8", "a\xEF\xBF\xBD" "b", 0},
        {"print-exit-print", "one two", 0},
        {"unknown", "", 127},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ssh_client_exec(c.command), c.out) << c.command;
        EXPECT_EQ(ssh_client_exit_code(), c.status) << c.command;
    }
    EXPECT_EQ(ssh_client_exec("big").size(), 1u << 20);
    // Output past 64 MiB ends the command: what came so far, exit status -1,
    // and the session still runs the next command.
    std::string capped = ssh_client_exec("over-cap");
    EXPECT_LE(capped.size(), kSshOutputLimit);
    EXPECT_EQ(capped.find_first_not_of('y'), std::string::npos);
    EXPECT_EQ(ssh_client_exit_code(), -1);
    EXPECT_EQ(ssh_client_exec("echo hello"), "hello\n");
    EXPECT_EQ(ssh_client_exit_code(), 0);

    // A failed second connect leaves the first session.
    EXPECT_EQ(connect("tovu", "wrong"), 0);
    EXPECT_EQ(ssh_client_status(), 2);
    EXPECT_EQ(ssh_client_connect("127.0.0.1", ssh_free_port(), "tovu", "secret", known), -1);
    EXPECT_EQ(ssh_client_status(), 2);
    ssh_client_close();
    ssh_client_close();
    EXPECT_EQ(ssh_client_status(), 0);
    EXPECT_EQ(ssh_client_exit_code(), -1);
}

TEST_F(SshPeer, ChangedKeyIsRefusedAndHashedEntryHonoured) {
    // The stored key with one byte of its key data changed: same algorithm,
    // another key.
    std::string b64 = host_key.substr(host_key.find(' ') + 1);
    auto blob = codec::base64_decode(b64);
    ASSERT_TRUE(blob.ok());
    blob.value().back() ^= 1;
    const std::string name = "[127.0.0.1]:" + std::to_string(port);
    const std::string changed = name + " " + host_key.substr(0, host_key.find(' ')) + " " +
                                codec::base64_encode(blob.value()) + "\n";
    std::filesystem::create_directories(dir.file(".tovu-ssh"));
    std::ofstream(known, std::ios::binary) << changed;
    EXPECT_EQ(connect("tovu", "secret"), -2);
    EXPECT_EQ(ssh_read_file(known), changed);

    // The right key, hashed by OpenSSH's ssh-keygen.
    std::ofstream(known, std::ios::binary) << name << " " << host_key << "\n";
    platform::run_process({"ssh-keygen", "-H", "-f", known});
    std::string hashed = ssh_read_file(known);
    if (hashed.rfind("|1|", 0) != 0) GTEST_SKIP() << "ssh-keygen -H unavailable";
    EXPECT_EQ(connect("tovu", "secret"), 1);
    EXPECT_EQ(ssh_read_file(known), hashed);

    // A known-hosts path that cannot be read refuses.
    ssh_client_close();
    std::filesystem::remove(known);
    std::filesystem::create_directories(known);
    EXPECT_EQ(connect("tovu", "secret"), -2);
}

TEST(SshKnownHosts, DecideTable) {
    const auto no_hmac = [](std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::uint8_t*) {
        return false;
    };
    // Blobs: a 4-byte length, the algorithm name, then key bytes.
    auto blob = [](const std::string& alg, const std::string& key) {
        std::string b;
        b.push_back(0);
        b.push_back(0);
        b.push_back(0);
        b.push_back(static_cast<char>(alg.size()));
        b += alg + key;
        return codec::base64_encode(codec::ByteView(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
    };
    const std::string ed_a = blob("ssh-ed25519", "AAAA"), ed_b = blob("ssh-ed25519", "BBBB");
    const std::string ec_a = blob("ecdsa-sha2-nistp256", "AAAA");
    struct Case {
        std::string text;
        SshHostDecision want;
    };
    const Case cases[] = {
        {"", SshHostDecision::Unknown},
        {"h ssh-ed25519 " + ed_a + "\n", SshHostDecision::Match},
        {"x,h ssh-ed25519 " + ed_a + " comment\n", SshHostDecision::Match},
        {"h ssh-ed25519 " + ed_b + "\n", SshHostDecision::Refuse},
        {"h ssh-ed25519 " + ed_a + "\nh ssh-ed25519 " + ed_b + "\n", SshHostDecision::Refuse},  // any change refuses
        {"h ecdsa-sha2-nistp256 " + ec_a + "\n", SshHostDecision::Unknown},  // other algorithm
        {"H ssh-ed25519 " + ed_b + "\n", SshHostDecision::Unknown},          // case matters
        {"#h ssh-ed25519 " + ed_b + "\n", SshHostDecision::Unknown},
        {"h ssh-ed25519\n", SshHostDecision::Unknown},                       // fewer than three fields
        {"h ssh-ed25519 !!!!\n", SshHostDecision::Refuse},                   // undecodable key
        {"other ssh-ed25519 !!!!\n", SshHostDecision::Unknown},
        {"|1|AAAA|BBBB ssh-ed25519 " + ed_b + "\n", SshHostDecision::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(ssh_known_hosts_decide(c.text, "h", "ssh-ed25519", ed_a, no_hmac), c.want) << c.text;
    EXPECT_EQ(ssh_lookup_name("example", 22), "example");
    EXPECT_EQ(ssh_lookup_name("example", 822), "[example]:822");
}

TEST(SshKnownHosts, UnknownKeysAreRefusedAndNeverRecorded) {
    NetTestDir dir;
    const auto no_hmac = [](std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::uint8_t*) {
        return false;
    };
    const std::string key = "AAAAC3NzaC1lZDI1NTE5AAAAIBBB";
    const std::string path = dir.file("kh");
    EXPECT_FALSE(ssh_known_hosts_accept(path, "[h]:2", "ssh-ed25519", key, no_hmac));  // no file
    EXPECT_FALSE(std::filesystem::exists(path));
    std::ofstream(path, std::ios::binary) << "# no line end";
    EXPECT_FALSE(ssh_known_hosts_accept(path, "[h]:2", "ssh-ed25519", key, no_hmac));
    EXPECT_EQ(ssh_read_file(path), "# no line end");
    std::ofstream(path, std::ios::binary | std::ios::app) << "\n[h]:2 ssh-ed25519 " << key << "\n";
    EXPECT_TRUE(ssh_known_hosts_accept(path, "[h]:2", "ssh-ed25519", key, no_hmac));
    // A pipe in the file's place vouches for nothing and is not waited on.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(ssh_known_hosts_accept(dir.file("pipe"), "[h]:2", "ssh-ed25519", key, no_hmac));
}

// OpenSSH's server, run as an unprivileged user: it cannot check any
// password, so every login is refused, but the key exchange is real.
TEST(SshOpenSsh, KnownHostsEntryIsOpenSshsOwn) {
    if (::access("/usr/sbin/sshd", X_OK) != 0) GTEST_SKIP() << "sshd is not installed";
    NetTestDir dir;
    ::chmod(dir.path().c_str(), 0755);
    platform::run_process({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir.file("host")});
    ASSERT_TRUE(std::filesystem::exists(dir.file("host.pub")));
    const std::uint16_t port = ssh_free_port();
    std::ofstream(dir.file("sshd_config")) << "ListenAddress 127.0.0.1\nPort " << port << "\nHostKey "
                                           << dir.file("host") << "\nPidFile none\nUsePAM no\nStrictModes no\n"
                                           << "PasswordAuthentication yes\nKbdInteractiveAuthentication no\n";
    std::vector<std::string> argv = {"/usr/sbin/sshd", "-D", "-e", "-f", dir.file("sshd_config")};
    if (::geteuid() == 0) {
        struct passwd* nobody = ::getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "no unprivileged user to run sshd as";
        for (const char* f : {"host", "host.pub", "sshd_config"})
            ASSERT_EQ(::chown(dir.file(f).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
    }
    platform::ChildSpec spec;
    spec.argv = argv;
    spec.log_path = dir.file("sshd.log");
    auto started = platform::start_child(spec);
    if (auto* err = std::get_if<std::string>(&started)) GTEST_SKIP() << "sshd cannot start: " << *err;
    auto sshd = std::move(std::get<platform::ChildProcess>(started));
    bool listening = false;
    for (int i = 0; i < 100 && !listening; ++i) {
        int fd = tcp_connect("127.0.0.1", port, 200ms);
        listening = fd >= 0;
        tcp_close(fd);
        if (!listening) std::this_thread::sleep_for(50ms);
    }
    if (!listening) GTEST_SKIP() << "sshd did not start: " << ssh_read_file(dir.file("sshd.log"));

    // Unknown: refused, nothing recorded. The line OpenSSH's ssh-keyscan
    // writes makes it known; the key exchange then goes on to the login.
    const std::string known = dir.file(".tovu-ssh/known_hosts");
    EXPECT_EQ(ssh_client_connect("127.0.0.1", port, "tovu-nobody", "wrong", known), -2);
    EXPECT_FALSE(std::filesystem::exists(known));
    auto scan = platform::run_process({"timeout", "30", "ssh-keyscan", "-p", std::to_string(port), "-t", "ed25519",
                                       "127.0.0.1"});
    std::string pub = ssh_read_file(dir.file("host.pub"));
    pub = pub.substr(0, pub.find(' ', pub.find(' ') + 1));  // type and key, no comment
    const std::string name = "[127.0.0.1]:" + std::to_string(port);
    EXPECT_EQ(scan.out, name + " " + pub + "\n");
    std::filesystem::create_directories(dir.file(".tovu-ssh"));
    std::ofstream(known, std::ios::binary) << scan.out;
    EXPECT_EQ(ssh_client_connect("127.0.0.1", port, "tovu-nobody", "wrong", known), 0);
    EXPECT_EQ(ssh_read_file(known), scan.out);
    sshd.kill_and_wait();
}

// OpenSSH's server with a login it can check: in a mount and network
// namespace of its own, where a password file of the test's own is mounted
// over the system's (sshd reads no other), and only a loopback exists. It
// needs real root: sshd sets its groups, which a user namespace forbids.
constexpr const char* kSshdDirVar = "TOVU_TEST_SSHD_DIR";
constexpr const char* kSshdMountNsVar = "TOVU_TEST_SSHD_PARENT_MNT";

std::string ssh_mount_namespace() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/ns/mnt", ec).string();
}

TEST(SshOpenSsh, RunsACommandOnALocalSshd) {
    if (::access("/usr/sbin/sshd", X_OK) != 0) GTEST_SKIP() << "sshd is not installed";
    if (::geteuid() != 0) GTEST_SKIP() << "sshd with a login of its own needs root (in a private namespace)";
    auto probe = platform::run_process({"unshare", "-nm", "--propagation", "private", "true"});
    if (!probe.started || probe.exit_code != 0)
        GTEST_SKIP() << "no private mount and network namespace here (`unshare -nm`)";
    NetTestDir dir;
    ::chmod(dir.path().c_str(), 0755);
    platform::run_process({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir.file("host")});
    auto hash = platform::run_process({"openssl", "passwd", "-6", "pass word"});
    ASSERT_EQ(hash.exit_code, 0);
    hash.out.erase(hash.out.find_last_not_of('\n') + 1);
    // Every account is root inside: sshd's own separation user as well.
    std::ofstream(dir.file("passwd")) << "root:x:0:0:root:/root:/bin/sh\ntovu:x:0:0::" << dir.path()
                                      << ":/bin/sh\nsshd:x:0:0::/run/sshd:/usr/sbin/nologin\n";
    std::ofstream(dir.file("shadow")) << "root:*:19000::::::\ntovu:" << hash.out << ":19000::::::\nsshd:*:19000::::::\n";
    std::ofstream(dir.file("sshd_config")) << "ListenAddress 127.0.0.1\nPort 22\nHostKey " << dir.file("host")
                                           << "\nPidFile none\nUsePAM no\nStrictModes no\nPermitRootLogin yes\n"
                                           << "PasswordAuthentication yes\nKbdInteractiveAuthentication no\n";
    auto r = platform::run_process(
        {"timeout", "120", "unshare", "-nm", "--propagation", "private", "/usr/bin/env",
         std::string(kSshdDirVar) + "=" + dir.path(), std::string(kSshdMountNsVar) + "=" + ssh_mount_namespace(),
         "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0", std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_also_run_disabled_tests", "--gtest_filter=SshOpenSsh.DISABLED_CommandsInItsNamespace"});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST(SshOpenSsh, DISABLED_CommandsInItsNamespace) {
    const char* dir_env = std::getenv(kSshdDirVar);
    const char* parent_ns = std::getenv(kSshdMountNsVar);
    ASSERT_TRUE(dir_env && parent_ns) << "runs only as the child of RunsACommandOnALocalSshd";
    // Never mount over the system's password files outside a namespace.
    ASSERT_NE(ssh_mount_namespace(), parent_ns);
    const std::string dir = dir_env;
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"ip", "link", "set", "lo", "up"},
          std::vector<std::string>{"mount", "--bind", dir + "/passwd", "/etc/passwd"},
          std::vector<std::string>{"mount", "--bind", dir + "/shadow", "/etc/shadow"}}) {
        auto r = platform::run_process(step);
        ASSERT_TRUE(r.started && r.exit_code == 0) << step[0] << " " << step[1];
    }
    std::filesystem::create_directories("/run/sshd");
    platform::ChildSpec spec;
    spec.argv = {"/usr/sbin/sshd", "-D", "-e", "-f", dir + "/sshd_config"};
    spec.log_path = dir + "/sshd.log";
    auto started = platform::start_child(spec);
    ASSERT_TRUE(std::holds_alternative<platform::ChildProcess>(started));
    auto sshd = std::move(std::get<platform::ChildProcess>(started));
    bool listening = false;
    for (int i = 0; i < 100 && !listening; ++i) {
        int fd = tcp_connect("127.0.0.1", 22, 200ms);
        listening = fd >= 0;
        tcp_close(fd);
        if (!listening) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(listening) << ssh_read_file(dir + "/sshd.log");

    const std::string known = dir + "/.tovu-ssh/known_hosts";
    auto scan = platform::run_process({"timeout", "30", "ssh-keyscan", "-t", "ed25519", "127.0.0.1"});
    std::filesystem::create_directories(dir + "/.tovu-ssh");
    std::ofstream(known, std::ios::binary) << scan.out;
    EXPECT_EQ(ssh_client_connect("127.0.0.1", 22, "tovu", "wrong", known), 0);
    ASSERT_EQ(ssh_client_connect("127.0.0.1", 22, "tovu", "pass word", known), 1);
    struct Case {
        const char* command;
        std::string out;
        std::int64_t status;
    };
    const Case cases[] = {
        {"echo hi; sleep 0.3; echo err >&2; sleep 0.3; echo again; exit 3", "hi\nagain\n", 3},
        {"printf 'a\\377b'", "a\xEF\xBF\xBD" "b", 0},
        {"exit 255", "", 255},
        {"kill -TERM $$", "", -1},  // ended by a signal: no exit status
        {"head -c 3000000 /dev/zero | tr '\\0' x", std::string(3000000, 'x'), 0},
        {"echo out; exec 1>&-; exec 2>&-; sleep 0.3; exit 6", "out\n", 6},
        {"printf 'a\\000b'", std::string("a\0b", 3), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ssh_client_exec(c.command), c.out) << c.command;
        EXPECT_EQ(ssh_client_exit_code(), c.status) << c.command;
    }
    // Much standard error beside a little output: the error stream is read
    // and dropped (its window keeps moving), the output comes back.
    EXPECT_EQ(ssh_client_exec("head -c 3000000 /dev/zero | tr '\\0' z >&2; echo late"), "late\n");
    EXPECT_EQ(ssh_client_exit_code(), 0);
    ssh_client_close();
    // Port 22 goes under the bare host name, which both sides look up;
    // after ssh-keygen hashes the file the entry still matches.
    EXPECT_EQ(platform::run_process({"ssh-keygen", "-F", "127.0.0.1", "-f", known}).exit_code, 0);
    ASSERT_EQ(platform::run_process({"ssh-keygen", "-H", "-f", known}).exit_code, 0);
    const std::string hashed = ssh_read_file(known);
    ASSERT_EQ(ssh_client_connect("127.0.0.1", 22, "tovu", "pass word", known), 1);
    EXPECT_EQ(ssh_read_file(known), hashed);
    ssh_client_close();
    sshd.kill_and_wait();
}

}  // namespace
}  // namespace tovu::net
