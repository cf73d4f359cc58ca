#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <variant>
#include <vector>

#include "daw/inst/nova.h"
#include "daw/inst/nova_layout.h"
#include "daw/inst/nova_table_read.h"
#include "daw/wavetable/nova_bank.h"

using namespace tovu::daw;

namespace {

std::uint32_t bits_of(float x) { return std::bit_cast<std::uint32_t>(x); }

// A table of one frame, one of many frames from the bank, and one without
// frames.
std::vector<WavetablePtr> read_tables() {
    std::vector<WavetablePtr> t{nova_bank_table(0), nova_bank_table(7), nova_bank_table(40)};
    WavetableFrame one(2048);
    for (std::size_t i = 0; i < one.size(); ++i) one[i] = std::sin(0.0030679616f * static_cast<float>(i)) + 0.2f;
    auto built = wavetable_from_samples(std::vector<WavetableFrame>{one}, "one");
    EXPECT_TRUE(std::holds_alternative<Wavetable>(built));
    t.push_back(std::make_shared<const Wavetable>(std::get<Wavetable>(std::move(built))));
    t.push_back(std::make_shared<const Wavetable>());
    return t;
}

// Phases a copy can hold after its wrap, and some it cannot.
std::vector<float> edge_phases() {
    return {0.0f,    -0.0f,      1.0f,     0.99999994f, 0.5f,  1e-30f, 0.00048828125f, 0.25f + 1e-7f,
            -0.25f,  -1e-9f,     1.75f,    8388608.0f,  -3e9f, std::numeric_limits<float>::quiet_NaN(),
            0.9995f, 2047.5f / 2048.0f};
}

}  // namespace

TEST(ZoriTableRead, LaneFloorIsTheLibraryFloor) {
    std::vector<float> xs{0.0f,       -0.0f,       0.5f,       -0.5f,        1.0f,         -1.0f,
                          1e-30f,     -1e-30f,     2.5f,       -2.5f,        8388607.5f,   -8388607.5f,
                          8388608.0f, -8388608.0f, 1e10f,      -1e10f,       3e38f,        -3e38f,
                          0.99999994f, -0.99999994f, 2147483520.0f, -2147483648.0f,
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3000.0f, 3000.0f);
    for (int i = 0; i < 4000; ++i) xs.push_back(u(rng));
    while (xs.size() % 4) xs.push_back(0.75f);
    for (std::size_t k = 0; k < xs.size(); k += 4) {
        const Floats4 x{xs[k], xs[k + 1], xs[k + 2], xs[k + 3]};
        const Floats4 f = nova_lanes::floor4(x);
        for (int l = 0; l < 4; ++l) {
            const float want = std::floor(xs[k + l]);
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(f[l])) << xs[k + l];
            } else {
                EXPECT_EQ(bits_of(f[l]), bits_of(want)) << xs[k + l];
            }
        }
    }
}

// The pair taken once per position and level reads as the sample-by-sample
// frame read at every phase, for positions between frames, on a frame,
// outside 0..1, and every level including those past the last.
TEST(ZoriTableRead, FramePairReadsAsTheFrameSample) {
    const auto tables = read_tables();
    for (const WavetablePtr& t : tables) {
        const std::size_t F = t->frames.size();
        std::vector<float> positions{-0.5f, 0.0f, 0.3f, 0.5f, 0.999f, 1.0f, 1.5f, 1e-8f};
        if (F > 1)
            for (std::size_t i = 0; i < F; ++i) positions.push_back(static_cast<float>(i) / static_cast<float>(F - 1));
        for (const float pos : positions)
            for (std::size_t level = 0; level < 11; ++level) {
                const WavetableFramePair pair = wavetable_frame_pair(*t, pos, level);
                for (float ph : edge_phases()) {
                    const float want = wavetable_frame_sample(*t, pos, level, ph);
                    const float got = wavetable_pair_sample(pair, ph);
                    if (std::isnan(want)) {
                        EXPECT_TRUE(std::isnan(got));
                    } else {
                        EXPECT_EQ(bits_of(got), bits_of(want)) << t->name << " " << pos << " " << level << " " << ph;
                    }
                }
                for (int k = 0; k < 300; ++k) {
                    const float ph = static_cast<float>(k) * 0.0033f + 0.00017f * static_cast<float>(k % 7);
                    EXPECT_EQ(bits_of(wavetable_pair_sample(pair, ph)), bits_of(wavetable_frame_sample(*t, pos, level, ph)))
                        << t->name << " " << pos << " " << level << " " << ph;
                }
            }
    }
}

