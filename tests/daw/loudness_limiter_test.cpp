// The loudness meter, the true-peak detector and the Limiter.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numeric>
#include <vector>

#include "daw/audio_check.h"
#include "daw/dsp/loudness_meter.h"
#include "daw/dsp/safe_sample.h"
#include "daw/dsp/true_peak.h"
#include "daw/engine/render.h"
#include "daw/fx/effect_factory.h"
#include "daw/fx/limiter.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

using testing::stereo_sine;

// A stereo ramp from silence to frames / 2 / per_unit of full scale and
// back over `frames`, its left side alternating in sign, its right half
// as loud: a limiter's way in, out and past full scale.
std::vector<float> ramp_up_and_down(std::size_t frames, float per_unit) {
    std::vector<float> a(2 * frames);
    for (std::size_t k = 0; k < frames; ++k) {
        const float up = static_cast<float>(k < frames / 2 ? k : frames - k) / per_unit;
        a[2 * k] = up * (k % 2 ? 1.0f : -1.0f);
        a[2 * k + 1] = 0.5f * up;
    }
    return a;
}

void feed(LoudnessMeter& m, const std::vector<float>& stereo) {
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) kweight_filter(m, stereo[i], stereo[i + 1]);
}

std::unique_ptr<Limiter> made_limiter(float rate) {
    auto fx = make_effect("Limiter", rate);
    auto* l = dynamic_cast<Limiter*>(fx.get());
    EXPECT_NE(l, nullptr);
    fx.release();
    return std::unique_ptr<Limiter>(l);
}

using test::run_blocks;

TEST(LoudnessMeter, SineAtMinusTwentyAndTheFirstThreeBlocksStayOutOfTheHistogram) {
    LoudnessMeter m = edm_fx_core_new(48000.0f);
    EXPECT_EQ(m.block_length, 4800u);
    EXPECT_EQ(m.momentary, -70.0f);
    const auto sine = stereo_sine(1000.0, 0.1, 48000.0f, 4800 * 3);
    feed(m, sine);
    EXPECT_EQ(m.ring_count, 3u);
    EXPECT_EQ(std::accumulate(m.counts.begin(), m.counts.end(), 0u), 0u);
    EXPECT_EQ(loudness_integrated(m), -70.0f);
    feed(m, stereo_sine(1000.0, 0.1, 48000.0f, 4800, 0.0));
    EXPECT_EQ(std::accumulate(m.counts.begin(), m.counts.end(), 0u), 1u);
    EXPECT_NEAR(m.momentary, -20.0f, 0.3f);
    EXPECT_NEAR(m.short_term, -20.0f, 0.3f);
    EXPECT_NEAR(loudness_integrated(m), -20.0f, 0.3f);
}

TEST(LoudnessMeter, SilenceReadsMinusSeventyAndResetClearsTheRun) {
    LoudnessMeter m = edm_fx_core_new(44100.0f);
    feed(m, std::vector<float>(2 * 44100 * 5, 0.0f));
    EXPECT_EQ(loudness_integrated(m), -70.0f);
    EXPECT_NEAR(m.momentary, -120.691f, 0.01f);

    feed(m, stereo_sine(1000.0, 0.5, 44100.0f, 44100 * 2));
    EXPECT_GT(loudness_integrated(m), -10.0f);
    loudness_reset(m);
    EXPECT_EQ(m.momentary, -70.0f);
    EXPECT_EQ(m.short_term, -70.0f);
    EXPECT_EQ(loudness_integrated(m), -70.0f);
    feed(m, stereo_sine(1000.0, 0.5, 44100.0f, 4410 * 3));
    EXPECT_EQ(loudness_integrated(m), -70.0f);  // three blocks after a reset gate nothing in
    feed(m, stereo_sine(1000.0, 0.5, 44100.0f, 4410));
    EXPECT_NEAR(loudness_integrated(m), 20.0f * std::log10(0.5f), 0.3f);
}

TEST(LoudnessMeter, RelativeGateDropsTheQuietHalf) {
    LoudnessMeter m = edm_fx_core_new(48000.0f);
    const double loud = std::pow(10.0, -10.0 / 20.0);
    const double quiet = std::pow(10.0, -40.0 / 20.0);
    feed(m, stereo_sine(1000.0, loud, 48000.0f, 48000 * 10));
    feed(m, stereo_sine(1000.0, quiet, 48000.0f, 48000 * 10));
    EXPECT_NEAR(loudness_integrated(m), -10.0f, 0.3f);
}

