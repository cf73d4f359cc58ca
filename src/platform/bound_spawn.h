// Starting a program as a child that ends when this process ends, however
// it ends (a crash, kill -9): the one way the process runner and the long
// job children start programs. Always an argument vector, never a shell.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tovu::platform {

struct SpawnPlan {
    // Descriptors for standard input, output and error; -1: /dev/null.
    int in = -1, out = -1, err = -1;
    const char* cwd = nullptr;     // the working folder; null: this process's
    char* const* envp = nullptr;   // the environment; null: this process's
    bool new_group = false;        // a process group of its own
    bool close_others = false;     // every other descriptor closed, close-on-exec or not
};

// The child's process id, or (pid -1) the errno of the failure: ENOENT for
// a program found neither as given (a name holding "/") nor on PATH, else
// what starting it met (EACCES, a working folder that is not there, ...);
// EPERM, with nothing started, while this thread's process gate is closed
// (platform/process_gate.h).
struct Spawned {
    pid_t pid = -1;
    int error = 0;
};
Spawned spawn_bound(const std::vector<std::string>& argv, const SpawnPlan& plan);

}  // namespace tovu::platform
