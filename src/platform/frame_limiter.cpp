/*
 * Paces frames by sleeping out what remains of the target since the previous step ended, with
 * durations kept as whole seconds plus nanoseconds.
 */
#include "platform/frame_limiter.h"

#include <cmath>
#include <limits>

namespace tovu::platform {

int64_t FrameDuration::total_ns() const {
  // One second is held back so that adding nanos below 1e9 cannot overflow.
  constexpr int64_t kMaxSeconds = std::numeric_limits<int64_t>::max() / 1000000000 - 1;
  if (seconds > static_cast<uint64_t>(kMaxSeconds)) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(seconds) * 1000000000 + nanos;
}

FrameDuration seconds_to_duration(float seconds) {
  // The negated test also sends NaN and negatives to zero.
  if (!(seconds >= std::ldexp(1.0f, -31))) return {};
  const double s = seconds;
  const double whole = std::trunc(s);
  double nanos = std::nearbyint((s - whole) * 1e9);  // default rounding: ties to even
  FrameDuration d{static_cast<uint64_t>(whole), 0};
  if (nanos >= 1e9) {
    d.seconds += 1;
    nanos -= 1e9;
  }
  d.nanos = static_cast<uint32_t>(nanos);
  return d;
}

void FrameLimiter::step(Clock& clock) {
  if (!target_) return;
  if (reference_) {
    const int64_t elapsed = clock.monotonic_ns() - *reference_;
    const int64_t target = target_->total_ns();
    if (elapsed < target) clock.sleep_ns(target - elapsed);
  }
  // Read anew after the sleep, so oversleeping is not carried over.
  reference_ = clock.monotonic_ns();
}

}  // namespace tovu::platform
