/*
 * Fills and advances a bounded list of particles. burst and rain draw random values from
 * next_uniform and hand each particle to push, which applies the cap and the shortest lifetime;
 * step then ages, moves and compacts the list. The random state starts from a fixed value, so the
 * same calls in the same order give the same particles.
 */
#include "game/particles.h"

#include <algorithm>
#include <cmath>

namespace tovu::game {

void ParticlePool::set_cap(double cap) {
    // Tested first because clamp lets NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(cap)) cap = 16;
    cap_ = static_cast<std::size_t>(std::clamp(cap, 16.0, 100000.0));
}

void ParticlePool::push(Particle p) {
    if (p.max_life < 0.001f || std::isnan(p.max_life)) p.max_life = 0.001f;
    // The pool is at most cap_ long, so the front erase moves a bounded
    // number of particles.
    if (particles_.size() >= cap_ && !particles_.empty()) particles_.erase(particles_.begin());
    particles_.push_back(p);
}

float ParticlePool::next_uniform() {
    std::uint64_t s = rng_;
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    rng_ = s;
    const std::uint64_t out = s * 0x2545F4914F6CDD1Dull;
    // Keeps the top 24 bits, which a float holds exactly, so the result runs from 0 to just below
    // 1 and cannot round up to 1.
    return static_cast<float>(out >> 40) * 0x1p-24f;
}

void ParticlePool::burst(const BurstSpec& s) {
    const std::uint64_t count = std::min(s.count, kMaxPerCall);
    for (std::uint64_t i = 0; i < count; ++i) {
        // A uniform height c together with a uniform angle phi spreads the directions evenly over
        // the sphere; h is the radius of the circle at that height.
        const float c = 2 * next_uniform() - 1;
        const float phi = 6.2831855f * next_uniform();
        const float speed = s.speed * (0.55f + 0.45f * next_uniform());
        const float life = s.life * (0.6f + 0.4f * next_uniform());
        const float h = std::sqrt(std::max(0.0f, 1 - c * c));
        Particle p;
        p.x = s.x;
        p.y = s.y;
        p.z = s.z;
        p.vx = std::cos(phi) * h * speed + s.base_vx;
        p.vy = c * speed + s.base_vy;
        p.vz = std::sin(phi) * h * speed + s.base_vz;
        p.life = life;
        p.max_life = std::max(life, 0.001f);
        p.size = s.size;
        p.end_size = s.end_size;
        p.color = s.color;
        p.end_color = s.end_color;
        p.mode = s.mode;
        p.gravity_scale = s.gravity_scale;
        push(p);
    }
}

void ParticlePool::rain(const RainSpec& s) {
    const std::uint64_t count = std::min(s.count, kMaxPerCall);
    const std::uint32_t frames = std::max<std::uint32_t>(s.frames, 1);
    for (std::uint64_t i = 0; i < count; ++i) {
        Particle p;
        p.x = s.x0 + (s.x1 - s.x0) * next_uniform();
        p.z = s.z0 + (s.z1 - s.z0) * next_uniform();
        p.y = s.y + s.spread * (2 * next_uniform() - 1);
        p.life = s.life * (0.75f * next_uniform() + 0.25f);
        p.max_life = std::max(p.life, 0.001f);
        const float f = next_uniform() * static_cast<float>(frames);
        // With 4 frames a draw of 0.6 gives 2.4, so frame 2. The upper bound guards against
        // rounding in the product.
        const std::uint32_t frame = std::min<std::uint32_t>(frames - 1, static_cast<std::uint32_t>(std::max(f, 0.0f)));
        p.texture = s.first_texture + frame;
        p.spin = 2 * next_uniform() - 1;
        p.vy = s.fall_speed;
        p.size = s.size;
        p.end_size = s.end_size;
        p.color = p.end_color = s.color;
        p.gravity_scale = 0;
        p.alpha = s.alpha;
        p.mode = 2;
        push(p);
    }
}

void ParticlePool::step(float dt, float gravity, float drag, float floor, float bounce) {
    // The clamp stops a long frame or strong drag from turning the velocity round.
    const float k = std::clamp(1 - drag * dt, 0.0f, 1.0f);
    // kept never passes i, so survivors can be written over the same vector, and their order,
    // which push relies on, is unchanged.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.life -= dt;
        if (p.life <= 0) continue;
        p.vy = (p.vy + gravity * p.gravity_scale * dt) * k;
        p.vz *= k;
        p.vx *= k;
        p.x += dt * p.vx;
        p.y += dt * p.vy;
        p.z += dt * p.vz;
        if (p.y > floor) {
            p.y = floor;
            p.vy = -std::fabs(p.vy) * bounce;
            p.vx *= 0.7f;
            p.vz *= 0.7f;
        }
        particles_[kept++] = p;
    }
    particles_.resize(kept);
}

}  // namespace tovu::game
