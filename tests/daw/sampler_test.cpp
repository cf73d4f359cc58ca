// The sampler instrument on decoded samples made here: which zones sound,
// the zone commands and their bounds, the knobs, the analysis tools, patch
// loading, and what a note sounds like.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <random>
#include <unistd.h>

#include "daw/audio_io/audio_decoder.h"
#include "daw/audio_io/audio_writer.h"
#include "daw/audio_io/codec_module.h"
#include "daw/inst/instrument_factory.h"
#include "daw/sampler/sample_decode.h"
#include "daw/sampler/sampler.h"
#include "platform/process_runner.h"
#include "test_files.h"

namespace {

using namespace tovu::daw;
namespace fs = std::filesystem;

SamplePtr smp_sine(std::size_t frames, double hz, std::uint32_t rate = 48000) {
    auto s = std::make_shared<DecodedSample>();
    s->rate = rate;
    s->values.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
        s->values[2 * i] = s->values[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * double(i) / rate));
    return s;
}

Zone smp_zone(std::uint8_t root = 60, std::uint8_t lo = 0, std::uint8_t hi = 127) {
    Zone z;
    z.name = "z";
    z.root = root;
    z.lo = lo;
    z.hi = hi;
    return z;
}

std::vector<double> smp_cmd(Sampler& s, std::string_view name, std::vector<double> n = {}, std::string_view text = {}) {
    return s.command(name, n, text);
}

std::vector<float> smp_render(Sampler& s, std::size_t frames) {
    std::vector<float> out(frames * 2, 0.0f);
    for (std::size_t at = 0; at < frames; at += 256)
        s.render(std::span<float>(out).subspan(at * 2, std::min<std::size_t>(256, frames - at) * 2));
    return out;
}

TEST(SamplerRefs, LyricsNamingFrames) {
    const struct {
        const char* text;
        bool ok;
        std::uint32_t start, end;
        float detune;
    } cases[] = {{"@1000:5000:50", true, 1000, 5000, 50}, {"@+1:2", true, 1, 2, 0},  {"@1:2:x", true, 1, 2, 0},
                 {"@1:2:3:junk", true, 1, 2, 3},       {"@5:5", false, 0, 0, 0},   {"@7", false, 0, 0, 0},
                 {"1:2", false, 0, 0, 0},              {"@-1:2", false, 0, 0, 0}, {"@+:2", false, 0, 0, 0},
                 {"@4294967296:5", false, 0, 0, 0},    {"@1 :2", false, 0, 0, 0}};
    for (const auto& c : cases) {
        const auto r = parse_sample_ref(c.text);
        ASSERT_EQ(r.has_value(), c.ok) << c.text;
        if (!r) continue;
        EXPECT_EQ(r->start, c.start);
        EXPECT_EQ(r->end, c.end);
        EXPECT_EQ(r->detune, c.detune);
    }
}

TEST(SamplerZones, WhichZonesSound) {
    Sampler s(48000);
    s.add_zone(smp_zone(60, 0, 127), smp_sine(4800, 440));
    s.add_zone(smp_zone(60, 0, 127), nullptr);  // its file did not load
    Zone soft = smp_zone(60, 0, 127);
    soft.vlo = 1;
    soft.vhi = 64;
    s.add_zone(soft, smp_sine(4800, 440));
    EXPECT_EQ(s.select_zones(60, 1.0f), (std::vector<std::size_t>{0}));
    EXPECT_EQ(s.select_zones(60, 0.5f), (std::vector<std::size_t>{0, 2}));  // 63.5 rounds to 64
    EXPECT_EQ(s.select_zones(60, 0.0f), (std::vector<std::size_t>{0}));
    s.note_on(60, 0.5f);
    ASSERT_EQ(s.voices().size(), 2u);
    EXPECT_NEAR(s.voices()[0].left_gain, 0.8485f, 1e-4f);
    EXPECT_NEAR(s.voices()[0].right_gain, 0.8485f, 1e-4f);
    for (int k = 0; k < 40; ++k) s.note_on(static_cast<std::uint8_t>(k), 1.0f);
    EXPECT_EQ(s.voices().size(), 40u);
    EXPECT_EQ(s.voices().front().key, 0) << "the two oldest voices went first";
    Zone empty = smp_zone();
    empty.start = 5000;
    Sampler t(48000);
    t.add_zone(empty, smp_sine(4800, 440));
    t.note_on(60, 1.0f);
    EXPECT_TRUE(t.voices().empty());
}

TEST(SamplerZones, SetFieldsAndTheirBounds) {
    Sampler s(48000);
    s.add_zone(smp_zone(), smp_sine(1000, 440));
    s.add_zone(smp_zone(), nullptr);
    const struct {
        double zone, field, x;
        double answer;
        std::function<bool(const Zone&)> check;
    } cases[] = {
        {0, 9, -5, 1, [](const Zone& z) { return z.loop_start == 0; }},
        {0, 10, 5000, 1, [](const Zone& z) { return z.loop_end == 1000; }},
        {1, 10, 50, 1, [](const Zone& z) { return z.loop_end == 0; }},
        {0, 0, 300, 1, [](const Zone& z) { return z.root == 127; }},
        {0, 5, 5000, 1, [](const Zone& z) { return z.tune == 1200; }},
        {0, 5, NAN, 1, [](const Zone& z) { return std::isnan(z.tune); }},
        {0, 6, -INFINITY, 1, [](const Zone& z) { return z.vol == -48; }},
        {0, 3, INFINITY, 1, [](const Zone& z) { return z.vlo == 127; }},
        {0, 8, NAN, 1, [](const Zone& z) { return z.loop_mode == 0; }},
        {0, 7, -3, 1, [](const Zone& z) { return z.pan == -1; }},
        {0, 8, 9, 1, [](const Zone& z) { return z.loop_mode == 2; }},
        {0, 11, 0.6, 1, [](const Zone& z) { return z.one_shot; }},
        {0, 15, 2, 1, [](const Zone& z) { return z.track == 1; }},
        {0, 105, 2, 1, [](const Zone& z) { return z.fx.rate == 1; }},
        {0, 114, 2, 1, [](const Zone& z) { return z.fx == InsertParams{.rate = 1}; }},
        {7, 0, 1, 0, [](const Zone&) { return true; }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(smp_cmd(s, "set", {c.zone, c.field, c.x}), std::vector<double>{c.answer}) << c.field;
        const Zone& z = s.config().zones[c.zone < 2 ? static_cast<std::size_t>(c.zone) : 0];
        EXPECT_TRUE(c.check(z)) << "field " << c.field << " x " << c.x;
    }
    s.config().zones[0].hi = 80;
    smp_cmd(s, "set", {0, 1, 100});
    EXPECT_EQ(s.config().zones[0].lo, 80);
    EXPECT_EQ(s.config().zones[0].hi, 100);
    // The patch still writes and reads back after the values that are not
    // numbers.
    EXPECT_TRUE(parse_sampler_config(s.query("config")).ok);
}

TEST(SamplerZones, SpreadBetweenRoots) {
    const struct {
        std::vector<std::uint8_t> roots;
        std::vector<std::pair<int, int>> ranges;
    } cases[] = {{{60, 36, 48}, {{55, 127}, {0, 42}, {43, 54}}},
                 {{60, 60}, {{0, 60}, {60, 127}}},
                 {{64}, {{0, 127}}}};
    for (const auto& c : cases) {
        Sampler s(48000);
        for (auto r : c.roots) s.add_zone(smp_zone(r, 10, 20), nullptr);
        EXPECT_EQ(smp_cmd(s, "spread"), std::vector<double>{1});
        for (std::size_t i = 0; i < c.roots.size(); ++i) {
            EXPECT_EQ(s.config().zones[i].lo, c.ranges[i].first) << i;
            EXPECT_EQ(s.config().zones[i].hi, c.ranges[i].second) << i;
        }
    }
    Sampler none(48000);
    EXPECT_EQ(smp_cmd(none, "spread"), std::vector<double>{1});
}

TEST(SamplerZones, ReadOutsAndEnvelopes) {
    Sampler s(48000);
    s.add_zone(smp_zone(), smp_sine(1000, 440, 44100));
    s.add_zone(smp_zone(), nullptr);
    const std::vector<double> z = smp_cmd(s, "zones");
    ASSERT_EQ(z.size(), 40u);
    EXPECT_EQ(z[16], 1000);
    EXPECT_EQ(z[17], 44100);
    EXPECT_EQ(z[36], 0);
    EXPECT_EQ(z[37], 0);
    EXPECT_EQ(smp_cmd(s, "count"), std::vector<double>{2});
    EXPECT_EQ(smp_cmd(s, "zfx", {9}).size(), 0u);
    EXPECT_EQ(smp_cmd(s, "zfx", {0}).size(), 14u);
    s.config().env = {{0, 0}, {0.1f, 1}};
    s.config().env_sustain = 1;
    s.config().fade = 0.2f;
    s.config().filter_env.pts = {{0, 1}, {1, 0}};
    EXPECT_EQ(smp_cmd(s, "env", {0}), (std::vector<double>{1, -1, -1, 0.2f, 2, 0, 0, 0.1f, 1}));
    EXPECT_EQ(smp_cmd(s, "env", {7}), (std::vector<double>{-1, -1, -1, 0.2f, 2, 0, 1, 1, 0}));
    EXPECT_EQ(smp_cmd(s, "drop_env"), std::vector<double>{1});
    EXPECT_EQ(smp_cmd(s, "env", {0}), (std::vector<double>{-1, -1, -1, 0, 0}));
    EXPECT_EQ(s.config().filter_env.pts.size(), 2u);
    EXPECT_TRUE(smp_cmd(s, "Zones").empty());
    EXPECT_TRUE(smp_cmd(s, "a_name_outside_the_vocabulary_of_any_length").empty());
    EXPECT_EQ(s.query("names"), "z\nz");
    EXPECT_EQ(s.query("other"), "");
    // Peaks: windows of one frame each when there are more windows than frames.
    const std::vector<double> peaks = smp_cmd(s, "peaks", {0, 4000});
    EXPECT_EQ(peaks.size(), 2u * 2048);
    for (std::size_t i = 0; i < peaks.size(); i += 2) EXPECT_LE(peaks[i], 0.0);
}

TEST(SamplerKnobs, DefaultsMappingsAndExactNames) {
    auto inst = make_instrument("sampler", 48000);
    ASSERT_EQ(inst->name(), "Sampler");
    const std::vector<std::pair<std::string, float>> want = {
        {"attack", 0},  {"decay", 0.3f},      {"sustain", 1},       {"release", 0.25f}, {"tune", 0.5f},
        {"gain", 24.0f / 36}, {"cutoff", 1},  {"reso", 0},          {"bend", 0.5f},     {"bend range", 1.0f / 23},
        {"rnd cut", 0}, {"rnd res", 0},       {"rnd vol", 0},       {"rnd pan", 0}};
    const ParamViews p = inst->params();
    ASSERT_EQ(p.size(), want.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].name, want[i].first);
        EXPECT_NEAR(p[i].value, want[i].second, 1e-6) << want[i].first;
    }
    auto& s = static_cast<Sampler&>(*inst);
    inst->set_param("tune", 2);
    EXPECT_EQ(s.config().tune, 12);
    EXPECT_EQ(*inst->get_param("tune"), 1);
    s.config().tune = 30;
    EXPECT_EQ(*inst->get_param("tune"), 1);
    inst->set_param("gain", 0);
    EXPECT_EQ(s.config().gain, -24);
    inst->set_param("Gain", 0.5f);
    inst->set_param("gain", NAN);
    EXPECT_EQ(s.config().gain, -24);
    EXPECT_FALSE(inst->get_param("bend_range").has_value());
    inst->set_param("bend range", 0.5f);
    EXPECT_EQ(*inst->get_param("bend range"), 0.5f);
}

