/*
 * Checks a particle pool with a size cap, its movement step, and the two ways of filling it, a
 * burst and rain. Particles are kept in the order they were pushed, which is what lets a full pool
 * drop the oldest. Random values come from a generator inside the pool with a fixed start state,
 * so a new pool gives the same particles on each run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/particles.h"

namespace tovu::game {
namespace {

TEST(ParticlePool, CapIsClampedAndDropsTheOldestFirst) {
    // The cap is held between 16 and 100000 and fractions are cut off. NaN falls to the lower
    // limit.
    const std::pair<double, std::size_t> caps[] = {{1, 16}, {1e9, 100000}, {NAN, 16}, {500.7, 500}};
    for (auto [asked, want] : caps) {
        ParticlePool pool;
        pool.set_cap(asked);
        EXPECT_EQ(pool.cap(), want) << asked;
    }
    ParticlePool pool;
    pool.set_cap(16);
    for (int i = 0; i < 20; ++i) {
        Particle p;
        p.x = static_cast<float>(i);
        pool.push(p);
    }
    ASSERT_EQ(pool.particles().size(), 16u);
    // 20 particles into 16 places push out the first four, 0 to 3.
    EXPECT_EQ(pool.particles().front().x, 4.0f);
    EXPECT_EQ(pool.particles().back().x, 19.0f);
}

TEST(ParticlePool, StepMovesBouncesAndRemovesTheDead) {
    ParticlePool pool;
    Particle falling;
    falling.vx = 1;
    falling.life = 5;
    Particle dying;
    dying.life = 0.01f;
    pool.push(falling);
    pool.push(dying);
    pool.step(0.5f, 10, 0, 1e9f, 0.4f);
    ASSERT_EQ(pool.particles().size(), 1u);
    EXPECT_FLOAT_EQ(pool.particles()[0].vy, 5.0f);
    // Velocity is updated before position: vy = 10 x 0.5 = 5, then y = 5 x 0.5 = 2.5. The other
    // order would leave y at 0.
    EXPECT_FLOAT_EQ(pool.particles()[0].y, 2.5f);
    EXPECT_FLOAT_EQ(pool.particles()[0].x, 0.5f);
    // vy grows to 10 and y would reach 7.5, so the particle is set on the floor at 3. Its speed is
    // turned round and halved to -5, and the bounce also takes vx from 1 to 0.7.
    pool.step(0.5f, 10, 0, 3.0f, 0.5f);  // crosses the floor at 3
    EXPECT_FLOAT_EQ(pool.particles()[0].y, 3.0f);
    EXPECT_FLOAT_EQ(pool.particles()[0].vy, -5.0f);
    EXPECT_FLOAT_EQ(pool.particles()[0].vx, 0.7f);
}

TEST(ParticlePool, BurstDrawsFromTheSeededGeneratorAndIsBounded) {
    ParticlePool a, b;
    BurstSpec s;
    s.count = 5000;
    a.burst(s);
    EXPECT_EQ(a.particles().size(), ParticlePool::kMaxPerCall);
    s.count = 3;
    // Uses the second pool because the first has already moved its generator on.
    b.burst(s);
    // The first draw, by hand: xorshift64* from the fixed start state.
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    // The shift by 40 keeps the top 24 bits, as many as a float holds exactly. Dividing by 2 to
    // the 24th gives a value from 0 up to but not including 1.
    const float u1 = static_cast<float>((x * 0x2545F4914F6CDD1Dull) >> 40) * 0x1p-24f;
    const Particle& p = b.particles()[0];
    const float speed = std::sqrt(p.vx * p.vx + p.vy * p.vy + p.vz * p.vz);
    // The first draw sets the vertical part of the direction, so drawing anything before it would
    // break this check.
    EXPECT_NEAR(p.vy / speed, 2 * u1 - 1, 1e-5);
    for (const Particle& q : b.particles()) {
        const float sp = std::sqrt(q.vx * q.vx + q.vy * q.vy + q.vz * q.vz);
        EXPECT_GE(sp, 5 * 0.55f - 1e-4f);
        EXPECT_LE(sp, 5 * 1.0f + 1e-4f);
    }
}

TEST(ParticlePool, RainScattersSpritesOverTheRectangle) {
    ParticlePool pool;
    RainSpec s;
    s.x0 = -2;
    s.x1 = 2;
    s.z0 = 10;
    s.z1 = 20;
    s.count = 50;
    s.frames = 4;
    s.first_texture = 3;
    pool.rain(s);
    ASSERT_EQ(pool.particles().size(), 50u);
    for (const Particle& p : pool.particles()) {
        EXPECT_GE(p.x, -2.0f);
        EXPECT_LE(p.x, 2.0f);
        EXPECT_GE(p.z, 10.0f);
        EXPECT_LE(p.z, 20.0f);
        EXPECT_GE(p.texture, 3u);
        // Four frames starting at texture 3 are 3, 4, 5 and 6.
        EXPECT_LE(p.texture, 6u);
        EXPECT_EQ(p.mode, 2);
        EXPECT_EQ(p.gravity_scale, 0.0f);
    }
}

}  // namespace
}  // namespace tovu::game
