// The bass synth: its patch rules (names, defaults, owned pairs, depth
// encoding, the style generator), voices and expression, the wavetable
// commands and queries, the display curves, the built-in tables, the LFO
// clock, the factory bank with its effect chains, and every factory preset
// played through the engine: finite, below full scale, audible, distinct
// and the same bits for any number of render workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "audio_check.h"
#include "daw/dsp/dsp_pool.h"
#include "daw/engine/render.h"
#include "daw/inst/instrument_factory.h"
#include "daw/inst/param_names.h"
#include "daw/inst/preset_names.h"
#include "daw/inst/zarad.h"
#include "daw/patch/gm_bank.h"
#include "daw/patch/preset_fx_table.h"
#include "daw/project/convert.h"
#include "daw/project/load.h"
#include "engine_fixtures.h"
#include "signal_check.h"
#include "test_files.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;
using test::kNaN;
using test::kRate;

std::span<const BankPreset> zr_bank() {
    static const bool once = [] {
        set_instruments_folder(fs::path(TOVU_SOURCE_DIR) / "instruments");
        return true;
    }();
    (void)once;
    return growl_factory_bank();
}

float zr_get(const Zarad& z, std::string_view name) { return z.get_param(name).value_or(-1.0f); }

std::vector<float> zr_render(Zarad& z, std::size_t frames, std::size_t block = 256) {
    std::vector<float> out(2 * frames, 0.0f);
    for (std::size_t at = 0; at < frames; at += block) {
        const std::size_t n = std::min(block, frames - at);
        z.render(std::span<float>(out.data() + 2 * at, 2 * n));
    }
    return out;
}

TEST(Zarad, NamesDefaultsAndOwnedPairs) {
    Zarad z(kRate);
    const ParamViews p = z.params();
    ASSERT_EQ(p.size(), 287u);
    EXPECT_EQ(p[0].name, "table");
    EXPECT_EQ(p[113].name, "m l1p");
    EXPECT_EQ(p[224].name, "m whly");
    EXPECT_EQ(p[282].name, "user");
    EXPECT_EQ(p[286].name, "l4 div");
    const std::pair<const char*, float> defaults[] = {
        {"detn", 0.2f},  {"b rat", 1.0f / 7.0f}, {"tempo", 4.0f / 7.0f}, {"l3 len", 0.2f}, {"l4 loop", 1.0f},
        {"m envf", 0.5f}, {"t s0", 0.0f},        {"t s7", 1.0f},         {"fm r3", 0.2f},  {"fm r4", 1.0f / 15.0f},
        {"table", 0.0f}, {"amp s", 1.0f},        {"env s", 0.0f},        {"c fb", 0.8f},   {"fm idx", 0.5f},
    };
    for (const auto& [name, value] : defaults) EXPECT_FLOAT_EQ(zr_get(z, name), value) << name;
    // A fresh instrument owns the 33 main values and the LFO headers.
    const OwnedParams owned = z.params_owned();
    EXPECT_EQ(owned.size(), 49u);
    // Values are clamped; non-finite values, unknown names and the bend
    // range are ignored.
    z.set_param("cut", 1.7f);
    z.set_param("res", kNaN);
    z.set_param("nope", 0.3f);
    z.set_param("bend range", 0.1f);
    EXPECT_EQ(zr_get(z, "cut"), 1.0f);
    EXPECT_FLOAT_EQ(zr_get(z, "res"), 0.3f);
    EXPECT_FALSE(z.get_param("nope"));
    // Points, depths and tail values join the owned list once they differ.
    z.set_param("l2 p3", 0.4f);
    z.set_param("m l1c", 0.75f);
    z.set_param("comb", 0.3f);
    const OwnedParams more = z.params_owned();
    EXPECT_EQ(more.size(), 49u + 16u + 2u);
    Zarad copy(kRate);
    copy.set_params(more);
    for (std::size_t i = 0; i < kGrowlParams; ++i) EXPECT_EQ(copy.param(i), z.param(i)) << i;
    copy.set_params(owned);
    EXPECT_EQ(copy.params_owned(), owned);
}

