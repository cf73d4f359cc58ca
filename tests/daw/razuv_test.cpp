// The wavetable synth: its shapes and defaults, the parameter rules, the
// preset bank and catalogue, tunings and matrix, the wavetable commands and
// queries, the display curves, voice allocation and expression, and the
// block render (edges of the buffer, silence, width, pitch, and every
// factory preset sounding finite, below full scale and distinct).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "audio_check.h"
#include "daw/inst/delay_pair.h"
#include "daw/inst/instrument_factory.h"
#include "daw/inst/param_names.h"
#include "daw/inst/razuv.h"
#include "daw/patch/gm_bank.h"
#include "signal_check.h"
#include "test_files.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;
using test::kNaN;
using test::kRate;

// The function-local static sets the instruments folder once per process and before the bank is
// asked for, so a test may call this first, last or alone. Tests that load a preset by name call
// it too, for that side effect.
std::span<const BankPreset> rz_bank() {
    static const bool once = [] {
        set_instruments_folder(fs::path(TOVU_SOURCE_DIR) / "instruments");
        return true;
    }();
    (void)once;
    return razuv_factory_bank();
}

float rz_get(const TovuRazuv& r, std::string_view name) { return r.get_param(name).value_or(-1.0f); }

// Counts are in frames, and a frame is two interleaved floats, so the offsets are doubled. The
// last call takes what is left: 4096 frames in blocks of 256 make 16 calls. The block must not be
// zero, or the loop would never advance. The instrument keeps its state, so a second call goes on
// where the first ended.
std::vector<float> rz_render(TovuRazuv& r, std::size_t frames, std::size_t block = 256) {
    std::vector<float> out(2 * frames, 0.0f);
    for (std::size_t at = 0; at < frames; at += block) {
        const std::size_t n = std::min(block, frames - at);
        r.render(std::span<float>(out.data() + 2 * at, 2 * n));
    }
    return out;
}

TEST(Razuv, SpectraWaveTablesAndDefaults) {
    // The array index is the harmonic number. Shape 2 falls as 1/n, shape 3 has nothing at the
    // even harmonic 64, and shape 1 falls as 1/n² with alternating signs on the odd harmonics:
    // -1/9 at the third, +1/25 at the fifth.
    EXPECT_FLOAT_EQ(razuv_wave_spectrum(2)[64], 1.0f / 64.0f);
    EXPECT_EQ(razuv_wave_spectrum(3)[64], 0.0f);
    EXPECT_FLOAT_EQ(razuv_wave_spectrum(1)[3], -1.0f / 9.0f);
    EXPECT_FLOAT_EQ(razuv_wave_spectrum(1)[5], 1.0f / 25.0f);
    // An index past the last shape reads as the last one, so 9 gives the spectrum of 7.
    EXPECT_EQ(razuv_wave_spectrum(9), razuv_wave_spectrum(7));
    EXPECT_FLOAT_EQ(razuv_wave_spectrum(4)[1], 0.7071068f);
    EXPECT_FLOAT_EQ(razuv_wave_spectrum(7)[1], 1.0064126f);
    const auto& bank = razuv_wave_tables();
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_NEAR(test::peak(bank.levels[k][0]), 1.0f, 1e-6f) << k;
        // The one-harmonic level is a scaled sine.
        const auto& s = bank.levels[k][6];
        // Sample 512 of 2048 is a quarter of the cycle, where a sine is at 1, so it gives the
        // amplitude and the comparison holds whatever the scale of this level.
        const float a = s[512];
        // A stride of 101 visits 21 points from 0 to 2020, spread over the whole cycle.
        for (std::size_t i = 0; i < 2048; i += 101)
            ASSERT_NEAR(s[i], a * std::sin(6.283185307f * i / 2048.0f), 1e-5f) << k << " " << i;
    }
    const auto d = razuv_params_default();
    // Later tests address parameters by raw index, such as 53 for the choice of scale, so a change
    // in the count or the order of the layout breaks those too.
    ASSERT_EQ(d.size(), 702u);
    EXPECT_FLOAT_EQ(d[102], 0.2142857f);
    EXPECT_FLOAT_EQ(d[121], 1.0f);
    EXPECT_FLOAT_EQ(d[390], 0.5f);
}

TEST(Razuv, ParametersFollowTheExactNameRules) {
    TovuRazuv r(kRate);
    const auto ps = r.params();
    ASSERT_EQ(ps.size(), 702u);
    EXPECT_EQ(ps[0].name, "a wave");
    EXPECT_FLOAT_EQ(ps[0].value, 0.3f);
    EXPECT_FLOAT_EQ(rz_get(r, "m1 len"), 0.2142857f);
    EXPECT_FLOAT_EQ(rz_get(r, "x m1cut"), 0.5f);
    EXPECT_FALSE(r.get_param("Cut").has_value());
    struct Case {
        const char* name;
        float value;
        float cut_after;
    };
    // The cases run in order on one instrument, so each expected value builds on the one before:
    // 1.7 clamps to 1, the NaN and the names that are not "cut" leave that 1 standing, and -2
    // clamps to 0. Moving a case changes what it proves.
    for (const Case c : {Case{"cut", 1.7f, 1.0f}, Case{"cut", kNaN, 1.0f}, Case{"Cut", 0.3f, 1.0f},
                         Case{"bend range", 0.3f, 1.0f}, Case{"cut", -2.0f, 0.0f}}) {
        r.set_param(c.name, c.value);
        EXPECT_EQ(rz_get(r, "cut"), c.cut_after) << c.name << " " << c.value;
    }
    EXPECT_EQ(r.name(), "Tovu Razuv");
    auto made = make_instrument("razuv", kRate);
    ASSERT_NE(made, nullptr);
    // The factory hands back a general instrument pointer, so the cast is what shows that the name
    // "razuv" builds this very type.
    EXPECT_NE(dynamic_cast<TovuRazuv*>(made.get()), nullptr);
}

