// Rodiv E's vowel formants stepped with the main filters, and the pitch
// envelope's factors: each against the form it stands for, to the bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "daw/inst/synth_x.h"
#include "daw/inst/synth_x_detail.h"
#include "daw/inst/synth_x_filter.h"
#include "daw/inst/synth_x_pitch_env.h"

namespace tovu::daw {
namespace {

std::uint32_t bits_of(float x) { return std::bit_cast<std::uint32_t>(x); }

TEST(SynthXFormant, BesideTheMainFiltersIsEachVoiceAloneThenTheFiltersToTheBit) {
    // formant_run voice by voice on the input rows, then the main filters
    // four groups at a time, as the render took them, against the formants
    // stepped in the filters' frame loop: groups of one to eight, voices
    // silent (no frames), ending mid-chunk at different frames or sounding
    // it all, each mode, the state carried over chunks; groups all
    // low-pass (the low-pass-only form), and chunks where every voice
    // sounds all of it or none at a still control, its groups held (maps
    // read from frame 0 alone). The rows, the filters' states and the
    // formants' caches must be the same bits.
    namespace sx = synth_x_detail;
    constexpr std::size_t kChunk = SynthXScratch::kChunk, kLanes = SynthXScratch::kLanes;
    constexpr std::size_t kVoices = SynthXScratch::kVoices;
    struct Case {
        int groups;
        std::vector<std::size_t> frames;  // per voice, for odd chunks (even ones: every voice all of it)
        float amount, f1, f2, rate;
        bool low_only = false, held = false;
    };
    const std::vector<Case> cases = {
        {1, {64, 0}, 0.85f, 600.0f, 1040.0f, 48000.0f},
        {1, {0, 37}, 0.15f, 300.0f, 870.0f, 44100.0f},
        {2, {64, 0, 0, 23}, 1.0f, 270.0f, 2290.0f, 48000.0f},
        {3, {5, 64, 0, 0, 64, 41}, 0.5f, 730.0f, 1090.0f, 96000.0f},
        {5, {64, 1, 0, 0, 17, 17, 63, 0, 0, 64}, 0.85f, 570.0f, 840.0f, 48000.0f},
        {8, {64, 64, 30, 0, 64, 2, 0, 0, 64, 64, 64, 64, 9, 50, 0, 64}, 0.3f, 440.0f, 1020.0f, 22050.0f},
        {3, {5, 64, 0, 0, 64, 41}, 0.5f, 730.0f, 1090.0f, 96000.0f, true, false},
        {5, {64, 1, 0, 0, 17, 17, 63, 0, 0, 64}, 0.85f, 570.0f, 840.0f, 48000.0f, false, true},
        {4, {64, 0, 64, 64, 0, 0, 64, 17}, 0.6f, 390.0f, 1900.0f, 44100.0f, true, true},
    };
    std::uint32_t seed = 91;
    auto uniform = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed) / 4294967296.0f;
    };
    for (std::size_t ci = 0; ci < cases.size(); ++ci) {
        const Case& k = cases[ci];
        const int voices = 2 * k.groups;
        const sx::FormantMaps maps = sx::formant_maps(k.f1, k.f2, k.rate, k.amount);
        std::vector<sx::FilterGroup> plain(static_cast<std::size_t>(k.groups));
        for (int g = 0; g < k.groups; ++g) {
            sx::FilterGroup& fg = plain[g];
            fg.first_voice = 2 * g;
            fg.low = fg.band = Floats4{};
            const std::int32_t a = k.low_only ? -1 : -(g % 3 == 0), b = k.low_only ? -1 : -(g % 3 == 1);
            fg.want_low = Ints4{a, a, b, b};
            fg.want_band = k.low_only ? Ints4{} : Ints4{b, b, 0, 0};
            fg.want_high = ~(fg.want_low | fg.want_band);
            fg.high = !k.low_only && g % 2 == 0;
        }
        std::vector<sx::FilterGroup> beside = plain;
        std::vector<SynthXFilter> plain_f(4 * kVoices), beside_f(4 * kVoices);
        for (int chunk = 0; chunk < 12; ++chunk) {
            std::vector<std::size_t> frames(kVoices, 0);
            std::size_t top = 0;
            for (int i = 0; i < voices; ++i) {
                frames[i] = chunk % 2 == 1 ? k.frames[i] : (k.frames[i] > 0 ? kChunk : 0);
                top = std::max(top, frames[i]);
            }
            if (top == 0) continue;
            // Even chunks: every voice sounds all of it or none.
            const bool held = k.held && chunk % 2 == 0;
            std::vector<float> x(kChunk * kLanes, 0.0f), map(kChunk * kVoices * 4, 0.0f),
                high(kChunk * kVoices * 4, 0.0f);
            for (int i = 0; i < voices; ++i) {
                const float damping = 0.3f + 0.2f * static_cast<float>(i % 5);
                for (std::size_t fr = 0; fr < frames[i]; fr += 4) {
                    float cc[4], c[4];
                    for (int j = 0; j < 4; ++j)
                        cc[j] = held ? 0.25f + 0.07f * static_cast<float>(i) : 0.2f + 0.6f * uniform();
                    ASSERT_TRUE(sx::moving_filter_coeffs4(cc, c, k.rate));
                    Floats4 cv;
                    __builtin_memcpy(&cv, c, sizeof cv);
                    sx::filter_maps4(cv, damping, &map[(fr * kVoices + i) * 4], kVoices * 4,
                                     &high[(fr * kVoices + i) * 4]);
                }
                for (std::size_t fr = frames[i]; fr < kChunk; ++fr)
                    for (int e = 0; e < 4; ++e) map[(fr * kVoices + i) * 4 + e] = high[(fr * kVoices + i) * 4 + e] = 0.0f;
                for (std::size_t fr = 0; fr < frames[i]; ++fr) {
                    x[fr * kLanes + 2 * i] = 2.0f * uniform() - 1.0f;
                    x[fr * kLanes + 2 * i + 1] = 2.0f * uniform() - 1.0f;
                }
            }
            // Voice by voice, then the filters.
            std::vector<float> xf = x, y_plain(kChunk * kLanes, 0.0f), y_beside(kChunk * kLanes, 0.0f);
            for (int i = 0; i < voices; ++i) {
                if (frames[i] == 0) continue;
                float l[kChunk], r[kChunk];
                for (std::size_t fr = 0; fr < frames[i]; ++fr) {
                    l[fr] = xf[fr * kLanes + 2 * i];
                    r[fr] = xf[fr * kLanes + 2 * i + 1];
                }
                sx::formant_run(&plain_f[4 * i], k.f1, k.f2, k.rate, k.amount, frames[i], l, r);
                for (std::size_t fr = 0; fr < frames[i]; ++fr) {
                    xf[fr * kLanes + 2 * i] = l[fr];
                    xf[fr * kLanes + 2 * i + 1] = r[fr];
                }
            }
            std::vector<sx::FilterGroup> act_plain, act_beside;
            std::vector<int> which;
            for (int g = 0; g < k.groups; ++g)
                if (frames[2 * g] > 0 || frames[2 * g + 1] > 0) {
                    act_plain.push_back(plain[g]);
                    act_beside.push_back(beside[g]);
                    which.push_back(g);
                }
            for (std::size_t g = 0; g < act_plain.size();) {
                const std::size_t batch = std::min<std::size_t>(4, act_plain.size() - g);
                sx::FilterGroup* gs = act_plain.data() + g;
                const float* xs = xf.data();
                switch (batch) {
                    case 4: sx::run_filter_maps<4>(gs, top, xs, y_plain.data(), kLanes, map.data(), high.data(), kVoices); break;
                    case 3: sx::run_filter_maps<3>(gs, top, xs, y_plain.data(), kLanes, map.data(), high.data(), kVoices); break;
                    case 2: sx::run_filter_maps<2>(gs, top, xs, y_plain.data(), kLanes, map.data(), high.data(), kVoices); break;
                    default: sx::run_filter_maps<1>(gs, top, xs, y_plain.data(), kLanes, map.data(), high.data(), kVoices); break;
                }
                g += batch;
            }
            // Beside them.
            SynthXFilter* formants[kVoices];
            for (std::size_t i = 0; i < kVoices; ++i) formants[i] = &beside_f[4 * i];
            // Held groups read frame 0's maps alone.
            std::vector<float> first_map = map, first_high = high;
            if (held)
                for (std::size_t fr = 1; fr < kChunk; ++fr)
                    for (std::size_t e = 0; e < kVoices * 4; ++e)
                        first_map[fr * kVoices * 4 + e] = first_high[fr * kVoices * 4 + e] = -7.0f;
            sx::formants_and_filter_maps(act_beside.data(), act_beside.size(), held ? act_beside.size() : 0, top,
                                         frames.data(), formants, maps, x.data(), y_beside.data(), kLanes,
                                         first_map.data(), first_high.data(), kVoices);
            for (int i = 0; i < voices; ++i)
                for (std::size_t fr = 0; fr < frames[i]; ++fr)
                    for (std::size_t side = 0; side < 2; ++side) {
                        const std::size_t at = fr * kLanes + 2 * static_cast<std::size_t>(i) + side;
                        ASSERT_EQ(bits_of(y_beside[at]), bits_of(y_plain[at]))
                            << "case " << ci << " chunk " << chunk << " voice " << i << " frame " << fr;
                    }
            for (std::size_t a = 0; a < which.size(); ++a) {
                const int g = which[a];
                for (int j = 0; j < 4; ++j) {
                    ASSERT_EQ(bits_of(act_beside[a].low[j]), bits_of(act_plain[a].low[j])) << ci << " " << g << " " << j;
                    ASSERT_EQ(bits_of(act_beside[a].band[j]), bits_of(act_plain[a].band[j])) << ci << " " << g << " " << j;
                }
                plain[g] = act_plain[a];
                beside[g] = act_beside[a];
            }
            for (std::size_t f = 0; f < plain_f.size(); ++f) {
                ASSERT_EQ(bits_of(beside_f[f].low), bits_of(plain_f[f].low)) << ci << " " << chunk << " " << f;
                ASSERT_EQ(bits_of(beside_f[f].band), bits_of(plain_f[f].band)) << ci << " " << chunk << " " << f;
                ASSERT_EQ(bits_of(beside_f[f].cached_cutoff), bits_of(plain_f[f].cached_cutoff)) << ci << " " << f;
                ASSERT_EQ(bits_of(beside_f[f].cached_rate), bits_of(plain_f[f].cached_rate)) << ci << " " << f;
                ASSERT_EQ(bits_of(beside_f[f].coeff), bits_of(plain_f[f].coeff)) << ci << " " << f;
            }
        }
    }
}

