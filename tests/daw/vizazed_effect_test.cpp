// The growl effect: its source analysis (against numpy as the oracle), the
// source file rules, the control update's starting values, the band
// shapes, and the processing guards a user relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "audio_check.h"
#include "daw/fx/effect_factory.h"
#include "daw/fx/vizazed.h"
#include "daw/fx/vizazed_source.h"
#include "fresh_test_folder.h"

namespace tovu::daw {
namespace fs = std::filesystem;

namespace {

fs::path vz_folder(const std::string& name) {
    return test_support::fresh_test_folder("vizazed_" + name);
}

// A vowel-ish test tone: two partials whose levels trade over time.
std::vector<float> vz_signal(std::size_t n, float sr) {
    // The 330 Hz partial fades out from 0.4 while the 2100 Hz one rises towards 0.3, so early and
    // late analysis frames differ and a mix-up between them shows. With n of 0 the loop is skipped
    // and nothing is divided by zero.
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / sr, w = static_cast<float>(i) / static_cast<float>(n);
        x[i] = 0.4f * (1.0f - w) * std::sin(6.2831853f * 330.0f * t) + 0.3f * w * std::sin(6.2831853f * 2100.0f * t) +
               0.05f * std::sin(6.2831853f * 7000.0f * t);
    }
    return x;
}

// Interleaves the signal as left and right. A right_sign of -1 makes the two channels cancel when
// they are summed to mono.
std::vector<float> vz_stereo(const std::vector<float>& mono, float right_sign = 1.0f) {
    std::vector<float> s;
    for (float v : mono) {
        s.push_back(v);
        s.push_back(right_sign * v);
    }
    return s;
}

}  // namespace

TEST(GrowlSource, EdgesFramesAndLevels) {
    const auto e = growl_band_edges(48000.0f);
    // The 25 edges bound 24 bands, counted in bins of a 2048-point spectrum, 23.4 Hz each at 48
    // kHz. Low edges can repeat, as 3 and 3 do here; the band between them still averages bins 3
    // and 4, because its upper end is held at least one bin above its lower.
    const std::array<std::size_t, 25> want = {1, 2, 3, 3, 4, 6, 7, 10, 12, 16, 20, 26, 33,
                                              41, 53, 67, 85, 108, 138, 175, 222, 282, 358, 454, 588};
    EXPECT_EQ(e, want);
    struct Case {
        std::size_t len, frames;
    };
    // Up to 2048 samples give one frame; beyond that the count is (len - 2048) / hop + 1, rounded
    // down, with a hop of at least 512. So 2559 gives 1 and 2560 gives 2. Long input stretches the
    // hop: 477952 / 383 gives 1247 for 480000 samples, which keeps the count at 384.
    for (const Case c : {Case{2559, 1}, Case{2560, 2}, Case{100, 1}, Case{0, 1}, Case{480000, 384}})
        EXPECT_EQ(analyse_growl_source(vz_signal(c.len, 48000.0f), "", 48000.0f).frame_count, c.frames) << c.len;
    const GrowlSource s = analyse_growl_source(vz_signal(48000, 48000.0f), "x", 48000.0f);
    float top = 0.0f;
    for (const auto& row : s.bands)
        for (float v : row) top = std::max(top, v);
    // Bands are scaled as 1.5 * sqrt(value / largest), so the loudest one lands on 1.5.
    EXPECT_FLOAT_EQ(top, 1.5f);
    EXPECT_EQ(source_band_at(s, 0.0f, 5), s.bands.front()[5]);
    EXPECT_EQ(source_band_at(s, 1.0f, 5), s.bands.back()[5]);
    // Positions below 0 are held at the first frame.
    EXPECT_EQ(source_band_at(s, -3.0f, 5), s.bands.front()[5]);
    const GrowlSource two = analyse_growl_source(vz_signal(2560, 48000.0f), "", 48000.0f);
    // With two frames, position 0.5 lies midway between them, so linear interpolation gives their
    // mean.
    EXPECT_FLOAT_EQ(source_band_at(two, 0.5f, 9), 0.5f * (two.bands[0][9] + two.bands[1][9]));
    // Longer than the 1025 bins of a frame on purpose: index 1030 must keep its -1, which shows
    // that the write stops at the last bin.
    std::vector<float> env(1100, -1.0f);
    source_envelope_at(two, 1.0f, env);
    // Envelopes lie frame after frame in one array, so the second frame starts at kGrowlBins.
    EXPECT_EQ(env[3], two.envelopes[kGrowlBins + 3]);
    EXPECT_EQ(env[1030], -1.0f);
    // A source without frames reads as gain 1, and here the whole span is filled, even past the
    // bin count.
    GrowlSource none;
    EXPECT_EQ(source_band_at(none, 0.3f, 2), 1.0f);
    source_envelope_at(none, 0.3f, env);
    EXPECT_EQ(env[1099], 1.0f);
    // Silence analyses to zeros without dividing by zero.
    const GrowlSource quiet = analyse_growl_source(std::vector<float>(5000, 0.0f), "", 48000.0f);
    EXPECT_EQ(quiet.bands[0][10], 0.0f);
    const auto growl = default_growl_source(8000.0f);
    EXPECT_EQ(growl.size(), 24000u);
    for (float v : growl) ASSERT_TRUE(std::isfinite(v));
}

