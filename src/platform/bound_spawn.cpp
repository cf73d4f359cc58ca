#include "platform/bound_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/audio_thread.h"
#include "platform/process_gate.h"

extern char** environ;

namespace tovu::platform {

namespace {

// The program's file as posix_spawnp would find it: a name holding "/" as
// given, else the first executable regular file of that name on PATH.
std::optional<std::string> program_file(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/bin:/usr/bin";
    for (std::size_t at = 0; at <= folders.size();) {
        std::size_t end = folders.find(':', at);
        if (end == std::string::npos) end = folders.size();
        const std::string dir = end > at ? folders.substr(at, end - at) : std::string(".");
        const std::string candidate = dir + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return std::nullopt;
}

// The kernel sends a child its parent's death signal when the *thread*
// that started it ends, not the process; so every child is started by one
// thread that lasts as long as the process.
class ChildLauncher {
public:
    // Made on first use and kept to the process's end; a copy of the
    // process made by fork has no such thread and makes its own.
    static ChildLauncher& get() {
        static std::mutex* made = new std::mutex;
        static ChildLauncher* launcher = nullptr;
        std::lock_guard<std::mutex> g(*made);
        if (!launcher || launcher->pid_ != ::getpid()) launcher = new ChildLauncher;
        return *launcher;
    }
    // Runs `work` on the launcher's thread and waits for it; on the calling
    // thread when no thread could be started.
    void run(const std::function<void()>& work) {
        if (!started_) {
            work();
            return;
        }
        std::packaged_task<void()> task(work);
        std::future<void> done = task.get_future();
        {
            std::lock_guard<std::mutex> g(mutex_);
            queue_.push_back(std::move(task));
        }
        wake_.notify_one();
        done.get();
    }

private:
    ChildLauncher() {
        try {
            std::thread([this] { loop(); }).detach();
            started_ = true;
        } catch (const std::system_error&) {
        }
    }
    [[noreturn]] void loop() {
        name_current_thread("tovu-launcher");
        for (;;) {
            std::packaged_task<void()> task;
            {
                std::unique_lock<std::mutex> g(mutex_);
                wake_.wait(g, [this] { return !queue_.empty(); });
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> queue_;
    pid_t pid_ = ::getpid();
    bool started_ = false;
};

// Puts `from` (or /dev/null, opened with `mode`, for -1) on descriptor `to`
// for the program: 0, else the errno.
int place(int from, int to, int mode) {
    if (from < 0) {
        const int null = ::open("/dev/null", mode);
        if (null < 0) return errno;
        if (null != to && (::dup2(null, to) < 0 || ::close(null) != 0)) return errno;
        return 0;
    }
    // dup2 onto itself keeps close-on-exec: the flag is cleared instead.
    if (from == to) return ::fcntl(to, F_SETFD, 0) == 0 ? 0 : errno;
    return ::dup2(from, to) < 0 ? errno : 0;
}

// In the child between fork and exec: only calls safe there. A failure is
// written to `report` as an errno and the child ends.
[[noreturn]] void become_program(pid_t parent, int report, const SpawnPlan& plan, const char* file,
                                 char* const* argv, char* const* envp) {
    int err = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) err = errno;
    // The parent may have ended before the death signal was asked for.
    if (err == 0 && ::getppid() != parent) _exit(127);
    if (err == 0 && plan.new_group && ::setpgid(0, 0) != 0) err = errno;
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Descriptors 0 to 2 of the plan that would be overwritten before they
    // are read are moved out of the way first.
    int in = plan.in, out = plan.out, fail = plan.err;
    for (int* fd : {&in, &out, &fail})
        if (err == 0 && *fd >= 0 && *fd <= 2) {
            const int moved = ::fcntl(*fd, F_DUPFD_CLOEXEC, 3);
            if (moved < 0) err = errno;
            else *fd = moved;
        }
    if (err == 0) err = place(in, 0, O_RDONLY);
    if (err == 0) err = place(out, 1, O_WRONLY);
    if (err == 0) err = place(fail, 2, O_WRONLY);
    if (err == 0 && plan.close_others) {
        if (report > 3) ::close_range(3, static_cast<unsigned>(report - 1), 0);
        ::close_range(static_cast<unsigned>(report + 1), ~0U, 0);
    }
    if (err == 0 && plan.cwd && ::chdir(plan.cwd) != 0) err = errno;
    if (err == 0) {
        ::execve(file, argv, envp);
        err = errno;
    }
    while (::write(report, &err, sizeof err) < 0 && errno == EINTR) {
    }
    _exit(127);
}

Spawned launch(const std::string& file, const SpawnPlan& plan, char* const* argv, char* const* envp) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {-1, errno};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) become_program(parent, report[1], plan, file.c_str(), argv, envp);
    const int fork_errno = errno;
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return {-1, fork_errno};
    }
    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return {-1, err};
    }
    return {pid, 0};
}

}  // namespace

Spawned spawn_bound(const std::vector<std::string>& argv, const SpawnPlan& plan) {
    if (argv.empty() || argv[0].empty()) return {-1, ENOENT};
    if (!process_starts_allowed()) return {-1, EPERM};
    const std::optional<std::string> file = program_file(argv[0]);
    if (!file) return {-1, ENOENT};
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    char* const* envp = plan.envp ? plan.envp : environ;
    Spawned out{-1, EAGAIN};
    ChildLauncher::get().run([&] { out = launch(*file, plan, args.data(), envp); });
    return out;
}

}  // namespace tovu::platform
