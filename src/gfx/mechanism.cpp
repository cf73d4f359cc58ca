/*
 * Solves small planar mechanisms in closed form: a gear train, a two-link arm and a four-bar
 * linkage. The arm and the linkage both reduce to a triangle with known side lengths, and no state
 * is kept between calls.
 */
#include "gfx/mechanism.h"

#include <cmath>
#include <numbers>

namespace tovu::gfx {

namespace {

constexpr float kMinTeeth = 0.000001f;

// NaN passes through, as it does through the formulas around it.
float clamp_unit(float v) {
    if (v < -1.0f) return -1.0f;
    if (v > 1.0f) return 1.0f;
    return v;
}

}  // namespace

float frac01(float x) {
    const float r = std::fmod(x, 1.0f);
    return r < 0.0f ? r + 1.0f : r;
}

std::vector<float> gear_train(float angle, std::span<const float> teeth) {
    std::vector<float> out;
    if (teeth.empty()) return out;
    out.reserve(teeth.size());
    out.push_back(angle);
    for (std::size_t i = 1; i < teeth.size(); ++i) {
        if (std::fabs(teeth[i]) < kMinTeeth) out.push_back(0.0f);
        else out.push_back(-out[i - 1] * teeth[i - 1] / teeth[i]);
    }
    return out;
}

std::array<float, 2> ik2_solve(float l1, float l2, float x, float y) {
    const float lo = std::fabs(l1 - l2) + 0.0001f;
    const float hi = l1 + l2 - 0.0001f;
    float d = std::sqrt(x * x + y * y);
    if (d < lo) d = lo;
    if (d > hi) d = hi;
    // Bounds that cross (a link shorter than the margin) describe no real
    // arm; the lower one still gives finite angles.
    if (lo > hi) d = lo;
    // Law of cosines on the triangle l1, l2, d. For links of 1 and a target at (1, 0) both cosines
    // are 0.5, giving shoulder 60 degrees and elbow -120 degrees. Clamping absorbs rounding that
    // would push acos out of its domain.
    const float c_elbow = clamp_unit((l1 * l1 + l2 * l2 - d * d) / (2.0f * l1 * l2));
    const float c_shoulder = clamp_unit((l1 * l1 + d * d - l2 * l2) / (2.0f * l1 * d));
    const float shoulder = std::atan2(y, x) + std::acos(c_shoulder);
    const float elbow = std::acos(c_elbow) - std::numbers::pi_v<float>;
    return {shoulder, elbow};
}

std::optional<float> solve_four_bar(float crank_angle, float ground, float crank, float coupler, float rocker) {
  const float ax = crank * std::cos(crank_angle), ay = crank * std::sin(crank_angle);
  const float vx = ground - ax, vy = -ay;
  const float d = std::sqrt(vx * vx + vy * vy);
  // The distance d, the coupler and the rocker must form a triangle. A tiny d is refused because
  // the steps below divide by it.
  if (d > coupler + rocker || d < std::fabs(coupler - rocker) || d < 0.000001f) return std::nullopt;
  const float a = (d * d + coupler * coupler - rocker * rocker) / (2.0f * d);
  const float h2 = coupler * coupler - a * a;
  if (h2 < 0.0f) return std::nullopt;
  const float h = std::sqrt(h2);
  // The joint lies a along the line from crank pin to rocker pivot and h square to it. The fixed
  // sign of h picks the same one of the two possible assemblies every time.
  const float jx = ax + (a * vx + h * vy) / d, jy = ay + (a * vy - h * vx) / d;
  return std::atan2(jy, jx - ground);
}

}  // namespace tovu::gfx