// numpy as the oracle: Hann-windowed 2048-point frames, half-spectrum
// magnitudes / 512, the 13-bin mean and the 24 band means, normalised.
TEST(GrowlSource, NumpyAgreesWithTheAnalysis) {
    const fs::path python = "/usr/bin/python3";
    // An interpreter without numpy fails the import and skips the test too.
    if (!fs::exists(python) || !testing::run_capture({python.string(), "-c", "import numpy"}))
        GTEST_SKIP() << "python3 with numpy is not installed";
    const auto dir = vz_folder("oracle");
    // 20000 samples give 17952 / 512 + 1, rounded down to 36 frames, so the comparison covers many
    // hops.
    const GrowlSource s = analyse_growl_source(vz_signal(20000, 48000.0f), "", 48000.0f);
    std::vector<float> bands;
    for (const auto& row : s.bands) bands.insert(bands.end(), row.begin(), row.end());
    auto dump = [&](const fs::path& p, const std::vector<float>& v) {
        // The temporary stream is closed at the end of the statement, so both files are complete
        // before Python opens them. The values are raw 4-byte floats in the machine's own order,
        // which is how np.float32 reads them.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(v.data()),
                                                 static_cast<std::streamsize>(v.size() * 4));
    };
    dump(dir / "x.f32", s.samples);
    dump(dir / "bands.f32", bands);
    // The edges are handed to the script rather than worked out again there, so this test proves
    // the averaging and not the edges; EdgesFramesAndLevels pins those.
    const auto edges = growl_band_edges(48000.0f);
    std::string edge_list;
    // This leaves a trailing comma, and the script drops the empty piece after it.
    for (std::size_t e : edges) edge_list += std::to_string(e) + ",";
    // The script takes the 13-bin mean from a running sum, with the window cut at the ends of the
    // spectrum: bin 0 averages bins 0 to 6 and divides by 7. If the shapes differ it prints 9 as
    // the error, which fails the limit below.
    const std::string script =
        "import numpy as np, sys\n"
        "d = sys.argv[1]; edges = [int(v) for v in sys.argv[2].split(',') if v]\n"
        "x = np.fromfile(d + '/x.f32', dtype=np.float32).astype(np.float64)\n"
        "got = np.fromfile(d + '/bands.f32', dtype=np.float32).astype(np.float64).reshape(-1, 24)\n"
        "n = len(x); hop = max(512, max(n - 2048, 0) // 383); frames = 1 if n <= 2048 else (n - 2048) // hop + 1\n"
        "w = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(2048) / 2048)\n"
        "rows = []\n"
        "for f in range(frames):\n"
        "    seg = np.zeros(2048); part = x[f * hop:f * hop + 2048]; seg[:len(part)] = part\n"
        "    m = np.abs(np.fft.rfft(seg * w)) / 512\n"
        "    c = np.concatenate(([0.0], np.cumsum(m))); j = np.arange(1025)\n"
        "    lo = np.maximum(j - 6, 0); hi = np.minimum(j + 6, 1024)\n"
        "    env = (c[hi + 1] - c[lo]) / (hi - lo + 1)\n"
        "    row = []\n"
        "    for b in range(24):\n"
        "        lo = edges[b]; hi = max(lo, min(1024, max(edges[b + 1], lo + 1)))\n"
        "        row.append(env[lo:hi + 1].mean())\n"
        "    rows.append(row)\n"
        "want = np.array(rows); want = 1.5 * np.sqrt(want / max(want.max(), 1e-9))\n"
        "print('%d %.3e' % (frames, abs(want - got).max() if want.shape == got.shape else 9))\n";
    auto out = testing::run_capture({python.string(), "-c", script, dir.string(), edge_list});
    ASSERT_TRUE(out.has_value());
    int frames = 0;
    double err = 1;
    ASSERT_EQ(std::sscanf(out->c_str(), "%d %lf", &frames, &err), 2) << *out;
    EXPECT_EQ(static_cast<std::size_t>(frames), s.frame_count);
    EXPECT_LT(err, 1e-4) << *out;
}

