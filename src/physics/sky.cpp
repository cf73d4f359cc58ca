/*
 * Blends fixed colour keys by the hour and derives other tones from the result. Ambient and fog
 * start from sky_colour, so cloud cover reaches them through it, while the sun colour and daylight
 * read the hour alone. Nothing is kept between calls.
 */
#include "physics/sky.h"

#include <algorithm>
#include <cmath>

namespace tovu::physics {

namespace {

struct SkyKey {
    float hour;
    Vec3 colour;
};

// Hours must ascend, and the last colour equals the first so midnight has no jump.
constexpr SkyKey kSkyKeys[] = {
    {0, {0.01f, 0.02f, 0.06f}},   {5, {0.05f, 0.04f, 0.10f}},   {6.5f, {0.95f, 0.45f, 0.15f}},
    {10, {0.5f, 0.75f, 1.0f}},    {12, {0.4f, 0.7f, 1.0f}},     {18.5f, {0.98f, 0.4f, 0.1f}},
    {20.5f, {0.02f, 0.03f, 0.08f}}, {24, {0.01f, 0.02f, 0.06f}},
};

}  // namespace

Vec3 sky_colour(const SkyState& s) {
    const float h = std::fmod(s.hour, 24.0f);
    // A negative or non-number hour belongs to no range: the midnight colour.
    Vec3 c = kSkyKeys[0].colour;
    for (std::size_t k = 0; k + 1 < std::size(kSkyKeys); ++k) {
        const SkyKey& a = kSkyKeys[k];
        const SkyKey& b = kSkyKeys[k + 1];
        if (!(h >= a.hour && h < b.hour)) continue;
        // Hour 8.25 lies halfway between 6.5 and 10, so t = 0.5 and red is 0.725 before clouds.
        const float t = std::clamp((h - a.hour) / (b.hour - a.hour), 0.0f, 1.0f);
        c = a.colour + (b.colour - a.colour) * t;
        break;
    }
    return {c.x * (1 - 0.4f * s.cloud_cover), c.y * (1 - 0.35f * s.cloud_cover), c.z * (1 - 0.2f * s.cloud_cover)};
}

float daylight(const SkyState& s) { return std::clamp(1 - std::fabs(s.hour - 12) / 12, 0.0f, 1.0f); }

Vec3 ambient_colour(const SkyState& s) {
    const Vec3 c = sky_colour(s);
    const float d = daylight(s);
    return {c.x * 0.35f * d + 0.01f, c.y * 0.35f * d + 0.01f, c.z * 0.35f * d + 0.02f};
}

Vec3 fog_colour(const SkyState& s) {
    const Vec3 c = sky_colour(s);
    return {c.x * 0.9f + 0.05f, c.y * 0.9f + 0.05f, c.z * 0.9f + 0.05f};
}

Vec3 sun_colour(const SkyState& s) {
    if (s.hour >= 6 && s.hour < 20) {
        const float a = 1 - std::fabs(s.hour - 12) * 0.125f;
        return {0.9f + 0.1f * a, 0.8f + 0.15f * a, 0.6f + 0.1f * a};
    }
    return {0.15f, 0.18f, 0.35f};
}

float wind_gust(const SkyState& s, float time) {
    // Wind 10 swings around 0.5 by at most 0.15.
    return std::clamp(s.wind_speed / 20 + 0.1f * std::sin(0.4f * time) + 0.05f * std::sin(1.3f * time), 0.0f, 1.0f);
}

}  // namespace tovu::physics
