/*
 * Forks a copy of the process to run a callback under resource limits and brings its returned
 * bytes back through a pipe. The child sends an 8-byte length and then the data; the parent reads
 * until end of file, the deadline or the size cap, then reaps the child and turns its exit state
 * into a result or an error text. The parent must drain the pipe before it waits, because a child
 * with more output than the pipe holds blocks until someone reads.
 */
#include "platform/bounded_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace tovu::platform {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// This process's address space in bytes (0 when it cannot be read).
std::uint64_t mapped_bytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "re");
    if (!f) return 0;
    unsigned long long pages = 0;
    // The first field of statm is the total program size in pages: 50,000 pages of 4096 bytes make
    // 204,800,000 bytes.
    const int n = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    return n == 1 ? pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Called after the fork, so the limits bind the child and leave the parent as it was.
void limit_self(const ChildBounds& b, std::uint64_t mapped) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // Limits are whole seconds and at least 1: a bound of 2.5 gives a soft limit of 3 and a hard
    // limit of 4. The soft limit raises SIGXCPU, which the parent recognises; the hard one kills a
    // child that survives it.
    const auto cpu = static_cast<rlim_t>(std::max(1.0, std::ceil(b.cpu_seconds)));
    const rlimit cpu_limit{cpu, cpu + 1};
    ::setrlimit(RLIMIT_CPU, &cpu_limit);
    // The address space limit counts what the child inherited, so the allowance is added on top of
    // that. With an unknown size (0) the limit is left out, as the allowance alone could be less
    // than what is already mapped.
    if (!kSanitized && mapped) {
        const rlimit as{static_cast<rlim_t>(mapped + b.memory_bytes), static_cast<rlim_t>(mapped + b.memory_bytes)};
        ::setrlimit(RLIMIT_AS, &as);
    }
}

std::string seconds_text(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", s);
    return buf;
}

}  // namespace

ChildResult run_bounded_child(const std::function<std::string()>& work, const ChildBounds& bounds,
                              std::size_t max_out) {
    static std::mutex one_at_a_time;
    std::lock_guard<std::mutex> lock(one_at_a_time);
    ChildResult r;
    int fd[2];
    if (::pipe2(fd, O_CLOEXEC) != 0) {
        r.error = std::strerror(errno);
        return r;
    }
    const std::uint64_t mapped = mapped_bytes();
    const pid_t pid = ::fork();
    if (pid < 0) {
        r.error = std::strerror(errno);
        ::close(fd[0]);
        ::close(fd[1]);
        return r;
    }
    if (pid == 0) {
        ::close(fd[0]);
        // Descriptors of this process (pipes, sockets, files) are let go, so
        // that no reader elsewhere waits on a copy the child holds.
        if (fd[1] > 3) ::close_range(3, static_cast<unsigned>(fd[1]) - 1, 0);
        ::close_range(static_cast<unsigned>(std::max(fd[1], 2)) + 1, ~0u, 0);
        limit_self(bounds, mapped);
        const std::string out = work();
        // The length first, so that a result cut short is told apart.
        const std::uint64_t n = out.size();
        std::FILE* f = ::fdopen(fd[1], "w");
        const bool sent = f && std::fwrite(&n, sizeof n, 1, f) == 1 &&
                          std::fwrite(out.data(), 1, out.size(), f) == out.size();
        // fclose flushes the buffered bytes, and a failure there counts as not sent. The _exit
        // that follows flushes no stdio, so output buffers copied from the parent are not written
        // a second time.
        const bool closed = f && std::fclose(f) == 0;
        ::_exit(sent && closed ? 0 : 1);
    }
    ::close(fd[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(bounds.wall_seconds);
    std::string got;
    bool timed_out = false, too_long = false;
    char buf[1 << 16];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The remainder is cut to whole milliseconds, so less than 1 ms left already counts as
        // timed out.
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fd[0], POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (rc < 0 && errno != EINTR) break;
        if (rc <= 0) continue;
        const ssize_t k = ::read(fd[0], buf, sizeof buf);
        if (k < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // End of file means the child's write end is closed; it can be seen because the parent
        // closed its own copy after the fork.
        if (k == 0) break;
        // Checked before appending, so `got` never grows past the cap. The length prefix is
        // allowed for: a `max_out` of 100 admits 108 bytes.
        if (got.size() + static_cast<std::size_t>(k) > max_out + sizeof(std::uint64_t)) {
            too_long = true;
            break;
        }
        got.append(buf, static_cast<std::size_t>(k));
    }
    ::close(fd[0]);
    if (timed_out || too_long) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Tested before the exit status, which for a child killed above would show just a SIGKILL and
    // hide the real reason.
    if (timed_out) {
        r.error = "stopped after " + seconds_text(bounds.wall_seconds) + " s";
        return r;
    }
    if (too_long) {
        r.error = "result too large";
        return r;
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        r.error = sig == SIGXCPU ? "stopped after " + seconds_text(bounds.cpu_seconds) + " s of CPU time"
                                 : std::string("ended by signal: ") + ::strsignal(sig);
        return r;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.error = "ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return r;
    }
    std::uint64_t n = 0;
    if (got.size() < sizeof n) {
        r.error = "no result";
        return r;
    }
    std::memcpy(&n, got.data(), sizeof n);
    // A 5-byte result arrives as 13 bytes, and 13 - 8 must equal the 5 announced.
    if (got.size() - sizeof n != n) {
        r.error = "incomplete result";
        return r;
    }
    r.ok = true;
    r.out = got.substr(sizeof n);
    return r;
}

}  // namespace tovu::platform