TEST(Razuv, OwnedParametersKeepWhatMatters) {
    TovuRazuv r(kRate);
    // The running count: 83 entries for an untouched instrument, 84 once one routing is moved off
    // its default, then 37 more for "x m2res" (itself and 36 that come along with it) to make 121,
    // and one more for "vsat" to make 122.
    EXPECT_EQ(r.params_owned().size(), 83u);
    r.set_param("x l1cut", 0.8f);
    auto owned = r.params_owned();
    EXPECT_EQ(owned.size(), 84u);
    EXPECT_EQ(owned.back().name, "x l1cut");
    r.set_param("x m2res", 0.8f);
    EXPECT_EQ(r.params_owned().size(), 85u + 36u);
    r.set_param("vsat", 0.5f);
    EXPECT_EQ(r.params_owned().size(), 86u + 36u);
    // What params_owned leaves out comes back from the defaults.
    TovuRazuv copy(kRate);
    // The copy starts from a value r does not have, 0.9 against the default 0.3, so set_params has
    // to replace it and not merely add to what is there. The comparison then covers all 702
    // parameters, the omitted ones included.
    copy.set_param("a wave", 0.9f);
    copy.set_params(r.params_owned());
    for (std::size_t i = 0; i < 702; ++i) ASSERT_EQ(copy.param(i), r.param(i)) << i;
}

TEST(Razuv, PresetNamesCatalogueAndBank) {
    TovuRazuv r(kRate);
    const auto names = r.preset_names();
    ASSERT_EQ(names.size(), 385u);
    EXPECT_EQ(names[0], "Supersaw Lead");
    EXPECT_EQ(names[1], "Rolling Bass");
    EXPECT_EQ(names[2], "Trance Pluck");
    EXPECT_EQ(names[3], "Uplift Pad");
    const auto entries = r.preset_entries();
    ASSERT_EQ(entries.size(), 385u);
    // The catalogue has its own order: its first entry is not the first of preset_names, so an
    // index into one list must not be used on the other.
    EXPECT_EQ(entries[0], (PresetEntry{"Hyper Glitch Lead", "HyperPop"}));
    std::set<std::string> categories, in_catalogue;
    for (const auto& e : entries) {
        categories.insert(e.category);
        in_catalogue.insert(e.name);
    }
    EXPECT_EQ(categories.size(), 22u);
    // A set counts a name as 0 or 1, so this asks that the name is present in the catalogue, not
    // that it is listed there just once.
    for (auto n : names) EXPECT_EQ(in_catalogue.count(std::string(n)), 1u) << n;
    // A bracketed line opens a category that holds until the next one. Spaces and carriage returns
    // around a line are trimmed and blank lines are dropped, so "a" and "b" fall under X and "c"
    // under Y.
    EXPECT_EQ(razuv_catalogue_entries(" [X] \r\n\n a \r\nb\n[Y]\nc"),
              (std::vector<PresetEntry>{{"a", "X"}, {"b", "X"}, {"c", "Y"}}));

    const auto bank = rz_bank();
    ASSERT_EQ(bank.size(), 385u);
    // The bank and preset_names must agree index by index, not just as sets, or a choice made by
    // position would give another preset.
    for (std::size_t i = 0; i < bank.size(); ++i) ASSERT_EQ(bank[i].name, names[i]) << i;
    const auto& layout = razuv_param_layout();
    for (const auto& p : bank)
        for (const auto& [key, value] : p.params) {
            // set_param ignores a name it does not know and clamps a value outside 0..1, so a
            // misspelt key or a wild value in the bank would pass unheard. Here it fails with the
            // preset's name.
            ASSERT_EQ(layout.index.count(key), 1u) << p.name << ": " << key;
            // Written as a range test, this fails for NaN as well, since both comparisons are then
            // false.
            ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << p.name << ": " << key;
        }
    for (const auto& p : bank)
        if (p.name == "19 EDO Glass" || p.name == "Slendro Pad") {
            // These presets are named after a scale and must say which one: a preset that leaves
            // the key out falls back on the default scale.
            bool scale = false;
            for (const auto& kv : p.params) scale = scale || kv.first == "scale";
            EXPECT_TRUE(scale) << p.name;
        }
}

// The shipped bank is what the generator writes, to the byte.
TEST(Razuv, ShippedBankIsTheGeneratorsOutput) {
    const auto python = testing::find_program("python3");
    if (!python) GTEST_SKIP() << "python3 is not installed";
    test::TempDir dir;
    const auto out = dir.path / "bank.tovu";
    const fs::path root(TOVU_SOURCE_DIR);
    ASSERT_TRUE(testing::run_capture({python->string(), (root / "scripts" / "gen_razuv_bank.py").string(), out.string()}));
    // Binary mode and a stream buffer iterator keep line ends and white space as they are, which a
    // byte for byte comparison needs. A file that cannot be opened reads as an empty string.
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string made = read(out);
    // Two files that could not be read would both be empty and so equal. This check keeps that
    // from passing as a match.
    EXPECT_FALSE(made.empty());
    // Comparing inside EXPECT_TRUE means a mismatch does not print both files in full.
    EXPECT_TRUE(made == read(root / "instruments" / std::string(kRazuvBankFile)));
}

TEST(Razuv, LoadPresetMatchesExactlyAndResets) {
    rz_bank();
    TovuRazuv r(kRate);
    r.set_param("res", 0.9f);
    r.set_param("t3", 0.1f);
    std::vector<float> frame(2, 0.0f);
    // Changing "t3" marks the tuning dirty and this render clears the mark. Without it, the check
    // after the first load could not tell whether that load had touched anything.
    r.render(frame);  // rebuilds the tuning
    // Matching is by exact case, so this name finds nothing and the load must leave both the
    // parameters and the dirty marks as they were.
    r.load_preset("supersaw lead");
    EXPECT_FLOAT_EQ(rz_get(r, "res"), 0.9f);
    EXPECT_FALSE(r.tuning_dirty());
    r.load_preset("Supersaw Lead");
    EXPECT_TRUE(r.tuning_dirty());
    EXPECT_TRUE(r.matrix_dirty());
    // A load starts from the defaults and does not lay the preset over the current sound: "t3" was
    // at 0.1 and is back at 0.5.
    EXPECT_FLOAT_EQ(rz_get(r, "t3"), 0.5f);
    EXPECT_FLOAT_EQ(rz_get(r, "a uni"), 1.0f);
    r.load_preset("19 EDO Glass");
    std::vector<float> block(64, 0.0f);
    // load_preset just marks the tuning dirty; it is rebuilt in render. The steps would still be
    // those of the old scale if they were read before this block.
    r.render(block);
    EXPECT_EQ(r.tuning().steps.size(), 19u);
}