// Copies stepped four at a time are the copy-by-copy step and read: each
// phase wraps to phase - floor(phase) and reads the frame sample there, for
// 1 to 16 copies, increments of either sign and wraps that land on 1.0,
// -0 and values no wrap can bring back; phases past the copies stay put.
TEST(ZoriTableRead, UnisonCopiesInLanesAreTheCopyByCopyRead) {
    const auto tables = read_tables();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), step(-0.49f, 0.49f);
    const std::vector<float> edges = edge_phases();
    for (const WavetablePtr& t : tables)
        for (std::size_t count = 1; count <= 16; ++count)
            for (int round = 0; round < 40; ++round) {
                const float pos = round % 5 == 0 ? 0.0f : unit(rng);
                const std::size_t level = static_cast<std::size_t>(round % 10);
                std::array<float, 16> inc{}, phases{};
                for (std::size_t m = 0; m < 16; ++m) {
                    inc[m] = step(rng);
                    phases[m] = unit(rng);
                }
                if (round % 4 == 1)
                    for (std::size_t m = 0; m < 16; ++m) phases[m] = edges[(m + static_cast<std::size_t>(round)) % edges.size()];
                if (round % 4 == 2)
                    for (std::size_t m = 0; m < 16; ++m) {
                        phases[m] = m % 2 ? -0.0f : 0.0f;
                        inc[m] = m % 3 ? -0.0f : -1e-9f;
                    }
                std::array<float, 16> want_ph = phases, want_y{};
                for (std::size_t m = 0; m < count; ++m) {
                    const float x = want_ph[m] + inc[m];
                    want_ph[m] = x - std::floor(x);
                    want_y[m] = wavetable_frame_sample(*t, pos, level, want_ph[m]);
                }
                std::array<float, 16> got_ph = phases;
                alignas(16) float got_y[16];
                nova_unison_plain(wavetable_frame_pair(*t, pos, level), inc.data(), got_ph.data(), count, got_y);
                for (std::size_t m = 0; m < 16; ++m) {
                    if (std::isnan(want_ph[m])) {
                        EXPECT_TRUE(std::isnan(got_ph[m]));
                    } else {
                        EXPECT_EQ(bits_of(got_ph[m]), bits_of(want_ph[m])) << count << " " << m;
                    }
                }
                for (std::size_t m = 0; m < count; ++m) {
                    if (std::isnan(want_y[m])) {
                        EXPECT_TRUE(std::isnan(got_y[m]));
                    } else {
                        EXPECT_EQ(bits_of(got_y[m]), bits_of(want_y[m])) << t->name << " " << count << " " << m;
                    }
                }
            }
}

// The voice takes the lanes only where no warp acts: a warp at amount 0
// sounds as no warp (where it leaves the rate as it is), and each warp at
// half amount sounds otherwise.
TEST(ZoriTableRead, OnlyUnwarpedOscillatorsTakeTheLanes) {
    const NovaLayout& L = nova_layout();
    auto render = [&](float warp_type, float amount) {
        TovuNova z(48000.0f);
        z.set_param("a uni", 0.4f);
        z.set_param("b on", 1.0f);
        z.set_param("a fm src", 0.25f);
        EXPECT_TRUE(L.find("a w1 type") && L.find("a w1 amt") && L.find("a fm src"));
        z.set_param("a w1 type", warp_type);
        z.set_param("a w1 amt", amount);
        z.note_on(57, 0.8f);
        std::vector<float> out(2 * 4096, 0.0f);
        for (std::size_t at = 0; at < 4096; at += 256) z.render(std::span<float>(out.data() + 2 * at, 512));
        return out;
    };
    const std::vector<float> plain = render(0.0f, 0.0f);
    for (int w = 1; w < 15; ++w) {
        const float type = static_cast<float>(w) / 14.0f;
        const std::vector<float> none = render(type, 0.0f);
        // These warps run the oscillators at twice the rate whatever their amount.
        const bool doubled = w == 1 || w == 4 || w == 8 || w == 9 || w == 10 || w == 11 || w == 12 || w == 14;
        if (!doubled) {
            EXPECT_EQ(none, plain) << "warp " << w << " at amount 0";
        }
        EXPECT_NE(render(type, 0.5f), none) << "warp " << w << " at half amount";
    }
}
