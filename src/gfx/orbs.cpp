/*
 * Generates points on or inside a sphere from formulas, turns and tilts them through one shared
 * placement step, and queues them with a brightness taken from their depth. The shell joins
 * successive points of its spirals into world segments. The cloud projects each dot itself, drops
 * those behind the near plane or off the canvas, and queues short screen segments. Nothing is
 * stored between calls, so the same arguments queue the same shapes for the same camera.
 */
#include "gfx/orbs.h"

#include <algorithm>
#include <cmath>

#include "gfx/camera.h"
#include "gfx/draw_list.h"

namespace tovu::gfx {
namespace {

constexpr float kOrbsPi = 3.14159265f;

struct OrbPoint {
  Point3 p;
  float brightness;
};

// Turned about the vertical axis, tilted, moved to the centre; brightness
// from the tilted depth.
OrbPoint orb_place(const OrbPlacement& at, const Point3& p, float ca, float sa, float cb, float sb, float q,
                   float lo) {
  const float x = ca * p[0] + sa * p[2];
  const float z = ca * p[2] - sa * p[0];
  const float y2 = p[1] * cb - z * sb;
  const float z2 = z * cb + p[1] * sb;
  // A point tilted to z2 = -radius gets brightness 1, one at the centre's depth 0.5, and one at
  // +radius 0, raised to lo.
  return {{x + at.cx, y2 + at.cy, z2 + at.cz}, std::clamp(0.5f - 0.5f * z2 * q, lo, 1.0f)};
}

uint32_t scaled(const std::array<float, 3>& c, float k) {
  // The clamp comes before the conversion, since turning a negative or oversized float into an
  // unsigned integer is undefined.
  auto ch = [k](float v) { return static_cast<uint32_t>(std::clamp(v * k, 0.0f, 255.0f)); };
  return rgb(ch(c[0]), ch(c[1]), ch(c[2]));
}

// A radius near zero yields 0 rather than a huge factor, so each point then gets brightness 0.5.
float inverse_radius(float r) { return std::fabs(r) > 0.00001f ? 1.0f / r : 0.0f; }

}  // namespace

void orb_shell(GfxContext& ctx, const OrbPlacement& at, float turn, float tilt, int32_t meridians,
               const std::array<float, 3>& colour) {
  meridians = std::clamp(meridians, 1, 48);
  const float ca = std::cos(turn), sa = std::sin(turn), cb = std::cos(tilt), sb = std::sin(tilt);
  const float q = inverse_radius(at.radius);
  auto curve = [&](float t, float theta, float sign) {
    // As t runs from 0 to 1, phi goes from the pole at +radius in y to the opposite one while
    // lambda makes six full turns. The sign sets the winding direction, so the two passes cross
    // each other.
    const float phi = kOrbsPi * t, lambda = sign * 6.0f * 2.0f * kOrbsPi * t + theta;
    const Point3 p{at.radius * std::sin(phi) * std::cos(lambda), at.radius * std::cos(phi),
                   at.radius * std::sin(phi) * std::sin(lambda)};
    return orb_place(at, p, ca, sa, cb, sb, q, 0.0f);
  };
  for (float sign : {1.0f, -1.0f}) {
    // Queues 2 * meridians * 96 segments, which is 9216 at the upper limit of 48.
    for (int32_t m = 0; m < meridians; ++m) {
      const float theta = 2.0f * kOrbsPi * static_cast<float>(m) / static_cast<float>(meridians);
      OrbPoint prev = curve(0.0f, theta, sign);
      for (int s = 1; s <= 96; ++s) {
        const OrbPoint next = curve(static_cast<float>(s) / 96.0f, theta, sign);
        // The mean brightness of both ends, lifted so that the far side keeps 12 percent of the
        // colour. A mean of 0.5 gives 0.56.
        const float k = std::clamp(0.12f + 0.88f * (prev.brightness + next.brightness) * 0.5f, 0.0f, 1.0f);
        queue_world_segment(ctx.draw_list, ctx.camera, scaled(colour, k), prev.p, next.p);
        prev = next;
      }
    }
  }
}

void orb_particles(GfxContext& ctx, const OrbPlacement& at, int32_t count, float time,
                   const std::array<float, 3>& colour) {
  count = std::clamp(count, 1, 4000);
  const float turn = 0.5f * time, tilt = 0.23f * time;
  const float ca = std::cos(turn), sa = std::sin(turn), cb = std::cos(tilt), sb = std::sin(tilt);
  const float q = inverse_radius(at.radius);
  // Mixes the bits of x, keeps 24 of them and scales by 2^-24, so the result is at least 0 and
  // below 1.
  auto u = [](uint32_t x) {
    const uint32_t s = (x ^ (x >> ((x >> 28) + 4))) * 0x108EF2D9u;
    return static_cast<float>((s & 0xFFFFFFu) ^ (s >> 22)) * (1.0f / 16777216.0f);
  };
  uint32_t a = 0x320DB224u, b = 0x8B32A18Eu;
  const ViewCamera& cam = ctx.camera;
  const float near = camera_near_depth(cam);
  // The generator inputs restart from the same constants on each call and advance by fixed steps.
  // Dot i therefore keeps its random numbers from frame to frame, and only time moves it.
  for (int32_t i = 0; i < count; ++i, a += 0x85B7671Fu, b += 0x380145F3u) {
    const float u1 = u(a - 0x5924EF6Au), u2 = u(a - 0x2C9277B5u), u3 = u(b), u4 = u(a);
    // The cube root spreads the dots evenly through the volume instead of crowding the centre: u1
    // = 0.125 lands at half the radius. The sine then pulses that distance between 0.7 and 1 times
    // its value.
    const float rho = std::cbrt(u1) * at.radius * (0.85f + 0.15f * std::sin(static_cast<float>(i) + 1.3f * time));
    const float lambda = 2.0f * kOrbsPi * u2 + (0.3f + 0.5f * u3) * time;
    // Taking acos of an even spread over -1..1 avoids bunching at the poles.
    const float phi = std::acos(2.0f * u4 - 1.0f);
    const Point3 p{rho * std::sin(phi) * std::cos(lambda), rho * std::cos(phi), rho * std::sin(phi) * std::sin(lambda)};
    const OrbPoint o = orb_place(at, p, ca, sa, cb, sb, q, 0.15f);
    const float d = camera_view_depth(cam, o.p[0], o.p[1], o.p[2]);
    // The negated test also drops a dot whose depth is NaN.
    if (!(d > near)) continue;
    const Point3 s = camera_screen_point(cam, o.p[0], o.p[1], o.p[2]);
    const float x = std::trunc(s[0]), y = std::trunc(s[1]);
    if (!(x >= 0.0f) || !(y >= 0.0f) || x >= static_cast<float>(ctx.canvas.width) ||
        y >= static_cast<float>(ctx.canvas.height))
      continue;
    // Dots in the nearer part, where the depth offset is below -0.4 radius, end one pixel further
    // right.
    const float x1 = o.brightness > 0.7f ? x + 1.0f : x;
    queue_depth_segment(ctx.draw_list, s[2], scaled(colour, o.brightness), x, y, x1, y);
  }
}

}  // namespace tovu::gfx