TEST(LoudnessMeter, AgreesWithFfmpegEbur128) {
    const auto sine = stereo_sine(1000.0, 0.1, 48000.0f, 48000 * 10);
    LoudnessMeter m = edm_fx_core_new(48000.0f);
    feed(m, sine);
    EXPECT_NEAR(loudness_integrated(m), -20.0f, 0.3f);

    if (!testing::find_program("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tovu-lufs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A second, different signal: music-like mix of partials with a quiet half.
    std::vector<float> mix(2 * 48000 * 8);
    for (std::size_t i = 0; i < mix.size() / 2; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        const double amp = i < mix.size() / 4 ? 0.3 : 0.02;
        mix[2 * i] = static_cast<float>(amp * (std::sin(2 * M_PI * 110 * t) + 0.5 * std::sin(2 * M_PI * 3300 * t)));
        mix[2 * i + 1] = static_cast<float>(amp * std::sin(2 * M_PI * 440 * t + 0.3));
    }
    // At 2 kHz the shelf of the K-weighting matters most.
    const auto sine2k = stereo_sine(2000.0, 0.25, 48000.0f, 48000 * 6);
    struct Case {
        const char* file;
        const std::vector<float>* audio;
    } cases[] = {{"sine.wav", &sine}, {"mix.wav", &mix}, {"sine2k.wav", &sine2k}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(testing::write_float_wav(dir / c.file, *c.audio, 48000));
        const auto theirs = testing::ffmpeg_integrated_lufs(dir / c.file);
        ASSERT_TRUE(theirs.has_value());
        LoudnessMeter ours = edm_fx_core_new(48000.0f);
        feed(ours, *c.audio);
        // ffmpeg prints one decimal.
        EXPECT_NEAR(loudness_integrated(ours), *theirs, 0.1);
    }
    EXPECT_NEAR(*testing::ffmpeg_integrated_lufs(dir / "sine.wav"), -20.0, 0.3);
    std::filesystem::remove_all(dir);
}

TEST(TruePeak, TapRowsSumToOneAndAConstantReadsItsMagnitude) {
    TruePeakFir fir = oversample_fir_new();
    for (const auto& row : fir.taps) {
        double sum = 0.0;
        for (float t : row) sum += t;
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
    float r = 0.0f;
    for (int i = 0; i < 12; ++i) r = lookahead_ring_push(fir, -0.75f, 0.5f);
    EXPECT_NEAR(r, 0.75f, 1e-5f);
    // A NaN frame is skipped in the maximum rather than poisoning it.
    r = lookahead_ring_push(fir, std::numeric_limits<float>::quiet_NaN(), 0.25f);
    EXPECT_FALSE(std::isnan(r));
}

TEST(TruePeak, EachInterpolatorSumsItsTapsInOrderOnEitherChannel) {
    // The estimate, to the bit, of each channel's three interpolators summed
    // tap by tap in order and the two middle frames, NaN terms skipped:
    // signals that differ between the channels, so that a tap row or a
    // channel crossed over shows.
    const struct {
        const char* what;
        float (*left)(int), (*right)(int);
    } cases[] = {
        {"left only", [](int i) { return std::sin(0.7f * i) * 0.9f; }, [](int) { return 0.0f; }},
        {"right only", [](int) { return 0.0f; }, [](int i) { return std::cos(1.9f * i) * 0.8f; }},
        {"both, unlike", [](int i) { return (i % 5) * 0.3f - 0.6f; }, [](int i) { return std::sin(2.9f * i); }},
        {"a NaN among them",
         [](int i) { return i == 20 ? std::numeric_limits<float>::quiet_NaN() : std::sin(0.3f * i); },
         [](int i) { return i % 7 == 0 ? -1.0f : 0.1f; }},
    };
    for (const auto& c : cases) {
        TruePeakFir fir = oversample_fir_new();
        std::vector<float> l, r;
        for (int i = 0; i < 48; ++i) {
            l.push_back(c.left(i));
            r.push_back(c.right(i));
            const float got = lookahead_ring_push(fir, l.back(), r.back());
            float want = 0.0f;
            auto consider = [&want](float v) { want = v > want ? v : want; };
            for (const std::vector<float>* ch : {&l, &r}) {
                float h[12] = {};  // oldest first: the ring starts silent
                for (int k = 0; k < 12; ++k) {
                    const int at = static_cast<int>(ch->size()) - 12 + k;
                    h[k] = at >= 0 ? (*ch)[at] : 0.0f;
                }
                consider(std::abs(h[5]));
                consider(std::abs(h[6]));
                for (const auto& row : fir.taps) {
                    float y = 0.0f;
                    for (int k = 0; k < 12; ++k) y += h[k] * row[k];
                    consider(std::abs(y));
                }
            }
            ASSERT_EQ(got, want) << c.what << " at frame " << i;
        }
    }
}

TEST(TruePeak, ARunOfFramesReadsAsTheFramesOneByOne) {
    // Runs of every length around the vector widths (four lanes, and eight
    // where the processor has them) and the run size, each carried on into
    // the next, NaN and infinite frames among them.
    std::vector<float> stereo;
    for (int i = 0; i < 700; ++i) {
        stereo.push_back(i == 77 ? std::numeric_limits<float>::quiet_NaN() : std::sin(0.37f * i) * 1.2f);
        stereo.push_back(i == 300 ? std::numeric_limits<float>::infinity() : std::cos(2.1f * i) * 0.6f);
    }
    TruePeakFir one = oversample_fir_new();
    std::vector<float> want;
    for (std::size_t k = 0; k < stereo.size() / 2; ++k)
        want.push_back(lookahead_ring_push(one, stereo[2 * k], stereo[2 * k + 1]));
    for (std::size_t run : {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 63, 64, 65, 200}) {
        TruePeakFir fir = oversample_fir_new();
        std::vector<float> got(want.size(), -1.0f);
        for (std::size_t at = 0; at < want.size(); at += run) {
            const std::size_t n = std::min(run, want.size() - at);
            lookahead_ring_push_block(fir, stereo.data() + 2 * at, n, got.data() + at);
        }
        for (std::size_t k = 0; k < want.size(); ++k) {
            if (std::isnan(want[k])) ASSERT_TRUE(std::isnan(got[k])) << "run " << run << " frame " << k;
            else ASSERT_EQ(got[k], want[k]) << "run " << run << " frame " << k;
        }
        // What follows the runs reads the ring they left.
        TruePeakFir by_frames = one;
        for (float v : {0.5f, -0.9f, 0.1f})
            EXPECT_EQ(lookahead_ring_push(fir, v, -0.25f), lookahead_ring_push(by_frames, v, -0.25f)) << run;
    }
}

// The ring taken on without estimates is the ring the estimates leave, and
// its loudest sample is that of the frames the next estimate reads.
TEST(TruePeak, FramesTakenWithoutEstimatesLeaveTheSameRing) {
    std::vector<float> stereo;
    for (int i = 0; i < 400; ++i) {
        stereo.push_back(i == 77 ? std::numeric_limits<float>::quiet_NaN() : std::sin(0.37f * i) * (0.2f + 0.002f * i));
        stereo.push_back(std::cos(2.1f * i) * 0.6f);
    }
    for (std::size_t lead : {0, 5, 30}) {
        for (std::size_t run : {1, 2, 5, 11, 12, 13, 64, 100}) {
            SCOPED_TRACE(::testing::Message() << "lead " << lead << ", run " << run);
            TruePeakFir estimated = oversample_fir_new(), taken = oversample_fir_new();
            std::vector<float> peaks(400);
            lookahead_ring_push_block(estimated, stereo.data(), lead, peaks.data());
            lookahead_ring_push_block(taken, stereo.data(), lead, peaks.data());
            lookahead_ring_push_block(estimated, stereo.data() + 2 * lead, run, peaks.data());
            lookahead_ring_push_only(taken, stereo.data() + 2 * lead, run);
            // The last 11 frames' loudest sample, NaN as infinite.
            float loudest = 0.0f;
            for (std::size_t k = lead + run > 11 ? lead + run - 11 : 0; k < lead + run; ++k)
                for (float x : {stereo[2 * k], stereo[2 * k + 1]})
                    loudest = std::max(loudest, std::isnan(x) ? std::numeric_limits<float>::infinity() : std::abs(x));
            EXPECT_EQ(lookahead_ring_loudest(taken), loudest);
            std::vector<float> a(100), b(100);
            lookahead_ring_push_block(estimated, stereo.data() + 2 * (lead + run), 100, a.data());
            lookahead_ring_push_block(taken, stereo.data() + 2 * (lead + run), 100, b.data());
            for (std::size_t k = 0; k < a.size(); ++k) {
                if (!(std::isnan(a[k]) && std::isnan(b[k]))) {
                    ASSERT_EQ(a[k], b[k]) << k;
                }
            }
        }
    }
}

// The ring's loudest sample as the frames' samples one by one take it (NaN
// as infinite, -0 as 0) from each place the ring can stand at, an odd value
// at each of its frames and in the slot it leaves out (the oldest, which
// the next frame overwrites).
TEST(TruePeak, RingsLoudestIsItsSamplesOneByOne) {
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),  -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::max(),       -3.0f,
                         1e-40f,                                  -0.0f,
                         0.0f,                                    0.25f};
    std::size_t cases = 0;
    for (unsigned position = 0; position < 12; ++position)
        for (float v : odd)
            for (unsigned slot = 0; slot < 12; ++slot)
                for (int side = 0; side < 2; ++side) {
                    TruePeakFir fir = oversample_fir_new();
                    for (unsigned j = 0; j < 12; ++j) {
                        const float quiet = 0.01f * static_cast<float>(j + 1) * (j % 2 ? -1.0f : 1.0f);
                        fir.left[j] = fir.left[j + 12] = quiet;
                        fir.right[j] = fir.right[j + 12] = -0.5f * quiet;
                    }
                    auto& ring = side == 0 ? fir.left : fir.right;
                    ring[slot] = ring[slot + 12] = v;
                    fir.position = position;
                    float want = 0.0f;
                    for (unsigned j = 1; j < 12; ++j)
                        for (float x : {fir.left[position + j], fir.right[position + j]})
                            want = std::max(want, std::isnan(x) ? std::numeric_limits<float>::infinity() : std::abs(x));
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(lookahead_ring_loudest(fir)), std::bit_cast<std::uint32_t>(want))
                        << "position " << position << ", value " << v << ", slot " << slot << ", side " << side;
                    ++cases;
                }
    EXPECT_EQ(cases, 12u * std::size(odd) * 12u * 2u);
}

// No estimate passes the loudest sample it reads times gain_bound, and the
// bound is not loose: samples of each row's signs reach it.
TEST(TruePeak, NoEstimatePassesTheLoudestSampleTimesTheBound) {
    const TruePeakFir proto = oversample_fir_new();
    float reached = 0.0f;
    for (int p = 0; p < 3; ++p) {
        for (float level : {1.0f, 0.37f, 3.0f}) {
            TruePeakFir fir = proto;
            float best = 0.0f;
            for (int i = 0; i < 12; ++i) {
                const float v = proto.taps[p][i] < 0.0f ? -level : level;
                best = lookahead_ring_push(fir, v, -v);
            }
            // The estimate after the twelfth sample reads all twelve.
            EXPECT_LE(best, level * proto.gain_bound);
            reached = std::max(reached, best / level);
        }
    }
    EXPECT_GT(reached, proto.gain_bound * 0.999f);
    // Noise of every kind stays under it too.
    TruePeakFir fir = oversample_fir_new();
    std::vector<float> line;
    for (int i = 0; i < 5000; ++i) {
        const float v = std::sin(1.7f * i * i) * (i % 3 == 0 ? 1.0f : 0.01f);
        line.push_back(v);
        const float tp = lookahead_ring_push(fir, v, 0.5f * v);
        float loudest = 0.0f;
        for (std::size_t k = line.size() > 12 ? line.size() - 12 : 0; k < line.size(); ++k)
            loudest = std::max(loudest, std::abs(line[k]));
        ASSERT_LE(tp, loudest * fir.gain_bound) << i;
    }
}

TEST(TruePeak, FindsTheInterSamplePeakOfAQuarterRateSine) {
    // fs/4 sine at 45 degrees: every sample is +-0.7071, the true peak is 1.
    TruePeakFir fir = oversample_fir_new();
    float best = 0.0f;
    for (int i = 0; i < 64; ++i) {
        const float v = static_cast<float>(std::sin(M_PI / 2 * i + M_PI / 4));
        best = std::max(best, lookahead_ring_push(fir, v, v));
    }
    EXPECT_GT(best, 0.95f);
    EXPECT_LT(best, 1.03f);
}

