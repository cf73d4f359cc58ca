/*
 * Sends output to the calling thread's capture string if one is installed, else to the C streams.
 * The sinks are borrowed pointers, so a string must outlive its installation.
 */
#include "builtins/core/std_output.h"

#include <cstdio>

namespace tovu::runtime {

namespace {
thread_local std::string* g_capture = nullptr;
thread_local std::string* g_err_capture = nullptr;
}

void stdout_write(std::string_view bytes, bool flush) {
    if (g_capture) {
        g_capture->append(bytes);
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    if (flush) std::fflush(stdout);
}

void set_stdout_capture(std::string* sink) { g_capture = sink; }

void stderr_write(std::string_view bytes) {
    if (g_err_capture) {
        g_err_capture->append(bytes);
        return;
    }
    // Pushes out buffered standard output first, so earlier prints come before the diagnostic.
    std::fflush(stdout);
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

void set_stderr_capture(std::string* sink) { g_err_capture = sink; }

}  // namespace tovu::runtime
