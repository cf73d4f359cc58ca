// The particle pool of a game: emitters, a bounded list (the oldest goes
// first when full) and the per-frame physics step. y grows downwards.
#pragma once

#include <cstdint>
#include <vector>

namespace tovu::game {

// life counts down while max_life stays fixed; their ratio tells how far a particle has come in
// its size, colour and fade.
struct Particle {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float life = 1, max_life = 1;
    float size = 0.2f, end_size = 0;
    std::uint32_t color = 0xFFFFFF, end_color = 0xFFFFFF;
    std::uint32_t texture = 0;
    float gravity_scale = 1, spin = 0, alpha = 1;
    std::uint8_t mode = 0;  // 0 dot, 1 streak, 2 sprite
};

// speed and life are upper bounds: burst gives each particle 55 to 100% of the speed and 60 to
// 100% of the life, so the default speed of 5 yields 2.75 to 5.
struct BurstSpec {
    float x = 0, y = 0, z = 0;
    std::uint64_t count = 16;
    float speed = 5, life = 1, size = 0.2f, end_size = 0;
    std::uint32_t color = 0xFFFFFF, end_color = 0xFFFFFF;
    std::uint8_t mode = 0;
    float gravity_scale = 1;
    float base_vx = 0, base_vy = 0, base_vz = 0;
};

// Particles start inside the x0..x1, z0..z1 rectangle, at y plus or minus spread, with 25 to 100%
// of life.
struct RainSpec {
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0, y = 0;
    std::uint64_t count = 1;
    float fall_speed = 90, life = 3, size = 6, end_size = 1;
    std::uint32_t first_texture = 0, frames = 1;
    float alpha = 0.5f;
    std::uint32_t color = 0xFFFFFF;
    float spread = 0;
};

class ParticlePool {
public:
    static constexpr std::uint64_t kMaxPerCall = 2000;

    void set_cap(double cap);
    std::size_t cap() const { return cap_; }
    void push(Particle p);
    void burst(const BurstSpec& s);
    void rain(const RainSpec& s);
    void step(float dt, float gravity, float drag, float floor, float bounce);
    void clear() { particles_.clear(); }
    const std::vector<Particle>& particles() const { return particles_; }

private:
    float next_uniform();

    std::vector<Particle> particles_;
    std::size_t cap_ = 6000;
    // Must not be zero: the xorshift steps would then return zero for ever.
    std::uint64_t rng_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace tovu::game