TEST(Limiter, LookAheadLengthsAtCommonRates) {
    struct Case {
        float rate;
        unsigned d, n;
    } cases[] = {{48000.0f, 288, 88}, {44100.0f, 264, 81}, {96000.0f, 576, 177}};
    for (const auto& c : cases) {
        auto l = made_limiter(c.rate);
        EXPECT_EQ(l->max_lookahead(), c.d);
        EXPECT_EQ(l->lookahead_frames(), c.n);
    }
    auto l = made_limiter(48000.0f);
    l->set_param("lookahead", 0.0f);
    EXPECT_EQ(l->lookahead_frames(), 24u);
    l->set_param("lookahead", 1.0f);
    EXPECT_EQ(l->lookahead_frames(), 240u);
    l->set_param("lookahead", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(l->lookahead_frames(), 240u);
    l->set_param("release", std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(l->release_s(), 0.1f);
    // A tiny rate keeps the look-ahead inside its rings.
    auto tiny = made_limiter(100.0f);
    EXPECT_EQ(tiny->max_lookahead(), 0u);
    EXPECT_LE(tiny->lookahead_frames(), 2u);
    std::vector<float> b = stereo_sine(10.0, 1.0, 100.0f, 300);
    tiny->process(b);
    for (float v : b) EXPECT_LE(std::abs(v), std::pow(10.0f, -1.0f / 20.0f) + 1e-6f);
}

TEST(Limiter, FullScaleSinesStayUnderTheCeilingInTruePeak) {
    const float ceiling = std::pow(10.0f, -1.0f / 20.0f);
    for (double freq : {50.0, 997.0, 3000.0, 7000.0, 11025.0, 15000.0, 19000.0}) {
        for (double phase : {0.0, 0.7}) {
            SCOPED_TRACE(std::to_string(freq) + " Hz, phase " + std::to_string(phase));
            auto l = made_limiter(48000.0f);
            auto audio = stereo_sine(freq, 1.0, 48000.0f, 48000, phase);
            // A 5 ms fade-in: a sine switched on at full scale carries a
            // broadband click of its own whose overshoot is not the sine's.
            for (std::size_t f = 0; f < 240; ++f) {
                const float w = 0.5f - 0.5f * std::cos(static_cast<float>(M_PI) * f / 240.0f);
                audio[2 * f] *= w;
                audio[2 * f + 1] *= w;
            }
            run_blocks(*l, audio, 64);
            for (float v : audio) ASSERT_LE(std::abs(v), ceiling);
            EXPECT_LE(20.0 * std::log10(testing::reference_true_peak(audio)), -1.0);
            // Once settled the level sits at the threshold, 0.1 dB under the ceiling.
            const std::span<const float> tail(audio.data() + audio.size() / 2, audio.size() / 2);
            EXPECT_NEAR(20.0 * std::log10(testing::reference_true_peak(tail)), -1.1, 0.15);
        }
    }
}

// Without output metering the sound and the reduction are the same sample
// for sample; only the output meters stay unread at zero.
TEST(Limiter, OutputMeteringOffChangesNothingButTheMeters) {
    Limiter metered(48000.0f), quiet(48000.0f);
    quiet.set_output_metering(false);
    auto a = stereo_sine(997.0, 1.6, 48000.0f, 9600, 0.3);
    auto b = a;
    for (std::size_t at = 0; at < a.size(); at += 128) {
        const std::size_t n = std::min<std::size_t>(128, a.size() - at);
        metered.process(std::span<float>(a.data() + at, n));
        quiet.process(std::span<float>(b.data() + at, n));
        ASSERT_EQ(metered.block_reduction_db(), quiet.block_reduction_db()) << at;
    }
    EXPECT_EQ(a, b);
    EXPECT_GT(metered.block_reduction_db(), 3.0f);
    EXPECT_GT(metered.output_peak_hold(), 0.5f);
    EXPECT_EQ(quiet.output_peak_hold(), 0.0f);
}

// The master stage's gain of a block, read from its reduction: the power
// of the block's own reduction to the bit after every block, through a
// limited passage, its recovery (blocks that keep one reduction just above
// 0), silence and a second, louder passage, by process() and by the master
// stage's process_into(), read once or twice a block.
TEST(Limiter, BlockGainIsThePowerOfEachBlocksReduction) {
    std::vector<float> audio;
    auto add = [&](std::vector<float> part) { audio.insert(audio.end(), part.begin(), part.end()); };
    add(stereo_sine(220.0, 0.3, 48000.0f, 3000));
    add(stereo_sine(440.0, 1.8, 48000.0f, 4000));  // limited
    add(stereo_sine(330.0, 0.2, 48000.0f, 20000));  // recovering, then stopped short of 1
    add(std::vector<float>(2 * 3000, 0.0f));
    add(stereo_sine(97.0, 2.6, 48000.0f, 5000));  // limited harder
    add(stereo_sine(97.0, 0.1, 48000.0f, 6000));
    struct Case {
        std::size_t block;
        bool master;
        bool twice;
    };
    const Case cases[] = {{64, true, false}, {64, false, true}, {1, false, false}, {37, true, true}, {500, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "block " << c.block << (c.master ? " master" : "") << (c.twice ? " twice" : ""));
        Limiter l(48000.0f);
        std::vector<float> b = audio, out(audio.size());
        std::size_t wrong = 0, kept = 0, moved = 0, none = 0;
        float last = -1.0f;
        for (std::size_t at = 0; at < b.size(); at += 2 * c.block) {
            const std::size_t n = std::min(2 * c.block, b.size() - at);
            if (c.master) l.process_into(std::span<const float>(b.data() + at, n), 0.9f, out.data() + at);
            else l.process(std::span<float>(b.data() + at, n));
            const float r = l.block_reduction_db();
            const float want = r == 0.0f ? 1.0f : std::pow(10.0f, -r / 20.0f);
            if (c.twice) wrong += std::bit_cast<std::uint32_t>(l.block_gain()) != std::bit_cast<std::uint32_t>(want);
            wrong += std::bit_cast<std::uint32_t>(l.block_gain()) != std::bit_cast<std::uint32_t>(want);
            none += r == 0.0f;
            if (r != 0.0f) (std::bit_cast<std::uint32_t>(r) == std::bit_cast<std::uint32_t>(last) ? kept : moved) += 1;
            last = r;
        }
        EXPECT_EQ(wrong, 0u);
        // Blocks that keep the reduction before them, blocks that move it,
        // and blocks without one.
        EXPECT_GT(kept, 4u);
        EXPECT_GT(moved, 4u);
        EXPECT_GT(none, 0u);
    }
}

TEST(Limiter, BlockSizesNeverChangeTheSoundOrTheLoudnessRead) {
    // A sine driven 6 dB over full scale with a spike and a NaN frame: the
    // limiter works in runs inside each block, which must not show.
    std::vector<float> audio = stereo_sine(440.0, 2.0, 48000.0f, 6000);
    audio[2 * 1000] = 8.0f;
    audio[2 * 3000 + 1] = std::numeric_limits<float>::quiet_NaN();
    auto whole = made_limiter(48000.0f);
    std::vector<float> want = audio;
    whole->process(want);
    for (std::size_t block : {1, 17, 64, 65, 300}) {
        auto l = made_limiter(48000.0f);
        std::vector<float> got = audio;
        run_blocks(*l, got, block);
        ASSERT_EQ(got, want) << "blocks of " << block;
        EXPECT_EQ(loudness_integrated(l->meter()), loudness_integrated(whole->meter())) << block;
    }
}

// A limiter that has settled at gain 1 passes runs that stay under the
// ceiling over without the frame-by-frame steps: the same output, gains
// and meters as taking every step, through quiet passages, limited bursts,
// the recovery after them, silence, a NaN frame and a look-ahead change.
TEST(Limiter, SettledRunsAreTheFrameByFrameSteps) {
    std::vector<float> audio;
    auto add = [&](std::vector<float> part) { audio.insert(audio.end(), part.begin(), part.end()); };
    add(stereo_sine(220.0, 0.3, 48000.0f, 9000));
    add(stereo_sine(440.0, 1.8, 48000.0f, 3000));  // limited
    add(stereo_sine(330.0, 0.2, 48000.0f, 20000));  // the gain recovers, then settles
    add(std::vector<float>(2 * 5000, 0.0f));
    add(stereo_sine(550.0, 0.5, 48000.0f, 4000));
    audio[2 * 40000] = std::numeric_limits<float>::quiet_NaN();
    audio[2 * 41000 + 1] = 3.0f;  // a lone spike in a quiet stretch
    for (std::size_t block : {64, 128, 37, 500}) {
        SCOPED_TRACE(block);
        Limiter quick(48000.0f), plain(48000.0f);
        plain.set_quick_runs(false);
        for (Limiter* l : {&quick, &plain}) {
            l->set_param("release", 0.39f);
            l->set_ceiling_db(-2.0f);
        }
        std::vector<float> a = audio, b = audio;
        float least = 0.0f;
        for (std::size_t at = 0; at < a.size(); at += 2 * block) {
            if (at == 2 * 30000) {
                quick.set_param("lookahead", 0.6f);
                plain.set_param("lookahead", 0.6f);
            }
            const std::size_t n = std::min(2 * block, a.size() - at);
            quick.process(std::span<float>(a.data() + at, n));
            plain.process(std::span<float>(b.data() + at, n));
            ASSERT_EQ(std::bit_cast<std::uint32_t>(quick.block_reduction_db()),
                      std::bit_cast<std::uint32_t>(plain.block_reduction_db()))
                << at;
            least = std::max(least, quick.block_reduction_db());
        }
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
        EXPECT_GT(least, 3.0f);
        EXPECT_EQ(quick.meters(), plain.meters());
        EXPECT_EQ(loudness_integrated(quick.meter()), loudness_integrated(plain.meter()));
    }
}

// The limiter frame by frame as its steps are written: the input's true
// peak, the wanted gain f / peak of the louder of it and the frame before,
// the least wanted gain of the look-ahead's window, the smoothed gain (down
// at once, up by the release), the mean of the window's smoothed gains in
// double, and the input of look-ahead + 5 frames back times that mean,
// clamped to the ceiling. For inputs shorter than the limiter's re-summing
// of its window (65,536 frames).
std::vector<float> limiter_frame_steps(const std::vector<float>& in, unsigned look, float release_s,
                                       float ceiling_db, std::vector<float>* gains = nullptr) {
    const float f = std::pow(10.0f, (ceiling_db - 0.1f) / 20.0f);
    const float c = std::pow(10.0f, ceiling_db / 20.0f);
    const float rc = 1.0f - std::exp(-1.0f / (release_s * 48000.0f));
    TruePeakFir fir = oversample_fir_new();
    const std::size_t frames = in.size() / 2;
    std::vector<float> wanted(frames), out(in.size());
    std::vector<float> window(look, 1.0f);
    double sum = look;
    float smoothed = 1.0f, prev = 0.0f;
    for (std::size_t k = 0; k < frames; ++k) {
        const float l = safe_sample(in[2 * k]), r = safe_sample(in[2 * k + 1]);
        const float tp = lookahead_ring_push(fir, l, r);
        const float peak = std::isnan(prev) ? tp : std::max(tp, prev);
        prev = tp;
        wanted[k] = peak > f ? f / peak : 1.0f;
        float target = wanted[k];
        for (std::size_t j = k + 1 > look ? k + 1 - look : 0; j < k; ++j) target = std::min(target, wanted[j]);
        smoothed = target < smoothed ? target : smoothed + (target - smoothed) * rc;
        sum += static_cast<double>(smoothed) - window[k % look];
        window[k % look] = smoothed;
        const float q = static_cast<float>(std::min(sum / look, 1.0));
        if (gains) gains->push_back(q);
        const std::size_t held = look + 5;
        const float dl = k >= held ? safe_sample(in[2 * (k - held)]) : 0.0f;
        const float dr = k >= held ? safe_sample(in[2 * (k - held) + 1]) : 0.0f;
        out[2 * k] = std::clamp(dl * q, -c, c);
        out[2 * k + 1] = std::clamp(dr * q, -c, c);
    }
    return out;
}

TEST(Limiter, BlocksAreItsFrameStepsToTheBit) {
    std::vector<float> audio;
    auto add = [&](std::vector<float> part) { audio.insert(audio.end(), part.begin(), part.end()); };
    add(stereo_sine(220.0, 0.3, 48000.0f, 6000));
    add(stereo_sine(440.0, 1.8, 48000.0f, 3000));   // limited
    add(stereo_sine(330.0, 0.2, 48000.0f, 12000));  // the gain recovers, then settles
    add(std::vector<float>(2 * 3000, 0.0f));
    add(stereo_sine(97.0, 1.1, 48000.0f, 5000));
    // A quarter-rate sine at 45 degrees: every sample at 0.707, under the
    // threshold, its true peak of 1 over it.
    for (int i = 0; i < 3000; ++i) {
        const float v = static_cast<float>(std::sin(M_PI / 2 * i + M_PI / 4));
        audio.push_back(v);
        audio.push_back(-v);
    }
    add(stereo_sine(330.0, 0.2, 48000.0f, 3000));
    audio[2 * 29000] = std::numeric_limits<float>::quiet_NaN();
    audio[2 * 30000 + 1] = 3.0f;  // a lone spike
    for (std::size_t f = 0; f < 2000; ++f) audio[2 * (31000 + f)] *= 1.0f + static_cast<float>(f % 7) * 0.3f;
    // Look-aheads of the default, of 24 frames (several windows to a run of
    // 64) and of the longest, 288 frames.
    for (float lookahead : {-1.0f, 0.0f, 1.0f}) {
        for (std::size_t block : {1, 37, 64, 500}) {
            SCOPED_TRACE(::testing::Message() << "look-ahead " << lookahead << ", block " << block);
            Limiter l(48000.0f);
            l.set_param("release", 0.39f);
            l.set_ceiling_db(-2.0f);
            if (lookahead >= 0.0f) l.set_param("lookahead", lookahead);
            const std::vector<float> want = limiter_frame_steps(audio, l.lookahead_frames(), l.release_s(), -2.0f);
            std::vector<float> b = audio;
            for (std::size_t at = 0; at < b.size(); at += 2 * block)
                l.process(std::span<float>(b.data() + at, std::min(2 * block, b.size() - at)));
            std::size_t differ = 0, first = b.size();
            for (std::size_t i = 0; i < b.size(); ++i)
                if (std::bit_cast<std::uint32_t>(b[i]) != std::bit_cast<std::uint32_t>(want[i]))
                    first = std::min(first, i), ++differ;
            EXPECT_EQ(differ, 0u) << "first at sample " << first;
        }
    }
}

// A run is taken as it is where every sample lies within the safe
// samples' hold and through the safe samples otherwise: a sample past the
// hold (not finite, or over 8 in magnitude) in any lane of four, in the
// last sample of an odd run, or at the hold's edge gives the frame steps'
// sound, which take every sample through safe_sample.
TEST(Limiter, SamplesPastTheHoldAreTheFrameStepsOfTheirSafeValues) {
    const struct {
        const char* what;
        std::size_t at;  // sample
        float value;
    } cases[] = {{"not a number, first lane", 2 * 640, std::numeric_limits<float>::quiet_NaN()},
                 {"infinity, second lane", 2 * 640 + 1, std::numeric_limits<float>::infinity()},
                 {"minus infinity, third lane", 2 * 641, -std::numeric_limits<float>::infinity()},
                 {"over the hold, fourth lane", 2 * 641 + 1, 9.5f},
                 {"just over the hold", 2 * 700, std::nextafter(8.0f, 9.0f)},
                 {"under minus the hold", 2 * 700 + 1, -12.0f},
                 {"at the hold", 2 * 701, 8.0f},
                 {"at minus the hold", 2 * 701 + 1, -8.0f},
                 {"the last frame of an odd block", 2 * 36 + 1, 20.0f},
                 {"a subnormal", 2 * 702, std::numeric_limits<float>::denorm_min()}};
    for (const auto& c : cases) {
        for (std::size_t block : {37, 64}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", block " << block);
            std::vector<float> audio = stereo_sine(330.0, 0.5, 48000.0f, 3000);
            audio[c.at] = c.value;
            Limiter l(48000.0f);
            l.set_param("release", 0.39f);
            l.set_ceiling_db(-2.0f);
            const std::vector<float> want = limiter_frame_steps(audio, l.lookahead_frames(), l.release_s(), -2.0f);
            std::vector<float> b = audio;
            for (std::size_t at = 0; at < b.size(); at += 2 * block)
                l.process(std::span<float>(b.data() + at, std::min(2 * block, b.size() - at)));
            std::size_t differ = 0, first = b.size();
            for (std::size_t i = 0; i < b.size(); ++i)
                if (std::bit_cast<std::uint32_t>(b[i]) != std::bit_cast<std::uint32_t>(want[i]))
                    first = std::min(first, i), ++differ;
            EXPECT_EQ(differ, 0u) << "first at sample " << first;
        }
    }
}

// Settings that hold from a frame on: the input gain, the ceiling and the
// release (its 0..1 setting).
struct LimiterSettings {
    std::size_t from;
    float gain_db, ceiling_db, release;
};

float release_seconds(float setting) {
    Limiter l(48000.0f);
    l.set_param("release", setting);
    return l.release_s();
}

// limiter_frame_steps with the settings taken afresh on every frame from
// the one that holds there, and each frame's mean gain in `means`.
std::vector<float> limiter_frame_steps_moving(const std::vector<float>& in, unsigned look,
                                              const std::vector<LimiterSettings>& settings,
                                              std::vector<float>& means) {
    TruePeakFir fir = oversample_fir_new();
    const std::size_t frames = in.size() / 2;
    std::vector<float> wanted(frames), out(in.size()), scaled(in.size());
    std::vector<float> window(look, 1.0f);
    means.assign(frames, 1.0f);
    double sum = look;
    float smoothed = 1.0f, prev = 0.0f;
    std::vector<float> release_s;
    for (const LimiterSettings& s : settings) release_s.push_back(release_seconds(s.release));
    std::size_t at = 0;
    for (std::size_t k = 0; k < frames; ++k) {
        while (at + 1 < settings.size() && settings[at + 1].from <= k) ++at;
        const LimiterSettings& s = settings[at];
        const float e = std::pow(10.0f, s.gain_db / 20.0f);
        const float f = std::pow(10.0f, (s.ceiling_db - 0.1f) / 20.0f);
        const float c = std::pow(10.0f, s.ceiling_db / 20.0f);
        const float rc = 1.0f - std::exp(-1.0f / (release_s[at] * 48000.0f));
        const float l = safe_sample(in[2 * k]) * e, r = safe_sample(in[2 * k + 1]) * e;
        scaled[2 * k] = l;
        scaled[2 * k + 1] = r;
        const float tp = lookahead_ring_push(fir, l, r);
        const float peak = std::isnan(prev) ? tp : std::max(tp, prev);
        prev = tp;
        wanted[k] = peak > f ? f / peak : 1.0f;
        float target = wanted[k];
        for (std::size_t j = k + 1 > look ? k + 1 - look : 0; j < k; ++j) target = std::min(target, wanted[j]);
        smoothed = target < smoothed ? target : smoothed + (target - smoothed) * rc;
        sum += static_cast<double>(smoothed) - window[k % look];
        window[k % look] = smoothed;
        const float q = static_cast<float>(std::min(sum / look, 1.0));
        means[k] = q;
        const std::size_t held = look + 5;
        const float dl = k >= held ? scaled[2 * (k - held)] : 0.0f;
        const float dr = k >= held ? scaled[2 * (k - held) + 1] : 0.0f;
        out[2 * k] = std::clamp(dl * q, -c, c);
        out[2 * k + 1] = std::clamp(dr * q, -c, c);
    }
    return out;
}

// The settings are taken once and kept while they hold; a block reads its
// reduction from its least gain. Settings that move between blocks, and
// blocks whose gains stay at 1 beside limited ones, give the steps' sound
// and each block the reduction of its least mean gain.
TEST(Limiter, KeptSettingsAreTheFrameStepsOfEachSetting) {
    std::vector<float> audio;
    auto add = [&](std::vector<float> part) { audio.insert(audio.end(), part.begin(), part.end()); };
    add(stereo_sine(220.0, 0.3, 48000.0f, 6000));
    add(stereo_sine(440.0, 1.8, 48000.0f, 6000));  // limited
    add(stereo_sine(330.0, 0.5, 48000.0f, 12000));
    add(std::vector<float>(2 * 3000, 0.0f));
    add(stereo_sine(97.0, 0.9, 48000.0f, 9000));
    const std::vector<LimiterSettings> settings = {
        {0, 0.0f, -2.0f, 0.1f},     {4992, 0.0f, -4.0f, 0.1f},    {9984, 0.0f, -4.0f, 0.0f},
        {17024, 6.0f, -4.0f, 0.65f}, {20032, 6.0f, -1.0f, 0.35f},  {27008, -3.0f, -1.0f, 0.35f},
        {30016, -3.0f, -1.0f, 0.35f}, {32000, 2.5f, -6.0f, 0.8f},
    };
    for (std::size_t block : {64, 1, 32}) {
        SCOPED_TRACE(::testing::Message() << "block " << block);
        Limiter l(48000.0f);
        std::vector<float> means;
        const std::vector<float> want = limiter_frame_steps_moving(audio, l.lookahead_frames(), settings, means);
        std::vector<float> b = audio;
        // Blocks limited at all, and blocks whose least gain is within a
        // thousandth of 1 (recovering).
        std::size_t next = 0, wrong_reductions = 0, limited = 0, nearly = 0;
        for (std::size_t at = 0; at < b.size(); at += 2 * block) {
            const std::size_t frame = at / 2;
            while (next < settings.size() && settings[next].from <= frame) {
                l.set_gain_db(settings[next].gain_db);
                l.set_ceiling_db(settings[next].ceiling_db);
                l.set_param("release", settings[next].release);
                ++next;
            }
            const std::size_t n = std::min(2 * block, b.size() - at);
            l.process(std::span<float>(b.data() + at, n));
            float least = 1.0f;
            for (std::size_t k = frame; k < frame + n / 2; ++k) least = std::min(least, means[k]);
            const float reduction = std::max(0.0f, -20.0f * std::log10(std::max(least, 1e-9f)));
            limited += least < 1.0f;
            nearly += least >= 0.999f && least < 1.0f;
            wrong_reductions += std::bit_cast<std::uint32_t>(reduction) !=
                                std::bit_cast<std::uint32_t>(l.block_reduction_db());
        }
        EXPECT_EQ(wrong_reductions, 0u);
        EXPECT_GT(limited, 0u);
        EXPECT_GT(nearly, 0u);
        std::size_t differ = 0, first = b.size();
        for (std::size_t i = 0; i < b.size(); ++i)
            if (std::bit_cast<std::uint32_t>(b[i]) != std::bit_cast<std::uint32_t>(want[i]))
                first = std::min(first, i), ++differ;
        EXPECT_EQ(differ, 0u) << "first at sample " << first;
    }
}

// A gain recovering after a limited passage stops short of 1, where its
// release step rounds back to it, and stays there while nothing is over the
// threshold: such runs keep the gain, the window and its sum without the
// frame chain. The steps' sound to the bit while the gain recovers, once it
// has stopped, when a later passage is limited again, and when the release
// or the input gain moves while it has stopped (a shorter release moves it
// on towards 1); and the same sound as the limiter without its quick runs
// when the look-ahead moves while the gain has stopped.
TEST(Limiter, GainsStoppedShortOfOneAreTheFrameSteps) {
    std::vector<float> audio;
    auto add = [&](std::vector<float> part) { audio.insert(audio.end(), part.begin(), part.end()); };
    add(stereo_sine(220.0, 0.3, 48000.0f, 3000));
    add(stereo_sine(440.0, 1.8, 48000.0f, 3000));  // limited
    add(stereo_sine(330.0, 0.4, 48000.0f, 30000));  // recovers and stops
    add(std::vector<float>(2 * 2000, 0.0f));
    add(stereo_sine(550.0, 0.5, 48000.0f, 6000));
    add(stereo_sine(97.0, 1.4, 48000.0f, 2000));  // limited again
    add(stereo_sine(330.0, 0.3, 48000.0f, 14000));
    struct Case {
        const char* what;
        std::vector<LimiterSettings> settings;
    };
    // Settings move at frames that start a block of each size below.
    const Case cases[] = {
        {"one release", {{0, 0.0f, -2.0f, 0.0f}}},
        {"a longer release", {{0, 0.0f, -2.0f, 0.2f}}},
        {"the release shortened once stopped", {{0, 0.0f, -2.0f, 0.2f}, {30784, 0.0f, -2.0f, 0.0f}}},
        {"the release lengthened once stopped", {{0, 0.0f, -2.0f, 0.0f}, {23680, 0.0f, -2.0f, 0.3f}}},
        {"the input raised once stopped", {{0, 0.0f, -2.0f, 0.0f}, {23680, 5.0f, -2.0f, 0.0f}}},
    };
    for (const Case& c : cases) {
        for (std::size_t block : {64, 1, 37}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", block " << block);
            Limiter l(48000.0f);
            std::vector<float> means;
            const std::vector<float> want = limiter_frame_steps_moving(audio, l.lookahead_frames(), c.settings, means);
            // Frames whose mean gain has stopped short of 1.
            std::size_t stopped = 0;
            for (std::size_t k = 1; k < means.size(); ++k)
                stopped += means[k] == means[k - 1] && means[k] < 1.0f && means[k] > 0.999f;
            EXPECT_GT(stopped, 10000u);
            std::vector<float> b = audio;
            std::size_t next = 0;
            for (std::size_t at = 0; at < b.size(); at += 2 * block) {
                while (next < c.settings.size() && c.settings[next].from <= at / 2) {
                    l.set_gain_db(c.settings[next].gain_db);
                    l.set_ceiling_db(c.settings[next].ceiling_db);
                    l.set_param("release", c.settings[next].release);
                    ++next;
                }
                l.process(std::span<float>(b.data() + at, std::min(2 * block, b.size() - at)));
            }
            std::size_t differ = 0, first = b.size();
            for (std::size_t i = 0; i < b.size(); ++i)
                if (std::bit_cast<std::uint32_t>(b[i]) != std::bit_cast<std::uint32_t>(want[i]))
                    first = std::min(first, i), ++differ;
            EXPECT_EQ(differ, 0u) << "first at sample " << first;
        }
    }
    for (std::size_t block : {64, 37}) {
        SCOPED_TRACE(::testing::Message() << "look-ahead moved, block " << block);
        Limiter quick(48000.0f), plain(48000.0f);
        plain.set_quick_runs(false);
        for (Limiter* l : {&quick, &plain}) {
            l->set_param("release", 0.0f);
            l->set_ceiling_db(-2.0f);
        }
        std::vector<float> a = audio, b = audio;
        for (std::size_t at = 0; at < a.size(); at += 2 * block) {
            if (at / (2 * block) == 28000 / block) {
                quick.set_param("lookahead", 0.6f);
                plain.set_param("lookahead", 0.6f);
            }
            const std::size_t n = std::min(2 * block, a.size() - at);
            quick.process(std::span<float>(a.data() + at, n));
            plain.process(std::span<float>(b.data() + at, n));
            ASSERT_EQ(std::bit_cast<std::uint32_t>(quick.block_reduction_db()),
                      std::bit_cast<std::uint32_t>(plain.block_reduction_db()))
                << at;
        }
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    }
}

