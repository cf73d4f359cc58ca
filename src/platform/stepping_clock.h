#pragma once
// A clock that any number of threads may share, which moves only when one
// of them sleeps on it: each sleep advances it at once. Devices paced by it
// run as fast as the machine allows, with the same order of events as in
// real time.
#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace tovu::platform {

class SteppingClock final : public Clock {
 public:
  int64_t monotonic_ns() override { return now_.load(std::memory_order_relaxed); }
  double wall_seconds() override { return 1700000000.0 + static_cast<double>(monotonic_ns()) / 1e9; }
  void sleep_ns(int64_t ns) override {
    sleeps_.fetch_add(1, std::memory_order_relaxed);
    if (ns > 0) now_.fetch_add(ns, std::memory_order_relaxed);
  }
  uint64_t sleeps() const { return sleeps_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int64_t> now_{0};
  std::atomic<uint64_t> sleeps_{0};
};

}  // namespace tovu::platform