TEST(SynthXPitchEnv, Exp2fRowsAreExp2fToTheBit) {
    // Every 509th float below 128 in size of either sign (with -0, the
    // smallest and largest of each binade near the ends), the range's edges
    // and values past them, which take the library's own special cases;
    // row lengths that are not a whole number of fours.
    std::vector<float> x;
    for (std::uint32_t b = 0; b < 0x43000000u; b += 509) {
        x.push_back(std::bit_cast<float>(b));
        x.push_back(-std::bit_cast<float>(b));
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {0.0f, -0.0f, 1e-45f, -1e-45f, 0x1p-126f, 127.99999f, -127.99999f, 128.0f, -128.0f, 150.0f, -150.0f,
                    -149.5f, 1e30f, -1e30f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 0.5f, -0.5f,
                    1.0f / 64.0f, -1.0f / 64.0f, 0x1p-25f, -0x1p-25f})
        x.push_back(v);
    for (std::size_t n : {x.size(), std::size_t{1}, std::size_t{3}, std::size_t{6}, std::size_t{65}}) {
        std::vector<float> y(n, 7.0f);
        synth_x_detail::exp2f_rows(x.data() + (x.size() - n), n, y.data());
        for (std::size_t i = 0; i < n; ++i) {
            const float v = x[x.size() - n + i];
            ASSERT_EQ(bits_of(y[i]), bits_of(std::exp2(v))) << std::hexfloat << v;
        }
    }
}

