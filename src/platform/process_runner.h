// Starting outside programs: always an argument vector looked up on PATH,
// never a shell, so no argument is ever read as shell syntax.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tovu::platform {

struct ProcessResult {
    bool started = false;  // false: the program could not be started
    int exit_code = -1;    // -1 when it ended by a signal
    std::string out;       // standard output, up to the limit
    std::string error;     // why it could not start
};

// Runs argv[0] with the arguments, feeding `input` on standard input and
// collecting standard output (at most `max_out` bytes; the rest is read
// and dropped); standard error is discarded. Waits for the end.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input = {},
                          std::size_t max_out = std::size_t{1} << 20);

// Starts argv[0] without waiting for it; the child is reaped in the
// background. False when it could not be started.
bool start_detached(const std::vector<std::string>& argv);

}  // namespace tovu::platform
