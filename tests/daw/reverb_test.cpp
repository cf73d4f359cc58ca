/*
 * Checks a reverb tank of eight delay lines, first on its own and then inside the Shimmer Verb
 * effect that the factory makes. The core tests work out line lengths and gains from size, decay
 * and sample rate, and take cinefx_tick as the reference that cinefx_run must match. The effect
 * tests set parameters by name, process interleaved stereo in place, and read back the core, the
 * parameters or the buffer. Tank state carries over from call to call, so the order of settings
 * and blocks within a test matters.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "daw/dsp/reverb_core.h"
#include "daw/fx/effect_factory.h"
#include "daw/fx/shimmer_verb.h"

namespace tovu::daw {
namespace {

// Line lengths in milliseconds before the size scale, which runs from 0.4 at size 0 to 4.0 at size
// 1.
constexpr float kBaseMs[8] = {29.7f, 37.1f, 41.1f, 43.7f, 53.0f, 59.9f, 67.7f, 73.1f};

TEST(ReverbCore, LineLengthsAndGainsAt48k) {
    const ReverbCore core = reverb_core_new(48000.0f);
    // The longest line at full size is 73.1 * 4 * 48 = 14035.2 samples, so 17280 leaves over 3000
    // samples to spare.
    for (const auto& line : core.lines) EXPECT_EQ(line.capacity(), 17280u);
    EXPECT_NEAR(core.lengths[0], 76.032f * 48.0f, 0.01f);
    EXPECT_NEAR(core.lengths[7], 187.136f * 48.0f, 0.01f);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(core.lengths[i], kBaseMs[i] * 2.56f * 48.0f, 0.01f) << i;
        EXPECT_NEAR(core.gains[i], std::pow(10.0f, -3.0f * core.lengths[i] / 48000.0f / 2.5f), 1e-6f);
    }
    EXPECT_FLOAT_EQ(core.damping, 0.3f);
    EXPECT_FLOAT_EQ(core.depth, 0.3f);
    EXPECT_FALSE(core.freeze);
}

TEST(ReverbCore, SettingsAreHeldToTheirRanges) {
    ReverbCore core = reverb_core_new(48000.0f);
    // The arguments are size, decay in seconds and damping; here they are held to 1, 60 and 0.95.
    reverb_core_set(core, 5.0f, 1000.0f, 2.0f);
    EXPECT_FLOAT_EQ(core.damping, 0.95f);
    EXPECT_NEAR(core.lengths[7], 73.1f * 4.0f * 48.0f, 0.01f);
    EXPECT_NEAR(core.lengths[0], 29.7f * 4.0f * 48.0f, 0.01f);
    EXPECT_NEAR(core.gains[0], std::pow(10.0f, -3.0f * core.lengths[0] / 48000.0f / 60.0f), 1e-6f);
    // Decay must stop at 0.1 s, since the gain formula divides by it.
    reverb_core_set(core, -1.0f, 0.0f, -1.0f);
    EXPECT_EQ(core.damping, 0.0f);
    EXPECT_NEAR(core.lengths[0], 29.7f * 0.4f * 48.0f, 0.01f);
    EXPECT_NEAR(core.gains[0], std::pow(10.0f, -3.0f * core.lengths[0] / 48000.0f / 0.1f), 1e-6f);
}

TEST(ReverbCore, ImpulseComesBackAfterTheShortestLine) {
    ReverbCore core = reverb_core_new(48000.0f);
    const int first = static_cast<int>(core.lengths[0]);  // 3649.5 samples
    float energy = 0.0f;
    for (int t = 0; t < first + 8; ++t) {
        const auto [l, r] = cinefx_tick(core, t == 0 ? 1.0f : 0.0f, t == 0 ? 1.0f : 0.0f);
        // The input at frame 0 is 1, so exact zeros here also show that the tank returns no dry
        // signal. The check stops two frames early because the line length is fractional and its
        // read position swings.
        if (t < first - 2) {
            ASSERT_EQ(l, 0.0f) << t;
            ASSERT_EQ(r, 0.0f) << t;
        }
        energy += l * l;
    }
    EXPECT_GT(energy, 0.001f);
    // Non-finite input never enters the tank.
    for (int t = 0; t < 100; ++t) {
        const auto [l, r] = cinefx_tick(core, std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity());
        EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
    }
}

std::unique_ptr<ShimmerVerb> shimmer(float rate = 48000.0f) {
    auto fx = make_effect("Shimmer Verb", rate);
    auto* s = dynamic_cast<ShimmerVerb*>(fx.get());
    EXPECT_NE(s, nullptr);
    // Ownership passes to the pointer returned below; without the release, both would delete the
    // effect.
    fx.release();
    return std::unique_ptr<ShimmerVerb>(s);
}

// The tank over a whole block reads each line's taps for a piece before
// the piece's writes; pieces are kept shorter than the nearest read, which
// short lines (a low rate, a small size) and a wide modulation bring close.
// Every case must give cinefx_tick's frames to the bit, block by block.
TEST(ReverbCore, BlockRunIsTheFrameByFrameTank) {
    struct Case {
        const char* name;
        float rate, size, decay, damping, depth;
        bool freeze;
        float feed;
    };
    // At size 0 the shortest line is 29.7 * 0.4 ms: 570 samples at 48 kHz, 47.5 at 4 kHz and 3.6
    // at 300 Hz.
    const Case cases[] = {
        {"48 kHz, the default", 48000.0f, 0.6f, 2.5f, 0.3f, 0.3f, false, 0.0f},
        {"48 kHz, smallest, wide swing", 48000.0f, 0.0f, 0.5f, 0.9f, 4.0f, false, 0.0f},
        {"swing past the shortest line", 48000.0f, 0.0f, 1.0f, 0.1f, 40.0f, false, 0.0f},
        {"4 kHz: pieces under 64 frames", 4000.0f, 0.0f, 3.0f, 0.2f, 0.3f, false, 0.5f},
        {"300 Hz: lines too short for pieces", 300.0f, 0.0f, 2.0f, 0.2f, 0.3f, false, 0.0f},
        {"frozen", 44100.0f, 0.8f, 10.0f, 0.0f, 1.0f, true, 0.0f},
        {"no swing at all", 22050.0f, 0.3f, 60.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), false, 0.2f},
    };
    // Sizes on both sides of 64, tiny blocks, and two longer than the 570-sample line, which have
    // to be split.
    const std::size_t blocks[] = {64, 1, 63, 65, 700, 2, 4096};
    for (const Case& c : cases) {
        ReverbCore tick = reverb_core_new(c.rate);
        reverb_core_set(tick, c.size, c.decay, c.damping);
        tick.depth = c.depth;
        tick.feed_compensation = c.feed;
        // Copied after the settings, so both tanks start from the same state.
        ReverbCore run = tick;
        std::uint32_t noise = 12345u;
        std::size_t frame = 0;
        for (int round = 0; round < 3; ++round)
            for (const std::size_t n : blocks) {
                std::vector<float> in(2 * n), expect(2 * n);
                for (std::size_t i = 0; i < 2 * n; ++i) {
                    // Unsigned overflow wraps by definition. The top 24 bits fit a float exactly
                    // and map to -1 up to just under 1.
                    noise = noise * 1664525u + 1013904223u;
                    // Bursts: sound for a while, then silence the tank rings into.
                    in[i] = (frame + i / 2) % 1500 < 300 ? static_cast<float>(noise >> 8) / 8388608.0f - 1.0f : 0.0f;
                }
                frame += n;
                // The reference goes first, because the block run overwrites its input.
                for (std::size_t f = 0; f < n; ++f) {
                    const auto [l, r] = cinefx_tick(tick, in[2 * f], in[2 * f + 1]);
                    expect[2 * f] = l;
                    expect[2 * f + 1] = r;
                }
                // In place, as the instruments run it.
                cinefx_run(run, in, in);
                // Compares bits, as float equality would accept -0.0 for 0.0 and reject identical
                // NaNs.
                for (std::size_t i = 0; i < 2 * n; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(expect[i]), std::bit_cast<std::uint32_t>(in[i]))
                        << c.name << ", block of " << n << ", sample " << i;
            }
        EXPECT_EQ(run.phase, tick.phase) << c.name;
        EXPECT_EQ(run.lines[3].pos, tick.lines[3].pos) << c.name;
    }
}

TEST(ShimmerVerb, ConstructionMatchesItsFirstBlock) {
    auto fx = shimmer();
    const ReverbCore& core = fx->core();
    // 86.724 is 29.7 * 2.92, read before any process call, so the constructor must already have
    // set up the core.
    EXPECT_NEAR(core.lengths[0], 86.724f * 48.0f, 0.01f);
    EXPECT_NEAR(core.lengths[7], 213.452f * 48.0f, 0.01f);
    EXPECT_NEAR(core.gains[0], std::pow(10.0f, -3.0f * core.lengths[0] / 48000.0f / 6.0628667f), 1e-6f);
    EXPECT_FLOAT_EQ(core.damping, 0.28f);
}

TEST(ShimmerVerb, ImpulseIsDryUntilPredelayAndFirstLine) {
    auto fx = shimmer();
    const std::size_t frames = 6000;
    std::vector<float> b(2 * frames, 0.0f);
    b[0] = b[1] = 1.0f;
    fx->process(b);
    EXPECT_FLOAT_EQ(b[0], 0.825f);
    EXPECT_FLOAT_EQ(b[1], 0.825f);
    // Predelay 1 + 0.03 * rate, then 86.724 ms through the shortest line.
    const std::size_t quiet_until = 1440 + 4160;
    // The wet sound is due near frame 1441 + 4162.75 = 5603.75, inside the 12 frames summed below.
    for (std::size_t f = 1; f < quiet_until; ++f) {
        ASSERT_EQ(b[2 * f], 0.0f) << f;
        ASSERT_EQ(b[2 * f + 1], 0.0f) << f;
    }
    float energy = 0.0f;
    for (std::size_t f = quiet_until; f < quiet_until + 12; ++f) energy += b[2 * f] * b[2 * f];
    EXPECT_GT(energy, 0.0f);
}

TEST(ShimmerVerb, ParametersAreHeldAndNonFiniteIgnored) {
    auto fx = shimmer();
    fx->set_param("size", 1.7f);
    EXPECT_EQ(fx->params()[1], 1.0f);
    fx->set_param("size", std::numeric_limits<float>::quiet_NaN());
    // Minus infinity is dropped, not clamped to 0, so decay keeps its 0.6.
    fx->set_param("decay", -std::numeric_limits<float>::infinity());
    EXPECT_EQ(fx->params()[1], 1.0f);
    EXPECT_EQ(fx->params()[2], 0.6f);
    // Names must match exactly, including case and spaces; an unknown one changes nothing.
    fx->set_param("Size", 0.2f);
    fx->set_param("lowcut", 0.2f);
    EXPECT_EQ(fx->params()[1], 1.0f);
    EXPECT_EQ(fx->params()[8], 0.3f);
    fx->set_param("low cut", 0.2f);
    EXPECT_EQ(fx->params()[8], 0.2f);
}

TEST(ShimmerVerb, MixZeroIsTheSafeInputAndOddSampleIsLeft) {
    auto fx = shimmer();
    fx->set_param("mix", 0.0f);
    // Three stereo frames and one spare sample. With no wet signal, the output shows the input
    // limited to 8 either way and NaN turned into 0.
    std::vector<float> b = {0.5f, -0.25f, 9.0f, -9.0f, std::numeric_limits<float>::quiet_NaN(), 0.125f, 0.75f};
    fx->process(b);
    EXPECT_EQ(b[0], 0.5f);
    EXPECT_EQ(b[1], -0.25f);
    EXPECT_EQ(b[2], 8.0f);
    EXPECT_EQ(b[3], -8.0f);
    EXPECT_EQ(b[4], 0.0f);
    EXPECT_EQ(b[5], 0.125f);
    EXPECT_EQ(b[6], 0.75f);
    std::vector<float> empty;
    fx->process(empty);
}

// Returns the mean square of the processed block. The noise restarts from the same seed on each
// call, and level 0 feeds silence, so only the tail is measured.
float block_energy(ShimmerVerb& fx, std::size_t frames, float level) {
    std::vector<float> b(2 * frames);
    std::uint32_t seed = 12345;
    for (float& v : b) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        v = level * (static_cast<float>(seed) / 4294967296.0f - 0.5f);
    }
    fx.process(b);
    float e = 0.0f;
    for (float v : b) e += v * v;
    return e / static_cast<float>(b.size());
}

TEST(ShimmerVerb, FreezeHoldsTheTail) {
    auto fx = shimmer();
    fx->set_param("decay", 0.0f);  // 0.5 s
    block_energy(*fx, 24000, 1.0f);
    fx->set_param("freeze", 1.0f);
    // Without the freeze, 2 s would be four decay times, a fall of about 240 dB, far below the
    // 1e-5 limit.
    for (int i = 0; i < 20; ++i) block_energy(*fx, 4800, 0.0f);  // 2 s of silence
    const float frozen = block_energy(*fx, 4800, 0.0f);
    EXPECT_GT(frozen, 1e-5f);
    fx->set_param("freeze", 0.0f);
    for (int i = 0; i < 40; ++i) block_energy(*fx, 4800, 0.0f);  // 4 s at a 0.5 s decay
    // A factor of 1e-6 in mean square is 60 dB.
    EXPECT_LT(block_energy(*fx, 4800, 0.0f), frozen * 1e-6f);
}

}  // namespace
}  // namespace tovu::daw
