// Last words of a process that fails fatally (an exception nobody caught).
#pragma once

#include <string_view>

namespace tovu::platform {

// Set to "1" to add a stack backtrace to fatal-error reports.
inline constexpr std::string_view kBacktraceVariable = "TOVU_BACKTRACE";

// Installs the std::terminate handler: it writes "fatal error: <reason>" to
// standard error, then a backtrace when kBacktraceVariable is "1" at that
// moment, and aborts.
void install_fatal_error_handler();

}  // namespace tovu::platform
