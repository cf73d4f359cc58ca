// A day-and-night model for game scenes: sky, ambient, fog and sun colours
// and a daylight factor from the hour and the cloud cover, and a gusting
// wind. Colours are linear RGB in 0..1.
#pragma once

#include "physics/vec.h"

namespace tovu::physics {

struct SkyState {
    float hour = 12;
    float wind_speed = 0;  // 20 counts as full strength
    float cloud_cover = 0;
};

Vec3 sky_colour(const SkyState& state);
Vec3 ambient_colour(const SkyState& state);
Vec3 fog_colour(const SkyState& state);
Vec3 sun_colour(const SkyState& state);
float daylight(const SkyState& state);
float wind_gust(const SkyState& state, float time);

}  // namespace tovu::physics
