/*
 * Stores ripples with their birth time and starting values, and computes radius, height and width
 * afresh from the age whenever they are collected, so no per-frame update is needed.
 */
#include "game/ripples.h"

#include <algorithm>
#include <cmath>

namespace tovu::game {

void RippleSet::add(std::int64_t now_ns, float x, float z, float amplitude, float speed, float wavelength, float life) {
    if (ripples_.size() >= kMaxRipples) ripples_.erase(ripples_.begin());
    GameRipple r;
    r.born_ns = now_ns;
    r.x = x;
    r.z = z;
    // std::max/min with the argument second keep a NaN argument out.
    r.amplitude = std::min(std::max(amplitude, 0.0f), 3.0f);
    if (std::isnan(amplitude)) r.amplitude = 0.0f;
    r.speed = std::isnan(speed) ? 1.0f : std::max(speed, 1.0f);
    r.wavelength = std::isnan(wavelength) ? 0.5f : std::max(wavelength, 0.5f);
    r.life = std::isnan(life) ? 0.05f : std::max(life, 0.05f);
    ripples_.push_back(r);
}

std::vector<gfx::Ripple> RippleSet::age_and_collect(std::int64_t now_ns) {
    auto age_of = [now_ns](const GameRipple& r) {
        // Whole seconds and the remainder are converted separately, which keeps the nanoseconds
        // precise before the sum is narrowed to float.
        const std::int64_t d = now_ns - r.born_ns;
        return static_cast<float>(static_cast<double>(d / 1000000000) + static_cast<double>(d % 1000000000) / 1e9);
    };
    // Runs before the loop below, so there t is less than life and the fade stays above zero.
    std::erase_if(ripples_, [&](const GameRipple& r) { return !(r.life > age_of(r)); });
    std::vector<gfx::Ripple> out;
    out.reserve(ripples_.size());
    for (const GameRipple& r : ripples_) {
        const float t = age_of(r);
        const float fade = 1.0f - t / r.life;
        gfx::Ripple e;
        e.cx = r.x;
        e.cz = r.z;
        e.radius = r.speed * t;
        // With amplitude 1, speed 60, life 1.8 and t 0.9, the fade is 0.5 and the result 0.25 /
        // 2.62, about 0.095.
        e.amplitude = r.amplitude * fade * fade / (1.0f + 0.03f * r.speed * t);
        e.wavelength = r.wavelength * (1.0f + 0.6f * t);
        e.width = 0.12f * r.speed * t + 0.9f * r.wavelength;
        out.push_back(e);
    }
    return out;
}

}  // namespace tovu::game