// Every knob's name sets that knob alone, and a name that is not a knob's
// (one a letter short or long, another case, a space more, a prefix, a
// name with a byte past its end, empty, one of a knob's length a byte
// off) sets none: the knobs' values as
// params() reads them, before and after each name, against the names
// params() gives.
TEST(SamplerKnobs, EveryNameSetsItsKnobAndNoOther) {
    const std::string with_nul("bend\0", 5);
    const std::vector<std::string> names = {
        "attack", "decay", "sustain", "release", "tune", "gain", "cutoff", "reso", "bend", "bend range",
        "rnd cut", "rnd res", "rnd vol", "rnd pan",
        // none of the knobs
        "attac", "attacks", "Attack", "ben", "bends", "bend rang", "bend  range", "bendrange", "rnd", "rnd  cut",
        "rnd cuts", "rnd_vol", "gain ", " tune", "resonance", "release!", "decay2", "", with_nul,
        // a knob's length, one byte off at its start, middle or end
        "bene", "xend", "tunE", "gaim", "resp", "attacx", "cutofg", "decaz", "sustaim", "releasf", "bend rangx",
        "rnd cuT", "rnd rex", "rnd vox", "rnd pam", "xnd pan", "rndxpan"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Sampler s(48000);
        const ParamViews before = s.params();
        s.set_param(name, 0.7f);
        const ParamViews after = s.params();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i].name == name) EXPECT_NEAR(after[i].value, 0.7f, 1e-6) << after[i].name;
            else EXPECT_EQ(after[i].value, before[i].value) << after[i].name;
        }
    }
}

TEST(SamplerAnalysis, PitchAndLoops) {
    Sampler s(48000);
    s.add_zone(smp_zone(), smp_sine(44100, 445, 44100));
    s.add_zone(smp_zone(), smp_sine(2000, 445, 44100));
    s.add_zone(smp_zone(), smp_sine(44100, 440, 44100));
    EXPECT_NEAR(zone_pitch_hz(s, 2), 440.0f, 0.5f);
    const std::vector<double> d = smp_cmd(s, "detect", {0});
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0], 69);
    EXPECT_NEAR(d[1], 19.6, 0.2);
    EXPECT_NEAR(s.config().zones[0].tune, -19.6f, 0.2f);
    EXPECT_EQ(smp_cmd(s, "detect", {1}), std::vector<double>{-1});
    EXPECT_EQ(smp_cmd(s, "detect", {9}), std::vector<double>{-1});
    // Too short for a pitch: the second half becomes the loop.
    EXPECT_EQ(smp_cmd(s, "autoloop", {1}), std::vector<double>{0});
    EXPECT_EQ(s.config().zones[1].loop_start, 1000u);
    EXPECT_EQ(s.config().zones[1].loop_end, 2000u);
    EXPECT_EQ(smp_cmd(s, "autoloop", {0}), std::vector<double>{1});
    const Zone& z = s.config().zones[0];
    EXPECT_EQ(z.loop_mode, 1);
    EXPECT_GT(z.loop_end, z.loop_start + 4000);
    const auto& v = s.samples()[0]->values;
    EXPECT_LE(v[2 * z.loop_start], 0.0f);
    EXPECT_GT(v[2 * z.loop_start + 2], 0.0f);
}

// Equal-tempered sawtooth notes sounding together, as `sox synth sawtooth`
// makes them: a chord stab.
SamplePtr smp_saws(std::initializer_list<int> keys, std::uint32_t rate = 44100) {
    auto s = std::make_shared<DecodedSample>();
    s->rate = rate;
    const std::size_t frames = rate / 2;
    s->values.assign(frames * 2, 0.0f);
    for (const int k : keys) {
        const double hz = 440.0 * std::pow(2.0, (k - 69) / 12.0);
        for (std::size_t i = 0; i < frames; ++i) {
            const double phase = hz * double(i) / rate;
            const float v = static_cast<float>(0.25 * (2.0 * (phase - std::floor(phase)) - 1.0));
            s->values[2 * i] += v;
            s->values[2 * i + 1] += v;
        }
    }
    return s;
}

// A sample's root is the lowest pitch that clearly sounds in it: a chord's
// repeat is the fundamental its notes imply (two octaves below a major
// triad's root), where nothing sounds, and a note played on the chord's
// own key must sound as recorded.
TEST(SamplerAnalysis, RootIsTheLowestNoteThatSounds) {
    const struct {
        const char* what;
        std::initializer_list<int> keys;
        double root;
    } cases[] = {
        {"C4 major triad", {60, 64, 67}, 60},
        {"C4 alone", {60}, 60},
        {"C3 and G3, a power chord", {48, 55}, 48},
        {"C2 bass", {36}, 36},
        {"F3 major triad", {53, 57, 60}, 53},
    };
    for (const auto& c : cases) {
        Sampler s(44100);
        s.add_zone(smp_zone(), smp_saws(c.keys));
        const std::vector<double> d = smp_cmd(s, "detect", {0});
        ASSERT_EQ(d.size(), 2u) << c.what;
        EXPECT_EQ(d[0], c.root) << c.what;
        EXPECT_LT(std::fabs(d[1]), 20.0) << c.what << ": cents " << d[1];
        EXPECT_EQ(int(s.config().zones[0].root), c.root) << c.what;
    }
}

int smp_rising(const std::vector<float>& out, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i) n += out[2 * (i - 1)] < 0 && out[2 * i] >= 0;
    return n;
}

