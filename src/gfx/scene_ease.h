#pragma once
// The scene library's own easing curves and progress ratio. The curves are
// the UI library's 21 (evaluated there, `ui::ease_eval`) with the same tag
// numbers, except that here 19 is bounce-out and 20 bounce-in.
#include <cstdint>

namespace tovu::gfx {

enum class EaseFunction : uint8_t {
  Linear, Step, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut, SineIn, SineOut, SineInOut,
  ExpoIn, ExpoOut, ExpoInOut, ElasticIn, ElasticOut, BackIn, BackOut, BackInOut, BounceOut, BounceIn,
};

// p / r held to 0..1; 0 when r <= 0 (q is not read).
struct ProgressValues {
  float p = 0, q = 0, r = 0;
};
inline float progress_ratio(const ProgressValues& v) {
  if (!(v.r > 0.0f)) return 0.0f;
  const float x = v.p / v.r;
  return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

}  // namespace tovu::gfx
