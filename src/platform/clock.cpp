/*
 * Reads the steady and system clocks of std::chrono and hands them out through one shared Clock
 * object.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace tovu::platform {
namespace {

class SystemClock final : public Clock {
 public:
  int64_t monotonic_ns() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  double wall_seconds() override {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    if (ns < 0) return 0.0;
    // Splitting keeps the whole seconds exact, since a present-day nanosecond count needs more
    // than the 53 bits a double holds: 1500000000 gives 1 + 0.5 = 1.5.
    return static_cast<double>(ns / 1000000000) + static_cast<double>(ns % 1000000000) / 1e9;
  }
  void sleep_ns(int64_t ns) override {
    if (ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
  }
};

}  // namespace

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace tovu::platform
