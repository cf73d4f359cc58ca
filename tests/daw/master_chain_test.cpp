// The "Tovu Master" chain.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "daw/audio_check.h"
#include "daw/fx/effect_factory.h"
#include "daw/master/master_chain.h"
#include "daw/master/tovu_master.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

using testing::stereo_sine;

// The factory hands back a base-class owner, so the cast only borrows the object as m. release()
// then gives up fx's ownership before the new unique_ptr takes it over; without that step both
// pointers would delete the same chain.
std::unique_ptr<MasterChain> made_master(float rate) {
    auto fx = make_effect("Tovu Master", rate);
    auto* m = dynamic_cast<MasterChain*>(fx.get());
    EXPECT_NE(m, nullptr);
    fx.release();
    return std::unique_ptr<MasterChain>(m);
}

using test::rms;
using test::run_blocks;


TEST(MasterChain, LatencyQueryAndMeterLayout) {
    auto m48 = made_master(48000.0f);
    // Latency is counted in samples and follows the sample rate: 93 / 48000 is 1.94 ms and 86 /
    // 44100 is 1.95 ms. An unknown query gives an empty string.
    EXPECT_EQ(m48->query("latency"), "93");
    EXPECT_EQ(m48->query("other"), "");
    EXPECT_EQ(made_master(44100.0f)->query("latency"), "86");
    auto direct = tovu_master_new(48000.0f);
    EXPECT_EQ(direct->query("latency"), "93");
    EXPECT_EQ(direct->name(), "Tovu Master");

    const auto meters = m48->meters();
    ASSERT_EQ(meters.size(), 24u);
    EXPECT_EQ(meters[16], 4.0f);
    // The same 93 samples turned into milliseconds, 1.9375.
    EXPECT_NEAR(meters[17], 93.0f * 1000.0f / 48000.0f, 1e-4f);
    // A level in dB is shown on a -60..0 dB scale, so -1 dB sits at (-1 + 60) / 60 = 0.983.
    EXPECT_NEAR(meters[19], 59.0f / 60.0f, 1e-5f);  // ceiling -1 dB
    // Crossover frequencies are placed logarithmically over the three decades from 20 Hz to 20
    // kHz: 120 Hz lands at 0.259, 1000 Hz at 0.566 and 5000 Hz at 0.799.
    EXPECT_NEAR(meters[13], std::log10(120.0f / 20.0f) / 3.0f, 0.01f);
    EXPECT_NEAR(meters[14], std::log10(1000.0f / 20.0f) / 3.0f, 0.01f);
    EXPECT_NEAR(meters[15], std::log10(5000.0f / 20.0f) / 3.0f, 0.01f);
    for (int i = 20; i < 24; ++i) EXPECT_EQ(meters[i], 0.0f);
}

TEST(MasterChain, SettersClampIgnoreAndReachTheLimiter) {
    auto m = made_master(48000.0f);
    // Parameters are stored as 0..1 and translated for the limiter. Both ceiling points checked
    // here lie on 6 * v - 6: 0.8333 gives -1 dB and 1.0 gives 0 dB.
    EXPECT_FLOAT_EQ(m->param("ceiling"), 0.8333333f);
    EXPECT_FLOAT_EQ(m->limiter().ceiling_db(), -1.0f);
    m->set_param("ceiling", 2.0f);
    EXPECT_EQ(m->param("ceiling"), 1.0f);
    EXPECT_FLOAT_EQ(m->limiter().ceiling_db(), 0.0f);
    // NaN is ignored rather than clamped, so the 1.0 left by the previous set stays in force.
    m->set_param("ceiling", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m->param("ceiling"), 1.0f);
    m->set_param("push", 0.5f);
    EXPECT_FLOAT_EQ(m->limiter().gain_db(), 12.0f);
    m->set_param("look", 1.0f);
    // A longer look-ahead delays the signal further, so the reported latency moves with this
    // parameter and has to be read again after a change.
    EXPECT_EQ(m->query("latency"), "245");
    m->set_param("lim rel", 0.0f);
    EXPECT_FLOAT_EQ(m->limiter().release_s(), 0.01f);
    m->set_param("Ceiling", 0.0f);  // names are case-sensitive
    EXPECT_EQ(m->param("ceiling"), 1.0f);
    // Reading an unknown name yields NaN, which cannot be mistaken for a stored value because a
    // NaN is not accepted by the setter.
    EXPECT_TRUE(std::isnan(m->param("nope")));
}

