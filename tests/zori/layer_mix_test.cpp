/*
 * Checks the mixing numbers chosen for each layer: ducking, the extra top layer, low cuts, pump
 * amount and tempo. The functions take a role or preset with a genre or song context and return
 * stored control values, so the expected numbers repeat the conversion from seconds or hertz. An
 * empty optional means that the layer gets no such treatment, which several checks ask for.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "zori/layer_mix.h"

namespace z = tovu::zori;

namespace {

// Returns the first value stored under the name. A missing name records a failure and gives NAN,
// which no later comparison accepts.
float setting(const z::Settings& s, std::string_view name) {
    for (const auto& [n, v] : s)
        if (n == name) return v;
    ADD_FAILURE() << "no " << name;
    return NAN;
}

z::NovaSongContext ctx_of(const char* genre, double tempo, float pump = 0.0f) {
    z::NovaSongContext c;
    c.genre = genre;
    c.tempo = tempo;
    c.pump = pump;
    return c;
}

}  // namespace

TEST(ZoriMix, DuckSettings) {
    const auto pad = z::nova_duck_settings("pad", 0, ctx_of("house", 120));
    ASSERT_TRUE(pad);
    ASSERT_EQ(pad->size(), 5u);
    EXPECT_EQ((*pad)[0].first, "depth");
    EXPECT_EQ((*pad)[4].first, "curve");
    EXPECT_NEAR(setting(*pad, "depth"), 0.4f, 1e-6);
    EXPECT_NEAR(setting(*pad, "hold"), 0.2f, 1e-6);
    // The stored release is a square root: seconds = 0.03 + 1.17 * v * v. A release of 0.21 s
    // therefore gives sqrt(0.18 / 1.17), about 0.392.
    EXPECT_NEAR(setting(*pad, "release"), std::sqrt(0.18f / 1.17f), 1e-5);
    EXPECT_NEAR(setting(*pad, "attack"), 0.2958040f, 1e-7);
    EXPECT_FLOAT_EQ(setting(*pad, "curve"), 0.35f);
    const auto lead = z::nova_duck_settings("lead", 0, ctx_of("edm", 300));
    // Tempo 300 is held to 220 here, so a beat lasts 0.2727 s and the release is 0.1023 - 0.02 =
    // 0.0823 s.
    const float r = 0.375f * (60.0f / 220.0f) - 0.02f;
    EXPECT_NEAR(setting(*lead, "release"), std::sqrt((r - 0.03f) / 1.17f), 1e-5);
    // A NAN tempo counts as 120, where a beat lasts 0.5 s.
    EXPECT_NEAR(setting(*z::nova_duck_settings("lead", 0, ctx_of("edm", NAN)), "release"),
                std::sqrt((0.375f * 0.5f - 0.02f - 0.03f) / 1.17f), 1e-5);
    EXPECT_FALSE(z::nova_duck_settings("pluck", 0, ctx_of("trap", 140)));
    EXPECT_NEAR(setting(*z::nova_duck_settings("pluck", 2, ctx_of("trap", 140)), "depth"), 10.0f * 0.5f / 30.0f, 1e-6);
    EXPECT_TRUE(z::nova_duck_settings("bass", 0, ctx_of("hyperpop", 140)));
    EXPECT_FALSE(z::nova_duck_settings("chord", 0, ctx_of("ambient", 90)));
    EXPECT_FALSE(z::nova_duck_settings("fx", 0, ctx_of("edm", 128)));
    // A short release never goes under 40 ms.
    EXPECT_NEAR(setting(*z::nova_duck_settings("bass", 0, ctx_of("edm", 220)), "release"),
                std::sqrt(std::max(0.25f * 60.0f / 220.0f - 0.02f, 0.04f) - 0.03f) / std::sqrt(1.17f), 1e-5);
}

TEST(ZoriMix, TopLayerAndLowCuts) {
    EXPECT_TRUE(z::wants_top_layer(*tovu::daw::nova_preset_named("Hungry Zarad"), "dubstep"));
    EXPECT_FALSE(z::wants_top_layer(*tovu::daw::nova_preset_named("Hungry Zarad"), "edm"));
    EXPECT_FALSE(z::wants_top_layer(*tovu::daw::nova_preset_named("Classic Reese"), "drum and bass"));
    EXPECT_NEAR(setting(z::top_layer_overrides(0.2f, ctx_of("dubstep", 140, 1.0f)), "dist drive"), 0.6f, 1e-6);
    EXPECT_NEAR(setting(z::top_layer_overrides(0.8f, ctx_of("dubstep", 140, 1.0f)), "dist drive"), 0.9f, 1e-6);
    EXPECT_EQ(z::top_layer_overrides(0.5f, ctx_of("edm", 128)).size(), 6u);

    tovu::daw::NovaPreset pad;
    pad.role = "pad";
    pad.range_low = 36;
    auto cut = z::nova_low_cut(pad, 0, "edm");
    ASSERT_TRUE(cut);
    EXPECT_FLOAT_EQ(cut->first, 0.5625f);
    // Key 36 sounds at 65.406 Hz and the cut lies at 0.7 of that, about 45.8 Hz.
    EXPECT_NEAR(cut->second, 0.7f * 65.406f, 0.01f);
    tovu::daw::NovaPreset lead;
    lead.role = "lead";
    lead.range_low = 60;
    // Key 60 would give 0.7 * 261.6 = 183 Hz, so an upper limit decides here: 170 in this case,
    // 110 in the next.
    EXPECT_FLOAT_EQ(z::nova_low_cut(lead, 4, "edm")->second, 170.0f);
    EXPECT_FLOAT_EQ(z::nova_low_cut(lead, 0, "pop")->second, 110.0f);
    lead.range_low = 10;
    // Key 10 would put the cut near 10 Hz; the lower limit lifts it to 40.
    EXPECT_FLOAT_EQ(z::nova_low_cut(lead, 0, "edm")->second, 40.0f);
    tovu::daw::NovaPreset bass;
    bass.role = "bass";
    bass.name = "Hungry Zarad";
    EXPECT_FALSE(z::nova_low_cut(bass, 0, "edm"));
    EXPECT_EQ(z::nova_low_cut(bass, 1, "edm"), (std::pair{0.8125f, 120.0f}));
    bass.name = "Brostep Roar";
    EXPECT_EQ(z::nova_low_cut(bass, 1, "edm"), (std::pair{0.8125f, 95.0f}));
    EXPECT_EQ(z::nova_low_cut(bass, 2, "edm"), (std::pair{0.9375f, 140.0f}));
    EXPECT_EQ(z::nova_low_cut(bass, 3, "edm"), (std::pair{0.8125f, 600.0f}));
    // The scale is log2(f / 20) / 10, ten octaves from 20 to 20480 Hz. Values below it and NAN end
    // at 0.
    EXPECT_NEAR(z::eq_frequency_value(95.0f), std::log2(4.75f) / 10.0f, 1e-6);
    EXPECT_EQ(z::eq_frequency_value(20.0f), 0.0f);
    EXPECT_EQ(z::eq_frequency_value(20480.0f), 1.0f);
    EXPECT_EQ(z::eq_frequency_value(5.0f), 0.0f);
    EXPECT_EQ(z::eq_frequency_value(NAN), 0.0f);
}

TEST(ZoriMix, PumpAndTempo) {
    // Pump amounts are divided by 0.85, so 0.6 becomes about 0.706.
    EXPECT_NEAR(z::genre_pump("edm"), 0.6f / 0.85f, 1e-6);  // a Zori genre without a pump of its own
    EXPECT_FLOAT_EQ(z::genre_pump("dubstep"), 1.0f);
    EXPECT_FLOAT_EQ(z::genre_pump("rock"), 0.0f);
    EXPECT_NEAR(z::genre_pump("lofi"), 0.25f / 0.85f, 1e-6);
    for (double t : {0.0, 30.0, double(NAN), double(INFINITY)}) EXPECT_EQ(z::context_tempo(t), 120.0) << t;
    // The lower bound is exclusive: 30 falls back to 120 while 30.5 is kept.
    EXPECT_EQ(z::context_tempo(30.5), 30.5);
}
