// Starting outside programs: always an argument vector looked up on PATH,
// never a shell, so no argument is ever read as shell syntax. Every child
// but a detached one ends when this process ends, however it ends
// (platform/bound_spawn.h). While this thread's process gate is closed
// (platform/process_gate.h) nothing starts: each call fails as a program
// that could not start, its reason kProcessNotGranted (EPERM for
// start_detached).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace tovu::platform {

struct ProcessResult {
    bool started = false;  // false: the program could not be started
    int exit_code = -1;    // -1 when it ended by a signal
    int signal = 0;        // the signal that ended it, else 0
    bool timed_out = false;  // run_process_bounded stopped it at its deadline
    bool cut = false;        // run_process_bounded stopped it for saying too much
    std::string out;       // standard output, up to the limit
    std::string error;     // why it could not start
};

// Runs argv[0] with the arguments, feeding `input` on standard input and
// collecting standard output (at most `max_out` bytes; the rest is read
// and dropped); standard error is discarded. Waits for the end.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input = {},
                          std::size_t max_out = std::size_t{1} << 20);

// run_process for a program that may not end or may say without end: it
// is killed (SIGKILL) once `wall_seconds` have passed (`timed_out`) or when
// its output would pass `max_out` bytes (`cut`, the output then dropped).
// The program starts as a fresh process image with no descriptor of this
// process but its standard input, output and error, so it inherits no
// lock, thread or open file of ours.
ProcessResult run_process_bounded(const std::vector<std::string>& argv, const std::string& input,
                                  std::size_t max_out, double wall_seconds);

// Runs argv[0] with this process's standard input, output and error, so
// that the user sees what it prints, and waits for the end (`out` stays
// empty).
ProcessResult run_inherited(const std::vector<std::string>& argv);

// Starts argv[0] without waiting for it; the child is reaped in the
// background and, being the user's program, outlives this process. False when it could not be started, with the system's error
// number in `error` when given.
bool start_detached(const std::vector<std::string>& argv, int* error = nullptr);

// A child whose output the caller reads as it comes: standard input on
// /dev/null, standard output and standard error on pipes (close-on-exec
// here), in a process group of its own so that stopping it also stops
// whatever it started.
struct PipedChild {
    pid_t pid = -1;
    int out_fd = -1;
    int err_fd = -1;
};

// The started child, or the system's reason why it could not start.
std::variant<PipedChild, std::string> start_piped_child(const std::vector<std::string>& argv);

// Waits for the child: its exit status, -1 when it ended by a signal or
// the wait failed.
int wait_child(pid_t pid);

// SIGKILL to the child's whole process group (the child leads it).
void kill_process_group(pid_t pid);

}  // namespace tovu::platform
