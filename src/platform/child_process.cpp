#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace tovu::platform {

namespace {

constexpr std::size_t kMostErrors = 1 << 16;

int status_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, const ChildOptions& options,
                                                std::string& error) {
    if (argv.empty() || argv[0].empty()) {
        error = "no program";
        return std::nullopt;
    }
    int err_pipe[2] = {-1, -1};
    if (options.collect_errors && ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!options.inherit_input) posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (options.collect_errors) posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
    else posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (!options.folder.empty()) posix_spawn_file_actions_addchdir_np(&fa, options.folder.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (err_pipe[1] >= 0) ::close(err_pipe[1]);
    if (rc != 0) {
        if (err_pipe[0] >= 0) ::close(err_pipe[0]);
        error = std::strerror(rc);
        return std::nullopt;
    }
    return ChildProcess(pid, err_pipe[0]);
}

ChildProcess::ChildProcess(ChildProcess&& o) noexcept
    : pid_(o.pid_), err_fd_(o.err_fd_), done_(o.done_), status_(o.status_), errors_(std::move(o.errors_)) {
    o.pid_ = -1;
    o.err_fd_ = -1;
    o.done_ = true;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !done_) {
        terminate();
        wait();
    }
    if (err_fd_ >= 0) ::close(err_fd_);
}

void ChildProcess::drain(bool block) {
    char buf[4096];
    while (err_fd_ >= 0) {
        pollfd p{err_fd_, POLLIN, 0};
        int r = ::poll(&p, 1, block ? -1 : 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;
        ssize_t got = ::read(err_fd_, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(err_fd_);
            err_fd_ = -1;
            return;
        }
        if (errors_.size() < kMostErrors) errors_.append(buf, std::min<std::size_t>(std::size_t(got), kMostErrors - errors_.size()));
    }
}

bool ChildProcess::exited() {
    if (done_) return true;
    drain(false);
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        done_ = true;
        status_ = status_code(status);
    } else if (r < 0 && errno != EINTR) {
        done_ = true;
    }
    return done_;
}

void ChildProcess::terminate() {
    if (!done_ && pid_ > 0) ::kill(pid_, SIGTERM);
}

int ChildProcess::wait() {
    drain(true);
    if (done_) return status_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            done_ = true;
            return status_;
        }
    }
    done_ = true;
    status_ = status_code(status);
    return status_;
}

}  // namespace tovu::platform
