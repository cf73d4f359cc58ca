// Keyframed vibration: each key gives the strengths of the low- and
// high-frequency motors at a time, a player yields both for every frame.
#pragma once

#include <utility>
#include <vector>

namespace tovu::game {

struct HapticKey {
    float time = 0, low = 0, high = 0;
};

struct HapticEffect {
    std::vector<HapticKey> keys;  // in increasing time
    bool looping = false;
};

struct HapticPlayer {
    HapticEffect effect;
    float time = 0;
    bool playing = false;
};

HapticEffect haptic_tick(float strength);
HapticEffect haptic_rumble(float strength, float duration);
HapticEffect haptic_heartbeat(bool looping);
float haptic_duration(const HapticEffect& e);
// (low, high) at time t, between keys linearly, wrapped for a looping effect.
std::pair<float, float> haptic_sample(const HapticEffect& e, float t);
void haptic_play(HapticPlayer& p, HapticEffect e);
// (low, high) for a frame of dt seconds; a one-shot effect stops past its end.
std::pair<float, float> haptic_update(HapticPlayer& p, float dt);

}  // namespace tovu::game
