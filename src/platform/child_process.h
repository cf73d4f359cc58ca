// A long-running child process that the caller follows without waiting:
// started from an argument vector (never a shell) in a chosen working
// folder with extra environment variables, its standard output and error
// both appended to one log file, then asked whether it has ended, or
// killed. The handle kills and reaps a child that is still running when it
// is destroyed, so no child outlives the job that started it; a child also
// gets SIGKILL when this process ends in any way, even killed outright.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tovu::platform {

struct ChildSpec {
    std::vector<std::string> argv;  // argv[0] is looked up on PATH when it holds no "/"
    std::string cwd;                // empty: the caller's
    std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing in) the caller's
    std::string log_path;           // created (mode 0600) or truncated, never through a link; receives stdout and stderr
};

class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    ChildProcess(ChildProcess&& o) noexcept : pid_(std::exchange(o.pid_, -1)) {}
    ChildProcess& operator=(ChildProcess&& o) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Without waiting: nothing while it runs, else its exit status (-1 when
    // it ended by a signal). An error text when the query itself failed.
    std::variant<std::monostate, int, std::string> try_wait();
    // Kills the child (SIGKILL) and waits for it.
    void kill_and_wait();

private:
    pid_t pid_ = -1;
};

// The started child, or why it could not be started: "log: <reason>" when
// the log file cannot be created, else the system's reason
// (kProcessNotGranted, with no log made, while this thread's process gate
// is closed: platform/process_gate.h).
std::variant<ChildProcess, std::string> start_child(const ChildSpec& spec);

}  // namespace tovu::platform
