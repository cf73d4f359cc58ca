#include "platform/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <pthread.h>

#include "platform/bound_spawn.h"
#include "platform/process_gate.h"
#include "platform/program_end.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace tovu::platform {

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    void close_end(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
    ~Pipe() {
        close_end(0);
        close_end(1);
    }
};

std::vector<char*> argv_pointers(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Spawns with standard input and output on the given descriptors (-1:
// /dev/null) and standard error on /dev/null; with `close_others`, every
// other descriptor is closed in the child as well, close-on-exec or not.
// The child ends with this process.
int spawn(const std::vector<std::string>& argv, int in_fd, int out_fd, pid_t& pid, bool close_others = false) {
    SpawnPlan plan;
    plan.in = in_fd;
    plan.out = out_fd;
    plan.close_others = close_others;
    const Spawned started = spawn_bound(argv, plan);
    if (started.pid < 0) return started.error;
    pid = started.pid;
    return 0;
}

int wait_exit(pid_t pid, int* signal = nullptr) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (signal) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Feeds `input` and collects the output of a started child until its
// output ends, or, with a deadline or `kill_when_cut`, until the child is
// killed for running over.
struct ChildExchange {
    const std::string& input;
    std::size_t max_out;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool kill_when_cut = false;
};

void exchange_with_child(Pipe& in, Pipe& out, const ChildExchange& x, pid_t pid, ProcessResult& r) {
    // A child that stops reading must not end this process: SIGPIPE is
    // held back on this thread while writing and dropped afterwards.
    sigset_t pipe_set, old_mask;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask);
    std::size_t written = 0;
    if (x.input.empty()) in.close_end(1);
    char buf[1 << 16];
    while (out.fd[0] >= 0) {
        int wait_ms = -1;
        if (x.deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*x.deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                r.timed_out = true;
                break;
            }
            wait_ms = static_cast<int>(std::min<long long>(left.count(), 1000));
        }
        pollfd fds[2];
        nfds_t n = 0;
        fds[n++] = {out.fd[0], POLLIN, 0};
        if (in.fd[1] >= 0) fds[n++] = {in.fd[1], POLLOUT, 0};
        const int ready = ::poll(fds, n, wait_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) continue;
        if (n > 1 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = ::write(in.fd[1], x.input.data() + written, x.input.size() - written);
            if (w > 0) written += static_cast<std::size_t>(w);
            if (w < 0 || written >= x.input.size()) in.close_end(1);
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            const ssize_t got = ::read(out.fd[0], buf, sizeof buf);
            if (got <= 0) {
                if (got < 0 && errno == EINTR) continue;
                out.close_end(0);
            } else if (x.kill_when_cut && r.out.size() + static_cast<std::size_t>(got) > x.max_out) {
                r.cut = true;
                break;
            } else if (r.out.size() < x.max_out) {
                r.out.append(buf, std::min(static_cast<std::size_t>(got), x.max_out - r.out.size()));
            }
        }
    }
    if (r.timed_out || r.cut) {
        ::kill(pid, SIGKILL);
        r.out.clear();
    }
    in.close_end(1);
    out.close_end(0);
    if (!sigismember(&old_mask, SIGPIPE)) {
        const timespec zero{0, 0};
        while (::sigtimedwait(&pipe_set, nullptr, &zero) == SIGPIPE) {
        }
        ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    }
    r.exit_code = wait_exit(pid, &r.signal);
}

ProcessResult run_with(const std::vector<std::string>& argv, const ChildExchange& x, bool close_others) {
    ProcessResult r;
    if (argv.empty() || argv[0].empty()) {
        r.error = "no program";
        return r;
    }
    if (!process_starts_allowed()) {
        r.error = kProcessNotGranted;
        return r;
    }
    Pipe in, out;
    if (!in.open() || !out.open()) {
        r.error = std::strerror(errno);
        return r;
    }
    pid_t pid = 0;
    if (int rc = spawn(argv, in.fd[0], out.fd[1], pid, close_others); rc != 0) {
        r.error = std::strerror(rc);
        return r;
    }
    r.started = true;
    in.close_end(0);
    out.close_end(1);
    exchange_with_child(in, out, x, pid, r);
    return r;
}

// The threads that reap programs opened for the user. Such a program
// outlives the workstation, so at the end its reaper is not kept waiting
// for it: it is told to leave, and the system adopts the program when this
// process ends.
struct Reapers {
    std::mutex lock;
    std::condition_variable idle;
    int running = 0;
    bool closed = false;
    int stop_fd = -1;  // readable once the program is ending
};