TEST(SamplerSound, PitchReleaseAndLoops) {
    // A 480 Hz recording at root 60; key 72 plays it an octave up.
    Sampler s(48000);
    Zone z = smp_zone();
    z.loop_mode = 1;
    z.loop_start = 1000;
    z.loop_end = 1000 + 100 * 40;  // whole periods
    s.add_zone(z, smp_sine(9600, 480));
    s.note_on(72, 1.0f);
    const std::vector<float> held = smp_render(s, 48000);
    EXPECT_NEAR(smp_rising(held, 0, 48000), 960, 12);
    EXPECT_EQ(s.voices().size(), 1u) << "the loop keeps the voice";
    s.note_off(72);
    smp_render(s, 60000);
    EXPECT_TRUE(s.voices().empty()) << "released";
    // Without a loop the voice ends with its recording.
    s.config().zones[0].loop_mode = 0;
    s.note_on(60, 1.0f);
    smp_render(s, 9600);
    EXPECT_TRUE(s.voices().empty());
    // A forward loop of eight frames is ignored.
    s.config().zones[0].loop_mode = 1;
    s.config().zones[0].loop_end = 1008;
    s.note_on(60, 1.0f);
    smp_render(s, 9700);
    EXPECT_TRUE(s.voices().empty());
    // A removed zone silences its voices.
    s.note_on(60, 1.0f);
    EXPECT_EQ(smp_cmd(s, "remove", {0}), std::vector<double>{1});
    EXPECT_TRUE(s.voices().empty());
    EXPECT_EQ(smp_cmd(s, "remove", {0}), std::vector<double>{0});
}

TEST(SamplerSound, ExtremeTuningEndsTheVoiceInTheRender) {
    Sampler s(48000);
    Zone z = smp_zone();
    z.track = 3e38f;  // a patch may hold it; one key away the step is infinite
    s.add_zone(z, smp_sine(4800, 480));
    s.note_on(61, 1.0f);
    ASSERT_EQ(s.voices().size(), 1u);
    EXPECT_EQ(s.voices()[0].serial, 1u);
    const std::vector<float> out = smp_render(s, 256);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
    EXPECT_TRUE(s.voices().empty());
    s.note_on(60, 1.0f);
    ASSERT_EQ(s.voices().size(), 1u);
    EXPECT_EQ(s.voices()[0].serial, 2u);
    s.config().pitch_env.pts = {{0, 0}, {0.01f, 1e30f}};  // the pitch envelope overflows while it plays
    smp_render(s, 4800);
    EXPECT_TRUE(s.voices().empty());
}

TEST(SamplerSound, SlicesAndOneShots) {
    Sampler s(48000);
    Zone z = smp_zone();
    z.one_shot = true;
    s.add_zone(z, smp_sine(48000, 480));
    s.note_on_lyric(60, 1.0f, 0, 0.5f, 0.5f, "@1000:5000:50", 0);
    ASSERT_EQ(s.voices().size(), 1u);
    EXPECT_TRUE(s.voices()[0].slice);
    EXPECT_NEAR(s.voices()[0].step, std::exp2(0.5 / 12), 1e-9);
    s.note_off(60);  // a one-shot plays on
    EXPECT_FALSE(s.voices()[0].gate);
    EXPECT_EQ(s.voices()[0].stage, 1);
    smp_render(s, 4200);
    EXPECT_TRUE(s.voices().empty()) << "the slice ends at its end frame";
    s.note_on_lyric(60, 1.0f, 0, 0.5f, 0.5f, "@1000:1010:50", 0);
    EXPECT_FALSE(s.voices()[0].slice);
    EXPECT_NEAR(s.voices()[0].step, std::exp2(0.5 / 12), 1e-9);
}

// A 16-bit WAV at 44.1 kHz whose data bytes are all `fill`.
std::string smp_wav(std::uint16_t channels, std::uint32_t frames, char fill) {
    std::string wav = "RIFF";
    auto put = [&wav](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const std::uint32_t data = frames * channels * 2;
    put(36 + data, 4);
    wav += "WAVEfmt ";
    put(16, 4), put(1, 2), put(channels, 2), put(44100, 4), put(44100 * channels * 2, 4), put(channels * 2, 2),
        put(16, 2);
    wav += "data";
    put(data, 4);
    wav.append(data, fill);
    return wav;
}

TEST(SamplerPatch, LoadsZonesFromFiles) {
    const fs::path dir = fs::temp_directory_path() / "tovu_sampler_patch_test";
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "ten.wav", std::ios::binary) << smp_wav(2, 10, '\0');
    SamplerConfig cfg;
    const struct {
        const char* name;
        const char* file;
        std::uint32_t loop_end;
    } zone_rows[] = {{"a", "sub\\ten.wav", 0},     {"b", "sub/ten.wav", 5},      {"c", "sub/ten.wav", 11},
                     {"d", "", 0},                    {"e", "missing1.wav", 0},     {"f", "missing2.wav", 0}};
    for (const auto& row : zone_rows) {
        Zone z;
        z.name = row.name;
        z.file = row.file;
        z.loop_end = row.loop_end;
        cfg.zones.push_back(z);
    }
    const std::string json = write_sampler_config(cfg);
    auto loaded = Sampler::load_patch(json, 48000, dir.string());
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Sampler>>(loaded)) << std::get<std::string>(loaded);
    const Sampler& s = *std::get<std::unique_ptr<Sampler>>(loaded);
    const auto& zs = s.config().zones;
    EXPECT_EQ(zs[0].file, dir.string() + "/sub/ten.wav");
    EXPECT_EQ(zs[0].loop_end, 10u);
    EXPECT_EQ(zs[1].loop_end, 5u);
    EXPECT_EQ(zs[2].loop_end, 10u);
    EXPECT_EQ(zs[3].file, "");
    EXPECT_TRUE(s.samples()[0] && s.samples()[2]);
    EXPECT_FALSE(s.samples()[3] || s.samples()[4] || s.samples()[5]);
    EXPECT_EQ(s.last_error().rfind(dir.string() + "/missing2.wav: ", 0), 0u) << s.last_error();
    auto bad = Sampler::load_patch("{\"zones\":", 48000, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::string>(bad));
    EXPECT_EQ(std::get<std::string>(bad).rfind("sampler config: ", 0), 0u);
    fs::remove_all(dir);
}

// Zones of one file share one decoded sample, the values of the file's
// own decoding; zones of other files keep theirs, each zone its own loop
// end, and a missing file fails each of its zones as it did.
TEST(SamplerPatch, ZonesOfOneFileShareItsDecodedSample) {
    const fs::path dir = fs::temp_directory_path() / ("tovu_sampler_share_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "ten.wav", std::ios::binary) << smp_wav(1, 10, '\x11');
    std::ofstream(dir / "six.wav", std::ios::binary) << smp_wav(2, 6, '\x7f');
    const struct {
        const char* file;
        std::uint32_t loop_end;
        std::uint32_t want_end;
    } rows[] = {{"ten.wav", 0, 10}, {"six.wav", 0, 6}, {"ten.wav", 5, 5}, {"gone.wav", 0, 0},
                {"six.wav", 9, 6},  {"gone.wav", 3, 3}, {"ten.wav", 11, 10}};
    SamplerConfig cfg;
    for (const auto& row : rows) {
        Zone z;
        z.file = (dir / row.file).string();
        z.loop_end = row.loop_end;
        cfg.zones.push_back(z);
    }
    auto loaded = Sampler::load_patch(write_sampler_config(cfg), 48000, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Sampler>>(loaded));
    const Sampler& s = *std::get<std::unique_ptr<Sampler>>(loaded);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.config().zones[i].loop_end, rows[i].want_end);
        auto own = decode_sample_file((dir / rows[i].file).string());
        if (std::holds_alternative<std::string>(own)) {
            EXPECT_FALSE(s.samples()[i]);
            continue;
        }
        ASSERT_TRUE(s.samples()[i]);
        const DecodedSample& want = *std::get<SamplePtr>(own);
        EXPECT_EQ(s.samples()[i]->rate, want.rate);
        ASSERT_EQ(s.samples()[i]->values.size(), want.values.size());
        EXPECT_EQ(std::memcmp(s.samples()[i]->values.data(), want.values.data(), want.values.size() * sizeof(float)), 0);
    }
    EXPECT_EQ(s.samples()[0], s.samples()[2]);
    EXPECT_EQ(s.samples()[0], s.samples()[6]);
    EXPECT_EQ(s.samples()[1], s.samples()[4]);
    EXPECT_NE(s.samples()[0], s.samples()[1]);
    EXPECT_EQ(s.last_error().rfind((dir / "gone.wav").string() + ": ", 0), 0u) << s.last_error();
    fs::remove_all(dir);
}

