// A program that ends while its threads still run: two isolates hashing
// in a loop, an SSH server with clients logging in, the LAN announcer and
// listener. The real executable ends it again and again; every run must
// end with status 0, and every client the program answered must have its
// reply. `TOVU_PROGRAM_END_DIST` names another run folder to test (the
// release build's `build/release/dist`), `TOVU_PROGRAM_END_RUNS` the number
// of runs (40).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "../builtins/private_net.h"
#include "child_run.h"
#include "net/ssh_module.h"

namespace {

using namespace child_run;
using namespace std::chrono_literals;

constexpr int kEndClients = 20;
constexpr int kEndAnswered = 5;
constexpr std::uint16_t kEndSshPort = 2222;

constexpr const char* kEndWorker = R"(fn spin(seed) {
    bind h = seed
    while 1 == 1 {
        bind h = sha256_hex(h)
    }
    h
}
)";

// Answers the first five commands, then ends with everything still running.
constexpr const char* kEndMain = R"(bind start = do {
    bind a = thread_spawn("tovu/worker", "spin", ["a"])
    bind b = thread_spawn("tovu/worker", "spin", ["b"])
    ssh_config(2222, "tovu", "secret", "host_key")
    print("serving ", ssh_serve())
    net_announce(7778, "end test")
    net_discover(7778)
    bind answered = 0
    while answered < 5 {
        bind line = ssh_serve_recv()
        if line == "" {
            sleep(2)
        } else {
            bind parts = split(line, "|")
            bind id = to_number(list_get(parts, 0))
            bind text = list_get(parts, 1)
            ssh_serve_send(id, "ran " + text)
            ssh_serve_exit(id, 0)
            print("answered ", text)
            bind answered = answered + 1
        }
    }
    print("ending")
}
)";

// The run folder: the executable under test and its modules.
fs::path end_place_executable(const fs::path& dir) {
    const char* dist = std::getenv("TOVU_PROGRAM_END_DIST");
    if (dist == nullptr || *dist == 0) {
        const fs::path exe = place_executable(dir);
        fs::create_symlink(TOVU_SSH_MODULE_PATH, dir / fs::path(TOVU_SSH_MODULE_PATH).filename());
        return exe;
    }
    for (const auto& entry : fs::directory_iterator(dist)) {
        const std::string name = entry.path().filename().string();
        if (name == "tovu") continue;
        if (name == "tovudesk") {
            std::error_code ec;
            // The executable finds its folder through its own path: a file
            // of this folder, not a symbolic link to another.
            const fs::path real = fs::canonical(entry.path());
            fs::create_hard_link(real, dir / name, ec);
            if (ec) fs::copy_file(real, dir / name);
        } else {
            fs::create_symlink(entry.path(), dir / name);
        }
    }
    return dir / "tovudesk";
}

struct EndClientResult {
    bool logged_in = false;
    std::string out;
    long long status = -2;
};

void end_append(void* ctx, const char* data, std::size_t n) { static_cast<std::string*>(ctx)->append(data, n); }

// Logs in as soon as the server listens, runs "client-<i>" and keeps what
// came back; gives up once the program has ended.
EndClientResult end_client(int i, const std::atomic<bool>& program_ended) {
    EndClientResult r;
    const auto& ops = tovu::net::ssh_ops();
    while (!program_ended.load()) {
        char type[64] = {}, b64[1024] = {};
        int is_cert = 0;
        void* s = ops.open("127.0.0.1", kEndSshPort, 10, type, b64, sizeof b64, &is_cert);
        if (s == nullptr) {
            std::this_thread::sleep_for(5ms);
            continue;
        }
        if (ops.auth_password(s, "tovu", "secret") == 1) {
            r.logged_in = true;
            int over = 0;
            const std::string command = "client-" + std::to_string(i);
            r.status = ops.exec(s, command.c_str(), end_append, &r.out, 1 << 16, &over);
        }
        ops.close(s);
        if (r.logged_in) break;
    }
    return r;
}

int end_runs() {
    const char* n = std::getenv("TOVU_PROGRAM_END_RUNS");
    return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 40;
}

TEST(ProgramEnd, InAPrivateNetwork) {
    if (std::string why = tovu::testing::private_net_check("ProgramEnd.DISABLED_EndsWhileThreadsRun"); !why.empty())
        GTEST_SKIP() << why;
}

