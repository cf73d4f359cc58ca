// Test control of the wall clock behind now_unix_secs (runtime/interpreter.h).
#pragma once

namespace tovu::runtime {

// Replaces the wall clock read by now_unix_secs on the calling thread, so
// that tests can freeze time; null restores the system clock.
using WallClock = double (*)();
void set_wall_clock_for_test(WallClock clock);

}  // namespace tovu::runtime
