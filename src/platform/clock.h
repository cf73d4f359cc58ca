#pragma once
// Time sources behind one interface, so frame pacing, key repeat and rumble
// expiry can run on an injected clock in tests.
#include <cstdint>
#include <vector>

namespace tovu::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time in nanoseconds from an arbitrary origin.
  virtual int64_t monotonic_ns() = 0;
  // Nanoseconds since an earlier monotonic_ns() reading, never negative.
  uint64_t elapsed_ns(int64_t start) {
    const int64_t d = monotonic_ns() - start;
    return d > 0 ? static_cast<uint64_t>(d) : uint64_t{0};
  }
  // Wall-clock seconds since the Unix epoch; 0 when the clock reads before it.
  virtual double wall_seconds() = 0;
  // Blocks the calling thread (never spins).
  virtual void sleep_ns(int64_t ns) = 0;
};

// The process's real clock.
Clock& system_clock();

// A clock that only moves when told to; sleeping advances it at once and is
// recorded, so waits can be checked without waiting.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double wall_start = 1700000000.0) : wall_start_(wall_start) {}
  int64_t monotonic_ns() override { return now_; }
  double wall_seconds() override { return wall_start_ + static_cast<double>(now_) / 1e9; }
  void sleep_ns(int64_t ns) override {
    sleeps_.push_back(ns);
    if (ns > 0) now_ += ns;
  }
  void advance_ns(int64_t ns) { now_ += ns; }
  void advance_ms(double ms) { now_ += static_cast<int64_t>(ms * 1e6); }
  const std::vector<int64_t>& sleeps() const { return sleeps_; }
  void clear_sleeps() { sleeps_.clear(); }

 private:
  double wall_start_;
  int64_t now_ = 0;
  std::vector<int64_t> sleeps_;
};

}  // namespace tovu::platform
