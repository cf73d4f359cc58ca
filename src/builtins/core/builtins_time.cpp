// Random numbers, clocks and sleeping.
#include <algorithm>
#include <chrono>
#include <thread>

#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

// A 64-bit linear congruential step; the high 32 bits make the fraction.
// Every interpreter starts from the same state, so a program draws the same
// sequence on every run.
BuiltinResult builtin_rand(Interpreter& in, Args&) {
    in.rng_state = in.rng_state * 6364136223846793005ull + 1442695040888963407ull;
    return Value::number(static_cast<double>(in.rng_state >> 32) * 0x1p-32);
}

BuiltinResult builtin_time_now(Interpreter& in, Args&) { return Value::number(now_unix_secs() - in.start_time); }
BuiltinResult builtin_now_unix(Interpreter&, Args&) { return Value::number(now_unix_secs()); }
BuiltinResult builtin_datetime(Interpreter&, Args&) { return Value::number(now_unix_secs()); }

// Fixed answers kept for programs written against an old timer interface.
BuiltinResult builtin_timer_now(Interpreter&, Args&) { return Value::number(1000); }
BuiltinResult builtin_timer_hour(Interpreter&, Args&) { return Value::number(14); }

// Blocks for the given milliseconds. A missing or unconvertible count
// returns at once without complaint. The wait is cut into short slices so
// that the owner of an isolate can cancel it; the main interpreter is never
// cancelled.
BuiltinResult builtin_sleep(Interpreter& in, Args& args) {
    if (args.empty()) return Value::unit();
    auto ms = value_as_number(args[0]);
    if (!ms) return Value::unit();
    using namespace std::chrono;
    // Far beyond any real wait; keeps the deadline arithmetic in range.
    constexpr std::uint64_t kLongestMs = std::uint64_t{1} << 40;  // about 35 years
    const std::uint64_t total = std::min(number_to_index(ms.value()), kLongestMs);
    const auto deadline = steady_clock::now() + milliseconds(static_cast<std::int64_t>(total));
    constexpr auto kSlice = milliseconds(20);
    for (;;) {
        if (in.cancelled()) return Flow::runtime("cancelled");
        const auto now = steady_clock::now();
        if (now >= deadline) break;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(deadline - now, kSlice));
    }
    return Value::unit();
}

}  // namespace tovu::runtime