TEST(MasterChain, AsBuiltAFullScaleSineComesOutAtTheLimiterThreshold) {
    auto m = made_master(48000.0f);
    // 997 shares no factor with 48000, so the samples of this one-second tone fall on 48000
    // different phases and come very close to the crest.
    auto audio = stereo_sine(997.0, 1.0, 48000.0f, 48000, 0.2);
    run_blocks(*m, audio);
    const float ceiling = std::pow(10.0f, -1.0f / 20.0f);
    for (float v : audio) ASSERT_LE(std::abs(v), ceiling);
    EXPECT_LE(20.0 * std::log10(testing::reference_true_peak(audio)), -1.0);
    // The samples are interleaved, so half the vector is the second half second. Measuring there
    // leaves out the limiter's first reaction and its initial delay.
    const std::span<const float> tail(audio.data() + audio.size() / 2, audio.size() / 2);
    EXPECT_NEAR(20.0 * std::log10(testing::reference_true_peak(tail)), -1.1, 0.15);
    // Default settings leave the band section disengaged, so the level change measured above is
    // not the work of band compression.
    EXPECT_EQ(m->engage(), 0.0f);
    const auto meter = m->command("meter", {}, "");
    ASSERT_EQ(meter.size(), 5u);
    EXPECT_NEAR(meter[4], -1.1, 0.2);
    EXPECT_GT(meter[0], 0.5);  // about 1.1 dB of reduction held
}

// The engage value moves linearly over 20 ms, or 960 frames at 48 kHz. The first 480 frames bring
// it to 0.5 and the next 600 exceed the 480 still needed, so the exact comparison with 1.0 also
// shows that the ramp stops at its end instead of overshooting.
TEST(MasterChain, EngageRampsInTwentyMillisecondsAndBack) {
    auto m = made_master(48000.0f);
    auto audio = stereo_sine(440.0, 0.25, 48000.0f, 480);
    m->set_param("b2 ratio", 0.5f);
    m->process(audio);  // 480 frames = 10 ms
    EXPECT_NEAR(m->engage(), 0.5f, 1e-3f);
    audio = stereo_sine(440.0, 0.25, 48000.0f, 600);
    m->process(audio);
    EXPECT_EQ(m->engage(), 1.0f);
    // Putting the ratio back to zero makes the bands neutral again and starts the ramp down; 2000
    // frames are about 42 ms, twice what it needs.
    m->set_param("b2 ratio", 0.0f);
    audio = stereo_sine(440.0, 0.25, 48000.0f, 2000);
    run_blocks(*m, audio);
    EXPECT_EQ(m->engage(), 0.0f);
}

TEST(MasterChain, NeutralBandsSumToAnAllPassOfTheInput) {
    // Engaged through a neutral solo of every band: the sum of the split bands
    // must carry the input's level at low, mid and high frequencies.
    for (const char* bands : {"0.75", "0.25"}) {
        // With crossovers at 120, 1000 and 5000 Hz, these tones fall one in each of the four
        // bands.
        for (double freq : {60.0, 700.0, 3000.0, 9000.0}) {
            SCOPED_TRACE(std::string(bands) + " " + std::to_string(freq));
            auto m = made_master(48000.0f);
            m->set_param("bands", std::stof(bands));
            // Soloing every band engages the split without muting anything. With default settings
            // alone the bands would stay disengaged and the sum would not be tested.
            for (const char* b : {"b1 solo", "b2 solo", "b3 solo", "b4 solo"}) m->set_param(b, 1.0f);
            // Without prelimit the limiter and output gain would sit between the band sum and the
            // measurement.
            m->command("prelimit", {}, "");
            auto audio = stereo_sine(freq, 0.25, 48000.0f, 24000);
            run_blocks(*m, audio);
            EXPECT_EQ(m->engage(), 1.0f);
            const std::span<const float> tail(audio.data() + audio.size() / 2, audio.size() / 2);
            // A sine of amplitude 0.25 has an RMS of 0.25 / sqrt(2) = 0.177. Comparing RMS rather
            // than samples lets the crossovers shift the phase.
            EXPECT_NEAR(rms(tail), 0.25 / std::sqrt(2.0), 0.003);
        }
    }
}