TEST(GrowlSource, FileRules) {
    const auto dir = vz_folder("files");
    RainbowRurarevadi fx(8000.0f);
    // Channels that cancel load as silence, and the load still succeeds.
    ASSERT_TRUE(testing::write_float_wav(dir / "cancel.wav", vz_stereo(vz_signal(4000, 8000.0f), -1.0f), 8000));
    EXPECT_TRUE(fx.load_text((dir / "cancel.wav").string()));
    EXPECT_EQ(fx.state_text(), (dir / "cancel.wav").string());
    // Left and right cancel in the mono sum, so the analysis holds zeros although the file itself
    // is not silent.
    EXPECT_EQ(fx.source().bands[0][8], 0.0f);
    // Fewer than 64 stereo frames are refused; the source stays.
    ASSERT_TRUE(testing::write_float_wav(dir / "short.wav", vz_stereo(vz_signal(63, 8000.0f)), 8000));
    EXPECT_FALSE(fx.load_text((dir / "short.wav").string()));
    EXPECT_FALSE(fx.load_text((dir / "missing.wav").string()));
    // Neither refused load touched the state: the path is still that of the last good file.
    EXPECT_EQ(fx.state_text(), (dir / "cancel.wav").string());
    // Sixty seconds are cut to twenty; another rate is resampled.
    ASSERT_TRUE(testing::write_float_wav(dir / "long.wav", vz_stereo(vz_signal(60 * 8000, 8000.0f)), 8000));
    EXPECT_TRUE(fx.load_text((dir / "long.wav").string()));
    // Twenty seconds at the effect's 8000 Hz are 160000 samples.
    EXPECT_EQ(fx.source().samples.size(), 160000u);
    ASSERT_TRUE(testing::write_float_wav(dir / "fast.wav", vz_stereo(vz_signal(16000, 16000.0f)), 16000));
    EXPECT_TRUE(fx.load_text((dir / "fast.wav").string()));
    // 16000 frames at 16 kHz last one second, which is 8000 samples at the effect's rate.
    EXPECT_EQ(fx.source().samples.size(), 8000u);
    EXPECT_TRUE(fx.load_text(""));
    EXPECT_EQ(fx.state_text(), "");
    EXPECT_EQ(fx.source().samples.size(), 24000u);
}