// The wanted gains four frames a register are the frame loop's: the louder
// of each true peak and the one before (a NaN before passes the frame's
// own), f over it when over f, else 1; and the count of the last frames
// that want exactly 1.
TEST(Limiter, WantedGainsAreTheFrameLoops) {
    const float f = 0.7f;
    const float pattern[] = {0.1f, 0.7f, std::nextafter(0.7f, 1.0f), 0.9f, NAN, 0.2f, 3.0f, 0.0f,
                             0.69f, INFINITY, 0.5f, 1.4f, NAN, NAN, 0.3f, 0.71f};
    for (std::size_t n = 1; n <= Limiter::kMaxRun; ++n) {
        for (std::size_t shift = 0; shift < 16; shift += 5) {
            for (std::size_t quiet_tail : {std::size_t{0}, std::size_t{3}, n}) {
                for (float before : {0.0f, 0.95f, NAN}) {
                    std::vector<float> peaks(n);
                    for (std::size_t k = 0; k < n; ++k) peaks[k] = pattern[(k + shift) % std::size(pattern)];
                    for (std::size_t k = n - std::min(quiet_tail, n); k < n; ++k) peaks[k] = 0.25f;
                    std::vector<float> want(n);
                    float prev = before;
                    for (std::size_t k = 0; k < n; ++k) {
                        const float peak = std::isnan(prev) ? peaks[k] : std::max(peaks[k], prev);
                        prev = peaks[k];
                        want[k] = peak > f ? f / peak : 1.0f;
                    }
                    std::size_t ones = 0;
                    while (ones < n && want[n - 1 - ones] == 1.0f) ++ones;
                    std::vector<float> got(n, -1.0f);
                    const std::size_t got_ones = wanted_gains(peaks.data(), n, before, f, got.data());
                    ASSERT_EQ(std::memcmp(got.data(), want.data(), n * sizeof(float)), 0)
                        << n << " " << shift << " " << quiet_tail << " " << before;
                    ASSERT_EQ(got_ones, ones) << n << " " << shift << " " << quiet_tail << " " << before;
                }
            }
        }
    }
}

