/*
 * Writes program output to stdout, or, while the calling thread has a capture string set, appends
 * it there and ignores the flush request.
 */
#include "runtime/std_output.h"

#include <cstdio>

namespace tovu::runtime {

namespace {
thread_local std::string* g_capture = nullptr;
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

}  // namespace tovu::runtime