TEST(SamplerPatch, MergeOntoOneKey) {
    const fs::path dir = fs::temp_directory_path() / "tovu_sampler_merge_test";
    fs::create_directories(dir);
    const std::string path = (dir / "m.wav").string();
    std::ofstream(path, std::ios::binary) << smp_wav(1, 200, '\1');
    Sampler s(48000);
    SamplerConfig src;
    Zone sz;
    sz.name = "src";
    sz.file = path;
    sz.root = 80;
    sz.lo = 70;
    sz.hi = 90;
    sz.loop_mode = 1;
    sz.loop_start = 3;
    sz.loop_end = 500;
    src.zones.push_back(sz);
    const std::string patch = write_sampler_config(src);
    EXPECT_EQ(smp_cmd(s, "merge", {40}, patch), std::vector<double>{0});
    const Zone& z = s.config().zones.at(0);
    EXPECT_EQ(z.name, "src");
    EXPECT_EQ(z.lo, 40);
    EXPECT_EQ(z.hi, 40);
    EXPECT_EQ(z.root, 60);
    EXPECT_EQ(z.loop_start, 3u);
    EXPECT_EQ(z.loop_end, 200u);
    EXPECT_FALSE(z.one_shot);
    EXPECT_EQ(smp_cmd(s, "merge", {40}, "{\"zones\":[]}"), std::vector<double>{-1});
    EXPECT_EQ(smp_cmd(s, "add", {}, (dir / "none.wav").string()), std::vector<double>{-1});
    EXPECT_FALSE(s.query("error").empty());
    fs::remove_all(dir);
}

TEST(SampleCache, KeyFollowsTheLastWriteTime) {
    EXPECT_NE(sample_cache_key("/a.m4a", 100, 1), sample_cache_key("/a.m4a", 100, 2));
    EXPECT_NE(sample_cache_key("/a.m4a", 100, 1), sample_cache_key("/a.m4a", 101, 1));
    EXPECT_EQ(sample_cache_key("/a.m4a", 100, 1), sample_cache_key("/a.m4a", 100, 1));
}

}  // namespace

namespace {

bool smp_has(const std::string& tool) {
    const auto r = tovu::platform::run_process({"sh", "-c", "command -v " + tool});
    return r.started && r.exit_code == 0;
}

// An M4A file decodes in process. A file of an outside format that the
// in-process decoder rejects goes through an ffmpeg program once (here a
// stand-in on PATH that writes a WAV file): the converted copy waits in a
// private cache folder, keyed by the file's path, size and last write time.
TEST(SampleDecode, OutsideFormatsGoThroughFfmpegOnce) {
    if (!smp_has("ffmpeg") || !smp_has("sox")) GTEST_SKIP() << "ffmpeg or sox missing";
    const fs::path dir = fs::temp_directory_path() / ("tovu_sample_decode_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "bin");
    const std::string wav = (dir / "a.wav").string(), m4a = (dir / "A.M4A").string();
    ASSERT_EQ(tovu::platform::run_process({"sox", "-n", "-r", "44100", "-c", "1", wav, "synth", "0.5", "sine", "440"})
                  .exit_code,
              0);
    ASSERT_EQ(tovu::platform::run_process({"ffmpeg", "-y", "-loglevel", "error", "-i", wav, "-c:a", "aac", "-f", "mp4", m4a})
                  .exit_code,
              0);
    const char* old_tmp = std::getenv("TMPDIR");
    const std::string saved = old_tmp ? old_tmp : "";
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    auto direct = decode_sample_file(m4a);
    ASSERT_TRUE(std::holds_alternative<SamplePtr>(direct)) << std::get<std::string>(direct);
    EXPECT_NEAR(static_cast<double>(std::get<SamplePtr>(direct)->frames()), 22050.0, 2048.0);
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "read in process, no outside program";

    // The stand-in answers every conversion with the sine as WAV.
    const fs::path fake = dir / "bin" / "ffmpeg";
    std::ofstream(fake) << "#!/bin/sh\nfor last; do :; done\ncp '" << wav << "' \"$last\"\n";
    fs::permissions(fake, fs::perms::owner_all);
    ::setenv("PATH", ((dir / "bin").string() + ":" + old_path).c_str(), 1);
    const std::string wv = (dir / "odd.wv").string();
    std::ofstream(wv) << "not a stream any library reads";
    auto first = decode_sample_file(wv);
    ASSERT_TRUE(std::holds_alternative<SamplePtr>(first)) << std::get<std::string>(first);
    EXPECT_EQ(std::get<SamplePtr>(first)->frames(), 22050u);
    fs::path cache_dir;
    for (const auto& e : fs::directory_iterator(dir / "tmp")) cache_dir = e.path();
    ASSERT_FALSE(cache_dir.empty());
    EXPECT_EQ(fs::status(cache_dir).permissions() & fs::perms::all, fs::perms::owner_all);
    std::size_t cached = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(cache_dir)) ++cached;
    EXPECT_EQ(cached, 1u);
    EXPECT_TRUE(std::holds_alternative<SamplePtr>(decode_sample_file(wv)));
    cached = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(cache_dir)) ++cached;
    EXPECT_EQ(cached, 1u) << "converted once";
    // A cache folder others may enter is refused, not used.
    fs::permissions(cache_dir, fs::perms::others_all, fs::perm_options::add);
    for (const auto& e : fs::directory_iterator(cache_dir)) fs::remove(e.path());
    auto refused = decode_sample_file(wv);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_NE(std::get<std::string>(refused).find("not private"), std::string::npos);
    // Formats the decoder rejects for another reason keep its message.
    std::ofstream(dir / "junk.wav") << "junk";
    auto junk = decode_sample_file((dir / "junk.wav").string());
    ASSERT_TRUE(std::holds_alternative<std::string>(junk));
    ::setenv("PATH", old_path.c_str(), 1);
    if (old_tmp) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A WAV-shaped file: a format chunk naming Ogg Vorbis (which the decoder
// does not take from a WAV), `pad` bytes of a chunk of no interest, then a
// data chunk holding `payload`.
std::string smp_riff_around(const std::string& payload, std::uint32_t pad) {
    std::string body = "WAVE";
    auto put = [&body](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) body.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    body += "fmt ";
    put(16, 4), put(0x674F, 2), put(2, 2), put(44100, 4), put(16000, 4), put(1, 2), put(0, 2);
    if (pad > 0) {
        body += "junk";
        put(pad, 4);
        body.append(pad, '\0');
    }
    body += "data";
    put(static_cast<std::uint32_t>(payload.size()), 4);
    body += payload;
    std::string riff = "RIFF";
    for (int i = 0; i < 4; ++i) riff.push_back(static_cast<char>((body.size() >> (8 * i)) & 0xFF));
    return riff + body;
}

std::string smp_slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An Ogg stream carried in a WAV file's data chunk is decoded in process
// from memory; ffmpeg (here a stand-in that leaves a mark and fails) is
// never asked. A stream starting past the scanned head, or one that does
// not decode, goes on to the usual failure.
TEST(SampleDecode, OggStreamInsideRiff) {
    const fs::path dir = fs::temp_directory_path() / ("tovu_ogg_in_riff_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "tmp");
    std::vector<float> tone(2 * 22050);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i / 2) / 44100.0));
    const fs::path ogg = dir / "tone.ogg";
    if (auto err = write_ogg_file(ogg.string(), tone, 44100, 0.4f)) GTEST_SKIP() << "no Vorbis encoder: " << *err;
    const std::string stream = smp_slurp(ogg);
    ASSERT_EQ(stream.rfind("OggS", 0), 0u);

    const fs::path mark = dir / "ffmpeg-ran";
    const fs::path fake = dir / "bin" / "ffmpeg";
    std::ofstream(fake) << "#!/bin/sh\ntouch '" << mark.string() << "'\nexit 1\n";
    fs::permissions(fake, fs::perms::owner_all);
    const char* old_path = std::getenv("PATH");
    const std::string saved_path = old_path ? old_path : "";
    const char* old_tmp = std::getenv("TMPDIR");
    const std::string saved_tmp = old_tmp ? old_tmp : "";
    ::setenv("PATH", ((dir / "bin").string() + ":" + saved_path).c_str(), 1);
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);

    std::string damaged = stream;
    for (std::size_t i = 4; i < damaged.size(); ++i) damaged[i] = static_cast<char>(0x5A ^ i);
    // Where "OggS" starts in each file: 12 + 24 (format) + 8 (data header),
    // plus 8 + pad for the chunk in between.
    const struct {
        const char* name;
        const std::string* payload;
        std::uint32_t pad;
        bool decodes;
    } rows[] = {
        {"head.wav", &stream, 0, true},           // at 44
        {"edge.wav", &stream, 4095 - 52, true},   // at 4,095: the last position looked at
        {"past.wav", &stream, 4096 - 52, false},  // at 4,096: not scanned
        {"damaged.wav", &damaged, 0, false},
    };
    const auto direct = decode_audio_file(ogg.string());
    ASSERT_TRUE(std::holds_alternative<DecodedAudio>(direct)) << std::get<std::string>(direct);
    const std::size_t frames = std::get<DecodedAudio>(direct).stereo.size() / 2;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = (dir / row.name).string();
        const std::string bytes = smp_riff_around(*row.payload, row.pad);
        std::ofstream(file, std::ios::binary) << bytes;
        const auto riff = decode_audio_file(file);
        ASSERT_TRUE(std::holds_alternative<std::string>(riff)) << "the RIFF reader took it";
        const std::string& riff_error = std::get<std::string>(riff);
        fs::remove(mark);
        auto got = decode_sample_file(file);
        if (row.decodes) {
            ASSERT_TRUE(std::holds_alternative<SamplePtr>(got)) << std::get<std::string>(got);
            EXPECT_EQ(std::get<SamplePtr>(got)->rate, 44100u);
            EXPECT_EQ(std::get<SamplePtr>(got)->frames(), frames);
            EXPECT_FALSE(fs::exists(mark)) << "ffmpeg was asked";
        } else if (riff_error.find("unsupported") == std::string::npos) {
            ASSERT_TRUE(std::holds_alternative<std::string>(got));
            EXPECT_EQ(std::get<std::string>(got), riff_error);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(got));
            EXPECT_EQ(std::get<std::string>(got), file + ": ffmpeg could not read it");
            EXPECT_TRUE(fs::exists(mark));
        }
    }
    ::setenv("PATH", saved_path.c_str(), 1);
    if (old_tmp) ::setenv("TMPDIR", saved_tmp.c_str(), 1);
    else ::unsetenv("TMPDIR");
    fs::remove_all(dir);
}

}  // namespace