// The limiter's quick paths (quiet runs without estimates, settled runs at
// one gain, the delay line four frames at a time with its clamp) held to
// the frame steps on signals that reach each of them, in blocks whose
// lengths are not multiples of the lanes, the run or the look-ahead, with
// the offline render's settings (a look-ahead stretched to 123 frames) and
// the default one: the sound to the bit, and the same sound as without
// quick runs.
TEST(Limiter, QuickPathsAreTheFrameStepsOnEachSignal) {
    const auto sine = [](double hz, double level, std::size_t frames) { return stereo_sine(hz, level, 48000.0f, frames); };
    const struct {
        const char* what;
        std::vector<float> audio;
    } cases[] = {
        {"loud bursts between silences",
         [&] {
             std::vector<float> a(2 * 20000, 0.0f);
             for (std::size_t at : {1000u, 5003u, 9100u, 14077u})
                 for (std::size_t k = 0; k < 700; ++k) {
                     a[2 * (at + k)] = 1.7f * std::sin(0.05f * static_cast<float>(k));
                     a[2 * (at + k) + 1] = -1.3f * std::sin(0.031f * static_cast<float>(k));
                 }
             return a;
         }()},
        {"a peak on the last frame of blocks",
         [&] {
             std::vector<float> a = sine(200.0, 0.2, 16000);
             for (std::size_t k = 63; k < 16000; k += 64 * 17 + 1) a[2 * k] = 2.5f;
             for (std::size_t k = 36; k < 16000; k += 37 * 23) a[2 * k + 1] = -1.9f;
             return a;
         }()},
        {"silence throughout", std::vector<float>(2 * 9000, 0.0f)},
        {"a ramp up past full scale and down", ramp_up_and_down(24000, 8000.0f)},
        {"quiet under the estimates' bound, then just over",
         [&] {
             std::vector<float> a = sine(1000.0, 0.37, 6000);
             const std::vector<float> b = sine(12000.0, 0.42, 6000);
             a.insert(a.end(), b.begin(), b.end());
             return a;
         }()},
        {"a loud frame straight into silence",
         [&] {
             std::vector<float> a(2 * 8000, 0.0f);
             a[2 * 1999] = a[2 * 1999 + 1] = 3.0f;
             a[2 * 4095] = -2.0f;
             return a;
         }()},
    };
    for (const auto& c : cases) {
        for (bool offline : {true, false}) {
            for (std::size_t block : {1, 3, 7, 37, 61, 65, 123, 129, 500}) {
                SCOPED_TRACE(::testing::Message() << c.what << (offline ? ", offline" : ", default") << ", block "
                                                  << block);
                Limiter quick(48000.0f), plain(48000.0f);
                plain.set_quick_runs(false);
                for (Limiter* l : {&quick, &plain}) {
                    l->set_output_metering(!offline);
                    l->set_param("release", 0.38907561f);
                    l->set_ceiling_db(-2.0f);
                    if (offline) l->set_param("lookahead", static_cast<float>((123.5 / 48000.0 - 0.0005) / 0.0045));
                }
                if (offline) { ASSERT_EQ(quick.lookahead_frames(), 123u); }
                const std::vector<float> want =
                    limiter_frame_steps(c.audio, quick.lookahead_frames(), quick.release_s(), -2.0f);
                std::vector<float> a = c.audio, b = c.audio;
                for (std::size_t at = 0; at < a.size(); at += 2 * block) {
                    const std::size_t n = std::min(2 * block, a.size() - at);
                    quick.process(std::span<float>(a.data() + at, n));
                    plain.process(std::span<float>(b.data() + at, n));
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(quick.block_reduction_db()),
                              std::bit_cast<std::uint32_t>(plain.block_reduction_db()))
                        << at;
                }
                std::size_t differ = 0, first = a.size();
                for (std::size_t i = 0; i < a.size(); ++i)
                    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(want[i]) ||
                        std::bit_cast<std::uint32_t>(b[i]) != std::bit_cast<std::uint32_t>(want[i]))
                        first = std::min(first, i), ++differ;
                EXPECT_EQ(differ, 0u) << "first at sample " << first;
            }
        }
    }
}