TEST(SynthXPitchEnv, ASpentEnvelopeMovesNoLaterPitch) {
    // From the frame the check calls the envelope spent, the level's every
    // later factor is exactly 1 (so the pitch is the envelope-free one); the
    // check stays true once it is, and comes before the level reaches 0.
    struct Case {
        float coeff, depth;
    };
    const std::vector<Case> cases = {
        {std::exp(-1.0f / (48000.0f * 0.0415f)), 3.84f},   {std::exp(-1.0f / (48000.0f * 0.004f)), -24.0f},
        {std::exp(-1.0f / (44100.0f * 0.6040f)), 24.0f},   {std::exp(-1.0f / (96000.0f * 0.01f)), 0.48f},
        {std::exp(-1.0f / (22050.0f * 0.1f)), -0.0001f},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const Case& k = cases[c];
        float level = 1.0f;
        bool spent = false;
        std::size_t fr = 0;
        for (; fr < 4000000 && level > 0.0f; ++fr) {
            const bool now = synth_x_detail::pitch_env_spent(level, k.coeff, k.depth);
            ASSERT_TRUE(now || !spent) << c << " frame " << fr;
            spent = now;
            level *= k.coeff;
            if (spent) {
                ASSERT_EQ(bits_of(std::exp2(level * k.depth / 12.0f)), bits_of(1.0f)) << c << " frame " << fr;
            }
        }
        EXPECT_TRUE(spent) << c;
        EXPECT_EQ(synth_x_detail::pitch_env_run(1.0f, k.coeff, fr), level) << c;
    }
}

}  // namespace
}  // namespace tovu::daw
