// Cooperative cancellation of isolates and the waits that honour it. Every
// blocking wait of the thread and channel built-ins sleeps in slices of at
// most kWaitSlice so that a cancel flag or a deadline is seen without a
// wake-up.
#pragma once

#include <chrono>
#include <optional>

namespace tovu::runtime {

struct Interpreter;

using WaitClock = std::chrono::steady_clock;
inline constexpr std::chrono::milliseconds kWaitSlice{20};

// True when the interpreter runs in an isolate whose cancel flag is set. The
// main interpreter is never cancelled.
bool cancel_requested(const Interpreter& interp);

// The instant `ms` milliseconds from now. NaN, negative and infinite counts
// give no deadline, and so does a count too far ahead to represent: a long
// wait never wraps into the past.
std::optional<WaitClock::time_point> deadline_after_ms(double ms);

// How long the next wait slice may last: at most kWaitSlice, and no later
// than the deadline (zero once it has passed).
std::chrono::nanoseconds next_wait_slice(const std::optional<WaitClock::time_point>& deadline);

// Blocks for `ms` milliseconds (NaN and negative counts return at once, an
// infinite or unrepresentable count waits until cancelled) in slices, and
// answers false as soon as the interpreter is cancelled, true once the time
// has passed. Every spelling of `sleep` inside an isolate goes through here.
bool sleep_cancellable(const Interpreter& interp, double ms);

}  // namespace tovu::runtime