TEST(ProgramEnd, DISABLED_EndsWhileThreadsRun) {
    ASSERT_TRUE(tovu::testing::private_net_inside()) << "listens only inside a private network namespace";
    ASSERT_TRUE(tovu::testing::private_net_bring_up("10.77.0.1"));
    const fs::path exe_dir = make_temp_dir("tovu-end-exe");
    const fs::path work_dir = make_temp_dir("tovu-end-cwd");
    ASSERT_FALSE(exe_dir.empty() || work_dir.empty());
    const fs::path exe = end_place_executable(exe_dir);
    fs::create_directories(exe_dir / "tovu");
    std::ofstream(exe_dir / "tovu" / "main.tovu") << kEndMain;
    std::ofstream(exe_dir / "tovu" / "worker.tovu") << kEndWorker;
    std::vector<std::string> env = child_environment(work_dir / "no-env");
    env.emplace_back("TOVU_HEADLESS=1");

    const int runs = end_runs();
    int clean = 0, replies_missing = 0, logins = 0;
    std::map<int, int> statuses;
    for (int run = 0; run < runs; ++run) {
        std::atomic<bool> ended{false};
        std::vector<EndClientResult> results(kEndClients);
        std::vector<std::thread> clients;
        for (int i = 0; i < kEndClients; ++i)
            clients.emplace_back([&, i] { results[static_cast<std::size_t>(i)] = end_client(i, ended); });
        ChildOutcome child = run_child(exe, work_dir, env);
        ended = true;
        for (std::thread& t : clients) t.join();

        ++statuses[child.status];
        for (const EndClientResult& r : results) logins += r.logged_in ? 1 : 0;
        std::set<std::string> answered;
        std::istringstream lines(child.out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("answered ", 0) == 0) answered.insert(line.substr(9));
        bool replies = answered.size() == kEndAnswered;
        for (int i = 0; i < kEndClients; ++i) {
            const std::string name = "client-" + std::to_string(i);
            if (!answered.count(name)) continue;
            const EndClientResult& r = results[static_cast<std::size_t>(i)];
            if (r.out != "ran " + name + "\n" || r.status != 0) {
                replies = false;
                ADD_FAILURE() << "run " << run << ": " << name << " was answered but got \"" << r.out
                              << "\" with status " << r.status;
            }
        }
        if (!replies) ++replies_missing;
        if (child.status == 0 && child.err.empty() && replies) {
            ++clean;
        } else {
            ADD_FAILURE() << "run " << run << ": status " << child.status << " " << child.failure << "\nstdout:\n"
                          << child.out << "\nstderr:\n"
                          << child.err;
        }
    }
    std::printf("%d of %d runs ended cleanly; %d with a reply missing; %d logins in all; statuses:", clean, runs,
                replies_missing, logins);
    for (const auto& [status, n] : statuses) std::printf(" %d x%d", status, n);
    std::printf("\n");
    EXPECT_EQ(clean, runs);
    std::error_code ec;
    fs::remove_all(exe_dir, ec);
    fs::remove_all(work_dir, ec);
}

// A program that ends while a file copy it started is still under way: the
// copy lands whole (it used to be cut off by the end) and the program ends
// cleanly.
TEST(ProgramEnd, FileFetchUnderWayLandsWhole) {
    const fs::path exe_dir = make_temp_dir("tovu-end-fetch-exe");
    const fs::path work_dir = make_temp_dir("tovu-end-fetch-cwd");
    ASSERT_FALSE(exe_dir.empty() || work_dir.empty());
    const fs::path exe = end_place_executable(exe_dir);
    fs::create_directories(exe_dir / "tovu");
    const std::string big(std::size_t{16} << 20, 'x');
    std::ofstream(work_dir / "big.bin", std::ios::binary) << big;
    std::ofstream(exe_dir / "tovu" / "main.tovu") << "bind start = do {\n    print(\"started \", file_fetch(\""
                                                 << (work_dir / "big.bin").string() << "\", \""
                                                 << (work_dir / "copy.bin").string() << "\"))\n}\n";
    std::vector<std::string> env = child_environment(work_dir / "no-env");
    env.emplace_back("TOVU_HEADLESS=1");
    ChildOutcome child = run_child(exe, work_dir, env);
    EXPECT_EQ(child.status, 0) << child.failure;
    EXPECT_EQ(child.err, "");
    EXPECT_EQ(child.out, "started 0\n");
    std::error_code ec;
    EXPECT_EQ(fs::file_size(work_dir / "copy.bin", ec), big.size()) << ec.message();
    fs::remove_all(exe_dir, ec);
    fs::remove_all(work_dir, ec);
}

}  // namespace