TEST(GrowlBands, ShapeTable) {
    // Equal second and third arguments bring shape 3 down to 0.03, while a distance of 1 gives
    // full gain. The later rows show that gains can also exceed 1.
    EXPECT_NEAR(band_shape_gain(3, 0.4f, 0.4f), 0.03f, 1e-6f);
    EXPECT_NEAR(band_shape_gain(3, 0.0f, 1.0f), 1.0f, 1e-6f);
    // Compared exactly, since these three points give just two levels, 1.3 and 0.03. Moving the
    // third argument from 0 to 1/6 turns the same 0.05 from the high level to the low one.
    EXPECT_EQ(band_shape_gain(11, 0.05f, 0.0f), 1.3f);
    EXPECT_EQ(band_shape_gain(11, 0.2f, 0.0f), 0.03f);
    EXPECT_EQ(band_shape_gain(11, 0.05f, 1.0f / 6.0f), 0.03f);
    EXPECT_NEAR(band_shape_gain(7, 0.5f, 0.5f), 1.72f, 1e-6f);
    EXPECT_GE(band_shape_gain(6, 0.9f, 0.0f), 0.03f);
    for (unsigned s = 0; s < 12; ++s)
        for (float a = 0.0f; a <= 1.0f; a += 0.05f) {
            // NaN fails the comparison with 0 as well as the finite check.
            const float g = band_shape_gain(s, a, 1.0f);
            ASSERT_TRUE(std::isfinite(g) && g >= 0.0f) << s;
        }
}

TEST(GrowlEffect, StartsFromTheDocumentedState) {
    RainbowRurarevadi fx(48000.0f);
    EXPECT_EQ(fx.lfo_output(), 0.0f);
    EXPECT_NEAR(fx.scan_position(0), 0.155f, 1e-6f);
    EXPECT_NEAR(fx.scan_position(1), 0.351f, 1e-6f);
    const auto m = fx.meters();
    ASSERT_EQ(m.size(), 51u);
    EXPECT_EQ(m[25], 0.0f);
    // Meter 50 starts at the same value as scan position 0.
    EXPECT_NEAR(m[50], 0.155f, 1e-6f);
    EXPECT_EQ(fx.source().name, "");
    EXPECT_EQ(fx.param(6), 0.7083f);
    // NaN has to be refused outright, because an ordinary clamp lets it through: its comparisons
    // with both limits are false. The unknown name below is ignored, and 4.0 is held at 1.
    fx.set_param("table", std::numeric_limits<float>::quiet_NaN());
    fx.set_param("bogus", 0.2f);
    fx.set_param("mix", 4.0f);
    EXPECT_EQ(fx.param(6), 0.7083f);
    EXPECT_EQ(fx.param(43), 1.0f);
}

