/*
 * Turns curve names into enum values and evaluates those curves at a time from 0 to 1. There are
 * two separate families, each with its own parser and evaluator: EaseFunction with ease_eval, and
 * Easing with easing_eval. They share only the clamp and the bounce curve, and the same name can
 * mean different curves in each. The tween functions sit on the Easing family, and the only state
 * changed here is a Tween's elapsed time.
 */
#include "ui/easing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "text/text_case.h"

namespace tovu::ui {
namespace {

float clamp_t(float t) {
  // max then min, so a NaN t passes through unchanged.
  t = t < 0.0f ? 0.0f : t;
  return t > 1.0f ? 1.0f : t;
}

// Four parabolas of equal steepness, each shifted so that neighbours meet at 1. The first ends at
// 7.5625 * (4/11)^2 = 1, and the next three dip to 0.75, 0.9375 and 0.984375. A NaN fails the
// comparisons and comes out of the last arc as NaN.
float bounce(float x) {
  constexpr float k = 7.5625f;
  if (x < 0.36363637f) return k * x * x;
  if (x < 0.72727275f) {
    x -= 0.54545456f;
    return k * x * x + 0.75f;
  }
  if (x < 0.90909094f) {
    x -= 0.8181818f;
    return k * x * x + 0.9375f;
  }
  x -= 0.95454544f;
  return k * x * x + 0.984375f;
}

}  // namespace

EaseFunction parse_ease(std::string_view name) {
  const std::string lower = text::utf8_to_lower(name);
  std::string key;
  // Separators vanish here, so "Quad-In Out" and "quad_in_out" both become "quadinout". Bytes of
  // non-ASCII characters are dropped too.
  for (char c : lower)
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) key.push_back(c);
  struct Row {
    std::string_view name;
    EaseFunction f;
  };
  // Keys must be lower case without separators, or they can never match. "smooth" is the cubic
  // curve here but the quadratic one in parse_easing, and a bare "sine" is known only there.
  static constexpr Row rows[] = {
      {"linear", EaseFunction::Linear},       {"step", EaseFunction::Step},
      {"quadin", EaseFunction::QuadIn},       {"quadout", EaseFunction::QuadOut},
      {"quadinout", EaseFunction::QuadInOut}, {"cubicin", EaseFunction::CubicIn},
      {"cubicout", EaseFunction::CubicOut},   {"cubicinout", EaseFunction::CubicInOut},
      {"smooth", EaseFunction::CubicInOut},   {"sinein", EaseFunction::SineIn},
      {"sineout", EaseFunction::SineOut},     {"sineinout", EaseFunction::SineInOut},
      {"expoin", EaseFunction::ExpoIn},       {"expoout", EaseFunction::ExpoOut},
      {"expoinout", EaseFunction::ExpoInOut}, {"elasticin", EaseFunction::ElasticIn},
      {"elastic", EaseFunction::ElasticOut},  {"elasticout", EaseFunction::ElasticOut},
      {"backin", EaseFunction::BackIn},       {"backout", EaseFunction::BackOut},
      {"overshoot", EaseFunction::BackOut},   {"backinout", EaseFunction::BackInOut},
      {"bouncein", EaseFunction::BounceIn},   {"bounce", EaseFunction::BounceOut},
      {"bounceout", EaseFunction::BounceOut},
  };
  for (const Row& r : rows)
    if (r.name == key) return r.f;
  return EaseFunction::Linear;
}

float ease_eval(EaseFunction f, float t) {
  t = clamp_t(t);
  // Runs from -1 to 0, so the Out curves can be written as a distance from their end point, where
  // the u terms vanish.
  const float u = t - 1.0f;
  switch (f) {
    case EaseFunction::Linear: return t;
    // Holds 0 until t reaches 1. A NaN t fails the comparison and gives 1.
    case EaseFunction::Step: return t < 1.0f ? 0.0f : 1.0f;
    case EaseFunction::QuadIn: return t * t;
    case EaseFunction::QuadOut: return (2.0f - t) * t;
    case EaseFunction::QuadInOut: return t < 0.5f ? 2.0f * t * t : (4.0f - 2.0f * t) * t - 1.0f;
    case EaseFunction::CubicIn: return t * t * t;
    case EaseFunction::CubicOut: return u * u * u + 1.0f;
    case EaseFunction::CubicInOut: {
      if (t < 0.5f) return 4.0f * t * t * t;
      // The second half equals 4 * (t - 1)^3 + 1, which is 0.5 at t = 0.5 and so meets the first
      // half.
      const float d = 2.0f * t - 2.0f;
      return u * d * d + 1.0f;
    }
    case EaseFunction::SineIn: return 1.0f - std::cos(t * 1.5707964f);
    case EaseFunction::SineOut: return std::sin(t * 1.5707964f);
    case EaseFunction::SineInOut: return (1.0f - std::cos(t * 3.1415927f)) * 0.5f;
    // The power is still 2^-10, about 0.001, at t = 0, so the exact start has to be returned
    // separately. The other Expo curves pin their ends for the same reason.
    case EaseFunction::ExpoIn: return t == 0.0f ? 0.0f : std::exp2(10.0f * t - 10.0f);
    case EaseFunction::ExpoOut: return t == 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t);
    case EaseFunction::ExpoInOut:
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      if (t < 0.5f) return std::exp2(20.0f * t - 10.0f) * 0.5f;
      return (2.0f - std::exp2(10.0f - 20.0f * t)) * 0.5f;
    // A sine wave under an exponential envelope, so values leave the range 0..1 on the way. The
    // end tests keep the ends exact: without them ElasticOut would finish near 1.0005.
    case EaseFunction::ElasticIn:
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * 2.0943952f);
    case EaseFunction::ElasticOut:
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * 2.0943952f) + 1.0f;
    // Dips below 0 before rising: t = 0.4 gives about -0.099. The two factors differ by 1, which
    // makes the curve end at 1. BackOut is the same curve turned round, reaching about 1.099 at t
    // = 0.6.
    case EaseFunction::BackIn: return 2.70158f * t * t * t - 1.70158f * t * t;
    case EaseFunction::BackOut: return 1.0f + 2.70158f * u * u * u + 1.70158f * u * u;
    case EaseFunction::BackInOut: {
      // Both halves give 0.5 at t = 0.5; changing a constant in one half alone would make the
      // curve jump there.
      if (t < 0.5f) {
        const float d = 2.0f * t;
        return d * d * (7.189819f * t - 2.5949094f) * 0.5f;
      }
      const float d = 2.0f * t - 2.0f;
      return (d * d * (3.5949094f * d + 2.5949094f) + 2.0f) * 0.5f;
    }
    case EaseFunction::BounceIn: return 1.0f - bounce(1.0f - t);
    case EaseFunction::BounceOut: return bounce(t);
  }
  return t;
}