// The voice's DC blocker runs after the amplifier, v - v_prev + 0.9995 x
// out_prev, so a note of 8 Hz keeps most of its level; the output stage's
// two-stage 10 Hz blocker follows. With the main sources silent and every
// output effect off, a sine sub at two keys shows both: the level of the
// low note against a note far above the cut-offs is the product of the
// blockers' gains.
TEST(Zarad, VoiceDcBlockerLeavesLowNotesWhole) {
    const auto level_of = [](std::uint8_t key) {
        Zarad z(kRate);
        for (const auto& [name, value] : std::initializer_list<std::pair<const char*, float>>{
                 {"nois", 0.0f}, {"b lvl", 0.0f}, {"ftype", 0.5f}, {"cut", 1.0f}, {"sub", 0.5f},
                 {"sub oct", 1.0f}, {"sub sat", 0.0f}, {"ott", 0.0f}, {"wide", 0.0f}, {"dely", 0.0f},
                 {"verb", 0.0f}, {"air", 0.0f}, {"tilt", 0.5f}, {"s width", 0.5f}, {"mono lo", 0.0f},
                 {"amp s", 1.0f}})
            z.set_param(name, value);
        z.note_on(key, 1.0f);
        const std::vector<float> out = zr_render(z, 3 * 48000);
        return test::rms(std::span<const float>(out).subspan(2 * 48000));
    };
    const double out_pole = 1.0 - 2.0 * 3.14159265358979 * 10.0 / kRate;
    const auto gain = [&](double hz) {
        return test::dc_blocker_gain(hz, 0.9995) * std::pow(test::dc_blocker_gain(hz, out_pole), 2.0);
    };
    const double hz0 = 440.0 * std::exp2(-69.0 / 12.0), hz36 = 440.0 * std::exp2((36.0 - 69.0) / 12.0);
    EXPECT_NEAR(level_of(0) / level_of(36), gain(hz0) / gain(hz36), 0.02);
}

TEST(Zarad, DepthSteps) {
    struct Case {
        const char* name;
        float value;
        std::size_t at;  // source-major index
        float depth;
    };
    const Case cases[] = {
        {"m l1p", 0.5f, 0, 0.0f},          {"m l1p", 0.5625f, 0, 50.0f},   {"m l1p", 0.4375f, 0, -50.0f},
        {"m l2c", 1.0f, 16 + 3, 6000.0f},  {"m l2c", 0.0f, 16 + 3, -6000.0f}, {"m envq", 0.75f, 64 + 4, 4.0f},
        {"m vels", 0.875f, 80 + 12, 200.0f}, {"m whly", 0.625f, 96 + 15, 0.1f}, {"m l3r", 0.25f, 32 + 9, -600.0f},
        {"m l4d", 0.375f, 48 + 6, -3.0f},
    };
    for (const Case& c : cases) {
        Zarad z(kRate);
        z.set_param(c.name, c.value);
        EXPECT_TRUE(z.matrix_dirty()) << c.name;
        std::vector<float> block(64, 0.0f);
        z.render(block);
        EXPECT_FALSE(z.matrix_dirty());
        EXPECT_FLOAT_EQ(z.applied_depths()[c.at], c.depth) << c.name << " " << c.value;
    }
}