TEST(MasterChain, SoloAndThreeBands) {
    auto solo_level = [](float bands, const char* solo, double freq) {
        auto m = made_master(48000.0f);
        m->set_param("bands", bands);
        m->set_param(solo, 1.0f);
        m->command("prelimit", {}, "");
        auto audio = stereo_sine(freq, 0.25, 48000.0f, 24000);
        run_blocks(*m, audio);
        // The second half starts after 12000 frames, or 250 ms, well past the 20 ms engage ramp
        // and the settling of the filters.
        return rms(std::span<const float>(audio.data() + audio.size() / 2, audio.size() / 2));
    };
    const double full = 0.25 / std::sqrt(2.0);
    EXPECT_NEAR(solo_level(0.75f, "b2 solo", 400.0), full, 0.01);  // band 2: 120..1000 Hz
    // The rejection limits follow the distance from the band edge: 8000 Hz is three octaves above
    // 1000 Hz and must be 40 dB down, while 40 Hz is about 1.6 octaves below 120 Hz and must be 26
    // dB down.
    EXPECT_LT(solo_level(0.75f, "b2 solo", 8000.0), 0.01 * full);
    EXPECT_LT(solo_level(0.75f, "b2 solo", 40.0), 0.05 * full);
    // With three bands band 3 takes everything above crossover 2 and band 4 is ignored.
    EXPECT_NEAR(solo_level(0.4f, "b3 solo", 8000.0), full, 0.01);
    // Band 4 is not in use, so its solo neither engages the bands nor mutes any.
    EXPECT_NEAR(solo_level(0.4f, "b4 solo", 8000.0), full, 1e-3);
    auto m = made_master(48000.0f);
    m->set_param("bands", 0.4f);
    EXPECT_EQ(m->meters()[16], 3.0f);
    // A solo value of 0.5 already counts as on, and the meter shows the flag as a plain 1.
    m->set_param("b2 solo", 0.5f);
    EXPECT_EQ(m->meters()[21], 1.0f);
}

TEST(MasterChain, DownwardAndUpwardCompressionMoveTheBand) {
    struct Result {
        double out_db;       // output level change
        float display_db;    // band 2 gain-change display
        float level_db;      // band 2 level hold
    };
    auto level_with = [](std::initializer_list<std::pair<const char*, float>> settings, double amp) {
        auto m = made_master(48000.0f);
        for (auto [n, v] : settings) m->set_param(n, v);
        m->command("prelimit", {}, "");
        auto audio = stereo_sine(400.0, amp, 48000.0f, 48000);
        run_blocks(*m, audio);
        const auto meters = m->meters();
        const double out = rms(std::span<const float>(audio.data() + audio.size() / 2, audio.size() / 2));
        // RMS times sqrt(2) recovers the sine's amplitude, and dividing by amp gives the change in
        // dB. The display meter spans -24..+24 dB, so 0.5 means no change; the level meter spans
        // -60..0 dB.
        return Result{20 * std::log10(out * std::sqrt(2.0) / amp), meters[1] * 48.0f - 24.0f,
                      meters[5] * 60.0f - 60.0f};
    };
    // A 400 Hz tone sits in band 2 (120..1000 Hz). Threshold -21.6 dB,
    // ratio 10: the gain change is 0.9 dB per dB over.
    const Result down = level_with({{"b2 ratio", 1.0f}}, 0.5);
    EXPECT_NEAR(down.level_db, -6.0f, 1.0f);
    // The expected value uses the measured level, so meter error is not counted twice. At -6 dB
    // the tone is 15.6 dB over, giving 0.9 * 15.6 = 14 dB of reduction.
    EXPECT_NEAR(down.display_db, -0.9f * (down.level_db + 21.6f), 0.3f);
    // The neighbouring bands keep their share of the tone at unity.
    EXPECT_NEAR(down.out_db, down.display_db, 1.5);
    // Upward: a tone at -40 dBFS lifted by min(0.75 * 18.4, 12) = 12 dB.
    const Result up = level_with({{"b2 up", 1.0f}}, 0.01);
    // The tone is 18.4 dB under the threshold; 0.75 * 18.4 would be 13.8 dB, so the 12 dB cap
    // decides.
    EXPECT_NEAR(up.display_db, 12.0f, 0.2f);
    EXPECT_NEAR(up.out_db, 12.0, 1.0);
    // Band gain +6 dB moves the level without any gain change.
    const Result gain = level_with({{"b2 gain", 0.75f}}, 0.1);
    EXPECT_NEAR(gain.out_db, 6.0, 0.3);
    EXPECT_NEAR(gain.display_db, 0.0f, 0.01f);
}

TEST(MasterChain, MonoBassRemovesLowSideOnly) {
    auto side_level = [](double freq) {
        auto m = made_master(48000.0f);
        m->set_param("mono below", 1.0f);  // 300 Hz
        m->command("prelimit", {}, "");
        auto audio = stereo_sine(freq, 0.25, 48000.0f, 24000);
        // Negating the right channel makes the two channels exact opposites: the mid signal is
        // zero and everything is side, so folding to mono leaves silence.
        for (std::size_t i = 1; i < audio.size(); i += 2) audio[i] = -audio[i];
        run_blocks(*m, audio);
        return rms(std::span<const float>(audio.data() + audio.size() / 2, audio.size() / 2));
    };
    const double full = 0.25 / std::sqrt(2.0);
    EXPECT_LT(side_level(40.0), 0.02 * full);
    EXPECT_NEAR(side_level(4000.0), full, 0.01);
}

