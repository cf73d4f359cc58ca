/*
 * Writes failures to the crash log, either on direct request or when the process terminates. The
 * terminate handler works out a message, collects the native call stack and passes both to the
 * append routine, which adds the time and thread name. Control then goes to the previously
 * installed handler, with an abort if that one returns.
 */
#include "builtins/daw/daw_crash_log.h"

#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <mutex>

#include "platform/write_open.h"

namespace tovu::runtime {

std::string crash_record(long long seconds, std::string_view thread, std::string_view what, std::string_view stack) {
    std::string out = "[" + std::to_string(seconds) + "] panic in thread '";
    out += thread;
    out += "': ";
    out += what;
    out += '\n';
    out += stack;
    out += "\n\n";
    return out;
}

std::string current_thread_name() {
    char name[64] = {0};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == 0) return "?";
    return name;
}

void append_crash_record(std::string_view what, std::string_view stack) {
    const std::time_t now = std::time(nullptr);
    const std::string rec = crash_record(now < 0 ? 0 : static_cast<long long>(now), current_thread_name(), what, stack);
    const platform::WritableFile log = platform::open_for_writing(kCrashLogName, platform::WriteOpen::append);
    if (log.fd < 0) return;
    for (std::size_t at = 0; at < rec.size();) {
        // write may accept only part of the record, so the loop resumes at the first unwritten
        // byte. An interrupted call is repeated; other errors end the attempt quietly.
        const ssize_t n = ::write(log.fd, rec.data() + at, rec.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    ::close(log.fd);
}

namespace {

std::terminate_handler g_previous = nullptr;

std::string native_stack() {
    void* frames[64];
    const int n = backtrace(frames, 64);
    std::string out;
    if (char** names = backtrace_symbols(frames, n)) {
        for (int i = 0; i < n; ++i) {
            out += "  ";
            out += names[i];
            out += '\n';
        }
        // One free is enough: backtrace_symbols puts the array and its strings in a single block.
        std::free(names);
    }
    if (!out.empty()) out.pop_back();
    return out;
}

[[noreturn]] void on_terminate() {
    std::string what = "terminate called";
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
            what = "unknown exception";
        }
    }
    append_crash_record(what, native_stack());
    if (g_previous) g_previous();
    std::abort();
}

}  // namespace

void install_crash_hook() {
    static std::once_flag once;
    // Installing twice would store on_terminate as its own predecessor, and it would then call
    // itself without end; the once flag prevents that.
    std::call_once(once, [] { g_previous = std::set_terminate(on_terminate); });
}

}  // namespace tovu::runtime