TEST(Zarad, StyleGeneratorIsRepeatableAndKeepsTheTransportValues) {
    Zarad a(kRate), b(kRate);
    for (Zarad* z : {&a, &b}) {
        z->set_param("out", 0.33f);
        z->set_param("tempo", 0.9f);
        z->set_param("whl", 0.4f);
        z->set_param("hold", 1.0f);
    }
    for (unsigned style = 0; style < 10; ++style) {
        EXPECT_EQ(a.growl_patch(77, style), style);
        EXPECT_EQ(b.growl_patch(77, style), style);
        for (std::size_t i = 0; i < kGrowlParams; ++i) ASSERT_EQ(a.param(i), b.param(i)) << style << " " << i;
        EXPECT_FLOAT_EQ(zr_get(a, "out"), 0.33f);
        EXPECT_FLOAT_EQ(zr_get(a, "tempo"), 0.9f);
        EXPECT_FLOAT_EQ(zr_get(a, "hold"), 1.0f);
        EXPECT_EQ(zr_get(a, "m whlc"), 0.75f);
    }
    EXPECT_EQ(a.growl_patch(5, 42u), 9u);
    EXPECT_EQ(zr_get(a, "ftype"), 1.0f);  // "vox" uses the band-pass
    // The riddim gate holds its value over pairs of steps.
    a.growl_patch(3, 3u);
    for (int i = 0; i < 16; i += 2)
        EXPECT_EQ(zr_get(a, "l1 p" + std::to_string(i)), zr_get(a, "l1 p" + std::to_string(i + 1)));
    EXPECT_EQ(zr_get(a, "m l1a"), 0.0f);
    // The style-less form draws a style; different seeds give different sounds.
    const unsigned s1 = a.growl_patch(1000, std::nullopt);
    EXPECT_LE(s1, 9u);
    std::vector<float> first(a.params_owned().size());
    EXPECT_TRUE(b.randomize(1001));
    bool differs = false;
    for (std::size_t i = 0; i < kGrowlParams; ++i) differs = differs || a.param(i) != b.param(i);
    EXPECT_TRUE(differs);
    // A seed that scrambles to 0 starts the generator from 1 and still works.
    const std::uint32_t zero_seed = 0x8BA68577u;
    ASSERT_EQ(zero_seed * 0x9E3779B1u + 0x9E3779B9u, 0u);
    EXPECT_EQ(a.growl_patch(zero_seed, 0u), 0u);
}

TEST(Zarad, VoicesGlideStealReuseAndHold) {
    {  // Monophonic: legato glides, release returns to the held key.
        Zarad z(kRate);
        z.note_on(48, 0.8f);
        zr_render(z, 512);
        const std::uint8_t stage = z.voice(0).amp_stage;
        z.note_on(55, 0.8f);
        EXPECT_EQ(z.voice(0).amp_stage, stage);
        EXPECT_EQ(z.voice(0).target, 55.0f);
        EXPECT_EQ(z.voice(0).pitch, z.voice(0).pitch);
        zr_render(z, 256);
        EXPECT_GT(z.voice(0).pitch, 48.0f);
        EXPECT_LT(z.voice(0).pitch, 55.0f);
        z.note_off(55);
        EXPECT_EQ(z.voice(0).target, 48.0f);
        EXPECT_TRUE(z.voice(0).gate);
        z.note_off(48);
        EXPECT_FALSE(z.voice(0).gate);
        EXPECT_EQ(z.voice(0).amp_stage, 4);
    }
    {  // Two voices: the third overlapping note takes the oldest note's voice.
        Zarad z(kRate);
        z.set_param("poly", 0.2f);
        z.note_on(40, 1.0f);
        z.note_on(44, 1.0f);
        z.note_on(47, 1.0f);
        EXPECT_EQ(z.voice(0).key, 47);
        EXPECT_EQ(z.voice(1).key, 44);
        z.note_on(44, 0.5f);  // a sounding key reuses its voice
        EXPECT_EQ(z.voice(1).velocity, 0.5f);
        EXPECT_FALSE(z.voice(2).gate);
    }
    {  // Hold keeps released notes until it is let go.
        Zarad z(kRate);
        z.set_param("poly", 1.0f);
        z.set_param("hold", 1.0f);
        z.note_on(60, 1.0f);
        z.note_on(64, 1.0f);
        z.note_off(60);
        EXPECT_TRUE(z.voice(0).gate);
        z.set_param("hold", 0.0f);
        EXPECT_FALSE(z.voice(0).gate);
        EXPECT_TRUE(z.voice(1).gate);
        z.all_notes_off();
        EXPECT_FALSE(z.voice(1).gate);
        EXPECT_EQ(z.voice(1).amp_stage, 4);
    }
    {  // The first bend jumps, later ones glide over the next block.
        Zarad z(kRate);
        z.set_param("poly", 1.0f);
        z.note_on(60, 1.0f);
        z.note_bend(60, 2.0f);
        EXPECT_EQ(z.voice(0).bend, 2.0f);
        z.note_bend(60, 100.0f);
        EXPECT_EQ(z.voice(0).bend, 2.0f);
        EXPECT_EQ(z.voice(0).bend_target, 48.0f);
        z.note_bend(60, kNaN);
        z.note_pressure(60, 3.0f);
        EXPECT_EQ(z.voice(0).pressure, 1.0f);
        zr_render(z, 128, 128);
        EXPECT_EQ(z.voice(0).bend, 48.0f);
        z.note_on_expr(62, 0.7f, 0.3f, 0.1f, 0.1f);
        z.note_on_lyric(64, 0.6f, 0.0f, 0.0f, 0.0f, "la", 100.0f);
        EXPECT_EQ(z.voice(1).key, 62);
        EXPECT_EQ(z.voice(2).velocity, 0.6f);
    }
}

