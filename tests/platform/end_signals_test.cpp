// The end signals, caught: the process goes on and the first signal is
// remembered. Run in a child, so the test binary's own handlers stay as
// they were.
#include "platform/end_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

// The child's exit code: the signal it remembered, 100 + it after a
// second signal that should have ended it, 99 when the first one was lost.
int signal_child(int first, int second) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        tovu::platform::catch_end_signals();
        tovu::platform::catch_end_signals();  // once is enough
        ::raise(first);
        // A sanitizer's runtime may run the handler at its next call into
        // the system rather than inside raise(): give it a moment.
        int caught = tovu::platform::end_signal_caught();
        for (int i = 0; caught == 0 && i < 200; ++i) {
            ::usleep(1000);
            caught = tovu::platform::end_signal_caught();
        }
        if (caught == 0) ::_exit(99);
        if (second != 0) {
            ::raise(second);
            for (int i = 0; i < 200; ++i) ::usleep(1000);
            ::_exit(100 + tovu::platform::end_signal_caught());
        }
        ::_exit(caught);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

TEST(EndSignals, TheFirstIsRememberedAndTheSecondEnds) {
#if defined(__SANITIZE_THREAD__)
    // A child forked from a process with threads gets no signal delivery
    // under ThreadSanitizer; the other builds run it.
    GTEST_SKIP() << "signals in a forked child are not delivered under ThreadSanitizer";
#endif
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EQ(signal_child(signo, 0), signo) << signo;
        // The same signal again takes the default action: the process ends.
        EXPECT_EQ(signal_child(signo, signo), -signo) << signo;
    }
}

}  // namespace