Reapers& reapers() {
    static Reapers* r = [] {
        auto* made = new Reapers;  // outlives the reapers at exit
        made->stop_fd = ::eventfd(0, EFD_CLOEXEC);
        return made;
    }();
    return *r;
}

bool stop_reapers(EndClock::time_point deadline) {
    Reapers& r = reapers();
    std::unique_lock<std::mutex> g(r.lock);
    r.closed = true;
    const std::uint64_t one = 1;
    if (::write(r.stop_fd, &one, sizeof one) < 0) return r.running == 0;
    return r.idle.wait_until(g, deadline, [&] { return r.running == 0; });
}

void reap_or_leave(pid_t pid, int pidfd) {
    pollfd fds[2] = {{pidfd, POLLIN, 0}, {reapers().stop_fd, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    if ((fds[0].revents & POLLIN) != 0) wait_exit(pid);
    ::close(pidfd);
    Reapers& r = reapers();
    std::lock_guard<std::mutex> g(r.lock);
    --r.running;
    r.idle.notify_all();
}

// Reaps `pid` when it ends, on a thread the end of the program stops.
void reap_later(pid_t pid) {
    static std::once_flag registered;
    std::call_once(registered, [] { at_program_end(EndStage::services, stop_reapers); });
    Reapers& r = reapers();
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0 && r.stop_fd >= 0) {
        {
            std::lock_guard<std::mutex> g(r.lock);
            if (r.closed) {
                // Ending already: the system adopts and reaps the program.
                ::close(pidfd);
                return;
            }
            ++r.running;
        }
        try {
            std::thread(reap_or_leave, pid, pidfd).detach();
        } catch (const std::system_error&) {
            ::close(pidfd);
            std::lock_guard<std::mutex> g(r.lock);
            --r.running;
            r.idle.notify_all();
        }
        return;
    }
    if (pidfd >= 0) ::close(pidfd);
    // Without process descriptors the reaper can only block in waitpid; it
    // touches nothing the end of the program takes away.
    try {
        std::thread([pid] { wait_exit(pid); }).detach();
    } catch (const std::system_error&) {
    }
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input, std::size_t max_out) {
    return run_with(argv, ChildExchange{input, max_out, std::nullopt, false}, false);
}

ProcessResult run_process_bounded(const std::vector<std::string>& argv, const std::string& input,
                                  std::size_t max_out, double wall_seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(std::clamp(std::isnan(wall_seconds) ? 0.0 : wall_seconds, 0.0, 1e7)));
    return run_with(argv, ChildExchange{input, max_out, deadline, true}, true);
}

ProcessResult run_inherited(const std::vector<std::string>& argv) {
    ProcessResult r;
    if (argv.empty() || argv[0].empty()) {
        r.error = "no program";
        return r;
    }
    if (!process_starts_allowed()) {
        r.error = kProcessNotGranted;
        return r;
    }
    SpawnPlan plan;
    plan.in = 0;
    plan.out = 1;
    plan.err = 2;
    const Spawned started = spawn_bound(argv, plan);
    if (started.pid < 0) {
        r.error = std::strerror(started.error);
        return r;
    }
    const pid_t pid = started.pid;
    r.started = true;
    r.exit_code = wait_exit(pid);
    return r;
}

std::variant<PipedChild, std::string> start_piped_child(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return std::string("no program");
    if (!process_starts_allowed()) return std::string(kProcessNotGranted);
    Pipe out, err;
    if (!out.open() || !err.open()) return std::string(std::strerror(errno));
    SpawnPlan plan;
    plan.out = out.fd[1];
    plan.err = err.fd[1];
    plan.new_group = true;
    const Spawned started = spawn_bound(argv, plan);
    if (started.pid < 0) return std::string(std::strerror(started.error));
    const pid_t pid = started.pid;
    PipedChild child;
    child.pid = pid;
    child.out_fd = std::exchange(out.fd[0], -1);
    child.err_fd = std::exchange(err.fd[0], -1);
    return child;
}

int wait_child(pid_t pid) { return wait_exit(pid); }

void kill_process_group(pid_t pid) {
    if (pid > 0) ::killpg(pid, SIGKILL);
}

bool start_detached(const std::vector<std::string>& argv, int* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = ENOENT;
        return false;
    }
    if (!process_starts_allowed()) {
        if (error) *error = EPERM;
        return false;
    }
    // A program opened for the user (a score editor, say) stays open when
    // the workstation ends: it is started without the death signal.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args = argv_pointers(argv);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        if (error) *error = rc;
        return false;
    }
    reap_later(pid);
    return true;
}

}  // namespace tovu::platform