TEST(Razuv, TuningsAndPitch) {
    struct Case {
        std::vector<std::pair<std::size_t, float>> set;
        float key;
        float hz;
    };
    // Index 53 picks one of 16 scales as choice / 15, counted from key 60. With choice 10, key 73
    // is 13 steps up and lands on three times the root, one full period. With choice 11, key 65 is
    // five steps up and lands on the octave, and 62.5 falls halfway between two steps, at 600
    // cents. Index 55 at full stretches the octave to 1230 cents, so six keys make 615. Index 54
    // at full leaves key 71 at its equal-tempered 493.8833 Hz.
    const std::vector<Case> cases = {
        {{}, 69.0f, 440.0f},
        {{}, 60.0f, 261.6256f},
        {{}, 72.0f, 523.2511f},
        {{{53, 10 / 15.0f}}, 73.0f, 3.0f * 261.6256f},
        {{{53, 11 / 15.0f}}, 65.0f, 2.0f * 261.6256f},
        {{{53, 11 / 15.0f}}, 62.5f, 261.6256f * std::exp2(600.0f / 1200.0f)},
        {{{53, 14 / 15.0f}, {60, 0.36f}}, 64.0f, 261.6256f * std::exp2(386.0f / 1200.0f)},
        {{{55, 1.0f}}, 66.0f, 261.6256f * std::exp2(615.0f / 1200.0f)},
        {{{55, 1.0f}}, 72.0f, 261.6256f * std::exp2(1230.0f / 1200.0f)},
        {{{54, 1.0f}}, 71.0f, 493.8833f},
    };
    for (const auto& c : cases) {
        std::vector<float> p(razuv_params_default().begin(), razuv_params_default().end());
        // The parameters are copied from the defaults for each case, so one case's scale does not
        // leak into the next.
        for (auto [i, v] : c.set) p[i] = v;
        const auto t = razuv_build_tuning(p);
        // The tolerance is relative, 2e-5 of the frequency or about 0.035 cents, so low and high
        // keys are held to the same musical precision.
        EXPECT_NEAR(razuv_pitch_to_freq(t, c.key), c.hz, c.hz * 2e-5f) << c.key;
    }
    std::vector<float> p(razuv_params_default().begin(), razuv_params_default().end());
    for (int choice = 0; choice < 16; ++choice) {
        p[53] = choice / 15.0f;
        const auto t = razuv_build_tuning(p);
        ASSERT_FALSE(t.steps.empty());
        ASSERT_EQ(t.steps[0], 0.0f);
        // Steps start at 0, rise strictly and stay below the period. Together this means no two
        // keys of one period share a pitch and the last step does not run into the first of the
        // next period.
        for (std::size_t i = 1; i < t.steps.size(); ++i) ASSERT_GT(t.steps[i], t.steps[i - 1]) << choice;
        ASSERT_LT(t.steps.back(), t.period);
    }
    // A pitch that is not a number has no frequency: it is not played as
    // middle C.
    EXPECT_TRUE(std::isnan(razuv_pitch_to_freq(razuv_build_tuning(p), kNaN)));
}

TEST(Razuv, MatrixEntriesAboveTheThreshold) {
    TovuRazuv r(kRate);
    // An amount is (value - 0.5) * 2. So 0.501 gives 0.002 and is dropped, 0.503 gives 0.006 and
    // is kept, and 0.1 gives -0.8. The threshold lies between 0.002 and 0.006 and applies to the
    // size, not the sign.
    r.set_param("x l1cut", 0.501f);
    r.set_param("x m3pit", 0.503f);
    r.set_param("x whldlw", 0.1f);
    std::vector<float> block(16, 0.0f);
    // The matrix list is read after a render, since parameter changes reach it there and not in
    // set_param.
    r.render(block);
    ASSERT_EQ(r.matrix().size(), 2u);
    EXPECT_EQ(r.matrix()[0].source, 2);
    EXPECT_EQ(r.matrix()[0].dest, 0);
    EXPECT_NEAR(r.matrix()[0].amount, 0.006f, 1e-5f);
    EXPECT_EQ(r.matrix()[1].source, 12);
    EXPECT_EQ(r.matrix()[1].dest, 23);
    EXPECT_NEAR(r.matrix()[1].amount, -0.8f, 1e-6f);
}

TEST(Razuv, WavetableCommandsAndQueries) {
    TovuRazuv r(kRate);
    // Unloading with nothing loaded still reports success.
    EXPECT_EQ(r.command("unload", {}, ""), std::vector<double>{1.0});
    EXPECT_EQ(rz_get(r, "a user"), 0.0f);
    // A value that is neither 0 nor 1 shows that a failed load leaves the switch exactly as it
    // was, not merely on or off.
    r.set_param("a user", 0.7f);
    EXPECT_EQ(r.command("wt_load", {}, "/missing.wav"), std::vector<double>{0.0});
    EXPECT_FLOAT_EQ(rz_get(r, "a user"), 0.7f);
    EXPECT_EQ(r.query("frames"), "");
    EXPECT_TRUE(r.command("nope", {}, "").empty());
    test::TempDir dir;
    const auto path = dir.path / "three.wav";
    std::vector<float> stereo;
    // Three tables of 2048 samples with one, two and three cycles: the integer division i / 2048
    // picks the table and the remainder the place in it. Both channels get the same value, and the
    // count of 3 expected below shows that tables are counted in frames, not in single samples,
    // which would make 6.
    for (int i = 0; i < 3 * 2048; ++i) {
        const float v = std::sin(6.283185307f * static_cast<float>(i % 2048) * (1 + i / 2048) / 2048.0f);
        stereo.push_back(v);
        stereo.push_back(v);
    }
    ASSERT_TRUE(testing::write_float_wav(path, stereo, 48000));
    // Starting from 0 separates the two commands: "load" brings the file in and leaves the switch
    // alone, while "wt_load" also turns it on. Both answer with success and the number of tables.
    r.set_param("a user", 0.0f);
    EXPECT_EQ(r.command("load", {}, path.string()), (std::vector<double>{1.0, 3.0}));
    EXPECT_EQ(rz_get(r, "a user"), 0.0f);
    EXPECT_EQ(r.command("wt_load", {}, path.string()), (std::vector<double>{1.0, 3.0}));
    EXPECT_EQ(rz_get(r, "a user"), 1.0f);
    EXPECT_EQ(r.query("frames"), "3");
    EXPECT_EQ(r.query("file"), path.string());
    EXPECT_EQ(r.query("config"), path.string());
    EXPECT_EQ(r.query("other"), "");
    // The user table sounds: rendering a note with it stays finite.
    r.note_on(60, 0.9f);
    const auto out = rz_render(r, 4096);
    EXPECT_GT(test::rms(out), 0.01);
    EXPECT_EQ(r.command("wt_unload", {}, ""), std::vector<double>{1.0});
    EXPECT_EQ(r.query("frames"), "");
    EXPECT_EQ(rz_get(r, "b user"), 0.0f);
}