TEST(GrowlEffect, ProcessingGuards) {
    // Dry only: the input comes back 2048 frames later.
    RainbowRurarevadi dry(48000.0f);
    dry.set_param("mix", 0.0f);
    std::vector<float> b(2 * 3000);
    for (std::size_t i = 0; i < 3000; ++i) b[2 * i] = b[2 * i + 1] = static_cast<float>(i % 97) / 97.0f;
    // process works in place, so the input is copied for the comparison.
    const auto in = b;
    dry.process(b);
    for (std::size_t i = 0; i < 2048; ++i) ASSERT_EQ(b[2 * i], 0.0f);
    // Exact equality: at mix 0 the delayed input may be neither scaled nor rounded.
    for (std::size_t i = 2048; i < 3000; ++i) ASSERT_EQ(b[2 * i], in[2 * (i - 2048)]);
    // NaN in, finite out; identical channels stay identical at any width.
    RainbowRurarevadi fx(48000.0f);
    fx.set_param("width", 1.0f);
    fx.set_param("spread", 0.0f);  // both sides tuned alike
    fx.set_param("sub", 0.5f);
    fx.set_param("comb", 0.6f);
    fx.set_param("crush", 0.3f);
    fx.set_param("ring", 0.4f);
    // Silence first, so the band gains of the two sides meet before sound
    // reaches the resonators.
    std::vector<float> hush(2 * 4096, 0.0f);
    fx.process(hush);
    std::vector<float> s(2 * 8192);
    // Puts NaN in nine frames, 7, 1007 and so on to 8007. A NaN that entered a feedback path would
    // stay there and spoil the later samples, so the check runs over the whole buffer.
    for (std::size_t i = 0; i < 8192; ++i)
        s[2 * i] = s[2 * i + 1] = (i % 1000 == 7) ? std::numeric_limits<float>::quiet_NaN()
                                                  : 0.5f * std::sin(0.03f * static_cast<float>(i));
    fx.process(s);
    double energy = 0;
    for (std::size_t i = 0; i < 8192; ++i) {
        ASSERT_TRUE(std::isfinite(s[2 * i]));
        ASSERT_NEAR(s[2 * i], s[2 * i + 1], 1e-6f);
        energy += s[2 * i] * s[2 * i];
    }
    // An output of zeros would pass the finite and equal-channel checks, so some sound is required
    // too.
    EXPECT_GT(energy, 1.0);
    // The grain layer never holds more than 32 grains.
    RainbowRurarevadi g(8000.0f);
    // Level, density and size at their top make the grains overlap enough to reach the limit.
    for (const char* p : {"gmix", "gdens", "gsize"}) g.set_param(p, 1.0f);
    std::vector<float> noise(2 * 8000, 0.1f);
    g.process(noise);
    std::size_t most = 0;
    for (int i = 0; i < 200; ++i) {
        // One frame per call, so the count is seen after every frame and not just at the end of a
        // block.
        std::vector<float> frame = {0.1f, 0.1f};
        g.process(frame);
        most = std::max(most, g.active_grains());
    }
    EXPECT_EQ(most, 32u);  // spawns beyond the 32nd are dropped
    // Meter 25 is the share of the 32 grains in use. It is read once, after the loop, when a grain
    // may just have ended, so one fewer than the peak is accepted.
    EXPECT_GE(g.meters()[25], 31.0f / 32.0f);
    // Three values are one stereo frame and a leftover sample, which must come back unchanged.
    std::vector<float> odd = {0.1f, 0.2f, 0.3f};
    g.process(odd);
    EXPECT_EQ(odd[2], 0.3f);
}

TEST(GrowlEffect, RunsAtTheRateItIsGiven) {
    // The built-in source is three seconds at the effect's own rate.
    for (float rate : {4000.0f, 22050.0f, 48000.0f, 400000.0f}) {
        RainbowRurarevadi fx(rate);
        // From 12000 samples at 4 kHz to 1200000 at 400 kHz; these products are exact in float, so
        // the cast cuts nothing off.
        EXPECT_EQ(fx.source().samples.size(), static_cast<std::size_t>(3.0f * rate)) << rate;
        std::vector<float> b(2 * 1024);
        for (std::size_t i = 0; i < 1024; ++i) b[2 * i] = b[2 * i + 1] = 0.3f * std::sin(0.05f * static_cast<float>(i));
        fx.process(b);
        for (float x : b) ASSERT_TRUE(std::isfinite(x)) << rate;
    }
}

TEST(GrowlEffect, FactoryBuildsIt) {
    auto fx = make_effect("Vizazed Aridizarud", 48000.0f);
    // An assertion rather than an expectation, since the lines below dereference the pointer.
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->name(), "Vizazed Aridizarud");
    EXPECT_EQ(fx->state_text(), "");
    EXPECT_FALSE(fx->load_text("/missing.wav"));
    EXPECT_EQ(fx->meters().size(), 51u);
}

}  // namespace tovu::daw