TEST(MasterChain, SaturationAndClipBoundTheSignal) {
    auto m = made_master(48000.0f);
    m->set_param("clip", 1.0f);
    const double on = 1.0;
    // Prelimit is on because the limiter would also hold the peaks down, and the bounds below
    // would then pass without the clipper or saturator doing their work.
    m->command("prelimit", std::span<const double>(&on, 1), "");
    auto audio = stereo_sine(100.0, 4.0, 48000.0f, 4800);
    run_blocks(*m, audio);
    for (float v : audio) ASSERT_LE(std::abs(v), 1.0f);
    // The clipper goes off first so that the tighter second bound, 1.25 / 4 = 0.3125, is owed to
    // the saturator.
    m->set_param("clip", 0.0f);
    m->set_param("sat", 1.0f);
    audio = stereo_sine(100.0, 4.0, 48000.0f, 4800);
    run_blocks(*m, audio);
    for (float v : audio) ASSERT_LE(std::abs(v), 1.25f / 4.0f + 1e-6f);
}

TEST(MasterChain, PrelimitSkipsLimiterAndOutputGain) {
    auto m = made_master(48000.0f);
    EXPECT_EQ(m->command("prelimit", {}, ""), std::vector<double>{1.0});
    EXPECT_TRUE(m->prelimit());
    m->set_param("output", 0.0f);  // -12 dB, skipped too
    auto audio = stereo_sine(1000.0, 2.0, 48000.0f, 4800);
    const auto before = audio;
    m->process(audio);
    // Exact equality is meant: with neutral bands the prelimit path returns the input bit for bit,
    // even at twice full scale.
    EXPECT_EQ(audio, before);
    EXPECT_GT(m->command("meter", {}, "")[4], 5.0);  // the meters saw +6 dBTP
    // The argument acts as a switch, and 0.3 counts as off.
    const double arg = 0.3;
    m->command("prelimit", std::span<const double>(&arg, 1), "");
    EXPECT_FALSE(m->prelimit());
    audio = before;
    m->process(audio);
    // With the limiter back, the -12 dB output gain applies after the -1 dB ceiling, so the bound
    // is -13 dB, about 0.224.
    for (float v : audio) ASSERT_LE(std::abs(v), std::pow(10.0f, -13.0f / 20.0f));
    EXPECT_EQ(m->command("reset", {}, ""), std::vector<double>{1.0});
    const auto meter = m->command("meter", {}, "");
    // Reset returns the meters to their floors, which are finite numbers rather than minus
    // infinity.
    EXPECT_EQ(meter[1], -70.0);
    EXPECT_EQ(meter[3], -70.0);
    EXPECT_NEAR(meter[4], -180.0, 1e-3);
    EXPECT_TRUE(m->command("nothing", {}, "").empty());
}

TEST(MasterChain, NanInputLeavesEverythingFinite) {
    auto m = made_master(48000.0f);
    for (const char* n : {"b1 ratio", "b3 up", "mono below", "sat", "clip"}) m->set_param(n, 0.7f);
    auto audio = stereo_sine(200.0, 0.8, 48000.0f, 4800);
    // Index 100 is the left sample of frame 50 and 201 the right sample of frame 100, so both
    // channels receive a bad value. One such value kept in a filter or envelope would spoil all
    // later output.
    audio[100] = std::numeric_limits<float>::quiet_NaN();
    audio[201] = -std::numeric_limits<float>::infinity();
    audio.push_back(0.5f);  // an odd last sample stays
    run_blocks(*m, audio, 63);
    EXPECT_EQ(audio.back(), 0.5f);
    for (float v : audio) ASSERT_TRUE(std::isfinite(v));
    for (float v : m->meters()) ASSERT_TRUE(std::isfinite(v));
    for (double v : m->command("meter", {}, "")) ASSERT_TRUE(std::isfinite(v));
}

TEST(MasterChain, LimiterParamsTranslate) {
    // The result has a fixed order (gain, ceiling, release, lookahead), and a parameter absent
    // from the chain takes its default.
    const auto empty = master_limiter_params(std::span<const OwnedParam>{});
    const ParamView want[] = {{"gain", 0.0f}, {"ceiling", 0.8333333f}, {"release", 0.5f},
                              {"lookahead", 0.3f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(empty[i].name, want[i].name);
        EXPECT_EQ(empty[i].value, want[i].value);
    }
    const OwnedParams chain = {{"push", 0.25f}, {"look", 0.9f}, {"push", 0.75f}, {"ceiling", 1.0f}};
    const auto got = master_limiter_params(chain);
    // "push" occurs twice and the first entry wins, 0.25 rather than 0.75. "lim rel" is absent, so
    // release keeps 0.5.
    EXPECT_EQ(got[0].value, 0.25f);
    EXPECT_EQ(got[1].value, 1.0f);
    EXPECT_EQ(got[2].value, 0.5f);
    EXPECT_EQ(got[3].value, 0.9f);
}

}  // namespace
}  // namespace tovu::daw