TEST(Razuv, DisplayCurves) {
    TovuRazuv r(kRate);
    // The number of points is clamped to 2..1024, so 1 gives 2 and 5000 gives 1024. The "scale"
    // plot ignores the request and gives one value per step, 12 for the default scale.
    EXPECT_EQ(r.plot("wave", 1).size(), 2u);
    EXPECT_EQ(r.plot("filter", 5000).size(), 1024u);
    EXPECT_TRUE(r.plot("nope", 10).empty());
    EXPECT_EQ(r.plot("scale", 3).size(), 12u);
    // A sine at position 0 draws 0.5 + 0.5 sin.
    r.set_param("a wave", 0.0f);
    const auto w = r.plot("wave", 64);
    for (std::size_t i = 0; i < 64; ++i)
        ASSERT_NEAR(w[i], 0.5f + 0.5f * std::sin(6.283185307f * i / 64.0f), 2e-3f) << i;
    // High-pass at the cutoff with damping 1 (res such that k = 1) reads 0 dB.
    r.set_param("ftype", 0.75f);
    // The damping is k = 2 - 1.97 * sqrt(res). Squaring 1 / 1.97 gives a res of about 0.258, whose
    // root times 1.97 is 1, so k = 1. The gain at the cutoff is 1 / k, hence 0 dB, which the curve
    // draws as (0 + 24) / 48 = 0.5.
    r.set_param("res", std::pow(1.0f / 1.97f, 2.0f));
    r.set_param("cut", std::log2(1000.0f / 20.0f) / 10.0f);  // 1 kHz
    const auto f = r.plot("filter", 3);  // 20 Hz, 632 Hz, 20 kHz
    // At 20 Hz the high-pass is about 68 dB down, far under the -24 dB floor, so the curve sits at
    // the bottom; at 20 kHz it is back near 0 dB, or 0.5.
    EXPECT_LT(f[0], 0.1f);
    EXPECT_GT(f[2], 0.45f);
    const auto at_cut = r.plot("filter", 1024);
    // The points are spaced evenly in log frequency from 20 Hz to 20 kHz, so 1 kHz lies at ln 50 /
    // ln 1000 = 0.566 of the way, point 579 of 0..1023.
    const std::size_t i = static_cast<std::size_t>(std::lround(std::log(1000.0 / 20.0) / std::log(1000.0) * 1023));
    EXPECT_NEAR(at_cut[i], 0.5f, 0.01f);
}

// scipy's analogue response of the same second-order sections: the curve
// is 20 log10 |H(j w)| mapped from -24..24 dB onto 0..1.
TEST(Razuv, FilterCurveAgreesWithScipy) {
    const fs::path python = "/usr/bin/python3";
    // Trying the import itself finds out whether scipy can be used; the interpreter being there
    // does not tell.
    if (!fs::exists(python) || !testing::run_capture({python.string(), "-c", "import scipy.signal"}))
        GTEST_SKIP() << "python3 with scipy is not installed";
    TovuRazuv r(kRate);
    // The script below writes these two settings out by hand, res as 0.3 in k (about 0.921) and
    // cut as 20 * 2^5 = 640 Hz. They have to change together.
    r.set_param("res", 0.3f);
    r.set_param("cut", 0.5f);
    std::vector<std::vector<float>> curves;
    for (int type = 0; type < 5; ++type) {
        r.set_param("ftype", type / 4.0f);
        curves.push_back(r.plot("filter", 64));
    }
    // One interpreter start for the five types: scipy's import is slow.
    const std::string script =
        "import numpy as np, scipy.signal as s\n"
        "k = 2 - 1.97 * np.sqrt(0.3); fc = 20 * 2 ** 5\n"
        "w = 20 * 1000 ** (np.arange(64) / 63.0) / fc\n"
        "for t, num in enumerate([[0, 0, 1], [0, 0, 1], [0, k, 0], [1, 0, 0], [1, 0, 1]]):\n"
        "    _, h = s.freqs(num, [1, k, 1], worN=w); m = abs(h)\n"
        "    if t == 1: m = m * m\n"
        "    print(' '.join('%.6f' % v for v in np.clip((20 * np.log10(np.maximum(m, 1e-6)) + 24) / 48, 0, 1)))\n";
    auto out = testing::run_capture({python.string(), "-c", script});
    ASSERT_TRUE(out.has_value());
    std::istringstream in(*out);
    for (int type = 0; type < 5; ++type)
        for (std::size_t i = 0; i < 64; ++i) {
            // The start value lies outside the curve's 0..1. If the output ends early the read
            // leaves it at -1 and the comparison fails.
            float v = -1;
            in >> v;
            ASSERT_NEAR(curves[static_cast<std::size_t>(type)][i], v, 2e-4f) << type << " " << i;
        }
}

