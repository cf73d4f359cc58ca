/*
 * Hands small jobs to run_bounded_child and checks what comes back: the job's bytes, or the reason
 * it was stopped. Jobs that succeed run first, then a table of jobs that fail in different ways,
 * each with its own bounds and the exact error expected.
 */
#include "platform/bounded_child.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace tovu::platform {
namespace {

TEST(BoundedChild, ReturnsTheWorksBytesOrWhyItStopped) {
    const ChildBounds quick{1, 3, std::uint64_t{1} << 30};
    // The length is spelled out because the text has a zero byte inside; without it the string
    // would end after "pic".
    ChildResult r = run_bounded_child([] { return std::string("pic\0tures", 9); }, quick, 100);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.out, std::string("pic\0tures", 9));

    r = run_bounded_child([] { return std::string(); }, quick, 100);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.out, "");

    // The child holds no copy of this process's descriptors: a pipe's reader
    // here still sees its end when the writer closes.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    // Static so that the lambda can read it without a capture.
    static int probe_fd;
    probe_fd = p[1];
    r = run_bounded_child([] { return std::string(::fcntl(probe_fd, F_GETFD) < 0 ? "closed" : "open"); }, quick, 100);
    ::close(p[0]);
    ::close(p[1]);
    EXPECT_EQ(r.out, "closed") << r.error;

    struct Case {
        const char* name;
        std::string (*work)();
        ChildBounds bounds;
        const char* error;
    } cases[] = {
        {"spins", [] {
             // Volatile accesses keep the endless loop real; a loop without side effects may be
             // assumed to end and be removed.
             volatile unsigned long spins = 0;
             for (;;) {
                 const unsigned long next = spins + 1;
                 spins = next;
             }
             return std::string();
         },
         {1, 20, std::uint64_t{1} << 30},
         "stopped after 1 s of CPU time"},
        {"sleeps", [] {
             ::sleep(30);
             return std::string();
         },
         {20, 1, std::uint64_t{1} << 30},
         "stopped after 1 s"},
        {"crashes", [] {
             ::raise(SIGKILL);
             return std::string();
         },
         quick,
         "ended by signal: Killed"},
        {"exits", [] {
             ::_exit(3);
             return std::string();
         },
         quick,
         "ended with status 3"},
        {"says too much", [] { return std::string(1000, 'x'); }, quick, "result too large"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        r = run_bounded_child(c.work, c.bounds, 100);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
        // Below the 20 s wall bound of the spinning job and the 30 s sleep, so only the intended
        // limit can end them in time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
    }
}

}  // namespace
}  // namespace tovu::platform
