#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/audio_thread.h"

extern char** environ;

namespace tovu::platform {

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
    if (this != &o) {
        kill_and_wait();
        pid_ = std::exchange(o.pid_, -1);
    }
    return *this;
}

ChildProcess::~ChildProcess() { kill_and_wait(); }

std::variant<std::monostate, int, std::string> ChildProcess::try_wait() {
    if (pid_ <= 0) return std::string("no process");
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return std::monostate{};
    if (r < 0) {
        const std::string why = std::strerror(errno);
        pid_ = -1;
        return why;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::kill_and_wait() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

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
// thread that lasts as long as the process, and a workstation that ends in
// any way (a crash, kill -9) takes its children with it.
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

// In the child between fork and exec: only calls safe there. A failure is
// written to `report` as an errno and the child ends.
[[noreturn]] void become_program(pid_t parent, int report, int log, const char* cwd, const char* file,
                                 char* const* argv, char* const* envp) {
    int err = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) err = errno;
    // The parent may have ended before the death signal was asked for.
    if (err == 0 && ::getppid() != parent) _exit(127);
    // A fresh process group, so the user's terminal signals reach the
    // workstation and not the conversion it started.
    if (err == 0 && ::setpgid(0, 0) != 0) err = errno;
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (err == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0) err = errno;
    }
    if (err == 0 && cwd && ::chdir(cwd) != 0) err = errno;
    if (err == 0) {
        ::execve(file, argv, envp);
        err = errno;
    }
    while (::write(report, &err, sizeof err) < 0 && errno == EINTR) {
    }
    _exit(127);
}

std::variant<ChildProcess, std::string> launch(const std::string& file, const ChildSpec& spec, int log,
                                               std::vector<char*>& args, std::vector<char*>& envp) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::string(std::strerror(errno));
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        become_program(parent, report[1], log, spec.cwd.empty() ? nullptr : spec.cwd.c_str(), file.c_str(),
                       args.data(), envp.data());
    const int fork_errno = errno;
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return std::string(std::strerror(fork_errno));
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
        return std::string(std::strerror(err));
    }
    return ChildProcess(pid);
}

}  // namespace

std::variant<ChildProcess, std::string> start_child(const ChildSpec& spec) {
    if (spec.argv.empty() || spec.argv[0].empty()) return std::string("no program");
    const std::optional<std::string> file = program_file(spec.argv[0]);
    if (!file) return std::string(std::strerror(ENOENT));
    // A link planted under the log's name is not followed.
    const int log = ::open(spec.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (log < 0) return "log: " + std::string(std::strerror(errno));
    std::vector<std::string> env_text;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [k, v] : spec.env) replaced = replaced || entry.rfind(k + "=", 0) == 0;
        if (!replaced) env_text.push_back(entry);
    }
    for (const auto& [k, v] : spec.env) env_text.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : spec.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    std::variant<ChildProcess, std::string> out = std::string("not started");
    ChildLauncher::get().run([&] { out = launch(*file, spec, log, args, envp); });
    ::close(log);
    return out;
}

}  // namespace tovu::platform