TEST(Razuv, VoiceAllocationAndExpression) {
    TovuRazuv r(kRate);
    r.note_on(60, 0.8f);
    // Striking a held key again takes over its voice, so the count stays at one.
    r.note_on(60, 0.8f);
    int active = 0;
    for (int i = 0; i < 16; ++i) active += r.voice(i).active ? 1 : 0;
    EXPECT_EQ(active, 1);
    r.note_off(61);  // no voice holds it
    EXPECT_TRUE(r.voice(0).gate);
    // The bend is clamped to 48 semitones. The first bend after the strike sets both the target
    // and the current value; the next one moves the target alone, which is why bend still reads 48
    // after a bend to 2.
    r.note_bend(60, 60.0f);
    EXPECT_EQ(r.voice(0).bend_target, 48.0f);
    EXPECT_EQ(r.voice(0).bend, 48.0f);  // the first bend jumps
    r.note_bend(60, 2.0f);
    EXPECT_EQ(r.voice(0).bend, 48.0f);  // later ones glide
    EXPECT_EQ(r.voice(0).bend_target, 2.0f);
    // A bend that is not a number is dropped and the earlier target of 2 stays.
    r.note_bend(60, kNaN);
    EXPECT_EQ(r.voice(0).bend_target, 2.0f);
    r.note_off(60);
    EXPECT_FALSE(r.voice(0).gate);
    EXPECT_EQ(r.voice(0).amp_stage, 4);

    // 16 copies of A and a silent B: at most 8 voices.
    TovuRazuv wide(kRate);
    wide.set_param("a uni", 1.0f);
    wide.set_param("a xuni", 1.0f);
    // Nine keys, 40 to 48, against a limit of eight voices at 16 copies each: the ninth must take
    // over a sounding voice although half of the 16 slots are unused.
    for (std::uint8_t k = 40; k < 49; ++k) wide.note_on(k, 0.8f);
    active = 0;
    for (int i = 0; i < 16; ++i) active += wide.voice(i).active ? 1 : 0;
    EXPECT_EQ(active, 8);

    // All 16 held: the oldest is taken; with one releasing, that one.
    TovuRazuv full(kRate);
    // Keys 30 to 45 fill voices 0 to 15 in order, so key k sits in voice k - 30. Key 80 takes
    // voice 0, the oldest. Then 35 is let go in voice 5, and 81 goes there although voice 1 has
    // been held for longer.
    for (std::uint8_t k = 30; k < 46; ++k) full.note_on(k, 0.8f);
    full.note_on(80, 0.8f);
    EXPECT_EQ(full.voice(0).key, 80);
    full.note_off(35);
    full.note_on(81, 0.8f);
    EXPECT_EQ(full.voice(5).key, 81);

    // Phase reset "spread": 0, 1/7 ... 6/7, then 1/14 + (i - 7) / 9.
    TovuRazuv spread(kRate);
    spread.set_param("osc rst", 1.0f);
    spread.note_on(50, 0.8f);
    EXPECT_EQ(spread.voice(0).a_phase[0], 0.0f);
    EXPECT_FLOAT_EQ(spread.voice(0).a_phase[3], 3.0f / 7.0f);
    // Copy 9 belongs to the second group: 1/14 + (9 - 7) / 9 is about 0.294. The offset of 1/14
    // sets the later copies between the phases of the first seven.
    EXPECT_FLOAT_EQ(spread.voice(0).b_phase[9], 1.0f / 14.0f + 2.0f / 9.0f);
}

TEST(Razuv, RenderEdgesSilenceAndWidth) {
    TovuRazuv r(kRate);
    r.note_on(60, 0.9f);
    // The stage works in whole frames. A single float is no frame and is left alone, and of three
    // floats the first two are rendered while the odd last one keeps its value.
    std::vector<float> one = {0.25f};
    r.render(one);
    EXPECT_EQ(one[0], 0.25f);
    std::vector<float> three = {0.0f, 0.0f, 0.5f};
    r.render(three);
    EXPECT_EQ(three[2], 0.5f);

    // Defaults and no note: after eight seconds the buffer is left alone.
    TovuRazuv idle(kRate);
    idle.set_param("rv mix", 0.0f);
    rz_render(idle, static_cast<std::size_t>(8.1f * kRate), 4096);
    EXPECT_GT(idle.idle_samples(), 8 * kRate);
    // The marker is not zero, so a render that overwrote the buffer with silence would show. After
    // the note the last sample must differ, which shows that the instrument wakes within the same
    // block.
    std::vector<float> marked(512, 0.125f);
    idle.render(marked);
    for (float v : marked) ASSERT_EQ(v, 0.125f);
    idle.note_on(64, 0.8f);
    idle.render(marked);
    EXPECT_NE(marked[511], 0.125f);

    // Width 0 is mono.
    TovuRazuv mono(kRate);
    mono.set_param("width", 0.0f);
    mono.set_param("rv mix", 0.0f);  // the reverb's own stereo comes after the width
    // Full spread puts the copies at different places, so the two channels would differ if the
    // width were not applied.
    mono.set_param("a sprd", 1.0f);
    mono.note_on(57, 0.9f);
    const auto out = rz_render(mono, 4096);
    for (std::size_t i = 0; i < out.size(); i += 2) ASSERT_NEAR(out[i], out[i + 1], 1e-6f) << i;
    EXPECT_GT(test::rms(out), 0.01);
}

TEST(Razuv, DriveKeepsEachChannelItsOwn) {
    // The copies of a wide stack reach the two channels in different
    // measure; each channel's drive must take its own sum, from none to
    // full drive (one channel's drive on both would make them the same).
    for (const float drive : {0.0f, 0.5f, 1.0f}) {
        TovuRazuv wide(kRate);
        wide.set_param("rv mix", 0.0f);
        wide.set_param("a sprd", 1.0f);
        wide.set_param("a det", 0.6f);
        wide.set_param("drive", drive);
        wide.note_on(45, 0.9f);
        const auto out = rz_render(wide, 4096);
        double side = 0, all = 0;
        for (std::size_t i = 0; i < out.size(); i += 2) {
            // The energy of left minus right is zero when both channels are the same. It is
            // compared with the total energy, not with a fixed level, because the drive also
            // changes the loudness.
            side += (out[i] - out[i + 1]) * (out[i] - out[i + 1]);
            all += out[i] * out[i] + out[i + 1] * out[i + 1];
        }
        EXPECT_GT(all, 1.0) << drive;
        EXPECT_GT(side, 1e-3 * all) << drive;
    }
}

TEST(Razuv, IdleAdvanceRunsTheLfosWithoutSound) {
    // A rate high enough that eight seconds exceed one long call: the idle
    // advance must step the LFOs once per sample, however many it is given.
    constexpr float kHighRate = 2.2e6f;
    // Eight seconds at this rate are 17.6 million samples and kLong is 16,778,216, so the advance
    // stays inside the idle limit and all of it counts.
    constexpr std::uint64_t kLong = (std::uint64_t{1} << 24) + 1000;
    TovuRazuv whole(kHighRate), split(kHighRate);
    for (TovuRazuv* r : {&whole, &split}) r->set_param("l1 rate", 1.0f);
    whole.advance_idle(kLong);
    // The same total in two calls, 2^24 and then 1000 samples, must leave the counter and both
    // LFOs on exactly the same values as one call.
    split.advance_idle(kLong - 1000);
    split.advance_idle(1000);
    EXPECT_EQ(whole.idle_samples(), kLong);
    EXPECT_EQ(whole.lfo_value(0), split.lfo_value(0));
    EXPECT_EQ(whole.lfo_value(1), split.lfo_value(1));

    // An active voice, or eight seconds of silence, stop the advance.
    TovuRazuv held(kRate);
    held.note_on(60, 0.8f);
    held.advance_idle(4800);
    EXPECT_EQ(held.idle_samples(), 0u);
    EXPECT_EQ(held.lfo_value(0), 0.0f);
    TovuRazuv quiet(kRate);
    // One sample past the limit is still counted in full when it comes in a single call. From then
    // on a further call moves neither the LFO nor the counter.
    quiet.advance_idle(static_cast<std::uint64_t>(8 * kRate) + 1);
    const float after = quiet.lfo_value(0);
    EXPECT_NE(after, 0.0f);
    quiet.advance_idle(4800);
    EXPECT_EQ(quiet.lfo_value(0), after);
    EXPECT_EQ(quiet.idle_samples(), static_cast<std::uint32_t>(8 * kRate) + 1);
}