TEST(Zarad, WavetableCommandsAndQueries) {
    Zarad z(kRate);
    EXPECT_EQ(z.query("frames"), "");
    EXPECT_EQ(z.command("unload", {}, ""), std::vector<double>{1.0});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(z.command("wt_load", {}, "/missing.wav"), std::vector<double>{0.0});
    EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("growl: ", 0), 0u);
    EXPECT_TRUE(z.command("nope", {}, "").empty());
    test::TempDir dir;
    const auto path = dir.path / "two.wav";
    std::vector<float> stereo;
    for (int i = 0; i < 2 * 2048; ++i) {
        const float v = std::sin(6.283185307f * static_cast<float>(i % 2048) * (1 + 2 * (i / 2048)) / 2048.0f);
        stereo.push_back(v);
        stereo.push_back(v);
    }
    ASSERT_TRUE(testing::write_float_wav(path, stereo, 48000));
    EXPECT_EQ(z.command("load", {}, path.string()), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(zr_get(z, "user"), 0.0f);
    EXPECT_EQ(z.command("wt_load", {}, path.string()), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(zr_get(z, "user"), 1.0f);
    EXPECT_EQ(z.query("frames"), "2");
    EXPECT_EQ(z.query("wavetable"), path.string());
    EXPECT_EQ(z.query("other"), "");
    // The display shows the user table; a note plays it.
    const auto wave = z.plot("wave", 8);
    ASSERT_EQ(wave.size(), 8u);
    EXPECT_NEAR(wave[2], 1.0f, 0.02f);  // frame 0 is a sine, a quarter cycle in
    z.note_on(48, 0.9f);
    EXPECT_GT(test::rms(zr_render(z, 4096)), 0.01);
    EXPECT_EQ(z.command("wt_unload", {}, ""), std::vector<double>{1.0});
    EXPECT_EQ(zr_get(z, "user"), 0.0f);
    EXPECT_EQ(z.query("file"), "");
}

TEST(Zarad, TablesAndDisplayCurves) {
    const GrowlTables& t = growl_builtin_tables();
    for (const auto& table : t.cycles)
        for (const auto& frame : table) {
            float peak = 0.0f;
            for (float v : frame[0]) peak = std::max(peak, std::fabs(v));
            EXPECT_NEAR(peak, 1.0f, 1e-5f);
        }
    // The single-harmonic level is a sine.
    const auto& saw1 = t.cycles[0][0][5];
    const float a = saw1[512];
    for (std::size_t i = 0; i < 2048; i += 97)
        EXPECT_NEAR(saw1[i], a * std::sin(6.283185307f * static_cast<float>(i) / 2048.0f), 1e-5f);
    Zarad z(kRate);
    EXPECT_EQ(z.plot("wave", 1).size(), 2u);
    EXPECT_EQ(z.plot("filter", 5000).size(), 1024u);
    EXPECT_TRUE(z.plot("other", 10).empty());
    const auto w = z.plot("wave", 4);
    EXPECT_NEAR(w[1], t.cycles[0][0][0][512], 1e-6f);
    // With three points the middle one lies at sqrt(20 * 20000) Hz; a
    // cutoff there reads 0 dB (0.5) in band-pass and the floor in notch.
    z.set_param("cut", static_cast<float>(std::log2(std::sqrt(20.0 * 20000.0) / 30.0) / 9.2));
    z.set_param("ftype", 0.25f);
    EXPECT_NEAR(z.plot("filter", 3)[1], 0.5f, 1e-3f);
    z.set_param("ftype", 0.75f);
    EXPECT_EQ(z.plot("filter", 3)[1], 0.0f);
    z.set_param("ftype", 1.0f);
    z.set_param("cut", 0.5f);
    z.set_param("vow", 0.0f);
    const auto vowel = z.plot("filter", 200);
    const auto peak_at = std::max_element(vowel.begin(), vowel.end()) - vowel.begin();
    const double f = 20.0 * std::pow(1000.0, static_cast<double>(peak_at) / 199.0);
    EXPECT_NEAR(f, 300.0, 40.0);  // the first formant of the first vowel
}

TEST(Zarad, TempoSyncedLfoAndIdleSkip) {
    Zarad z(kRate);
    z.set_param("l1 div", 9.0f / 16.0f);  // "1/4"
    z.set_param("l1 p0", 1.0f);
    z.set_param("l1 int", 0.0f);
    // 140 BPM: a quarter note is 60/140 s.
    const auto quarter = static_cast<std::uint64_t>(std::llround(kRate * 60.0 / 140.0));
    z.skip_frames(quarter + 2);
    EXPECT_NEAR(z.lfo_clock(0), 1.0, 1e-4);
    EXPECT_EQ(z.lfo_value(0), 1.0f);  // back on step 0
    z.skip_frames(quarter / 2);
    EXPECT_EQ(z.lfo_value(0), 0.0f);
    // Silence counts idle frames; after six seconds the clocks stop.
    std::vector<float> block(512, 0.0f);
    z.render(block);
    EXPECT_GT(z.idle_frames(), 0u);
    z.skip_frames(static_cast<std::uint64_t>(7 * kRate));
    const double clock = z.lfo_clock(0);
    z.skip_frames(1000);
    EXPECT_EQ(z.lfo_clock(0), clock);
    z.render(block);
    for (float v : block) EXPECT_EQ(v, 0.0f);
    // A note wakes it.
    z.note_on(45, 1.0f);
    z.render(block);
    EXPECT_GT(test::peak(block), 0.0f);
}

TEST(Zarad, PitchReleaseAndLimiter) {
    {  // FM with no index is a sine at the note's pitch: 220 Hz for key 57.
        Zarad z(kRate);
        for (const auto& [name, value] : {std::pair<const char*, float>{"fm", 1.0f}, {"fm idx", 0.0f}, {"sub", 0.0f},
                                          {"cut", 1.0f}, {"verb", 0.0f}, {"wide", 0.0f}, {"drv", 0.0f}})
            z.set_param(name, value);
        z.note_on(57, 1.0f);
        const auto out = zr_render(z, static_cast<std::size_t>(kRate) + 4800);
        int rises = 0;
        for (std::size_t i = 2 * 4800; i + 2 < out.size(); i += 2)
            if (out[i] < 0.0f && out[i + 2] >= 0.0f) ++rises;
        EXPECT_NEAR(rises, 220, 2);
    }
    {  // "amp r" 0.2: Tr = 0.13 s, so the voice is free after about 0.3 s.
        Zarad z(kRate);
        z.note_on(45, 1.0f);
        zr_render(z, 9600);
        z.note_off(45);
        zr_render(z, static_cast<std::size_t>(0.26f * kRate));
        EXPECT_EQ(z.voice(0).amp_stage, 4);
        zr_render(z, static_cast<std::size_t>(0.06f * kRate));
        EXPECT_EQ(z.voice(0).amp_stage, 0);
    }
    {  // Full drive at full output: the limiter holds 0.95 before the 0.9 gain
       // (give or take its recovery of 0.08 % of the distance a frame).
        Zarad z(kRate);
        for (const auto& [name, value] : {std::pair<const char*, float>{"drv", 1.0f}, {"out", 1.0f}, {"verb", 0.0f},
                                          {"shaper", 1.0f}, {"sub", 1.0f}, {"poly", 1.0f}})
            z.set_param(name, value);
        for (std::uint8_t k : {36, 40, 43, 47, 50, 55, 59, 62}) z.note_on(k, 1.0f);
        const auto out = zr_render(z, 9600);
        EXPECT_LE(test::peak(out), 0.9f * 0.95f * 1.001f);
        EXPECT_GT(test::peak(out), 0.9f * 0.95f * 0.99f);
        EXPECT_LT(z.limiter_gain(), 1.0f);
    }
}

// Low and high rates with every stage working stay finite.
TEST(Zarad, EveryStageAtOddRatesStaysFinite) {
    for (const float rate : {400.0f, 8000.0f, 192000.0f}) {
        Zarad z(rate);
        for (const char* name : {"comb", "fold", "crush", "asym", "mb drv", "ott", "air", "mono lo", "sub sat", "talk",
                                 "sync", "fm", "nois", "dely", "verb", "wide", "user"})
            z.set_param(name, 0.7f);
        z.set_param("fshift", 0.9f);
        z.set_param("formant", 0.9f);
        z.set_param("s width", 0.9f);
        z.set_param("tilt", 0.2f);
        z.set_param("ftype", 1.0f);
        z.set_param("poly", 1.0f);
        z.set_param("m l1p", 1.0f);
        z.note_on(20, 1.0f);
        z.note_on(127, 1.0f);
        z.note_bend(127, 48.0f);
        const auto out = zr_render(z, static_cast<std::size_t>(rate / 20.0f) + 64, 100);
        for (float v : out) ASSERT_TRUE(std::isfinite(v)) << rate;
        EXPECT_LT(test::peak(out), 1.0f) << rate;
    }
}

// A saved project brings back the whole patch and the user table.
TEST(Zarad, ProjectRoundTripKeepsPatchAndTable) {
    test::TempDir dir;
    const auto path = dir.path / "one.wav";
    std::vector<float> stereo;
    for (int i = 0; i < 2048; ++i) {
        const float v = std::sin(6.283185307f * static_cast<float>(i) / 2048.0f);
        stereo.push_back(v);
        stereo.push_back(v);
    }
    ASSERT_TRUE(testing::write_float_wav(path, stereo, 48000));
    Project p = project_new();
    auto inst = make_instrument("growl", kRate);
    inst->randomize(99);
    inst->set_param("l3 p5", 0.25f);
    ASSERT_EQ(inst->command("wt_load", {}, path.string()), (std::vector<double>{1.0, 1.0}));
    Track t = track_new("bass", false, 0, std::move(inst));
    t.instrument_kind = "growl";
    p.tracks.push_back(std::move(t));
    LoadContext ctx;
    const Project back = project_from_doc(project_to_doc(p), ctx);
    ASSERT_EQ(back.tracks.size(), 1u);
    const Instrument& a = *p.tracks[0].instrument;
    const Instrument& b = *back.tracks[0].instrument;
    const ParamViews pa = a.params(), pb = b.params();
    ASSERT_EQ(pa.size(), pb.size());
    for (std::size_t i = 0; i < pa.size(); ++i) EXPECT_EQ(pa[i].value, pb[i].value) << pa[i].name;
    EXPECT_EQ(b.query("frames"), "1");
    EXPECT_EQ(b.get_param("user"), 1.0f);
}

TEST(Zarad, ResultDoesNotDependOnBlockSize) {
    auto play = [](std::size_t block) {
        Zarad z(kRate);
        zr_bank();
        z.load_preset("wobble");
        z.set_param("ott", 0.6f);
        z.set_param("verb", 0.4f);
        z.note_on(41, 0.9f);
        return zr_render(z, 6000, block);
    };
    const auto a = play(64), b = play(333), c = play(6000);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(a.data(), c.data(), a.size() * sizeof(float)));
}

