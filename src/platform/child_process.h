// An outside program started from an argument vector (never a shell) that
// the caller watches: polled for its end, ended when it takes too long,
// optionally run in another folder with its error output collected.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tovu::platform {

struct ChildOptions {
    std::string folder;          // working folder; empty: this process's
    bool inherit_input = false;  // else standard input reads /dev/null
    bool collect_errors = false; // else standard error goes to /dev/null
};

class ChildProcess {
public:
    // Starts argv[0] (looked up on PATH when it has no '/'); nullopt with
    // the system's error text when it cannot start.
    static std::optional<ChildProcess> start(const std::vector<std::string>& argv, const ChildOptions& options,
                                             std::string& error);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess();  // ends and reaps a child still running

    // True once the child has ended (reaped here).
    bool exited();
    // Asks the child to end (SIGTERM); nothing when it has ended.
    void terminate();
    // Waits for the end; the exit status, -1 after a signal.
    int wait();
    // The collected error output (read to its end by wait()).
    const std::string& errors() const { return errors_; }

private:
    ChildProcess(pid_t pid, int err_fd) : pid_(pid), err_fd_(err_fd) {}
    void drain(bool block);
    pid_t pid_ = -1;
    int err_fd_ = -1;
    bool done_ = false;
    int status_ = -1;
    std::string errors_;
};

}  // namespace tovu::platform