TEST(Razuv, SineVoicePlaysItsPitch) {
    TovuRazuv r(kRate);
    for (auto [n, v] : std::initializer_list<std::pair<const char*, float>>{
             {"a wave", 0.0f}, {"a uni", 0.0f}, {"sub", 0.0f}, {"drift", 0.0f}, {"cut", 1.0f},
             {"rv mix", 0.0f}, {"drive", 0.0f}, {"fenv", 0.5f}, {"keytr", 0.5f}})
        r.set_param(n, v);
    r.note_on(69, 1.0f);
    const auto out = rz_render(r, 48000);
    // Count rising zero crossings over the last half second: 440 Hz.
    int rises = 0;
    // Index 48000 is frame 24000, so the attack is left out. The step of 2 stays on the left
    // channel, and the bound keeps i + 2 inside the buffer. Half a second of 440 Hz has 220 rises,
    // and the margin of 2 allows for 436 to 444 Hz.
    for (std::size_t i = 48000; i + 2 < out.size(); i += 2)
        if (out[i] < 0.0f && out[i + 2] >= 0.0f) ++rises;
    EXPECT_NEAR(rises, 220, 2);
}

// The voices reuse what a control step derives (unison gains, ratios and
// table levels, filter and drive coefficients, placement, phase steps)
// while its inputs hold the same bits. Each case moves inputs between
// blocks while notes sound; the render must equal, bit for bit, the one
// that derives everything afresh at every step.
TEST(Razuv, ReusedCoefficientsAreTheFreshOnesBitForBit) {
    using Setting = std::pair<const char*, float>;
    struct Change {
        // The setting is applied before this block's notes and rendering, counted from 0, so a
        // block number of kBlocks or more would never take effect.
        std::size_t block;
        Setting set;
    };
    struct Case {
        const char* name;
        std::vector<Setting> patch;
        std::vector<Change> changes;
    };
    const std::vector<Setting> sub_bass = {
        {"a wave", 0.3f}, {"a uni", 0.34f}, {"a det", 0.1f}, {"a sprd", 0.6f}, {"b uni", 0.17f},
        {"b lvl", 0.0f},  {"sub", 0.2f},    {"ftype", 0.25f}, {"cut", 0.7f},   {"drive", 0.1f},
        {"fenv", 0.62f},  {"amp s", 0.8f},  {"rv mix", 0.0f}, {"drift", 0.0f}};
    // Some changes set a value that is already in place, such as the second "cut" of 0.4 in the
    // first case, so an input that is written again without moving is covered too.
    const std::vector<Case> cases = {
        {"sub bass, the filter automated",
         sub_bass,
         {{3, {"cut", 0.4f}}, {5, {"vel cut", 0.6f}}, {8, {"res", 0.7f}}, {11, {"cut", 0.4f}}}},
        {"unison copies: detune, spread, blend, count",
         {{"a uni", 0.5f}, {"a xuni", 0.3f}, {"b lvl", 0.6f}, {"b uni", 0.3f}, {"drift", 0.0f}},
         {{2, {"a det", 0.8f}}, {4, {"a sprd", 0.1f}}, {6, {"blend", 0.9f}}, {8, {"a uni", 1.0f}},
          {10, {"b det", 0.6f}}, {12, {"b sprd", 0.0f}}}},
        {"drift, warp, drive and placement from the LFOs",
         {{"drift", 0.7f}, {"a warp", 0.4f}, {"b lvl", 0.5f}, {"b warp", 0.6f}, {"x l1pan", 0.9f},
          {"x l2drv", 0.8f}, {"x l1awp", 0.7f}, {"l1 rate", 0.8f}},
         {{4, {"drive", 0.6f}}, {7, {"a warp", 0.0f}}}},
        {"B's ratio, frequency modulation, sync and the ladder",
         {{"mode", 0.6f}, {"amt", 0.7f}, {"b lvl", 0.5f}, {"fmodel", 1.0f}, {"ftype", 0.0f}, {"drift", 0.0f}},
         {{3, {"b semi", 0.7f}}, {5, {"b oct", 0.75f}}, {7, {"amt", 0.2f}}, {9, {"x m1bpt", 0.8f}},
          {10, {"b fine", 0.3f}}}},
        {"pitch moving: glide, bends and the tuning",
         {{"drift", 0.0f}, {"glide", 0.5f}, {"x l1pit", 0.52f}, {"comb", 0.5f}, {"hum", 0.4f}, {"sub w", 1.0f}},
         {{4, {"bend", 0.8f}}, {6, {"a oct", 0.75f}}, {8, {"a fine", 0.6f}}, {9, {"root", 0.3f}}}},
        {"timbre, pressure, noise and a band-pass",
         {{"ftype", 0.5f}, {"noise", 0.3f}, {"vsat", 0.5f}, {"drift", 0.0f}},
         {{5, {"res", 0.1f}}, {6, {"noise c", 0.9f}}}},
    };
    constexpr std::size_t kBlocks = 14;
    for (const Case& c : cases) {
        // Both renders get a new instrument and the same events at the same places; the reuse flag
        // is the sole difference between them.
        auto play = [&](bool reuse) {
            TovuRazuv r(kRate);
            r.set_reuse_derived(reuse);
            for (const auto& [name, value] : c.patch) r.set_param(name, value);
            std::vector<float> out;
            for (std::size_t k = 0; k < kBlocks; ++k) {
                for (const Change& ch : c.changes)
                    if (ch.block == k) r.set_param(ch.set.first, ch.set.second);
                if (k == 0) r.note_on(40, 0.9f);
                if (k == 2) r.note_on(47, 0.6f);
                // The first bend of the voice jumps to 2 and the one two blocks later glides
                // towards -1, so the pitch is tried both with a sudden change and moving over many
                // steps.
                if (k == 3) r.note_bend(40, 2.0f);
                if (k == 5) r.note_bend(40, -1.0f);
                if (k == 6) r.note_timbre(47, 0.8f);
                if (k == 7) r.note_pressure(40, 0.5f);
                if (k == 9) r.note_off(40);
                if (k == 10) r.note_on(52, 0.7f);
                if (k == 12) r.all_notes_off();
                // Blocks 1, 4, 7 and so on have 61 frames, the others 256, so block starts drift
                // against the control steps and a derived value has to survive from one render
                // call into the next.
                const std::size_t frames = k % 3 == 1 ? 61 : 256;
                const std::size_t at = out.size();
                // The buffer grows before the span is taken, because resize may move the storage.
                // The new part is zero, as it is for any fresh buffer given to render.
                out.resize(at + 2 * frames, 0.0f);
                r.render(std::span<float>(out.data() + at, 2 * frames));
            }
            return out;
        };
        const auto fresh = play(false), reused = play(true);
        ASSERT_EQ(fresh.size(), reused.size());
        // Two silent renders would match trivially, so the case must be heard first.
        EXPECT_GT(test::rms(fresh), 1e-3) << c.name;
        // Comparing bit patterns tells 0 from -0, which a float comparison treats as equal.
        for (std::size_t i = 0; i < fresh.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(fresh[i]), std::bit_cast<std::uint32_t>(reused[i]))
                << c.name << ", sample " << i;
    }
}

