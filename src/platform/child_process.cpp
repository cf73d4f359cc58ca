/*
 * Starts a program with its output going to a log file and owns the resulting process id, so that
 * dropping or overwriting the owner kills and reaps the child. The id is set to -1 as soon as the
 * child is reaped or handed on, since the system may then give the number to another process.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/bound_spawn.h"
#include "platform/process_gate.h"

extern char** environ;

namespace tovu::platform {

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
    // Without this test, self-assignment would kill the very child being kept.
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
    // Still running: the id is kept, so the caller can ask again.
    if (r == 0) return std::monostate{};
    if (r < 0) {
        const std::string why = std::strerror(errno);
        pid_ = -1;
        return why;
    }
    pid_ = -1;
    // An exit code is passed through; a child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::kill_and_wait() {
    // The guard matters beyond the empty case: kill() with 0 or -1 would signal a whole group of
    // processes.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

std::variant<ChildProcess, std::string> start_child(const ChildSpec& spec) {
    if (spec.argv.empty() || spec.argv[0].empty()) return std::string("no program");
    // Refused before the log is made: a refused start writes nothing.
    if (!process_starts_allowed()) return std::string(kProcessNotGranted);
    // A link planted under the log's name is not followed.
    const int log = ::open(spec.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (log < 0) return "log: " + std::string(std::strerror(errno));
    std::vector<std::string> env_text;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // The "=" is part of the match, so replacing PATH leaves an entry such as PATH_EXTRA=x
        // alone.
        for (const auto& [k, v] : spec.env) replaced = replaced || entry.rfind(k + "=", 0) == 0;
        if (!replaced) env_text.push_back(entry);
    }
    for (const auto& [k, v] : spec.env) env_text.push_back(k + "=" + v);
    std::vector<char*> envp;
    // Pointers are taken only once `env_text` is complete, because growing it could move the
    // strings.
    for (std::string& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    SpawnPlan plan;
    plan.out = log;
    // Sharing one descriptor gives both streams one file position, so neither overwrites the
    // other.
    plan.err = log;
    plan.cwd = spec.cwd.empty() ? nullptr : spec.cwd.c_str();
    plan.envp = envp.data();
    // A fresh process group, so the user's terminal signals reach the
    // workstation and not the conversion it started.
    plan.new_group = true;
    const Spawned started = spawn_bound(spec.argv, plan);
    ::close(log);
    if (started.pid < 0) return std::string(std::strerror(started.error));
    return ChildProcess(started.pid);
}

}  // namespace tovu::platform
