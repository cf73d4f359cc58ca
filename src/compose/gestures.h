// Pitch gestures drawn into single notes and the small tools for a note's
// expression curves: normal form, evaluation, segments, scaling and text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::compose {

// Position as a fraction of the note (0 start, 1 end) and a value.
struct CurvePoint {
    float t = 0;
    float v = 0;
    bool operator==(const CurvePoint&) const = default;
};
using Curve = std::vector<CurvePoint>;

// "scoop", "fall", "slide", "dive", "riser".
std::span<const std::string_view> gesture_shape_names();
// The bend curve of a gesture word for a note `length` beats long; none for
// an unknown word. Depth 0 or below is the caller's to default.
std::optional<Curve> gesture_pitch_curve(std::string_view word, float depth, double length);

// Finite points only, positions 0..1, values -48..48, sorted, thinned to 64.
Curve normalise_curve_points(Curve c);
// The value at position x; 0 for an empty curve.
float curve_value_at(const Curve& c, float x);
// The part of the curve between positions t0 and t1 (held to 0..1),
// stretched over 0..1; a flat part is one point, an empty curve none.
Curve curve_slice(const Curve& c, float t0, float t1);
Curve set_curve_segment(Curve c, float neutral, float a, float b, float cpos, float d);
Curve scale_bend_curve(Curve c, double range);
// "0:0 0.5:-1.2 1:-3".
// The largest magnitude of the curve's values (0 for an empty curve).
float curve_peak(const Curve& c);
// Whether any value lies more than 1e-4 from `value`.
bool curve_differs(const Curve& c, float value);
// Empties a curve whose values all lie within 1e-4 of `value`.
void clear_flat_curve(Curve& c, float value);
// Moves the values of a towards b by the amount (0..1; NaN counts as 0):
// relative, a + (b - a) * amount; otherwise a + (b - mean of a) * amount.
// Each result is held to 0.02..1; the shorter list sets the length.
std::vector<float> blend_values(const std::vector<float>& a, const std::vector<float>& b, float amount, bool relative);
std::string curve_text(const Curve& c);
Curve parse_curve_text(std::string_view text);

}  // namespace tovu::compose