// The lanes against the plain loops, bit for bit: oscillator A's copies
// four side by side against one at a time (every count of copies from 1 to
// 16, whole groups of four and remainders, shapes on a table and between
// two, the highest and lowest table levels, and the settings that leave
// the lanes: warp, phase modulation, hard sync), and two frames of a voice
// driven together against frame by frame (the global bend moving between
// the two, the comb, the ladder, saturation, voices ending on either frame
// of a pair, odd block lengths, and noise or global modulation, which keep
// frame by frame, switched on mid-note).
TEST(Razuv, LanesAreTheOneAtATimeLoopsBitForBit) {
    using Setting = std::pair<const char*, float>;
    struct Change {
        std::size_t block;
        Setting set;
    };
    struct Case {
        const char* name;
        std::vector<Setting> patch;
        std::vector<Change> changes;
        // The play function below strikes keys[0] at block 0, keys[1] at block 2 and keys[2] at
        // block 9, so a case needs at least three.
        std::vector<std::uint8_t> keys;
    };
    const std::vector<Setting> sub_bass = {
        {"a wave", 0.3f}, {"a uni", 0.34f}, {"a det", 0.1f}, {"a sprd", 0.6f}, {"b uni", 0.17f},
        {"b lvl", 0.0f},  {"sub", 0.2f},    {"ftype", 0.25f}, {"cut", 0.7f},   {"drive", 0.1f},
        {"fenv", 0.62f},  {"amp s", 0.8f},  {"rv mix", 0.0f}, {"drift", 0.0f}};
    std::vector<Change> counts;
    // a uni gives 0..6 extra copies, a xuni 0..9 more: 1..16 in all.
    for (std::size_t k = 0; k < 16; ++k) {
        // Worked through, with one copy always there: block 6 has "a uni" at 1 and "a xuni" at 0
        // for 1 + 6 = 7 copies, block 9 adds 3/9 of the extra nine for 10, and block 15 reaches 1
        // + 6 + 9 = 16.
        counts.push_back({k, {"a uni", static_cast<float>(std::min<std::size_t>(k, 6)) / 6.0f}});
        counts.push_back({k, {"a xuni", static_cast<float>(k > 6 ? k - 6 : 0) / 9.0f}});
    }
    const std::vector<Case> cases = {
        {"sub bass", sub_bass, {{4, {"cut", 0.4f}}, {9, {"a det", 0.5f}}}, {28, 40, 47}},
        {"every count of copies", {{"a wave", 0.55f}, {"a det", 0.7f}, {"a sprd", 1.0f}, {"drift", 0.4f}}, counts,
         {40, 64, 71}},
        {"one shape alone, the last shapes, the table levels' ends",
         {{"a wave", 0.0f}, {"a uni", 1.0f}, {"a xuni", 0.5f}, {"a det", 0.9f}},
         {{3, {"a wave", 1.0f}}, {6, {"a wave", 0.93f}}, {9, {"a wave", 0.0f}}, {11, {"a oct", 1.0f}}},
         {2, 127, 100}},
        {"warp, phase modulation and hard sync in and out",
         {{"a uni", 0.8f}, {"b lvl", 0.6f}, {"b uni", 0.3f}, {"amt", 0.8f}},
         {{2, {"a warp", 0.4f}}, {4, {"a warp", 0.0f}}, {5, {"mode", 0.4f}}, {7, {"mode", 0.6f}},
          {9, {"b oct", 1.0f}}, {10, {"mode", 0.0f}}, {12, {"x l1awv", 0.9f}}},
         {45, 57, 33}},
        {"the global bend, comb, saturation, hum and placement",
         {{"comb", 0.6f}, {"vsat", 0.7f}, {"hum", 0.3f}, {"x l2pan", 0.8f}, {"l2 rate", 0.9f}, {"amp r", 0.05f}},
         {{1, {"bend", 0.9f}}, {5, {"bend", 0.2f}}, {8, {"amp r", 0.0f}}, {11, {"comb", 0.0f}}},
         {36, 48, 55}},
        {"the ladder, then noise and global modulation coming and going",
         {{"fmodel", 1.0f}, {"ftype", 0.0f}, {"lad drv", 0.6f}, {"a uni", 0.5f}, {"x l1cut", 0.7f}, {"l1 rate", 0.7f}, {"cut", 0.3f}},
         {{3, {"noise", 0.4f}}, {5, {"noise", 0.0f}}, {7, {"x l1nos", 0.7f}}, {9, {"x l1nos", 0.5f}},
          {10, {"x l2l1r", 0.8f}}, {12, {"x l2l1r", 0.5f}}, {13, {"rv mix", 0.3f}}},
         {43, 50, 31}},
    };
    // Sixteen blocks give the copy-count case one block for each count from 1 to 16; with fewer,
    // the highest counts would go untested.
    constexpr std::size_t kBlocks = 16;
    for (const Case& c : cases) {
        auto play = [&](bool lanes) {
            TovuRazuv r(kRate);
            r.set_lanes(lanes);
            for (const auto& [name, value] : c.patch) r.set_param(name, value);
            std::vector<float> out;
            for (std::size_t k = 0; k < kBlocks; ++k) {
                for (const Change& ch : c.changes)
                    if (ch.block == k) r.set_param(ch.set.first, ch.set.second);
                if (k == 0) r.note_on(c.keys[0], 0.9f);
                if (k == 2) r.note_on(c.keys[1], 0.6f);
                if (k == 3) r.note_bend(c.keys[0], 12.0f);
                if (k == 6) r.note_timbre(c.keys[1], 0.8f);
                if (k == 8) r.note_off(c.keys[0]);
                if (k == 9) r.note_on(c.keys[2], 0.7f);
                // Two blocks follow, so the voices can run out their releases, and may end in the
                // middle of a block.
                if (k == 14) r.all_notes_off();
                // Besides moving the block starts, 61 frames make 30 pairs and one left over, so
                // the code for two frames together also has to deal with a lone last frame.
                const std::size_t frames = k % 3 == 1 ? 61 : 256;
                const std::size_t at = out.size();
                out.resize(at + 2 * frames, 0.0f);
                r.render(std::span<float>(out.data() + at, 2 * frames));
            }
            return out;
        };
        const auto one = play(false), four = play(true);
        ASSERT_EQ(one.size(), four.size());
        EXPECT_GT(test::rms(one), 1e-3) << c.name;
        for (std::size_t i = 0; i < one.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(one[i]), std::bit_cast<std::uint32_t>(four[i]))
                << c.name << ", sample " << i;
    }
}

