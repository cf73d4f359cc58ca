/*
 * Reports on standard error why the process is terminating, using direct write calls, and then
 * aborts.
 */
#include "platform/fatal_error.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace tovu::platform {

namespace {

// write may take only part of the text, so the loop drops what was written and goes on; an error
// or a zero count ends it.
void write_err(std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::write(STDERR_FILENO, s.data(), s.size());
        if (n <= 0) return;
        s.remove_prefix(static_cast<std::size_t>(n));
    }
}

[[noreturn]] void on_terminate() {
    std::string reason = "terminated";
    // Null when terminate was reached without an exception, such as by destroying a joinable
    // std::thread; the reason then stays "terminated".
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            reason = ex.what();
        } catch (...) {
            reason = "unknown exception";
        }
    }
    write_err("fatal error: " + reason + "\n");
    const char* bt = std::getenv(std::string(kBacktraceVariable).c_str());
    if (bt != nullptr && std::strcmp(bt, "1") == 0) {
        // Deeper stacks are cut to the 64 innermost frames.
        void* frames[64];
        int n = ::backtrace(frames, 64);
        write_err("backtrace:\n");
        ::backtrace_symbols_fd(frames, n, STDERR_FILENO);
    }
    std::abort();
}

}  // namespace

void install_fatal_error_handler() { std::set_terminate(on_terminate); }

}  // namespace tovu::platform