TEST(Zarad, BankAndEffectChains) {
    const auto bank = zr_bank();
    ASSERT_EQ(bank.size(), 141u);
    const auto names = growl_preset_names();
    for (std::size_t i = 0; i < bank.size(); ++i) EXPECT_EQ(bank[i].name, names[i]);
    Zarad z(kRate);
    EXPECT_EQ(z.preset_names().size(), 141u);
    // Keys come back with blanks, and every key is a parameter.
    for (const auto& p : bank)
        for (const auto& [key, value] : p.params) {
            EXPECT_TRUE(z.get_param(key)) << p.name << ": " << key;
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << p.name << ": " << key;
        }
    // Loading resets first: the preset's values, defaults elsewhere.
    z.set_param("crush", 0.9f);
    z.load_preset("reese");
    EXPECT_EQ(zr_get(z, "crush"), 0.0f);
    EXPECT_GT(zr_get(z, "detn"), 0.5f);
    z.load_preset("Reese");  // names match exactly
    EXPECT_GT(zr_get(z, "detn"), 0.5f);
    // The effect chains: 33 presets have one.
    const std::string text = *read_instruments_file(kZaradBankFile, 1u << 24);
    const PresetFxTable chains = preset_fx_table_from_bank(text);
    EXPECT_EQ(chains.size(), 33u);
    const auto neuro = preset_fx_for(chains, "neuro");
    ASSERT_EQ(neuro.size(), 2u);
    EXPECT_EQ(neuro[0].name, "Split Drive");
    ASSERT_EQ(neuro[0].params.size(), 3u);
    EXPECT_EQ(neuro[0].params[0].first, "drive");
    EXPECT_EQ(neuro[0].params[2].first, "tone");
    EXPECT_TRUE(preset_fx_for(chains, "wobble").empty());
    EXPECT_EQ(preset_fx_for(chains, "flanged reese").at(0).name, "Flanger");
}

