/*
 * Ends a child process through an uncaught exception and matches what the fatal error handler
 * prints, with the backtrace variable unset, "0" and "1".
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/fatal_error.h"

namespace {

using tovu::platform::install_fatal_error_handler;
using tovu::platform::kBacktraceVariable;

[[noreturn]] void die_uncaught(const char* backtrace_value) {
    if (backtrace_value != nullptr) {
        ::setenv(std::string(kBacktraceVariable).c_str(), backtrace_value, 1);
    } else {
        ::unsetenv(std::string(kBacktraceVariable).c_str());
    }
    install_fatal_error_handler();
    // An exception that nobody handles ends in std::terminate with the
    // exception still current.
    try {
        throw std::runtime_error("boom");
    } catch (...) {
        std::terminate();
    }
}

TEST(FatalErrorDeathTest, ReasonAlwaysBacktraceOnlyWhenSwitchedOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(die_uncaught(nullptr), "^fatal error: boom\n$");
    // The closing $ allows nothing after the reason, so "0" must act like unset; the last pattern
    // leaves its end open for the trace itself.
    EXPECT_DEATH(die_uncaught("0"), "^fatal error: boom\n$");
    EXPECT_DEATH(die_uncaught("1"), "^fatal error: boom\nbacktrace:\n");
}

}  // namespace