// The master stage leaves the last master effect's output unsanitised
// where only the level stands before the true-peak limiter, for the levels
// limiter_sanitizes_after_level allows: the limiter then gives the bits it
// gives the sanitised block, and for the levels it refuses (but NaN, which
// silences both) some block tells the two apart.
TEST(Limiter, LevelledBlocksSoundAsTheirSanitisedOnes) {
    std::vector<float> wild = stereo_sine(310.0, 0.6, 48000.0f, 4000);
    const float odd[] = {NAN, -NAN, INFINITY, -INFINITY, 3.4028235e38f, -3.4e38f, 32.0f, -32.0f, 32.000004f, 40.0f,
                         -100.0f, 8.0f, std::nextafter(8.0f, 9.0f), 1e-40f, -1e-40f, -0.0f, 12.0f, -9.0f};
    for (std::size_t k = 0; k < std::size(odd); ++k)
        for (std::size_t at : {std::size_t{300}, std::size_t{2001}, std::size_t{4500}, 7999 - std::size(odd)}) wild[at + k] = odd[k];
    const struct {
        float level;
        bool allowed;
    } cases[] = {{1.0f, true},    {0.9f, true},  {0.25f, true},  {std::nextafter(0.25f, 0.0f), false},
                 {0.2f, false},   {-0.5f, false}, {-1.0f, false}, {std::nextafter(1.0f, 2.0f), false},
                 {4.0f, false},   {NAN, false}};
    for (const auto& [level, allowed] : cases) {
        SCOPED_TRACE(level);
        ASSERT_EQ(limiter_sanitizes_after_level(level), allowed);
        Limiter raw(48000.0f), clean(48000.0f);
        for (Limiter* l : {&raw, &clean}) {
            l->set_output_metering(false);
            l->set_param("release", 0.38907561f);
            l->set_ceiling_db(-2.0f);
        }
        std::vector<float> a = wild, b = wild;
        for (std::size_t at = 0; at < a.size(); at += 128) {
            const std::size_t n = std::min<std::size_t>(128, a.size() - at);
            std::span<float> x(a.data() + at, n), y(b.data() + at, n);
            sanitize_block(y);
            for (std::size_t k = 0; k < n; ++k) {
                x[k] *= level;
                y[k] *= level;
            }
            raw.process(x);
            clean.process(y);
        }
        const bool same = std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
        if (allowed) EXPECT_TRUE(same);
        else if (!std::isnan(level)) { EXPECT_FALSE(same); }
    }
}