// The shipped bank is what the generator writes, to the byte.
TEST(Zarad, ShippedBankIsTheGeneratorsOutput) {
    const auto python = testing::find_program("python3");
    if (!python) GTEST_SKIP() << "python3 is not installed";
    test::TempDir dir;
    const auto out = dir.path / "bank.tovu";
    const fs::path root(TOVU_SOURCE_DIR);
    ASSERT_TRUE(testing::run_capture({python->string(), (root / "scripts" / "gen_zarad_bank.py").string(), out.string()}));
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string made = read(out);
    EXPECT_FALSE(made.empty());
    EXPECT_TRUE(made == read(root / "instruments" / std::string(kZaradBankFile)));
}

// Every preset plays a two-bar phrase through the engine, each on its own
// track of one project; the project renders with no pool and with three
// workers. A short phrase at a low rate keeps the sanitizer build fast.
TEST(Zarad, EveryPresetPlaysAPhraseThroughTheEngine) {
    const auto bank = zr_bank();
    ASSERT_EQ(bank.size(), 141u);
    constexpr float kZrRate = 8000.0f;
    auto build = [&](DspPool* pool, std::size_t only) {
        DawEngine e = engine_new(kZrRate);
        e.pool = pool;
        e.project.tempo_map = {{0.0, 480.0}};
        for (std::size_t i = 0; i < bank.size(); ++i) {
            if (only < bank.size() && i != only) continue;
            auto inst = make_instrument("growl", kZrRate);
            inst->load_preset(bank[i].name);
            Track t = track_new(bank[i].name, false, 0, std::move(inst));
            std::vector<Note> notes;
            constexpr std::uint8_t kKeys[] = {36, 43, 39, 48, 41, 36, 46, 38};
            for (int k = 0; k < 8; ++k) notes.push_back(test::make_note(k * 1.0, 0.8, kKeys[k], 0.7f + 0.03f * k));
            t.clips.push_back(test::midi_clip(0.0, 8.0, notes));
            t.level = only < bank.size() ? 1.0f : 0.05f;
            e.project.tracks.push_back(std::move(t));
        }
        return e;
    };
    std::map<long long, std::string> seen;
    for (std::size_t i = 0; i < bank.size(); ++i) {
        DawEngine e = build(nullptr, i);
        const std::vector<float> out = render_offline(e, 0.0, 8.0, 0.1);
        const std::string& name = bank[i].name;
        for (float v : out) ASSERT_TRUE(std::isfinite(v)) << name;
        EXPECT_LT(test::peak(out), 1.0f) << name;
        EXPECT_GT(test::rms(out), 1e-3) << name;
        const auto key = static_cast<long long>(std::llround(test::rms(out) * 1e8));
        EXPECT_TRUE(seen.emplace(key, name).second) << name << " sounds like " << seen[key];
    }
    DawEngine plain = build(nullptr, bank.size());
    const std::vector<float> want = render_offline(plain, 0.0, 8.0, 0.1);
    EXPECT_GT(test::rms(want), 1e-3);
    DspPool three(3);
    DawEngine e = build(&three, bank.size());
    const std::vector<float> got = render_offline(e, 0.0, 8.0, 0.1);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), want.size() * sizeof(float)));
}

}  // namespace
}  // namespace tovu::daw
