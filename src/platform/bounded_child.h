// Work on outside data that a library may take forever or unbounded memory
// to finish, done in a forked copy of this process under limits: the child
// is stopped when it uses up its CPU time, its memory or its wall-clock
// time, and the caller gets a failure instead of a hang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tovu::platform {

struct ChildBounds {
    double cpu_seconds = 4;
    double wall_seconds = 10;
    // Address space the child may add to what it inherits (not applied in
    // sanitizer builds, whose shadow memory defeats such a limit).
    std::uint64_t memory_bytes = std::uint64_t{1} << 30;
};

struct ChildResult {
    bool ok = false;    // the work ran to its end and its bytes arrived whole
    std::string out;    // the bytes the work returned
    std::string error;  // why not
};

// Runs `work` in a child made by fork (nothing is executed: the child is a
// copy of this process) and returns what it returned, at most `max_out`
// bytes. Calls are serialised, so that no other render is half done in a
// copy. The work must not rely on threads of this process.
ChildResult run_bounded_child(const std::function<std::string()>& work, const ChildBounds& bounds,
                              std::size_t max_out);

}  // namespace tovu::platform
