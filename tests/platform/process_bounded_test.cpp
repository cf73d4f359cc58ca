// Outside programs run under a deadline and an output bound: their bytes
// come back whole, or the run says why it was stopped; none of this
// process's descriptors reach the program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/process_runner.h"

namespace tovu::platform {
namespace {

TEST(ProcessBounded, ReturnsTheOutputOrWhyItStopped) {
    const std::string bytes("pic\0tures", 9);
    ProcessResult r = run_process_bounded({"cat"}, bytes, 100, 10);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.out, bytes);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.timed_out || r.cut);

    struct Case {
        const char* name;
        std::vector<std::string> argv;
        double wall_seconds;
        bool timed_out, cut;
        int exit_code, signal;
    } cases[] = {
        {"sleeps", {"sleep", "30"}, 1, true, false, -1, SIGKILL},
        {"says too much", {"yes"}, 20, false, true, -1, SIGKILL},
        {"exits", {"false"}, 20, false, false, 1, 0},
        {"killed", {"python3", "-c", "import os; os.kill(os.getpid(), 9)"}, 20, false, false, -1, SIGKILL},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        r = run_process_bounded(c.argv, "", 100, c.wall_seconds);
        ASSERT_TRUE(r.started) << c.name << ": " << r.error;
        EXPECT_EQ(r.timed_out, c.timed_out) << c.name;
        EXPECT_EQ(r.cut, c.cut) << c.name;
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
        EXPECT_EQ(r.signal, c.signal) << c.name;
        if (c.timed_out || c.cut) { EXPECT_TRUE(r.out.empty()) << c.name; }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << c.name;
    }
    r = run_process_bounded({"no-such-program-of-tovu"}, "", 100, 5);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.empty());
}

// A descriptor of this process without close-on-exec (a pipe, a socket
// another library opened) does not reach the program: it sees standard
// input, output and error and the folder it lists.
TEST(ProcessBounded, ProgramGetsNoOtherDescriptor) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const ProcessResult r = run_process_bounded({"ls", "/proc/self/fd"}, "", 1000, 10);
    ::close(p[0]);
    ::close(p[1]);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.out, "0\n1\n2\n3\n");
}

}  // namespace
}  // namespace tovu::platform