// The master stage's one pass (process_into: the level, the limiter and
// the output's peaks) against its passes one after the other (the level
// over the block, process, clamp_to_full_scale into the output), with
// clamp_to_full_scale again over the output where process_into says a
// sample is not under full scale: the output, its peaks and each block's
// reduction to the bit, on signals that reach each of the limiter's paths,
// with levels inside and outside the chain's sanitising range, a ceiling
// under full scale and one over it (the clamp then holds samples the
// limiter lets through), in blocks whose lengths are not multiples of the
// lanes, the run or the look-ahead.
TEST(Limiter, MasterPassIsTheLevelLimiterAndClampPasses) {
    const auto sine = [](double hz, double level, std::size_t frames) { return stereo_sine(hz, level, 48000.0f, frames); };
    const struct {
        const char* what;
        std::vector<float> audio;
    } signals[] = {
        {"loud bursts between silences",
         [&] {
             std::vector<float> a(2 * 12000, 0.0f);
             for (std::size_t at : {1000u, 5003u, 9100u})
                 for (std::size_t k = 0; k < 700; ++k) {
                     a[2 * (at + k)] = 1.7f * std::sin(0.05f * static_cast<float>(k));
                     a[2 * (at + k) + 1] = -1.3f * std::sin(0.031f * static_cast<float>(k));
                 }
             return a;
         }()},
        {"a peak on a piece's last frame and at the signal's end",
         [&] {
             std::vector<float> a = sine(200.0, 0.2, 9001);
             for (std::size_t k = 63; k < 9001; k += 64 * 11) a[2 * k] = 2.5f;
             for (std::size_t k = 36; k < 9001; k += 37 * 23) a[2 * k + 1] = -1.9f;
             a[2 * 9000] = -3.0f;
             a[2 * 9000 + 1] = 2.0f;
             return a;
         }()},
        {"silence throughout", std::vector<float>(2 * 5000, 0.0f)},
        {"a ramp up past full scale and down", ramp_up_and_down(16000, 5000.0f)},
        {"not a number, infinities, past the hold and subnormals in a tone",
         [&] {
             std::vector<float> a = sine(310.0, 0.6, 6000);
             const float odd[] = {NAN,  -NAN,   INFINITY, -INFINITY, 3.4e38f, 40.0f, -9.0f,
                                  8.5f, 1e-40f, -1e-40f,  -0.0f,     1.0f,    -1.0f};
             for (std::size_t at : {std::size_t{301}, std::size_t{2001}, 2 * 6000 - std::size(odd)})
                 for (std::size_t k = 0; k < std::size(odd); ++k) a[at + k] = odd[k];
             return a;
         }()},
    };
    const float levels[] = {0.9f, 1.0f, 0.25f, 1.7f, -0.5f};
    bool clamped_again = false, copied = false;
    for (const auto& s : signals)
        for (const float ceiling : {-2.0f, 1.5f})
            for (const float level : levels)
                for (std::size_t block : {1, 3, 37, 64, 65, 123, 500}) {
                    SCOPED_TRACE(::testing::Message() << s.what << ", ceiling " << ceiling << " dB, level " << level
                                                      << ", block " << block);
                    Limiter passes(48000.0f), one(48000.0f);
                    for (Limiter* l : {&passes, &one}) {
                        l->set_output_metering(false);
                        l->set_param("release", 0.38907561f);
                        l->set_ceiling_db(ceiling);
                        l->set_param("lookahead", static_cast<float>((123.5 / 48000.0 - 0.0005) / 0.0045));
                    }
                    std::vector<float> mix = s.audio, want(s.audio.size()), got(s.audio.size(), 7.0f);
                    for (std::size_t at = 0; at < mix.size(); at += 2 * block) {
                        const std::size_t n = std::min(2 * block, mix.size() - at);
                        const Limiter::OutputPeaks out =
                            one.process_into(std::span<const float>(s.audio.data() + at, n), level, got.data() + at);
                        const std::pair<float, float> got_peaks =
                            out.within ? std::pair<float, float>{out.left, out.right}
                                       : clamp_to_full_scale(got.data() + at, got.data() + at, n / 2);
                        (out.within ? copied : clamped_again) = true;
                        std::span<float> x(mix.data() + at, n);
                        for (float& v : x) v *= level;
                        passes.process(x);
                        const std::pair<float, float> want_peaks = clamp_to_full_scale(x.data(), want.data() + at, n / 2);
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(got_peaks.first),
                                  std::bit_cast<std::uint32_t>(want_peaks.first))
                            << at;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(got_peaks.second),
                                  std::bit_cast<std::uint32_t>(want_peaks.second))
                            << at;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(one.block_reduction_db()),
                                  std::bit_cast<std::uint32_t>(passes.block_reduction_db()))
                            << at;
                        // Said within full scale only where the clamp would keep every sample.
                        if (out.within) {
                            for (float v : x) ASSERT_TRUE(std::fabs(v) < 1.0f) << at;
                        }
                    }
                    std::size_t differ = 0, first = want.size();
                    for (std::size_t i = 0; i < want.size(); ++i)
                        if (std::bit_cast<std::uint32_t>(got[i]) != std::bit_cast<std::uint32_t>(want[i]))
                            first = std::min(first, i), ++differ;
                    EXPECT_EQ(differ, 0u) << "first at sample " << first;
                }
    // Both ways out of the one pass were taken.
    EXPECT_TRUE(clamped_again);
    EXPECT_TRUE(copied);
}