TEST(Razuv, OutputStageSoftClipIsTanhOfEachValueWhateverTheBlockLength) {
    // Lengths around the four-value steps (the tail goes one by one), with
    // the values the stage meets: silence, both zeros, tiny, loud, clipped
    // hard and non-finite ones a broken patch could send.
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> pool = {0.0f,   -0.0f, 1e-42f, -3e-9f, 0.01f,  -0.3f, 0.6249f, 0.625f,
                                     -0.7f,  1.0f,  -2.5f,  7.9f,   -15.0f, 90.0f, 3e38f,   -inf};
    for (const std::size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 16u, 61u, 512u}) {
        std::vector<float> values(length);
        // Since 7 and 16 share no factor, any 16 values in a row take in the whole pool, and
        // adding the length shifts which value lands in which lane. For length 5 the first two
        // picks are entries 5 and 12, -0.3 and -15. The factor reaches 1.004 at most, so 3e38
        // becomes 3.012e38 and stays below the largest float.
        for (std::size_t i = 0; i < length; ++i)
            values[i] = pool[(i * 7 + length) % pool.size()] * (1.0f + 0.001f * static_cast<float>(i % 5));
        std::vector<float> clipped = values;
        razuv_tanh_block(clipped);
        for (std::size_t i = 0; i < length; ++i) {
            const double want = std::tanh(static_cast<double>(values[i]));
            // The error is relative, with a floor that keeps the tolerance from being zero at
            // zero. For 1e-42 the floor allows 2.5e-37, so a result of zero would pass here, while
            // the sign check below still holds it to the right side.
            EXPECT_NEAR(clipped[i], want, 2.5e-7 * std::max(std::abs(want), 1e-30)) << length << " " << values[i];
            EXPECT_EQ(std::signbit(clipped[i]), std::signbit(values[i])) << values[i];
        }
    }
    // Five values are one group of four and a tail of one. The NaN must stay in its own place, and
    // the 0.5 in the group must come out exactly equal to the 0.5 in the tail, so both paths
    // compute the same function.
    std::vector<float> nan_block = {0.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f, 0.5f};
    razuv_tanh_block(nan_block);
    EXPECT_TRUE(std::isnan(nan_block[1]));
    EXPECT_EQ(nan_block[0], nan_block[4]);
}

TEST(Razuv, EveryPresetSoundsFiniteBelowFullScaleAndDistinct) {
    const auto bank = rz_bank();
    ASSERT_EQ(bank.size(), 385u);
    std::map<long long, std::string> seen;
    // At half the usual rate and for a short phrase: 385 instruments are
    // built and played, which the sanitizer build makes slow.
    for (const auto& p : bank) {
        TovuRazuv r(kRate / 2);
        r.load_preset(p.name);
        r.note_on(57, 0.9f);
        r.note_on(64, 0.7f);
        auto out = rz_render(r, 768, 256);
        r.all_notes_off();
        // The tail is rendered after the notes are let go, so the start of the release is held to
        // the same limits as the sounding phrase.
        const auto tail = rz_render(r, 256, 256);
        out.insert(out.end(), tail.begin(), tail.end());
        for (float v : out) ASSERT_TRUE(std::isfinite(v)) << p.name;
        EXPECT_LT(test::peak(out), 1.0f) << p.name;
        EXPECT_GT(test::rms(out), 1e-4) << p.name;
        // The loudness rounded to 1e-9 serves as a fingerprint: an rms of 0.05 becomes the key
        // 50,000,000. Two presets that render the same samples get the same key.
        const auto key = static_cast<long long>(std::llround(test::rms(out) * 1e9));
        // emplace does not replace an entry that is there, so on a clash seen[key] still names the
        // earlier preset in the message.
        EXPECT_TRUE(seen.emplace(key, p.name).second) << p.name << " sounds like " << seen[key];
    }
}

TEST(Razuv, DelayPairHolds120MillisecondsAndHeadroom) {
    struct Case {
        float rate;
        // The size is 0.12 * rate + 8: 48000 gives 5760 + 8 = 5768, 22050 gives 2646 + 8 = 2654,
        // and a rate of 0 leaves the 8 alone.
        std::size_t samples;
    } cases[] = {{44100, 5300}, {48000, 5768}, {96000, 11528}, {22050, 2654}, {1000, 128}, {0, 8},
                 // A rate that is no sample rate gives the headroom alone instead of an absurd size.
                 {-48000, 8}, {kNaN, 8}};
    for (const auto& c : cases) {
        const auto pair = stereo_delay_pair(c.rate);
        // Both lines must start silent and at position 0, or old contents would sound when the
        // delay is first read.
        for (const ShiftDelayLine& line : pair) {
            EXPECT_EQ(line.buffer.size(), c.samples) << c.rate;
            EXPECT_TRUE(std::all_of(line.buffer.begin(), line.buffer.end(), [](float v) { return v == 0.0f; }));
            EXPECT_EQ(line.position, 0u);
        }
    }
}

}  // namespace
}  // namespace tovu::daw
