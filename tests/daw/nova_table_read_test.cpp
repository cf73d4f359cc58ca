#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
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

// One sample of a table written from its rule: the frames either side of
// the position (clamped to 0..1) blended by its fraction, the level held to
// 8, each frame read linearly at the phase (2048 samples a cycle, wrapping).
float plain_frame_sample(const Wavetable& t, float position, std::size_t level, float phase) {
    const std::size_t F = t.frames.size();
    if (F == 0) return 0.0f;
    std::size_t i = 0;
    float blend = 0.0f;
    if (F > 1) {
        const float x = std::clamp(position, 0.0f, 1.0f) * static_cast<float>(F - 1);
        i = std::min(static_cast<std::size_t>(x), F - 2);
        blend = x - static_cast<float>(i);
    }
    const std::size_t l = std::min<std::size_t>(level, 8);
    const float p = phase * 2048.0f;
    const float fl = std::floor(p);
    const std::size_t j = static_cast<std::size_t>(static_cast<std::int64_t>(fl) & 2047);
    const float d = p - fl;
    auto read = [&](std::size_t frame) {
        const WavetableFrame& c = t.mip(frame, l);
        return c[j] + (c[(j + 1) & 2047] - c[j]) * d;
    };
    const float a = read(i);
    return blend > 0.0f ? a + blend * (read(i + 1) - a) : a;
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

// The quick floor is floor4 on every group: groups wholly at or above +0
// and under 2^23 (its truncation) and groups with one lane of any other
// kind in any place (-0, a negative, 2^23 and more, an infinity, a NaN).
TEST(ZoriTableRead, QuickLaneFloorIsTheLaneFloorOnEveryGroup) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> ordinary{0.0f, 1e-30f, std::numeric_limits<float>::denorm_min(), 0.49999997f, 0.5f,
                                      0.99999994f, 1.0f, 1.00000012f, 1.5f, 2047.99988f, 2048.0f, 8388607.5f};
    const std::vector<float> others{-0.0f, -1e-30f, -0.5f, -1.0f, 8388608.0f, 8388609.0f, 3e38f, -3e38f, inf, -inf,
                                    nan, -nan};
    std::vector<Floats4> groups;
    for (std::size_t a = 0; a < ordinary.size(); ++a)
        groups.push_back(Floats4{ordinary[a], ordinary[(a + 3) % ordinary.size()], ordinary[(a + 5) % ordinary.size()],
                                 ordinary[(a + 8) % ordinary.size()]});
    for (const float o : others)
        for (int lane = 0; lane < 4; ++lane) {
            Floats4 g{0.25f, 1.75f, 3.0f, 0.0f};
            g[lane] = o;
            groups.push_back(g);
        }
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> phase(0.0f, 1.49f), wide(-2.0f, 9e6f);
    for (int i = 0; i < 2000; ++i)
        groups.push_back(i % 2 ? Floats4{phase(rng), phase(rng), phase(rng), phase(rng)}
                               : Floats4{wide(rng), wide(rng), wide(rng), wide(rng)});
    for (const Floats4& x : groups) {
        const Floats4 want = nova_lanes::floor4(x), got = nova_lanes::floor4_quick(x);
        for (int l = 0; l < 4; ++l) EXPECT_EQ(bits_of(got[l]), bits_of(want[l])) << x[l] << " in lane " << l;
    }
}

