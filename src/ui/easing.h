#pragma once
// Easing curves of the UI library: the 21-curve set behind tween_ease and
// the 13-curve set behind ease and the Tween record. All arithmetic is in
// single precision; t is clamped to 0..1 (a NaN t passes through).
#include <cstdint>
#include <string_view>

#include "gfx/scene_ease.h"

namespace tovu::ui {

enum class EaseFunction : uint8_t {
  Linear, Step, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut, SineIn, SineOut, SineInOut,
  ExpoIn, ExpoOut, ExpoInOut, ElasticIn, ElasticOut, BackIn, BackOut, BackInOut, BounceIn, BounceOut,
};

// Lower-cases (full Unicode), keeps ASCII letters and digits only, then
// looks the word up; anything unknown is Linear.
EaseFunction parse_ease(std::string_view name);
float ease_eval(EaseFunction f, float t);
// The scene library's curves: the same, with the two bounce tags swapped.
float ease_eval(gfx::EaseFunction f, float t);

enum class Easing : uint8_t {
  Linear, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut, QuartOut, SineInOut, ExpoOut, BackOut,
  ElasticOut, BounceOut,
};

// Lower-cases ASCII letters, turns "-" into "_", then looks the name up
// exactly; anything unknown is QuadInOut.
Easing parse_easing(std::string_view name);
float easing_eval(Easing e, float t);

struct Tween {
  float from = 0, to = 0, duration = 0, elapsed = 0;
  Easing curve = Easing::QuadInOut;
};
float tween_value(const Tween& tw);
float tween_advance(Tween& tw, float dt);
float eased_lerp(Easing curve, float a, float b, float t);

}  // namespace tovu::ui
