// Two tovu processes on loopback talk through the p2p_ built-ins: one node
// listens, the other dials it, a message goes each way, and both shut
// down cleanly.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <thread>

#include "child_run.h"
#include "net/tcp.h"

namespace {

using namespace child_run;

// Polls until an event of that name arrives (other events are read past).
constexpr const char* kP2pFindEvent = R"(fn find_event(h, name, tries) {
    if tries == 0 { [] } else {
        bind evs = p2p_poll(h, 1, 100)
        if len(evs) > 0 && list_get(list_get(evs, 0), 0) == name { list_get(evs, 0) } else { find_event(h, name, tries - 1) }
    }
}
)";

// Builds one node's program. The config text is pasted inside the option list, so it must begin
// with a comma, and the body runs in the same block as h, the started node. The result of the
// shutdown is always the last line printed.
std::string p2p_node_program(const std::string& role, const std::string& config, const std::string& body) {
    return std::string(kP2pFindEvent) + "bind start = do {\n    bind r = p2p_start([[\"network\", 3], [\"magic_hex\", \"71766431\"], [\"data_dir\", \"" +
           role + "-data\"], [\"fast_timers\", true], [\"max_outbound\", 0]" + config +
           "])\n    bind h = match r { ok(x) => x, bad(e) => e }\n" + body + "    print(p2p_shutdown(h))\n}\n";
}

// Owns the two temporary folders of one node, so the two processes share neither program nor
// working folder.
struct P2pProcess {
    fs::path exe_dir, work_dir, exe;
    explicit P2pProcess(const std::string& program) {
        exe_dir = make_temp_dir("tovu-p2p-exe");
        work_dir = make_temp_dir("tovu-p2p-cwd");
        exe = place_executable(exe_dir);
        fs::create_directories(exe_dir / "tovu");
        std::ofstream(exe_dir / "tovu" / "main.tovu") << program;
    }
    ~P2pProcess() {
        // The error code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(exe_dir, ec);
        fs::remove_all(work_dir, ec);
    }
    ChildOutcome run() {
        std::vector<std::string> env = child_environment(work_dir / "no-env");
        env.emplace_back("TOVU_HEADLESS=1");
        return run_child(exe, work_dir, env);
    }
};

TEST(P2pProcesses, TwoProcessesExchangeMessages) {
    // Port 0 lets the system pick a free port. Both programs need its number in their text, so it
    // is read here and the socket closed again before the listener takes the port.
    int probe = tovu::net::tcp_listen(0, true);
    ASSERT_GE(probe, 0);
    const std::string addr = "127.0.0.1:" + std::to_string(tovu::net::tcp_local_port(probe));
    tovu::net::tcp_close(probe);

    // The listener waits for "disconnected" before it ends; that event comes once the dialler has
    // its reply and shuts down.
    P2pProcess listener(p2p_node_program("a", ", [\"listen\", \"" + addr + "\"]", R"(    print(p2p_local_addr(h))
    bind c = find_event(h, "connected", 200)
    print(list_get(c, 0), " inbound ", list_get(c, 3))
    bind m = find_event(h, "message", 200)
    print(list_get(m, 0), " ", list_get(m, 2), " ", list_get(m, 3))
    print(p2p_send(h, list_get(m, 1), 17, "706f6e67"))
    print(list_get(find_event(h, "disconnected", 200), 0))
)"));
    P2pProcess dialler(p2p_node_program("b", ", [\"peers\", [\"" + addr + "\"]]", R"(    bind c = find_event(h, "connected", 200)
    print(list_get(c, 0), " inbound ", list_get(c, 3), " to ", list_get(c, 2))
    print(p2p_send(h, list_get(c, 1), 16, "70696e67"))
    bind m = find_event(h, "message", 200)
    print(list_get(m, 0), " ", list_get(m, 2), " ", list_get(m, 3))
)"));
    ChildOutcome a;
    // Each run blocks until its process ends, and each process waits for the other, so one must
    // run on a thread. The outcome a may be read only after the join.
    std::thread first([&] { a = listener.run(); });
    ChildOutcome b = dialler.run();
    first.join();
    // These checks return from the test on failure, so they stand after the join: destroying a
    // thread that is still joinable would end the whole test program.
    ASSERT_TRUE(a.failure.empty()) << a.failure;
    ASSERT_TRUE(b.failure.empty()) << b.failure;
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    // Message 16 travels from dialler to listener and 17 comes back, so each output shows the
    // other side's number and payload.
    EXPECT_EQ(a.out, addr + "\nconnected inbound true\nmessage 16 70696e67\ntrue\ndisconnected\ntrue\n");
    EXPECT_EQ(b.out, "connected inbound false to " + addr + "\ntrue\nmessage 17 706f6e67\ntrue\n");
}

}  // namespace