namespace {

// Two renders of one case: the same bits in every sample, and sound in
// them (a silent pair would hold any path to any other).
void expect_same_sounding_bits(const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size());
    std::size_t differ = 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        differ += std::bit_cast<std::uint32_t>(a[k]) != std::bit_cast<std::uint32_t>(b[k]);
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(*std::max_element(a.begin(), a.end()), 0.05f);
}

TEST(SamplerVoices, PlainVoicesSoundAsTheFullLoopDoes) {
    // A pan envelope that stays at the centre changes nothing a voice
    // plays but sends it through the loop with every step; without it the
    // voice takes the loop of plain voices. Both must give the same bits:
    // looped, ping-pong and one-shot samples, with and without a volume
    // envelope (held at a sustain point or circling in a loop), bent, held
    // (past the sustain point too, and released past the envelope's last
    // point, where plain voices take the value once a block) and released
    // mid-block.
    struct Case {
        const char* what;
        std::uint8_t loop_mode;
        bool volume_envelope;
        float bend;
        float fade;  // seconds; the voice rings past the envelope's last point
        bool envelope_loop;  // the held envelope circles between its second and third points
    };
    const Case cases[] = {{"one shot, the ADSR", 0, false, 0.5f, 0.0f, false},
                          {"forward loop, a volume envelope", 1, true, 0.5f, 0.0f, false},
                          {"ping-pong loop, bent, the ADSR", 2, false, 0.8f, 0.0f, false},
                          {"ping-pong loop, a volume envelope, bent down", 2, true, 0.1f, 0.0f, false},
                          {"forward loop, a volume envelope, faded out past its end", 1, true, 0.5f, 0.5f, false},
                          {"one shot, a looped volume envelope", 0, true, 0.5f, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> outs[2];
        for (int full = 0; full < 2; ++full) {
            SamplerConfig cfg;
            cfg.release = 0.3f;
            cfg.fade = c.fade;
            if (c.volume_envelope) {
                cfg.env = {{0.0f, 0.0f}, {0.01f, 1.0f}, {0.05f, 0.6f}, {0.3f, 0.2f}};
                if (c.envelope_loop) cfg.env_loop = std::array<std::uint64_t, 2>{1, 2};
                else cfg.env_sustain = 2;
            }
            if (full) cfg.pan_env.pts = {{0.0f, 0.0f}, {1.0f, 0.0f}};
            Sampler s(48000, cfg);
            Zone z = smp_zone(60, 0, 127);
            z.loop_mode = c.loop_mode;
            z.loop_start = 1000;
            z.loop_end = 3000;
            s.add_zone(z, smp_sine(4000, 330));
            s.set_param("bend", c.bend);
            s.note_on(60, 0.9f);
            std::vector<float> a = smp_render(s, 3000);
            s.note_on(67, 0.5f);
            std::vector<float> b = smp_render(s, 5000);
            s.note_off(60);
            std::vector<float> d = smp_render(s, 20000);
            a.insert(a.end(), b.begin(), b.end());
            a.insert(a.end(), d.begin(), d.end());
            outs[full] = std::move(a);
        }
        EXPECT_EQ(outs[0], outs[1]);
        EXPECT_GT(*std::max_element(outs[0].begin(), outs[0].end()), 0.05f);
    }
}

TEST(SamplerVoices, ARestingSamplerIsAsItWasWithoutItsSkipsAndTempos) {
    // The sampler says it rests for good: passed over piece by piece (its
    // frames skipped, the tempo set, asked whether it is quiet and idle)
    // it must answer as before and then sound as one that got none of
    // those calls. Idle, a voice sounding, a voice that ends inside a
    // piece, settings moved by automation before the rest, a voice let go
    // and fading; after the rest a note arrives on the next frame.
    struct Case {
        const char* what;
        std::uint8_t loop_mode;
        std::size_t before;  // frames rendered before the rest, in pieces of 64
        bool released = false;
        std::vector<std::pair<const char*, float>> settings = {};
    };
    const Case cases[] = {{"idle", 1, 0},
                          {"a voice sounding", 1, 640},
                          {"a voice ending inside a piece", 0, 4096},
                          {"automation before the rest", 1, 640, false, {{"bend", 0.8f}, {"cutoff", 0.4f}, {"tune", 0.6f}}},
                          {"released and fading", 1, 640, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> outs[2];
        for (int passed = 0; passed < 2; ++passed) {
            SamplerConfig cfg;
            cfg.release = 0.4f;
            cfg.fade = 0.5f;
            cfg.env = {{0.0f, 0.0f}, {0.01f, 1.0f}, {0.3f, 0.5f}};
            cfg.env_sustain = 2;
            Sampler s(48000, cfg);
            Zone z = smp_zone(60, 0, 127);
            z.loop_mode = c.loop_mode;
            z.loop_start = 1000;
            z.loop_end = 3000;
            s.add_zone(z, smp_sine(4000, 330));
            std::vector<float> out;
            std::vector<float> piece(128);
            auto render = [&](std::size_t frames) {
                for (std::size_t at = 0; at < frames; at += 64) {
                    const std::size_t n = std::min<std::size_t>(64, frames - at);
                    std::fill(piece.begin(), piece.end(), 0.0f);
                    s.render(std::span<float>(piece).first(2 * n));
                    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(2 * n));
                }
            };
            render(64);  // its zone chains
            if (c.before > 0) s.note_on(60, 0.9f);
            for (const auto& [name, value] : c.settings) s.set_param(name, value);
            render(c.before);
            if (c.released) s.note_off(60);
            ASSERT_EQ(s.resting_frames(), std::numeric_limits<std::uint64_t>::max());
            const bool quiet = s.quiet_hint(), idle = s.idle();
            if (passed) {
                for (int k = 0; k < 500; ++k) {
                    s.skip_frames(64);
                    s.set_tempo(60.0 + k);
                    ASSERT_EQ(s.quiet_hint(), quiet);
                    ASSERT_EQ(s.idle(), idle);
                }
            }
            s.note_on(64, 0.7f);
            render(6000);
            outs[passed] = std::move(out);
        }
        EXPECT_EQ(outs[0], outs[1]);
        EXPECT_GT(*std::max_element(outs[0].begin(), outs[0].end()), 0.05f);
    }
}

TEST(SamplerVoices, BendMovedBetweenBlocksTakesItsNewRatio) {
    // The bend's ratio is kept from block to block; a bend or range moved
    // before a note (and moved back) must sound as that setting from the start.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, float>> before;  // set, then one block rendered, in order
        float bend, range;
    };
    const Case cases[] = {{"bend moved", {{"bend", 0.2f}}, 0.7f, 1.0f / 23.0f},
                          {"range moved", {{"bend", 0.7f}, {"bend range", 0.5f}}, 0.7f, 1.0f / 23.0f},
                          {"moved and back", {{"bend", 0.9f}}, 0.5f, 1.0f / 23.0f},
                          {"range moved with the bend, then back alone",
                           {{"bend range", 0.5f}, {"bend", 0.7f}},
                           0.7f,
                           1.0f / 23.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> outs[3];
        // outs[2]: no bend at all, which a bent note must not sound as.
        for (int moved = 0; moved < 3; ++moved) {
            Sampler s(48000, SamplerConfig{});
            Zone z = smp_zone(60, 0, 127);
            z.loop_mode = 1;
            z.loop_start = 500;
            z.loop_end = 3500;
            s.add_zone(z, smp_sine(4000, 330));
            if (moved == 1)
                for (const auto& [name, value] : c.before) {
                    s.set_param(name, value);
                    smp_render(s, 64);
                }
            if (moved < 2) {
                s.set_param("bend", c.bend);
                s.set_param("bend range", c.range);
            }
            s.note_on(60, 0.9f);
            outs[moved] = smp_render(s, 4000);
        }
        EXPECT_EQ(outs[0], outs[1]);
        EXPECT_EQ(outs[0] == outs[2], c.bend == 0.5f);
    }
}

TEST(SamplerVoices, PlainVoicesInLanesSoundAsTheFullLoopDoes) {
    // Plain voices take their levels where they move, then their
    // positions, then their reads in lanes. Against the full loop (a
    // centred pan envelope): loops short enough to wrap inside a block,
    // both ways, reversed samples with and without a loop, voices that end
    // inside a block (held or released), high and low pitches, moving and
    // held envelopes, blocks of 64 frames, of odd sizes, and longer than
    // the envelope's run of times.
    struct Case {
        const char* what;
        std::uint8_t loop_mode;
        std::uint32_t loop_start, loop_end;
        bool reverse, volume_envelope;
        std::uint8_t key;
        std::size_t block;
        float fade = 0;      // seconds of fade-out once released
        bool quick = false;  // notes let go by the quick release
    };
    const Case cases[] = {{"a short forward loop", 1, 100, 131, false, false, 60, 64},
                          {"a short ping-pong loop, high", 2, 200, 217, false, false, 84, 64},
                          {"a one-shot that ends inside a block", 0, 0, 0, false, false, 72, 64},
                          {"a one-shot that ends while released", 0, 0, 0, false, false, 36, 64},
                          {"reversed, no loop, to its start", 0, 0, 0, true, false, 67, 37},
                          {"reversed, a forward loop", 1, 1000, 1500, true, true, 60, 64},
                          {"reversed, a ping-pong loop, low", 2, 2000, 2600, true, false, 30, 301},
                          {"a volume envelope, odd blocks", 1, 1000, 3000, false, true, 55, 53},
                          {"a volume envelope, long blocks", 2, 1500, 2000, false, true, 64, 700},
                          {"a volume envelope fading out", 1, 1000, 3000, false, true, 60, 64, 0.15f},
                          {"fading out past the envelope, long blocks", 2, 1500, 2000, false, true, 62, 300, 0.4f},
                          {"a volume envelope let go quickly", 1, 1000, 3000, false, true, 57, 64, 0.0f, true},
                          {"the ADSR let go quickly", 1, 1000, 3000, false, false, 57, 45, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> outs[2];
        std::vector<double> states[2];
        for (int full = 0; full < 2; ++full) {
            SamplerConfig cfg;
            cfg.release = 0.2f;
            cfg.fade = c.fade;
            if (c.volume_envelope) {
                cfg.env = {{0.0f, 0.0f}, {0.01f, 1.0f}, {0.04f, 0.5f}, {0.2f, 0.3f}};
                cfg.env_sustain = 3;
            }
            if (full) cfg.pan_env.pts = {{0.0f, 0.0f}, {1.0f, 0.0f}};
            Sampler s(48000, cfg);
            Zone z = smp_zone(60, 0, 127);
            z.loop_mode = c.loop_mode;
            z.loop_start = c.loop_start;
            z.loop_end = c.loop_end;
            z.reverse = c.reverse;
            s.add_zone(z, smp_sine(4000, 330, 44100));
            std::vector<float> all;
            std::vector<double>& trail = states[full];
            auto render = [&](std::size_t frames) {
                std::vector<float> out(frames * 2, 0.0f);
                for (std::size_t at = 0; at < frames; at += c.block) {
                    s.render(std::span<float>(out).subspan(at * 2, std::min(c.block, frames - at) * 2));
                    // What the voices carry to the next block, inaudible ones too
                    // (a held envelope's time is clamped once let go).
                    for (const SamplerVoice& v : s.voices())
                        trail.insert(trail.end(), {v.position, v.direction, v.env_time[0], v.level, v.fade_level,
                                                   static_cast<double>(v.stage)});
                }
                all.insert(all.end(), out.begin(), out.end());
            };
            // A resonance under 0.01 asks for the quick release.
            s.note_on_expr(c.key, 0.8f, 0.0f, 1.0f, c.quick ? 0.0f : 0.5f);
            render(2500);
            s.note_on(static_cast<std::uint8_t>(c.key + 5), 0.6f);
            render(9000);
            s.note_off(c.key);
            render(4000);
            s.note_off(static_cast<std::uint8_t>(c.key + 5));
            render(12000);
            outs[full] = std::move(all);
        }
        ASSERT_EQ(outs[0].size(), outs[1].size());
        std::size_t differ = 0;
        for (std::size_t k = 0; k < outs[0].size(); ++k) differ += outs[0][k] != outs[1][k];
        EXPECT_EQ(differ, 0u);
        EXPECT_GT(*std::max_element(outs[0].begin(), outs[0].end()), 0.05f);
        EXPECT_EQ(states[0], states[1]);
    }
}

// A stereo sample whose values are those of a `bits`-bit file (code / 2^(bits - 1)),
// its two sides different so that a side's gain taken for the other shows.
SamplePtr smp_coded(std::size_t frames, int bits, std::uint32_t rate) {
    auto s = std::make_shared<DecodedSample>();
    s->rate = rate;
    s->values.resize(frames * 2);
    const double full = bits == 8 ? 128.0 : 32768.0;
    std::mt19937 rng(static_cast<std::uint32_t>(frames + bits));
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double l = 0.6 * std::sin(2 * M_PI * 311.0 * t) + noise(rng), r = 0.5 * std::sin(2 * M_PI * 523.0 * t + 1.0);
        s->values[2 * i] = static_cast<float>(std::round(l * (full - 1)) / full);
        s->values[2 * i + 1] = static_cast<float>(std::round(r * (full - 1)) / full);
    }
    return s;
}

TEST(SamplerVoices, RunsOfPlainVoicesAreTheFrameLoopToTheBit) {
    // Every way a plain voice's block is taken in runs (its levels held
    // and taken once, moving, fading; its positions in stretches; its
    // reads four frames at a time) against the frame loop (a centred pan
    // envelope), over what a module's samples do: loops forward and
    // ping-pong, a loop shorter than a run, the sample's end inside a run,
    // pitch ratios above and below one, voices started and stopped inside
    // a run (after blocks of odd lengths, by the quick release and by the
    // sample's end), 8- and 16-bit samples. The sound and what each voice
    // carries from block to block must be the same bits.
    struct Case {
        const char* what;
        std::uint8_t loop_mode;
        std::uint32_t loop_start, loop_end, frames;
        int bits;
        std::uint32_t rate;
        std::uint8_t key;   // the zone's root is 60: above it the ratio is above one
        std::size_t block;  // frames a render
        std::size_t lead;   // frames rendered before the first note
        bool envelope;      // a volume envelope held at its sustain point
        bool quick;         // notes let go by the quick release
        float fade = 0;
        // Between two pieces while the voices sound: the bend moved, and the
        // zone's loop end (or, without a loop, its end) brought in.
        bool moved = false;
    };
    const Case cases[] = {
        {"forward loop, 16-bit, ratio above one", 1, 400, 2400, 3000, 16, 48000, 67, 64, 0, false, false},
        {"ping-pong loop, 8-bit, ratio below one", 2, 300, 1900, 2500, 8, 44100, 53, 64, 21, false, false},
        {"forward loop shorter than a run, 8-bit", 1, 1000, 1013, 1600, 8, 48000, 60, 64, 7, false, false},
        {"ping-pong loop shorter than a run, 16-bit", 2, 500, 511, 900, 16, 32000, 72, 64, 3, true, false},
        {"the sample's end inside a run, 16-bit", 0, 0, 0, 1501, 16, 48000, 62, 64, 13, false, false},
        {"the sample's end inside a run, 8-bit, high", 0, 0, 0, 4003, 8, 22050, 84, 64, 0, true, false},
        {"started and let go quickly inside runs, odd blocks", 1, 200, 1200, 1400, 16, 48000, 58, 45, 29, false, true},
        {"held envelope let go quickly, 8-bit, long blocks", 2, 100, 700, 800, 8, 44100, 64, 256, 5, true, true},
        {"held envelope fading once let go, 16-bit", 1, 100, 1700, 2000, 16, 48000, 55, 64, 0, true, false, 0.05f},
        {"ADSR held, a ratio of exactly one", 1, 100, 1100, 1200, 16, 48000, 60, 64, 0, false, false},
        {"a long release fading inside one segment", 1, 300, 2900, 3000, 16, 48000, 62, 64, 0, true, false, 0.2f},
        {"the bend and the loop's end moved between pieces", 1, 400, 2400, 3000, 16, 48000, 67, 64, 0, false, false,
         0, true},
        {"the bend and the sample's end moved between pieces", 0, 0, 0, 30000, 16, 48000, 72, 64, 0, true, false,
         0.1f, true},
        {"a ping-pong loop moved between pieces, fading", 2, 300, 1900, 2500, 8, 44100, 53, 64, 0, true, false, 0.3f,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> outs[2];
        std::vector<double> states[2];
        for (int full = 0; full < 2; ++full) {
            SamplerConfig cfg;
            cfg.sustain = 0.6f;  // the ADSR held below 1 after a decay of about 300 frames
            cfg.decay = 0.02f;
            cfg.release = 0.05f;
            cfg.fade = c.fade;
            if (c.envelope) {
                cfg.env = {{0.0f, 0.2f}, {0.004f, 1.0f}, {0.01f, 0.7f}, {c.fade >= 0.1f ? 2.0f : 0.05f, 0.3f}};
                cfg.env_sustain = 2;
            }
            if (full) cfg.pan_env.pts = {{0.0f, 0.0f}, {1.0f, 0.0f}};
            Sampler s(48000, cfg);
            Zone z = smp_zone(60, 0, 127);
            z.loop_mode = c.loop_mode;
            z.loop_start = c.loop_start;
            z.loop_end = c.loop_end;
            s.add_zone(z, smp_coded(c.frames, c.bits, c.rate));
            std::vector<float> all;
            std::vector<double>& trail = states[full];
            auto render = [&](std::size_t frames) {
                std::vector<float> out(frames * 2, 0.0f);
                for (std::size_t at = 0; at < frames; at += c.block) {
                    s.render(std::span<float>(out).subspan(at * 2, std::min(c.block, frames - at) * 2));
                    for (const SamplerVoice& v : s.voices())
                        trail.insert(trail.end(), {v.position, v.direction, v.env_time[0], v.level, v.fade_level,
                                                   static_cast<double>(v.stage)});
                }
                all.insert(all.end(), out.begin(), out.end());
            };
            render(c.lead);
            // A resonance under 0.01 asks for the quick release.
            s.note_on_expr(c.key, 0.9f, -0.3f, 1.0f, c.quick ? 0.0f : 0.5f);
            render(1003);
            s.note_on_expr(static_cast<std::uint8_t>(c.key - 7), 0.5f, 0.4f, 1.0f, c.quick ? 0.0f : 0.5f);
            render(2011);
            s.note_off(c.key);
            render(997);
            s.note_off(static_cast<std::uint8_t>(c.key - 7));
            render(1280);
            if (c.moved) {
                s.set_param("bend", 0.56f);
                render(640);
                Zone& moved = s.config().zones[0];
                if (moved.loop_mode != 0) moved.loop_end -= 7;
                else moved.end = 12000;  // just ahead of the first voice
                render(7080);
            } else {
                render(7720);
            }
            outs[full] = std::move(all);
        }
        expect_same_sounding_bits(outs[0], outs[1]);
        EXPECT_EQ(states[0], states[1]);
    }
}

TEST(SamplerVoices, AHeldEnvelopesTimeIsItsFrameByFrameSum) {
    // A voice under a volume envelope, its notes without expression (so
    // that a held block takes it), in pieces of many lengths: after each
    // piece its envelope time must be the float sum of the sample period
    // once a frame it sounded, to the bit, before the sustain point, across
    // it, held there through binade edges, and fading once let go inside a
    // piece. Loops forward and ping-pong, one shorter than a piece, pitch
    // ratios above and below one.
    struct Case {
        const char* what;
        std::uint8_t loop_mode;
        std::uint32_t loop_start, loop_end;
        std::uint8_t key;  // the zone's root is 60
        std::vector<std::size_t> pieces;
        std::size_t release_at;  // frames before the note is let go (0: held)
    };
    const Case cases[] = {
        {"forward loop, pieces of 64, ratio above one", 1, 400, 2400, 67, {64}, 0},
        {"ping-pong loop, odd pieces, ratio below one", 2, 300, 1900, 53, {1, 7, 300, 64, 257}, 0},
        {"forward loop shorter than a piece", 1, 1000, 1013, 60, {256, 45}, 0},
        {"ping-pong loop shorter than a piece, high", 2, 500, 511, 79, {256}, 0},
        {"let go inside a piece", 1, 100, 1700, 55, {64, 33}, 20011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SamplerConfig cfg;
        cfg.fade = 0.05f;
        cfg.env = {{0.0f, 0.2f}, {0.004f, 1.0f}, {0.01f, 0.7f}, {0.05f, 0.3f}};
        cfg.env_sustain = 2;
        Sampler s(48000, cfg);
        Zone z = smp_zone(60, 0, 127);
        z.loop_mode = c.loop_mode;
        z.loop_start = c.loop_start;
        z.loop_end = c.loop_end;
        s.add_zone(z, smp_coded(3000, 16, 48000));
        s.note_on(c.key, 0.9f);
        ASSERT_EQ(s.voices().size(), 1u);
        const float dt = 1.0f / 48000.0f;
        std::size_t rendered = 0, checked = 0;
        bool released = false;
        for (std::size_t i = 0; rendered < 40000; ++i) {
            if (c.release_at > 0 && !released && rendered >= c.release_at) {
                s.note_off(c.key);
                released = true;
            }
            const std::size_t piece = c.pieces[i % c.pieces.size()];
            float want = s.voices()[0].env_time[0];
            for (std::size_t f = 0; f < piece; ++f) want += dt;
            std::vector<float> out(piece * 2, 0.0f);
            s.render(out);
            rendered += piece;
            if (s.voices().empty() || s.voices()[0].finished) break;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(s.voices()[0].env_time[0]), std::bit_cast<std::uint32_t>(want))
                << "after " << rendered << " frames";
            ++checked;
        }
        EXPECT_GT(checked, 20u);
    }
}

TEST(SamplerVoices, HeldVoicesWithTheirSetUpKeptAreThePlainPathToTheBit) {
    // A voice held by the ADSR's sustain in a plain patch keeps its walk
    // and read settings from piece to piece and skips the call's envelope
    // set-up. Each row moves one thing such a voice depends on between two
    // pieces while voices are held (and most move it back later): the
    // sound, and what every voice carries from piece to piece, must be the
    // bits of the same render with nothing kept.
    struct Case {
        const char* what;
        std::uint8_t loop_mode;  // 0: the sample's end ends the voice
        std::size_t block;       // frames a piece
        float bend;              // the global bend's setting from the start
        std::function<void(Sampler&)> change, back;
        bool envelope = false;  // a volume envelope held at its sustain point, in place of the ADSR
    };
    // A second recording of the same length, for the zone's sample moved,
    // and the recording each render plays.
    const SamplePtr other = smp_coded(6000, 8, 44100);
    std::shared_ptr<DecodedSample> own;
    const auto zone = [](Sampler& s) -> Zone& { return s.config().zones[0]; };
    const Case cases[] = {
        {"nothing moved, a forward loop", 1, 64, 0.5f, [](Sampler&) {}, [](Sampler&) {}},
        {"nothing moved, a ping-pong loop, odd pieces", 2, 47, 0.5f, [](Sampler&) {}, [](Sampler&) {}},
        {"the sample's end inside a piece", 0, 64, 0.5f, [](Sampler&) {}, [](Sampler&) {}},
        {"the loop's end moved", 1, 64, 0.5f, [&](Sampler& s) { zone(s).loop_end -= 7; },
         [&](Sampler& s) { zone(s).loop_end += 7; }},
        {"the loop's start moved", 1, 64, 0.5f, [&](Sampler& s) { zone(s).loop_start += 300; },
         [&](Sampler& s) { zone(s).loop_start -= 300; }},
        {"the loop turned ping-pong", 1, 64, 0.5f, [&](Sampler& s) { zone(s).loop_mode = 2; },
         [&](Sampler& s) { zone(s).loop_mode = 1; }},
        {"the loop taken away", 1, 64, 0.5f, [&](Sampler& s) { zone(s).loop_mode = 0; }, [](Sampler&) {}},
        {"the zone's end brought in", 0, 64, 0.5f, [&](Sampler& s) { zone(s).end = 4000; }, [](Sampler&) {}},
        {"the zone's start moved past the voices", 1, 64, 0.5f, [&](Sampler& s) { zone(s).start = 2500; },
         [&](Sampler& s) { zone(s).start = 0; }},
        {"the zone's sample moved", 1, 64, 0.5f, [&](Sampler& s) { s.set_samples({other}); },
         [](Sampler&) {}},
        // Where they lie: the same frames, fewer of them (past the loop's end).
        {"the zone's sample cut short", 1, 64, 0.5f, [&](Sampler&) { own->values.resize(2 * 2900); },
         [](Sampler&) {}},
        {"the bend moved", 2, 64, 0.5f, [](Sampler& s) { s.set_param("bend", 0.61f); },
         [](Sampler& s) { s.set_param("bend", 0.5f); }},
        {"the bend's range moved", 1, 64, 0.61f, [](Sampler& s) { s.set_param("bend range", 0.7f); },
         [](Sampler& s) { s.set_param("bend range", 1.0f / 23.0f); }},
        {"a note bent and back", 1, 64, 0.5f, [](Sampler& s) { s.note_bend(67, 1.5f); },
         [](Sampler& s) { s.note_bend(67, 0.0f); }},
        {"a note's pressure and back", 2, 64, 0.5f, [](Sampler& s) { s.note_pressure(60, 0.8f); },
         [](Sampler& s) { s.note_pressure(60, 0.0f); }},
        {"the patch's cutoff lowered and back", 1, 64, 0.5f, [](Sampler& s) { s.config().cutoff = 0.5f; },
         [](Sampler& s) { s.config().cutoff = 1.0f; }},
        {"a pan envelope put on and taken off", 1, 64, 0.5f,
         [](Sampler& s) { s.config().pan_env.pts = {{0.0f, 0.6f}, {1.0f, 0.6f}}; },
         [](Sampler& s) { s.config().pan_env.pts.clear(); }},
        {"a volume envelope put on and taken off", 2, 64, 0.5f,
         [](Sampler& s) {
             s.config().env = {{0.0f, 0.5f}, {0.01f, 0.8f}, {0.5f, 0.4f}};
             s.config().env_sustain = 1;
         },
         [](Sampler& s) { s.config().env.clear(); }},
        {"the zone's insert chain engaged and let go", 1, 64, 0.5f, [&](Sampler& s) { zone(s).fx.drive = 0.6f; },
         [&](Sampler& s) { zone(s).fx.drive = 0.0f; }},
        {"new notes on the same keys past the voice limit", 1, 64, 0.5f,
         [](Sampler& s) {
             for (std::size_t n = 0; n < Sampler::kMaxVoices + 2; ++n)
                 s.note_on(static_cast<std::uint8_t>(n % 2 ? 60 : 67), 0.3f + 0.01f * static_cast<float>(n));
         },
         [](Sampler&) {}},
        {"a release inside odd pieces", 1, 37, 0.5f, [](Sampler& s) { s.note_off(60); }, [](Sampler&) {}},
        {"a volume envelope held at its sustain point", 2, 64, 0.5f, [](Sampler&) {}, [](Sampler&) {}, true},
        {"the envelope's sustain point moved on and back", 1, 64, 0.5f,
         [](Sampler& s) { s.config().env_sustain = 3; }, [](Sampler& s) { s.config().env_sustain = 2; }, true},
        {"the sustain point's value edited where it lies", 1, 64, 0.5f,
         [](Sampler& s) { s.config().env[2][1] = 0.45f; }, [](Sampler& s) { s.config().env[2][1] = 0.6f; }, true},
        {"the envelope taken off and put back", 1, 64, 0.61f, [](Sampler& s) { s.config().env.clear(); },
         [](Sampler& s) { s.config().env = {{0.0f, 0.3f}, {0.005f, 1.0f}, {0.02f, 0.6f}, {0.5f, 0.2f}}; }, true},
        {"an enveloped voice released inside odd pieces", 0, 29, 0.5f, [](Sampler& s) { s.note_off(67); },
         [](Sampler&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> outs[2];
        std::vector<double> states[2];
        for (int kept = 0; kept < 2; ++kept) {
            SamplerConfig cfg;
            cfg.sustain = 0.7f;  // held below 1 after a short decay
            cfg.decay = 0.02f;
            cfg.release = 0.05f;
            if (c.envelope) {
                cfg.env = {{0.0f, 0.3f}, {0.005f, 1.0f}, {0.02f, 0.6f}, {0.5f, 0.2f}};
                cfg.env_sustain = 2;
                cfg.fade = 0.1f;
            }
            Sampler s(48000, cfg);
            s.keep_held_setup(kept == 1);
            s.set_param("bend", c.bend);
            Zone z = smp_zone(60, 0, 127);
            z.loop_mode = c.loop_mode;
            z.loop_start = 700;
            z.loop_end = 3100;
            own = std::make_shared<DecodedSample>(*smp_coded(6000, 16, 48000));
            s.add_zone(z, own);
            std::vector<float> all;
            bool held_taken = false;
            auto render = [&](std::size_t frames) {
                std::vector<float> out(frames * 2, 0.0f);
                for (std::size_t at = 0; at < frames; at += c.block) {
                    s.render(std::span<float>(out).subspan(at * 2, std::min(c.block, frames - at) * 2));
                    for (const SamplerVoice& v : s.voices()) {
                        held_taken = held_taken || v.held_kept.taken;
                        states[kept].insert(states[kept].end(), {v.position, v.direction, v.level, v.env_time[0],
                                                                 static_cast<double>(v.stage), v.step, v.gain,
                                                                 v.left_gain, v.right_gain, v.current[0]});
                    }
                    states[kept].push_back(static_cast<double>(s.voices().size()));
                }
                all.insert(all.end(), out.begin(), out.end());
            };
            s.note_on_expr(60, 0.9f, -0.3f, 1.0f, 0.5f);
            render(1500);
            s.note_on_expr(67, 0.6f, 0.4f, 1.0f, 0.5f);
            render(1700);
            c.change(s);
            render(1300);
            c.back(s);
            render(2100);
            s.note_off(67);
            render(900);
            s.note_off(60);
            render(3000);
            outs[kept] = std::move(all);
            EXPECT_EQ(held_taken, kept == 1);
        }
        expect_same_sounding_bits(outs[0], outs[1]);
        EXPECT_EQ(states[0], states[1]);
    }
}

}  // namespace

namespace {

// A RIFF WAVE file's bytes: the format chunk (PCM or float of `bits`), an
// optional chunk of `extra` bytes before it, and the codes as given.
std::string wav_bytes(std::uint16_t format, std::uint16_t channels, std::uint16_t bits, std::uint32_t rate,
                      const std::vector<std::int32_t>& codes, std::size_t extra = 0) {
    std::string b;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const std::uint32_t bytes = static_cast<std::uint32_t>(codes.size() * (bits / 8));
    b += "RIFF";
    put(0, 4);
    b += "WAVE";
    if (extra > 0) {
        b += "LIST";
        put(static_cast<std::uint32_t>(extra), 4);
        b.append(extra + (extra & 1), 'x');
    }
    b += "fmt ";
    put(16, 4);
    put(format, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * (bits / 8), 4);
    put(channels * (bits / 8), 2);
    put(bits, 2);
    b += "data";
    put(bytes, 4);
    for (std::int32_t c : codes) put(static_cast<std::uint32_t>(c), bits / 8);
    const std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    return b;
}

TEST(SampleDecode, WavSamplesReadAsTheCodecLibrariesReadThem) {
    // Plain 16-bit files are read without the codec libraries; each file
    // must give the values libsndfile gives, to the bit.
    std::string why;
    if (!audio_codecs(why)) GTEST_SKIP() << "no codec module: " << why;
    std::vector<std::int32_t> codes16, codes24;
    for (int i = 0; i < 2 * 1501; ++i) {
        codes16.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
        codes24.push_back((i * 104729) % 16777216 - 8388608);
    }
    codes16[0] = -32768;
    codes16[1] = 32767;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"mono 16-bit", wav_bytes(1, 1, 16, 22050, codes16)},
        {"stereo 16-bit", wav_bytes(1, 2, 16, 48000, codes16)},
        {"an odd chunk before the format", wav_bytes(1, 1, 16, 8363, codes16, 5)},
        {"one frame", wav_bytes(1, 1, 16, 44100, {1234})},
        {"24-bit, left to the libraries", wav_bytes(1, 2, 24, 44100, codes24)},
        {"three channels, left to the libraries", wav_bytes(1, 3, 16, 44100, codes16)},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir.path / "s.wav").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        auto ours = decode_sample_file(path);
        auto theirs = decode_audio_file(path);
        ASSERT_TRUE(std::holds_alternative<SamplePtr>(ours)) << std::get<std::string>(ours);
        ASSERT_TRUE(std::holds_alternative<DecodedAudio>(theirs)) << std::get<std::string>(theirs);
        const SamplePtr& s = std::get<SamplePtr>(ours);
        EXPECT_EQ(s->rate, std::get<DecodedAudio>(theirs).rate);
        EXPECT_EQ(s->values, std::get<DecodedAudio>(theirs).stereo);
        EXPECT_FALSE(s->values.empty());
    }
    // A header that gives no rate is refused as the libraries refuse it,
    // not read at a rate made up for it.
    const std::string path = (dir.path / "s.wav").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << wav_bytes(1, 1, 16, 0, codes16);
    EXPECT_TRUE(std::holds_alternative<std::string>(decode_audio_file(path)));
    EXPECT_TRUE(std::holds_alternative<std::string>(decode_sample_file(path)));
}

}  // namespace
