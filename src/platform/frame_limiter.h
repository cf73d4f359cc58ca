#pragma once
// The frame limiter of a window: after each present it sleeps until at least
// the target time has passed since the end of the previous wait.
#include <cstdint>
#include <optional>

#include "platform/clock.h"

namespace tovu::platform {

struct FrameDuration {
  uint64_t seconds = 0;
  uint32_t nanos = 0;
  int64_t total_ns() const;
  bool operator==(const FrameDuration&) const = default;
};

// Single-precision seconds to a duration: whole seconds plus the fraction in
// nanoseconds rounded to nearest, ties to even; below 2^-31 s gives zero.
FrameDuration seconds_to_duration(float seconds);

class FrameLimiter {
 public:
  // A new window waits 4 ms per frame until its opener sets a target.
  FrameLimiter() : target_(FrameDuration{0, 4000000}) {}
  void set_target(std::optional<FrameDuration> target) { target_ = target; }
  std::optional<FrameDuration> target() const { return target_; }
  // Takes the current time as the reference when there is none yet (a
  // window calls this when it opens, so its first frame is paced too).
  void start(Clock& clock) {
    if (!reference_) reference_ = clock.monotonic_ns();
  }
  // One limiter step; a frame that is already late is not made up later.
  void step(Clock& clock);

 private:
  std::optional<FrameDuration> target_;
  std::optional<int64_t> reference_;
};

}  // namespace tovu::platform
