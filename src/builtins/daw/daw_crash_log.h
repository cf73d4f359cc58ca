// tovudesk_crash.log: one record per unexpected failure, appended in the
// working folder: "[<seconds since 1970>] panic in thread '<name>': <what>",
// a line break, the call stack, and a blank line. Errors writing it are
// ignored: the log must never add a failure of its own.
#pragma once

#include <string>
#include <string_view>

namespace tovu::runtime {

inline constexpr const char* kCrashLogName = "tovudesk_crash.log";

// The record text (exposed for tests).
std::string crash_record(long long seconds, std::string_view thread, std::string_view what, std::string_view stack);
// Appends a record for the calling thread, now.
void append_crash_record(std::string_view what, std::string_view stack);
// Once per process: a terminate handler that logs the failure and then runs
// the handler installed before it.
void install_crash_hook();
// The calling thread's name, "?" when it has none.
std::string current_thread_name();

}  // namespace tovu::runtime
