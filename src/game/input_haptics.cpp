/*
 * Builds short vibration effects from keyframes and samples them. haptic_play stores an effect and
 * rewinds the player; haptic_update adds dt before sampling, so the first sample is taken at dt,
 * not at 0.
 */
#include "game/input_haptics.h"

#include <algorithm>
#include <cmath>

namespace tovu::game {

HapticEffect haptic_tick(float v) { return {{{0, 0, v}, {0.04f, 0, 0}}, false}; }

// Full strength holds until d; the last key drops it to zero within 0.001 s, so the duration is d
// + 0.001.
HapticEffect haptic_rumble(float v, float d) { return {{{0, v, v}, {d, v, v}, {d + 0.001f, 0, 0}}, false}; }

HapticEffect haptic_heartbeat(bool looping) {
    // The silent last key at 0.9 sets the pause before a loop starts again.
    return {{{0, 0.9f, 0.3f}, {0.08f, 0, 0}, {0.18f, 0.6f, 0.2f}, {0.26f, 0, 0}, {0.9f, 0, 0}}, looping};
}

float haptic_duration(const HapticEffect& e) { return e.keys.empty() ? 0 : e.keys.back().time; }

std::pair<float, float> haptic_sample(const HapticEffect& e, float t) {
    if (e.keys.empty()) return {0, 0};
    const float last = e.keys.back().time;
    if (e.looping && last > 0) {
        t = std::fmod(t, last);
        // fmod keeps the sign: -0.1 in a loop of 0.9 becomes 0.8.
        if (t < 0) t += last;
    }
    const HapticKey& first = e.keys.front();
    if (t <= first.time) return {first.low, first.high};
    for (std::size_t i = 1; i < e.keys.size(); ++i) {
        const HapticKey& k = e.keys[i];
        if (!(t <= k.time)) continue;
        const HapticKey& p = e.keys[i - 1];
        const float f = std::clamp((t - p.time) / std::max(k.time - p.time, 1.1920929e-7f), 0.0f, 1.0f);
        return {p.low + (k.low - p.low) * f, p.high + (k.high - p.high) * f};
    }
    return {e.keys.back().low, e.keys.back().high};
}

void haptic_play(HapticPlayer& p, HapticEffect e) {
    p.effect = std::move(e);
    p.time = 0;
    p.playing = true;
}

std::pair<float, float> haptic_update(HapticPlayer& p, float dt) {
    if (!p.playing) return {0, 0};
    p.time += dt;
    if (p.effect.looping) return haptic_sample(p.effect, p.time);
    if (p.time > haptic_duration(p.effect)) {
        p.playing = false;
        return {0, 0};
    }
    return haptic_sample(p.effect, p.time);
}

}  // namespace tovu::game
