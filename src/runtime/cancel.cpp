/*
 * Turns millisecond counts into steady-clock deadlines and sleeps towards them in slices, looking
 * at the cancel flag before each one. A missing deadline means no time limit, so sleep_cancellable
 * has to sort out NaN and negative counts before it asks for one.
 */
#include "runtime/cancel.h"

#include <cmath>
#include <thread>

#include "runtime/interpreter.h"

namespace tovu::runtime {

bool cancel_requested(const Interpreter& interp) { return interp.cancelled(); }

std::optional<WaitClock::time_point> deadline_after_ms(double ms) {
    // The negated comparison also catches NaN, which a plain ms < 0 would let through to the
    // integer cast below.
    if (!(ms >= 0) || std::isinf(ms)) return std::nullopt;
    const WaitClock::time_point now = WaitClock::now();
    const double left_ns = std::chrono::duration<double, std::nano>(WaitClock::time_point::max() - now).count();
    const double want_ns = ms * 1e6;
    // Keep a wide margin below the clock's end so that adding the slice
    // arithmetic of the waits can never overflow.
    if (!(want_ns < left_ns / 2)) return std::nullopt;
    return now + std::chrono::nanoseconds(static_cast<std::int64_t>(want_ns));
}

std::chrono::nanoseconds next_wait_slice(const std::optional<WaitClock::time_point>& deadline) {
    const std::chrono::nanoseconds slice = kWaitSlice;
    if (!deadline) return slice;
    const WaitClock::time_point now = WaitClock::now();
    if (now >= *deadline) return std::chrono::nanoseconds(0);
    return std::min<std::chrono::nanoseconds>(slice, *deadline - now);
}

bool sleep_cancellable(const Interpreter& interp, double ms) {
    if (std::isnan(ms) || ms <= 0) return !cancel_requested(interp);
    const auto deadline = deadline_after_ms(ms);
    for (;;) {
        // The flag is read before the clock, so a cancel that arrives just as the time runs out
        // still answers false.
        if (cancel_requested(interp)) return false;
        if (deadline && WaitClock::now() >= *deadline) return true;
        std::this_thread::sleep_for(next_wait_slice(deadline));
    }
}

}  // namespace tovu::runtime