// The pair taken once per position and level (and wavetable_frame_sample,
// which reads through it) reads as the table's rule at every phase, for positions between frames, on a frame,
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
                    const float want = plain_frame_sample(*t, pos, level, ph);
                    const float got = wavetable_pair_sample(pair, ph);
                    EXPECT_EQ(bits_of(wavetable_frame_sample(*t, pos, level, ph)), bits_of(got));
                    if (std::isnan(want)) {
                        EXPECT_TRUE(std::isnan(got));
                    } else {
                        EXPECT_EQ(bits_of(got), bits_of(want)) << t->name << " " << pos << " " << level << " " << ph;
                    }
                }
                for (int k = 0; k < 300; ++k) {
                    const float ph = static_cast<float>(k) * 0.0033f + 0.00017f * static_cast<float>(k % 7);
                    EXPECT_EQ(bits_of(wavetable_pair_sample(pair, ph)), bits_of(plain_frame_sample(*t, pos, level, ph)))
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
                    want_y[m] = plain_frame_sample(*t, pos, level, want_ph[m]);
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

namespace {

// A slot from `source` to destination `dest` at `amount` (0..1, 0.5 none).
void zori_route(TovuNova& z, int slot, std::string_view source, std::string_view dest, float amount) {
    const NovaLayout& L = nova_layout();
    static constexpr std::string_view kSources[] = {"-",  "e1", "e2",   "e3",    "e4",     "l1",    "l2",   "l3", "l4",
                                                    "r1", "r2", "vel",  "note",  "press",  "timbre", "wheel", "gate",
                                                    "m1", "m2", "m3",   "m4",    "m5",     "m6",    "m7",   "m8"};
    std::size_t src = 0;
    for (std::size_t i = 0; i < std::size(kSources); ++i)
        if (kSources[i] == source) src = i;
    std::size_t dst = L.dest_names.size();
    for (std::size_t i = 0; i < L.dest_names.size(); ++i)
        if (L.dest_names[i] == dest) dst = i;
    ASSERT_LT(dst, L.dest_names.size()) << dest;
    const std::string p = "x" + std::to_string(slot) + " ";
    z.set_param(p + "src", static_cast<float>(src) / 24.0f);
    z.set_param(p + "dst", static_cast<float>(dst) / static_cast<float>(L.dest_names.size() - 1));
    z.set_param(p + "amt", amount);
}

// A phrase with bends, pressure, glide-free retriggers and values moved
// between blocks of 256 and 61 frames, as automation moves them.
std::vector<float> zori_phrase(const std::string& preset, bool reuse) {
    TovuNova z(48000.0f);
    if (!preset.empty()) z.load_preset(preset);
    z.set_reuse_derived(reuse);
    if (preset.empty()) {
        // Every derived setting's input moving under modulation.
        z.set_param("a uni", 0.5f);
        z.set_param("b on", 1.0f);
        z.set_param("b uni", 0.2f);
        z.set_param("sub on", 1.0f);
        z.set_param("noise on", 1.0f);
        z.set_param("noise track", 0.7f);
        z.set_param("f2 on", 1.0f);
        z.set_param("f1 key", 0.6f);
        z.set_param("l1 sync", 0.0f);
        z.set_param("l2 sync", 0.0f);
        z.set_param("r1 sync", 0.0f);
        z.set_param("l1 rate", 0.6f);
        z.set_param("l2 rate", 0.7f);
        for (const char* name : {"a uni", "b uni", "sub on", "noise on", "noise track", "f2 on", "f1 key", "l1 sync",
                                 "r1 sync", "a curve", "e1 ac", "a det", "a pan", "a width"})
            EXPECT_TRUE(nova_layout().find(name).has_value()) << name;
        zori_route(z, 1, "l1", "a det", 0.8f);
        zori_route(z, 2, "l2", "a width", 0.3f);
        zori_route(z, 3, "e2", "a pan", 0.9f);
        zori_route(z, 4, "l1", "f1 cut", 0.2f);
        zori_route(z, 5, "e2", "e1 d", 0.7f);
        zori_route(z, 6, "l2", "l1 rate", 0.7f);
        zori_route(z, 7, "l1", "pitch", 0.52f);
        zori_route(z, 8, "e3", "r1 rate", 0.8f);
        zori_route(z, 9, "l2", "b fine", 0.9f);
    }
    std::vector<float> out;
    std::vector<float> block;
    for (int k = 0; k < 160; ++k) {
        if (k % 20 == 0) z.note_on(static_cast<std::uint8_t>(48 + (k / 20) * 3), 0.7f);
        if (k % 20 == 12) z.note_off(static_cast<std::uint8_t>(48 + (k / 20) * 3));
        if (k == 30) z.note_bend(51, 1.5f);
        if (k == 45) z.note_pressure(54, 0.6f);
        if (k == 50) z.set_param("a uni", 0.8f);
        if (k == 60) z.set_param("a curve", 0.7f);
        if (k == 70) z.set_param("a det", 0.6f);
        if (k == 80) z.set_param("e1 ac", 0.9f);
        if (k == 90) z.set_param("f1 key", 0.2f);
        if (k == 100) z.set_param("noise track", 0.1f);
        if (k == 110) z.set_param("l1 sync", 1.0f);
        if (k == 120) z.set_param("a pan", 0.1f);
        if (k == 130) z.set_param("a width", 0.1f);
        block.assign(2 * (k % 3 == 2 ? 61 : 256), 0.0f);
        z.render(block);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

}  // namespace

// Settings kept while their inputs hold are the ones derived afresh at every
// control update, bit for bit, for factory sounds and for a patch whose every
// kept setting's input moves (modulation, notes, bends, automation).
TEST(ZoriControl, KeptSettingsAreTheFreshOnesBitForBit) {
    for (const std::string preset : {"", "Aurora Pad", "Water Pluck", "Neon Supersaw", "Metal Mouth"}) {
        const std::vector<float> kept = zori_phrase(preset, true);
        const std::vector<float> fresh = zori_phrase(preset, false);
        ASSERT_EQ(kept.size(), fresh.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < kept.size(); ++i) differ += bits_of(kept[i]) != bits_of(fresh[i]) ? 1 : 0;
        EXPECT_EQ(differ, 0u) << "'" << preset << "'";
        float peak = 0.0f;
        for (const float x : kept) peak = std::max(peak, std::abs(x));
        EXPECT_GT(peak, 0.01f) << "'" << preset << "'";
    }
}

// A filter whose stages are taken once from g and k runs every type as the
// filter that takes them at each sample, bit for bit, states included.
// The voice loop's filter call, whose plain 12 dB low-pass runs inline, is
// nova_filter_process_prepared to the bit: every type, with and without
// drive and fat (on the edge of each too), several mixes, loud, overflowing
// and NaN input; outputs and every state.
TEST(ZoriControl, InlineLowPassIsThePreparedFilterBitForBit) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (std::uint64_t type = 0; type < 15; ++type)
        for (const float drive : {1.0f, 1.001f, 1.0011f, 2.5f})
            for (const float fat : {0.0f, 0.001f, 0.0011f, 0.4f})
                for (const float mix : {1.0f, 0.6f, 0.0f}) {
                    NovaFilterSettings s;
                    s.type = type;
                    s.g = 0.2f + 0.1f * static_cast<float>(type % 3);
                    s.k = 0.3f + 0.2f * static_cast<float>(type % 4);
                    s.drive = drive;
                    s.fat = fat;
                    s.mix = mix;
                    s.delay = 37.5f;
                    s.feedback = 0.5f;
                    s.damp = 0.7f;
                    s.ap = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
                    s.fg = {0.05f, 0.1f, 0.3f};
                    s.fw = {1.0f, 0.5f, 0.2f};
                    nova_filter_prepare(s);
                    NovaFilterState a = nova_filter_state_new(48000.0f), b = nova_filter_state_new(48000.0f);
                    for (int i = 0; i < 300; ++i) {
                        float al = u(rng) * (i == 100 ? 1e30f : 3.0f), ar = u(rng);
                        if (i == 200) ar = std::numeric_limits<float>::quiet_NaN();
                        float bl = al, br = ar;
                        nova_filter_process_prepared(s, a, al, ar);
                        nova_filter_sample(s, b, bl, br);
                        ASSERT_EQ(bits_of(al), bits_of(bl)) << type << " " << drive << " " << fat << " " << i;
                        ASSERT_EQ(bits_of(ar), bits_of(br)) << type << " " << drive << " " << fat << " " << i;
                    }
                    for (std::size_t i = 0; i < a.svf.size(); ++i) ASSERT_EQ(bits_of(a.svf[i]), bits_of(b.svf[i]));
                    for (std::size_t i = 0; i < a.ladder.size(); ++i) ASSERT_EQ(bits_of(a.ladder[i]), bits_of(b.ladder[i]));
                    for (std::size_t i = 0; i < a.phaser.size(); ++i) ASSERT_EQ(bits_of(a.phaser[i]), bits_of(b.phaser[i]));
                    EXPECT_EQ(a.index, b.index);
                }
}

TEST(ZoriControl, PreparedFilterStagesAreTheSampleBySampleOnes) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (std::uint64_t type = 0; type < 15; ++type)
        for (const float g : {0.003f, 0.2f, 1.3f, 40.0f})
            for (const float k : {0.04f, 0.2f, 1.4f, 2.0f}) {
                NovaFilterSettings s;
                s.type = type;
                s.g = g;
                s.k = k;
                s.drive = type % 3 == 0 ? 2.5f : 1.0f;
                s.fat = type % 4 == 1 ? 0.4f : 0.0f;
                s.mix = type % 5 == 2 ? 0.6f : 1.0f;
                s.delay = 37.5f;
                s.feedback = 0.5f;
                s.damp = 0.7f;
                s.ap = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
                s.fg = {0.05f, 0.1f, 0.3f};
                s.fw = {1.0f, 0.5f, 0.2f};
                nova_filter_prepare(s);
                NovaFilterState a = nova_filter_state_new(48000.0f), b = nova_filter_state_new(48000.0f);
                for (int i = 0; i < 400; ++i) {
                    float al = u(rng) * (i == 200 ? 1e30f : 1.0f), ar = u(rng);
                    float bl = al, br = ar;
                    nova_filter_process(s, a, al, ar);
                    nova_filter_process_prepared(s, b, bl, br);
                    ASSERT_EQ(bits_of(al), bits_of(bl)) << type << " " << g << " " << k << " " << i;
                    ASSERT_EQ(bits_of(ar), bits_of(br)) << type << " " << g << " " << k << " " << i;
                }
                for (std::size_t i = 0; i < a.svf.size(); ++i) ASSERT_EQ(bits_of(a.svf[i]), bits_of(b.svf[i]));
            }
}