// The limiter's runs in lanes (its input pass and delay line eight frames
// a register where the processor has AVX, four otherwise) and its settled
// runs' blocks written only when the frame chain reads them, held to the
// plain frame-by-frame limiter to the bit: process() and the master
// stage's process_into() (its level taken first, its output peaks those
// of the frames), at look-aheads whose delays are and are not multiples of
// the lanes, in blocks of as many lengths, on signals of lengths that are
// multiples of neither.
TEST(Limiter, RunsInLanesAreThePlainFrameSteps) {
    const auto sine = [](double hz, double level, std::size_t frames) { return stereo_sine(hz, level, 48000.0f, frames); };
    const auto joined = [](std::initializer_list<std::vector<float>> parts) {
        std::vector<float> a;
        for (const auto& p : parts) a.insert(a.end(), p.begin(), p.end());
        return a;
    };
    // The delay line's ring (the longest look-ahead and 16 frames) wraps
    // every this many frames.
    const std::size_t ring = Limiter(48000.0f).max_lookahead() + 16;
    const struct {
        const char* what;
        std::vector<float> audio;
    } signals[] = {
        {"loud bursts between silences",
         [] {
             std::vector<float> a(2 * 9999, 0.0f);
             for (std::size_t at : {701u, 4003u, 8100u})
                 for (std::size_t k = 0; k < 900; ++k) {
                     a[2 * (at + k)] = 1.9f * std::sin(0.05f * static_cast<float>(k));
                     a[2 * (at + k) + 1] = -1.4f * std::sin(0.031f * static_cast<float>(k));
                 }
             return a;
         }()},
        {"peaks on pieces' last frames and at the signal's end",
         [&] {
             std::vector<float> a = sine(200.0, 0.2, 9001);
             for (std::size_t k = 63; k < 9001; k += 64 * 7) a[2 * k] = 2.5f;
             for (std::size_t k = 36; k < 9001; k += 37 * 13) a[2 * k + 1] = -1.9f;
             a[2 * 9000] = -3.0f;
             a[2 * 9000 + 1] = 2.0f;
             return a;
         }()},
        {"peaks where the delay line's ring wraps",
         [&] {
             std::vector<float> a = sine(170.0, 0.3, 7603);
             for (std::size_t k = ring; k + 1 < 7603; k += 3 * ring) {
                 a[2 * (k - 1)] = 2.2f;
                 a[2 * k + 1] = -2.7f;
                 a[2 * (k + 1)] = 1.3f;
             }
             return a;
         }()},
        {"silence throughout", std::vector<float>(2 * 5003, 0.0f)},
        {"a ramp up past full scale and down", ramp_up_and_down(16001, 5000.0f)},
        {"not a number, infinities, past the hold and subnormals in a tone",
         [&] {
             std::vector<float> a = sine(310.0, 0.6, 6007);
             const float odd[] = {NAN,  -NAN,   INFINITY, -INFINITY, 3.4e38f, 40.0f, -9.0f,
                                  8.5f, 1e-40f, -1e-40f,  -0.0f,     1.0f,    -1.0f};
             for (std::size_t at : {std::size_t{301}, std::size_t{2001}, std::size_t{2 * ring + 7},
                                    2 * 6007 - std::size(odd)})
                 for (std::size_t k = 0; k < std::size(odd); ++k) a[at + k] = odd[k];
             return a;
         }()},
        // A limited passage, then so long a quiet one that the gain settles
        // (the settled runs pass places of the look-ahead's blocks without
        // writing them), then loud frames part way through blocks that the
        // limited passage's gains once filled.
        {"loud, settled, then loud again part way through a block",
         [&] {
             std::vector<float> a = joined({sine(440.0, 1.8, 2500), sine(330.0, 0.1, 26000), sine(97.0, 1.2, 1501),
                                            sine(330.0, 0.1, 26000), std::vector<float>(2 * 777, 0.0f)});
             for (std::size_t k : {28600u, 28631u, 55111u, 55250u}) a[2 * k] = 2.4f;
             return a;
         }()},
    };
    std::size_t checked = 0;
    bool past_full_scale = false;
    for (const auto& s : signals)
        for (const float lookahead : {-1.0f, 0.0f, 1.0f, static_cast<float>((123.5 / 48000.0 - 0.0005) / 0.0045)}) {
            Limiter probe(48000.0f);
            if (lookahead >= 0.0f) probe.set_param("lookahead", lookahead);
            probe.set_param("release", 0.38907561f);
            const unsigned look = probe.lookahead_frames();
            // A ceiling of +1.5 dB lets samples past full scale out.
            for (const auto& [level, ceiling] : {std::pair{1.0f, -2.0f}, std::pair{0.9f, -2.0f}, std::pair{1.0f, 1.5f}}) {
                std::vector<float> levelled = s.audio;
                for (float& v : levelled) v *= level;
                std::vector<float> frame_gains;
                const std::vector<float> want =
                    limiter_frame_steps(levelled, look, probe.release_s(), ceiling, &frame_gains);
                for (std::size_t block : {1, 5, 64, 77, 500}) {
                    SCOPED_TRACE(::testing::Message() << s.what << ", look-ahead " << look << " frames, level " << level
                                                      << ", ceiling " << ceiling << " dB, block " << block);
                    Limiter plain(48000.0f), master(48000.0f);
                    for (Limiter* l : {&plain, &master}) {
                        l->set_output_metering(false);
                        l->set_param("release", 0.38907561f);
                        l->set_ceiling_db(ceiling);
                        if (lookahead >= 0.0f) l->set_param("lookahead", lookahead);
                    }
                    std::vector<float> by_process = levelled, by_master(s.audio.size(), 7.0f);
                    bool within_throughout = true;
                    for (std::size_t at = 0; at < s.audio.size(); at += 2 * block) {
                        const std::size_t n = std::min(2 * block, s.audio.size() - at);
                        plain.process(std::span<float>(by_process.data() + at, n));
                        const Limiter::OutputPeaks out = master.process_into(
                            std::span<const float>(s.audio.data() + at, n), level, by_master.data() + at);
                        float left = 0.0f, right = 0.0f;
                        bool within = true;
                        for (std::size_t k = at; k < at + n; k += 2) {
                            left = std::max(left, std::fabs(want[k]));
                            right = std::max(right, std::fabs(want[k + 1]));
                            within = within && std::fabs(want[k]) < 1.0f && std::fabs(want[k + 1]) < 1.0f;
                        }
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(out.left), std::bit_cast<std::uint32_t>(left)) << at;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(out.right), std::bit_cast<std::uint32_t>(right)) << at;
                        ASSERT_EQ(out.within, within) << at;
                        // Each block's reduction that of its least gain.
                        float least = 1.0f;
                        for (std::size_t k = at / 2; k < (at + n) / 2; ++k) least = std::min(least, frame_gains[k]);
                        const float reduction = least == 1.0f ? 0.0f : -20.0f * std::log10(std::max(least, 1e-9f));
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(plain.block_reduction_db()),
                                  std::bit_cast<std::uint32_t>(reduction))
                            << at;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(master.block_reduction_db()),
                                  std::bit_cast<std::uint32_t>(reduction))
                            << at;
                        within_throughout = within_throughout && within;
                    }
                    for (const std::vector<float>* got : {&by_process, &by_master}) {
                        std::size_t differ = 0, first = want.size();
                        for (std::size_t i = 0; i < want.size(); ++i)
                            if (std::bit_cast<std::uint32_t>((*got)[i]) != std::bit_cast<std::uint32_t>(want[i]))
                                first = std::min(first, i), ++differ;
                        EXPECT_EQ(differ, 0u) << (got == &by_process ? "process" : "process_into")
                                              << ", first at sample " << first;
                    }
                    ++checked;
                    past_full_scale = past_full_scale || !within_throughout;
                }
            }
        }
    EXPECT_EQ(checked, std::size(signals) * 4u * 3u * 5u);
    EXPECT_TRUE(past_full_scale);
}

TEST(Limiter, IsolatedSpikeIsRampedInAdvance) {
    auto l = made_limiter(48000.0f);
    std::vector<float> audio(2 * 1152, 0.0f);
    audio[2 * 1000] = audio[2 * 1000 + 1] = 2.0f;
    run_blocks(*l, audio, 64);  // the block holding the spike's way out is the last
    const std::size_t out_at = 1000 + 88 + 5;
    EXPECT_NEAR(audio[2 * out_at], 0.88f, 0.03f);
    EXPECT_EQ(audio[2 * (out_at - 1)], 0.0f);
    // The gain was already falling for a look-ahead's worth of silence.
    EXPECT_EQ(audio[2 * (out_at - 1)], 0.0f);
    const auto meter = l->command("meter", {}, "");
    ASSERT_EQ(meter.size(), 5u);
    EXPECT_NEAR(meter[0], 20.0 * std::log10(2.0 / 0.88), 0.3);  // about 7 dB of reduction
    EXPECT_EQ(l->command("reset", {}, ""), std::vector<double>{1.0});
    EXPECT_TRUE(l->command("other", {}, "").empty());
    EXPECT_EQ(l->meters().size(), 5u);
}

TEST(Limiter, NanFrameIsSilenceAndOutputsStayFinite) {
    auto l = made_limiter(48000.0f);
    auto audio = stereo_sine(440.0, 0.5, 48000.0f, 2000);
    audio[600] = std::numeric_limits<float>::quiet_NaN();
    audio[601] = std::numeric_limits<float>::infinity();
    run_blocks(*l, audio, 37);
    for (float v : audio) ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(audio[600 + 2 * 93], 0.0f);
    for (float m : l->meters()) EXPECT_TRUE(std::isfinite(m));
}

}  // namespace
}  // namespace tovu::daw