float ease_eval(gfx::EaseFunction f, float t) {
  // The cast relies on both enums listing the other curves in the same order, so a value inserted
  // in one must be inserted in the other. The bounces are then set by name.
  EaseFunction same = static_cast<EaseFunction>(f);
  if (f == gfx::EaseFunction::BounceOut) same = EaseFunction::BounceOut;
  if (f == gfx::EaseFunction::BounceIn) same = EaseFunction::BounceIn;
  return ease_eval(same, t);
}

Easing parse_easing(std::string_view name) {
  std::string key(name);
  // Only case and hyphens are evened out: "Quad-In" matches "quad_in", but "quadin" and "quad in"
  // fall through to the default.
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '-') c = '_';
  }
  struct Row {
    std::string_view name;
    Easing e;
  };
  static constexpr Row rows[] = {
      {"linear", Easing::Linear},         {"quad_in", Easing::QuadIn},          {"ease_in", Easing::QuadIn},
      {"quad_out", Easing::QuadOut},      {"ease_out", Easing::QuadOut},        {"ease", Easing::QuadInOut},
      {"smooth", Easing::QuadInOut},      {"quad_inout", Easing::QuadInOut},
      {"cubic_in", Easing::CubicIn},      {"cubic_out", Easing::CubicOut},      {"cubic_inout", Easing::CubicInOut},
      {"quartout", Easing::QuartOut},     {"quart_out", Easing::QuartOut},      {"sine", Easing::SineInOut},
      {"sine_inout", Easing::SineInOut},  {"expo", Easing::ExpoOut},
      {"expo_out", Easing::ExpoOut},      {"back", Easing::BackOut},            {"back_out", Easing::BackOut},
      {"elastic", Easing::ElasticOut},    {"elastic_out", Easing::ElasticOut},  {"bounce", Easing::BounceOut},
      {"bounce_out", Easing::BounceOut},
  };
  for (const Row& r : rows)
    if (r.name == key) return r.e;
  return Easing::QuadInOut;
}

float easing_eval(Easing e, float t) {
  t = clamp_t(t);
  // The opposite sign to u in ease_eval, so formulas using u can't be copied between the two
  // functions unchanged.
  const float u = 1.0f - t;
  switch (e) {
    case Easing::Linear: return t;
    case Easing::QuadIn: return t * t;
    case Easing::QuadOut: return 1.0f - u * u;
    case Easing::QuadInOut: {
      if (t < 0.5f) return 2.0f * t * t;
      // The distance from the end, doubled: t = 0.75 gives d = 0.5 and a result of 0.875.
      const float d = 2.0f - 2.0f * t;
      return 1.0f - d * d * 0.5f;
    }
    case Easing::CubicIn: return t * t * t;
    case Easing::CubicOut: return 1.0f - u * u * u;
    case Easing::CubicInOut: {
      if (t < 0.5f) return 4.0f * t * t * t;
      const float d = 2.0f - 2.0f * t;
      return 1.0f - d * d * d * 0.5f;
    }
    case Easing::QuartOut: return 1.0f - u * u * u * u;
    case Easing::SineInOut: return 0.5f - std::cos(t * 3.1415927f) * 0.5f;
    case Easing::ExpoOut: return t >= 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t);
    case Easing::BackOut: {
      const float v = t - 1.0f;
      return 1.0f + 2.70158f * v * v * v + 1.70158f * v * v;
    }
    case Easing::ElasticOut:
      // The formula alone would end slightly above 1, so the end points are returned as they are.
      if (t == 0.0f || t == 1.0f) return t;
      return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * 2.0943952f) + 1.0f;
    case Easing::BounceOut: return bounce(t);
  }
  return t;
}

// Only t is clamped, not the result, so BackOut and ElasticOut can pass b: from 0 to 100, BackOut
// at t = 0.6 gives about 109.9.
float eased_lerp(Easing curve, float a, float b, float t) { return a + (b - a) * easing_eval(curve, t); }

float tween_value(const Tween& tw) { return eased_lerp(tw.curve, tw.from, tw.to, tw.elapsed / tw.duration); }

// Moves the time first, so the returned value belongs to the new moment. Elapsed stops at the
// duration: 0.45 plus 0.1 with a duration of 0.5 stores 0.5. A NaN duration sets no cap.
float tween_advance(Tween& tw, float dt) {
  const float sum = tw.elapsed + dt;
  tw.elapsed = std::isnan(tw.duration) ? sum : std::min(sum, tw.duration);
  return tween_value(tw);
}

}  // namespace tovu::ui
