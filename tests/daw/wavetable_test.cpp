// The radix-2 FFT and its planned 2048-point form, the spectrum kernels,
// the wavetable builder, lookup and warp, the cycle tools, and the WAV
// loader with its header check and its bounded cache. Where python3 with
// numpy is present, the transform and the band-limited copies are also
// checked against numpy.fft.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "audio_check.h"
#include "platform/size_limited_child.h"
#include "daw/dsp/fft.h"
#include "daw/wavetable/nova_bank.h"
#include "daw/wavetable/wavetable.h"
#include "daw/wavetable/wavetable_file.h"
#include "fresh_test_folder.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

// The second term's frequency rises with i, which spreads energy over many bins, so an error in a
// single twiddle has something to act on.
std::vector<float> wt_test_signal(std::size_t n) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(std::sin(0.37 * i) + 0.5 * std::cos(0.011 * i * i));
    return x;
}

// Holds whole cycles for a whole-numbered harmonic, so the end meets the start. With n = 2048 the
// first harmonic peaks at sample 512 and the second at 256, positions the tests below read.
WavetableFrame wt_sine_frame(std::size_t n, double harmonic = 1.0) {
    WavetableFrame f(n);
    for (std::size_t i = 0; i < n; ++i)
        f[i] = static_cast<float>(std::sin(6.283185307179586 * harmonic * i / n));
    return f;
}

// After a refusal the EXPECT only records the failure; std::get then throws and ends the test, so
// callers always receive a real table.
Wavetable wt_built(std::vector<WavetableFrame> frames) {
    auto r = wavetable_from_samples(frames, "t");
    EXPECT_TRUE(std::holds_alternative<Wavetable>(r));
    return std::get<Wavetable>(std::move(r));
}

// The planned inverse leaves out the division by the length, so forward and back returns the input
// times 2048. Values reach about 1.5 * 2048 = 3072 there, which is why 0.05 is a tight tolerance.
TEST(Fft, ImpulseGivesFlatSpectrumAndRoundTripScales) {
    std::vector<float> re(2048, 0.0f), im(2048, 0.0f);
    re[0] = 1.0f;
    fft2048_planned(fft2048_plan(), re, im, false);
    for (std::size_t k = 0; k < 2048; ++k) {
        ASSERT_EQ(re[k], 1.0f) << k;
        ASSERT_EQ(im[k], 0.0f) << k;
    }
    const auto x = wt_test_signal(2048);
    std::vector<float> a = x, b(2048, 0.0f);
    fft2048_planned(fft2048_plan(), a, b, false);
    fft2048_planned(fft2048_plan(), a, b, true);
    for (std::size_t i = 0; i < 2048; ++i) ASSERT_NEAR(a[i], x[i] * 2048.0f, 0.05f) << i;
    // The general transform scales its inverse itself.
    std::vector<float> c = x, d(2048, 0.0f);
    fft_radix2(c, d, false);
    fft_radix2(c, d, true);
    for (std::size_t i = 0; i < 2048; ++i) ASSERT_NEAR(c[i], x[i], 3e-5f) << i;
}

TEST(Fft, PlannedAndGeneralTransformsAreBitIdentical) {
    for (bool inverse : {false, true}) {
        std::vector<float> r1 = wt_test_signal(2048), i1(2048), r2 = r1, i2(2048);
        // A non-zero imaginary part makes the input truly complex; with zeros, mistakes in the
        // cross terms of the first butterflies would not show.
        for (std::size_t k = 0; k < 2048; ++k) i1[k] = i2[k] = static_cast<float>(k % 7) * 0.1f;
        fft2048_planned(fft2048_plan(), r1, i1, inverse);
        fft_radix2(r2, i2, inverse);
        // Only the general inverse divides by the length. Multiplying by 2048, a power of two,
        // changes just the exponent of these values, so the results can still be compared with ==.
        const float s = inverse ? 2048.0f : 1.0f;
        for (std::size_t k = 0; k < 2048; ++k) {
            ASSERT_EQ(r1[k], r2[k] * s) << k;
            ASSERT_EQ(i1[k], i2[k] * s) << k;
        }
    }
}

// fft_radix2 takes the shared plan's twiddles where the size is the
// plan's: every size, both directions and signals with every kind of
// value give the bits of the transform that computes its twiddles.
TEST(Fft, SharedPlanGivesTheBitsOfTheComputedTwiddles) {
    const float inf = std::numeric_limits<float>::infinity();
    // Of these sizes only 2048 is the plan's; the others check the neighbouring sizes and the
    // smallest transform.
    for (std::size_t n : {2u, 4u, 1024u, 2048u, 4096u}) {
        std::vector<std::vector<float>> signals;
        std::vector<float> impulse(n, 0.0f);
        impulse[1 % n] = 1.0f;
        signals.push_back(impulse);
        signals.push_back(wt_test_signal(n));
        // Finite values at the edges: a subnormal that flushing to zero would lose, a negative
        // zero, and a value close to the largest float, about 3.4e38.
        std::vector<float> odd = wt_test_signal(n);
        odd[0] = 1e-40f;  // subnormal
        odd[n / 2] = -0.0f;
        odd[n - 1] = 3e38f;
        signals.push_back(odd);
        // For 1024 the infinity lands at 341 and the NaN at 256. For sizes 2 and 4 both indexes
        // are the same, so the NaN written second is the one that stays.
        std::vector<float> bad = wt_test_signal(n);
        bad[n / 3] = inf;
        bad[n / 4] = std::numeric_limits<float>::quiet_NaN();
        signals.push_back(bad);
        for (const std::vector<float>& x : signals)
            for (bool inverse : {false, true}) {
                std::vector<float> r1 = x, i1(n), r2 = x, i2(n);
                for (std::size_t k = 0; k < n; ++k) i1[k] = i2[k] = static_cast<float>(k % 5) * -0.25f;
                fft_radix2(r1, i1, inverse);
                fft_radix2_computing_twiddles(r2, i2, inverse);
                for (std::size_t k = 0; k < n; ++k) {
                    // Compares bit patterns because a NaN is not equal to itself and -0.0 equals
                    // 0.0 under ==.
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(r1[k]), std::bit_cast<std::uint32_t>(r2[k])) << n << " " << k;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(i1[k]), std::bit_cast<std::uint32_t>(i2[k])) << n << " " << k;
                }
            }
    }
    // A table built from frames takes the same bits either way: its mips
    // are the inverse transforms of each frame's band-limited spectrum.
    std::vector<float> re(2048), im(2048, 0.0f);
    for (std::size_t i = 0; i < 2048; ++i) re[i] = static_cast<float>(std::sin(0.9 * i) * std::cos(0.013 * i));
    std::vector<float> re2 = re, im2 = im;
    fft_radix2(re, im, false);
    fft_radix2_computing_twiddles(re2, im2, false);
    // This signal is finite, so comparing whole vectors with == works here, unlike the case with
    // NaN above.
    EXPECT_EQ(re, re2);
    EXPECT_EQ(im, im2);
}

TEST(Fft, OtherSizesAndBadLengths) {
    for (std::size_t n : {2u, 8u, 64u, 4096u}) {
        std::vector<float> re(n, 0.0f), im(n, 0.0f);
        // An impulse at index 1 shows each twiddle on its own, and the sign of the imaginary part
        // fixes the direction of the forward transform. For n = 2 the result is 1, -1.
        re[1] = 1.0f;  // X[k] = e^(-2 pi i k / n)
        fft_radix2(re, im, false);
        for (std::size_t k = 0; k < n; ++k) {
            const double a = -6.283185307179586 * static_cast<double>(k) / static_cast<double>(n);
            ASSERT_NEAR(re[k], std::cos(a), 1e-5) << n << " " << k;
            ASSERT_NEAR(im[k], std::sin(a), 1e-5) << n << " " << k;
        }
    }
    std::vector<float> re = {1, 2, 3}, im = {0, 0, 0};
    fft_radix2(re, im, false);  // not a power of two: left alone
    EXPECT_EQ(re, (std::vector<float>{1, 2, 3}));
}

TEST(Fft, SpectrumAndBandKernels) {
    std::vector<float> re(2048), im(2048, 0.0f);
    for (std::size_t i = 0; i < 2048; ++i) re[i] = static_cast<float>(std::sin(6.283185307179586 * 10.0 * i / 2048.0));
    fft2048_planned(fft2048_plan(), re, im, false);
    // Both ends of the bin range are included, so 0 to 1024 gives 1025 values, and a range whose
    // end lies before its start gives none.
    const auto m = spectrum_magnitudes(re, im, 0, 1024);
    ASSERT_EQ(m.size(), 1025u);
    EXPECT_NEAR(m[10], 2.0f, 1e-4f);
    EXPECT_NEAR(m[11], 0.0f, 1e-4f);
    EXPECT_TRUE(spectrum_magnitudes(re, im, 5, 4).empty());
    std::vector<float> z(2048, 0.0f);
    for (float v : spectrum_magnitudes(z, z, 0, 1024)) ASSERT_EQ(v, 0.0f);
    // The expected values fit 1.5 * sqrt(v / 4): 16 gives 3.0 and 4 gives 1.5, so a fourfold value
    // only doubles the result. Bands left at zero stay zero.
    BandRecord rec{};
    rec[0] = 16.0f;
    rec[23] = 4.0f;
    const auto bands = band_magnitudes(std::vector<BandRecord>{rec}, 4.0f);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_FLOAT_EQ(bands[0][0], 3.0f);
    EXPECT_FLOAT_EQ(bands[0][23], 1.5f);
    EXPECT_FLOAT_EQ(bands[0][5], 0.0f);
}

TEST(Wavetable, BuilderResamplesThinsNormalisesAndBandLimits) {
    // One 100-sample frame: resampled to 2048 with wrap-around, 9 copies.
    auto one = wt_built({wt_sine_frame(100)});
    ASSERT_EQ(one.frames.size(), 1u);
    // Nine band-limited copies for each frame, levels 0 to 8.
    ASSERT_EQ(one.mips.size(), 9u);
    EXPECT_EQ(one.frames[0].size(), 2048u);
    EXPECT_NEAR(one.frames[0][512], 1.0f, 2e-3f);
    // With a single frame there is nothing to blend, so the position must not change the result.
    EXPECT_EQ(wavetable_lookup(one, 0.0f, 0.25f), wavetable_lookup(one, 1.0f, 0.25f));

    // 100 frames thin to 64: 0, 1, 3, 4, 6 ... 99.
    std::vector<WavetableFrame> many;
    // Each frame has its own level, 0.5 + 0.005 f, so the level of an output frame tells which
    // source frame it came from. Output f takes source floor(f * 99 / 63): 2 gives 3.14, so source
    // 3, and 4 gives 6.28, so source 6.
    for (int f = 0; f < 100; ++f) {
        auto fr = wt_sine_frame(2048);
        for (float& s : fr) s *= 0.5f + 0.005f * static_cast<float>(f);
        many.push_back(fr);
    }
    auto thinned = wt_built(many);
    ASSERT_EQ(thinned.frames.size(), 64u);
    // The whole table is scaled by its loudest sample, here from source frame 99 at 0.995, and not
    // frame by frame. The differences in level between frames survive: output frame 2 reads 0.515
    // / 0.995, about 0.518.
    const float top = 0.5f + 0.005f * 99.0f;
    EXPECT_NEAR(thinned.frames[63][512], 1.0f, 1e-5f);
    EXPECT_NEAR(thinned.frames[2][512], (0.5f + 0.005f * 3.0f) / top, 1e-5f);

    // Tiny frames are skipped; only tiny frames is "no frames"; DC only is silent.
    auto skip = wt_built({WavetableFrame{1, 2, 3}, wt_sine_frame(2048)});
    EXPECT_EQ(skip.frames.size(), 1u);
    EXPECT_EQ(std::get<std::string>(wavetable_from_samples(std::vector<WavetableFrame>{{1, 2, 3}}, "")), "no frames");
    EXPECT_EQ(std::get<std::string>(wavetable_from_samples(std::vector<WavetableFrame>{}, "")), "no frames");
    // A constant has only a mean, and once that is removed nothing is left to normalise. The
    // refusal keeps the scaling from dividing by zero.
    EXPECT_EQ(std::get<std::string>(wavetable_from_samples(std::vector<WavetableFrame>{WavetableFrame(2048, 0.3f)}, "")),
              "the table is silent");

    // A saw: level 8 keeps the fundamental alone, DC is gone everywhere.
    WavetableFrame saw(2048);
    // The samples average -1/2048, about -0.0005, well over the 1e-5 allowed below, so the check
    // would notice a mean that was left in.
    for (std::size_t i = 0; i < 2048; ++i) saw[i] = static_cast<float>(i) / 1024.0f - 1.0f;
    auto t = wt_built({saw});
    for (std::size_t level = 0; level < 9; ++level) {
        const auto& m = t.mip(0, level);
        EXPECT_NEAR(std::accumulate(m.begin(), m.end(), 0.0) / 2048.0, 0.0, 1e-5) << level;
    }
    // Works on a copy because the transform overwrites its input.
    std::vector<float> re = t.mip(0, 8), im(2048, 0.0f);
    fft_radix2(re, im, false);
    const auto mags = spectrum_magnitudes(re, im, 0, 1024);
    EXPECT_GT(mags[1], 0.1f);
    for (std::size_t k = 2; k <= 1024; ++k) ASSERT_LT(mags[k], 1e-4f) << k;
}

TEST(Wavetable, NonFiniteSamplesReadAsSilence) {
    auto f = wt_sine_frame(2048);
    // Bad samples have to be replaced before the transform: each output bin is a sum over the
    // whole frame, so a single NaN would spread to the entire spectrum and from there to every
    // copy.
    f[7] = std::numeric_limits<float>::quiet_NaN();
    f[9] = std::numeric_limits<float>::infinity();
    auto t = wt_built({f});
    for (const auto& m : t.mips)
        for (float s : m) ASSERT_TRUE(std::isfinite(s));
}

TEST(Wavetable, LookupWrapsPhaseAndBlendsFrames) {
    WavetableFrame up = wt_sine_frame(2048), down = up;
    for (float& s : down) s = -s;
    // Three frames sit at positions 0, 0.5 and 1. The first two are equal, so a position below 0.5
    // blends a frame with its twin and the tests of phase see no effect of the blend.
    auto t = wt_built({up, up, down});
    // Position 1 is the last frame alone. Phase 0.3 falls at 0.3 * 2048 = 614.4, so the result is
    // sample 614 plus 0.4 of the step to sample 615. The test compares with ==, so the lookup has
    // to keep this order of float operations.
    EXPECT_EQ(wavetable_lookup(t, 1.0f, 0.3f), t.mip(2, 0)[static_cast<std::size_t>(0.3f * 2048)] +
                                                      (t.mip(2, 0)[615] - t.mip(2, 0)[614]) * (0.3f * 2048 - 614));
    // A negative phase wraps upward: -0.25 reads the same point as 0.75.
    EXPECT_EQ(wavetable_lookup(t, 0.4f, -0.25f), wavetable_lookup(t, 0.4f, 0.75f));
    EXPECT_NEAR(wavetable_lookup(t, 0.75f, 0.25f), 0.0f, 1e-3f);  // halfway from up to down
    // A NaN phase cannot be turned into a sample index, so it must give silence.
    EXPECT_EQ(wavetable_lookup(t, 0.2f, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(wavetable_cycle(t, 0.0f, 4).size(), 4u);
}

TEST(Wavetable, KneeWarpAndCycleTools) {
    // An amount this close to zero returns the phase untouched, which is why == can be used.
    EXPECT_EQ(knee_warp(0.3f, 0.0005f), 0.3f);
    // At full amount the first 0.05 of the phase covers the first half of the cycle and the rest
    // is spread over the second half: 0.525 is midway between 0.05 and 1, so it gives 0.75.
    EXPECT_FLOAT_EQ(knee_warp(0.05f, 1.0f), 0.5f);  // knee at 0.05
    EXPECT_FLOAT_EQ(knee_warp(0.525f, 1.0f), 0.75f);
    // Resampling to the same length copies; one sample becomes a constant.
    const std::vector<float> src = {0.1f, 0.5f, -0.2f};
    EXPECT_EQ(resample_cycle(src, 3), src);
    for (float v : resample_cycle(std::vector<float>{0.7f}, 2048)) ASSERT_FLOAT_EQ(v, 0.7f);
    const auto up = resample_cycle(wt_sine_frame(1024), 2048);
    for (std::size_t i = 0; i < 2048; i += 97) ASSERT_NEAR(up[i], std::sin(6.283185307179586 * i / 2048.0), 1e-4) << i;
    // 5000 samples hold two whole frames; the 904 left over are dropped.
    EXPECT_EQ(split_into_frames(std::vector<float>(5000, 0.0f), 2048).size(), 2u);
    const std::vector<WavetableFrame> single = {WavetableFrame{1, 2, 3, 4}};
    EXPECT_EQ(thin_frames(single, 0, 64).size(), 64u);
    // Spectral frames cross-fade harmonic 1 into harmonic 2.
    const auto sf = spectral_frames(std::vector<double>{1.0, 0.0, 0.0, 1.0, 9.0});
    // Harmonic 1 peaks at sample 512 in the first frame and harmonic 2 at sample 256 in the last.
    // The trailing 9 has no partner and adds nothing, just as the lone 5.0 below gives silence.
    ASSERT_EQ(sf.size(), 16u);
    EXPECT_NEAR(sf[0][512], 1.0f, 1e-6f);
    EXPECT_NEAR(sf[15][256], 1.0f, 1e-6f);
    const auto silent = spectral_frames(std::vector<double>{5.0});
    for (float v : silent[3]) ASSERT_EQ(v, 0.0f);
    // Cut cycles clamp their reads into the audio.
    const std::vector<float> ramp = {0.0f, 1.0f, 2.0f, 3.0f};
    // Starts at sample 1 and spreads 2 samples of audio over 2048 points, so point 1024 reads
    // position 1 + 2 * 0.5 = 2. A start of 10 lies past the end and reads the last sample, 3.
    const auto cut = cut_cycle(ramp, 1.0, 2.0);
    EXPECT_FLOAT_EQ(cut[0], 1.0f);
    EXPECT_FLOAT_EQ(cut[1024], 2.0f);
    EXPECT_FLOAT_EQ(cut_cycle(ramp, 10.0, 1.0)[5], 3.0f);
}

fs::path wt_folder(const std::string& name) {
    return test_support::fresh_test_folder("wavetable_" + name);
}

// The file is stereo with both sides equal, so its length in frames is the length of the mono
// input. A failed write leaves only this helper, as ASSERT does in a void function; the calling
// test goes on.
void wt_write_mono(const fs::path& path, const std::vector<float>& mono) {
    std::vector<float> stereo;
    for (float v : mono) {
        stereo.push_back(v);
        stereo.push_back(v);
    }
    ASSERT_TRUE(testing::write_float_wav(path, stereo, 48000));
}

// Repeats every 256 samples from -1 to just under 1, so pieces of 256, 512 or 2048 samples all
// hold whole cycles and are never silent.
std::vector<float> wt_ramp(std::size_t n) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<float>(i % 256) / 128.0f - 1.0f;
    return x;
}

TEST(WavetableFile, FrameSizesAndErrors) {
    struct Case {
        std::uint64_t n;
        std::size_t size;
    };
    // 2048 is preferred when it divides the length and gives few enough frames. 4096 * 600 would
    // be 1200 frames of 2048, too many, so 4096 is taken. 2048 * 1025 has one frame too many and
    // is no multiple of 4096, so it gives 0, the answer for "no fitting size". 1536 is three
    // frames of 512.
    for (const Case c : {Case{3 * 2048, 2048}, Case{1536, 512}, Case{4096ull * 600, 4096},
                         Case{2048ull * 1025, 0}, Case{1000, 0}, Case{4096ull * 1025, 0},
                         Case{256, 256}, Case{255, 0}})
        EXPECT_EQ(wavetable_frame_size_for(c.n), c.size) << c.n;

    const auto dir = wt_folder("errors");
    const std::string missing = (dir / "missing.wav").string();
    auto r = load_wavetable_file(missing);
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    // rfind with position 0 tests for a prefix. Only the path is checked, not the rest of the
    // message.
    EXPECT_EQ(std::get<std::string>(r).rfind(missing + ": ", 0), 0u);

    const auto short_path = dir / "short.wav";
    wt_write_mono(short_path, wt_ramp(1000));
    EXPECT_EQ(std::get<std::string>(load_wavetable_file(short_path.string())),
              short_path.string() +
                  ": not a wavetable (its length is not a whole number of 2048-sample frames) - "
                  "use Resample to make one from audio");
    const auto dc = dir / "dc.wav";
    // The length is a valid single frame, so the file passes the size check and the refusal comes
    // from the table builder, whose text carries no path.
    wt_write_mono(dc, std::vector<float>(2048, 0.25f));
    EXPECT_EQ(std::get<std::string>(load_wavetable_file(dc.string())), "the table is silent");
    const auto text = dir / "text.wav";
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the loader opens it.
    std::ofstream(text) << "hello";
    EXPECT_EQ(std::get<std::string>(load_wavetable_file(text.string())), text.string() + ": not a WAV file");
    // A pipe named as the table is refused at once, never waited on.
    const auto pipe = dir / "pipe.wav";
    // Opening a pipe to read normally blocks until a writer appears. There is none here, so a
    // loader that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(std::get<std::string>(load_wavetable_file(pipe.string())), pipe.string() + ": cannot open the file");
}

TEST(WavetableFile, HeaderSizeIsCheckedBeforeTheSamplesAreRead) {
    // A header claiming 2^31 bytes of float data in a file of 60 bytes: the
    // claim alone (over a million frames) refuses it; no sample is read.
    std::string wav = "RIFF";
    // Appends the value's four bytes, lowest first, whatever the host's byte order.
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    le32(0xFFFFFFF0u);
    wav += "WAVEfmt ";
    le32(16);
    // Tag 3 is float and 1 the channel count. With 32 bits a frame takes 4 bytes, which agrees
    // with 48000 * 4 = 192000 bytes a second.
    wav += std::string("\x03\x00\x01\x00", 4);
    le32(48000);
    le32(192000);
    wav += std::string("\x04\x00\x20\x00", 4);
    wav += "data";
    le32(0x80000000u);
    std::size_t reads = 0;
    auto reader = [&](std::uint64_t off, std::size_t n, char* out) {
        // The header takes 44 bytes, so a read from there on would be a read of samples and is
        // counted.
        if (off >= 44) ++reads;
        // The order of the two tests matters: the subtraction is unsigned and would wrap round to
        // a huge number if off were larger than the size.
        if (off > wav.size() || n > wav.size() - off) return false;
        std::memcpy(out, wav.data() + off, n);
        return true;
    };
    // The claimed size is larger than the file: only what is there counts.
    auto r = read_wav_mono(reader, 0x80000000ull + 44, kWavetableMaxSamples);
    EXPECT_EQ(std::get<std::string>(r), "too long");
    EXPECT_EQ(reads, 0u);
    // Read from its bytes, the same header gives no sample at all.
    auto small = read_wav_mono_bytes(wav, kWavetableMaxSamples);
    ASSERT_TRUE(std::holds_alternative<std::vector<float>>(small));
    EXPECT_TRUE(std::get<std::vector<float>>(small).empty());
}

TEST(WavetableFile, CacheSharesUntilTouchedAndStaysBounded) {
    const auto dir = wt_folder("cache");
    const auto path = dir / "three.wav";
    wt_write_mono(path, wt_ramp(3 * 2048));
    auto a = std::get<WavetablePtr>(load_wavetable_file(path.string()));
    auto b = std::get<WavetablePtr>(load_wavetable_file(path.string()));
    // Equal addresses show that the second load returned the stored table and did not build
    // another.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->frames.size(), 3u);
    EXPECT_EQ(a->name, path.string());
    // The samples stay the same and only the time changes, so it is the time that makes the loader
    // build again. Five seconds is more than the coarse steps in which some file systems keep
    // times. Since a still holds the first table, its address cannot be reused for the new one.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    auto c = std::get<WavetablePtr>(load_wavetable_file(path.string()));
    EXPECT_NE(a.get(), c.get());
    // Loads five more files than the cache has room for, so older entries must be dropped. The
    // size is checked for equality: the cache fills up to its limit and stops there.
    for (std::size_t i = 0; i < kWavetableCacheEntries + 5; ++i) {
        const auto p = dir / ("t" + std::to_string(i) + ".wav");
        wt_write_mono(p, wt_ramp(256));
        ASSERT_TRUE(std::holds_alternative<WavetablePtr>(load_wavetable_file(p.string())));
    }
    EXPECT_EQ(wavetable_cache_size(), kWavetableCacheEntries);
    // 3 x 512 samples: three frames resampled from 512.
    const auto p512 = dir / "p512.wav";
    wt_write_mono(p512, wt_ramp(1536));
    EXPECT_EQ(std::get<WavetablePtr>(load_wavetable_file(p512.string()))->frames.size(), 3u);
}


TEST(WavetableFile, SaveNamesAndNoteLabels) {
    const auto dir = wt_folder("save");
    std::vector<WavetableFrame> frames(32, wt_sine_frame(2048));
    frames[3] = wt_sine_frame(512);  // resampled on the way out
    const auto path = dir / "sub" / "deeper" / "t.wav";
    ASSERT_EQ(save_wavetable_wav(frames, path.string()), std::nullopt);
    // 32 frames of 2048 samples are 65536 floats behind a 44-byte header. Had the 512-sample frame
    // gone out as it was, the file would be 1536 floats shorter. The two folders above the file
    // did not exist, so the save has to create them.
    EXPECT_EQ(fs::file_size(path), 44u + 65536u * 4u);
    auto back = std::get<WavetablePtr>(load_wavetable_file(path.string()));
    EXPECT_EQ(back->frames.size(), 32u);
    // Here the parent of the new file is itself a regular file, so no folder can be made there and
    // the save must return an error.
    const auto bad = save_wavetable_wav(frames, (path / "x.wav").string());
    ASSERT_TRUE(bad.has_value());
    // A table saved over an older one on a full disk leaves the older one
    // whole, and no temporary file beside it.
    const auto before = fs::file_size(path);
    // The inner function gives true when the save reports an error, so a save that fails silently
    // on the full disk fails the test.
    EXPECT_TRUE(tovu::testing::passes_with_full_disk([&] { return save_wavetable_wav(frames, path.string()).has_value(); }));
    EXPECT_EQ(fs::file_size(path), before);
    EXPECT_EQ(std::get<WavetablePtr>(load_wavetable_file(path.string()))->frames.size(), 32u);
    // Counts the folder's entries: one, the table itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), {}), 1);
    struct Case {
        const char* in;
        const char* out;
    };
    // Spaces at the ends are trimmed and inner ones kept, # becomes _, and letters outside ASCII
    // pass through unchanged. A name with nothing left becomes "table".
    for (const Case c : {Case{"  My Pad #2 ", "My Pad _2"}, Case{"   ", "table"}, Case{"##", "__"},
                         Case{"Gr\xc3\xbcn-\xe5\xa3\xb0_1", "Gr\xc3\xbcn-\xe5\xa3\xb0_1"}, Case{"", "table"}})
        EXPECT_EQ(wavetable_name_from_text(c.in), c.out) << c.in;
    EXPECT_EQ(wavetable_name_from_text(std::string(60, 'a')), std::string(40, 'a'));
    // The limit counts characters, not bytes: 20 + 1 + 19 makes 40 characters but 41 bytes,
    // because the accented letter takes two. Cutting by bytes could split such a letter in half.
    EXPECT_EQ(wavetable_name_from_text(std::string(20, 'a') + "\xc3\xa9" + std::string(30, 'b')),
              std::string(20, 'a') + "\xc3\xa9" + std::string(19, 'b'));
    // The octave is number / 12 - 1, so 60 gives 4 and 0 gives -1; 127 is 10 * 12 + 7, the G of
    // octave 9.
    EXPECT_EQ(note_label(60), "C4");
    EXPECT_EQ(note_label(0), "C-1");
    EXPECT_EQ(note_label(127), "G9");
    EXPECT_EQ(note_label(61), "C#4");
}

// numpy as the oracle: our forward transform and our band-limited copy of
// a frame against numpy.fft on the same numbers.
TEST(WavetableOracle, NumpyAgreesWithTransformAndCopies) {
    // Python is optional: without it, or without numpy, the test is skipped and does not fail.
    const fs::path python = "/usr/bin/python3";
    if (!fs::exists(python) || !testing::run_capture({python.string(), "-c", "import numpy"}))
        GTEST_SKIP() << "python3 with numpy is not installed";
    const auto dir = wt_folder("oracle");
    auto x = wt_test_signal(2048);
    std::vector<float> re = x, im(2048, 0.0f);
    fft_radix2(re, im, false);
    auto t = wt_built({x});
    auto dump = [&](const fs::path& p, const std::vector<float>& v) {
        // Writes raw floats in the host's byte order, the order in which numpy's float32 reads
        // them back. The unnamed stream closes with the statement, so the files are complete
        // before the script starts.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(v.data()),
                                                 static_cast<std::streamsize>(v.size() * 4));
    };
    dump(dir / "x.f32", x);
    dump(dir / "re.f32", re);
    dump(dir / "im.f32", im);
    dump(dir / "mip3.f32", t.mip(0, 3));
    // The script repeats the builder's steps in double precision: remove the mean, scale the peak
    // to 1, keep harmonics 1 to 32 and transform back. That is level 3; with level 8 keeping
    // harmonic 1 alone, both fit 256 >> level. The first error is taken relative to the largest
    // bin, the second is absolute since the signal peaks at 1.
    const std::string script =
        "import numpy as np, sys\n"
        "d = sys.argv[1]\n"
        "r = lambda n: np.fromfile(d + '/' + n, dtype=np.float32).astype(np.float64)\n"
        "x = r('x.f32'); X = np.fft.fft(x)\n"
        "e1 = max(abs(X.real - r('re.f32')).max(), abs(X.imag - r('im.f32')).max()) / abs(X).max()\n"
        "y = x - x.mean(); y /= abs(y).max(); Y = np.fft.rfft(y); Y[0] = 0; Y[33:] = 0\n"
        "e2 = abs(np.fft.irfft(Y, 2048) - r('mip3.f32')).max()\n"
        "print('%.3e %.3e' % (e1, e2))\n";
    auto out = testing::run_capture({python.string(), "-c", script, dir.string()});
    ASSERT_TRUE(out.has_value());
    double e1 = 1, e2 = 1;
    // Output that does not start with two numbers stops the test here and is shown in the message.
    ASSERT_EQ(std::sscanf(out->c_str(), "%lf %lf", &e1, &e2), 2) << *out;
    EXPECT_LT(e1, 1e-5) << *out;
    EXPECT_LT(e2, 1e-5) << *out;
}


// Harmonic magnitudes of a raw frame: bin h of a forward transform / 1024.
std::vector<float> nb_harmonics(const WavetableFrame& f) {
    // Expects 2048 samples, the size of the imaginary part. A unit sine has a bin of 1024 and so
    // reads 1. The end bins have no mirror image, so a constant of 1 would read 2 in bin 0.
    std::vector<float> re = f, im(2048, 0.0f);
    fft_radix2(re, im, false);
    std::vector<float> out(1025);
    for (std::size_t k = 0; k <= 1024; ++k) out[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]) / 1024.0f;
    return out;
}

unsigned nb_number(std::string_view name) {
    const auto list = nova_table_list();
    for (unsigned i = 0; i < list.size(); ++i)
        if (list[i].name == name) return i;
    // A misspelt name is recorded as a failure, and the 0 returned lets the test go on with the
    // first table instead of an index outside the list.
    ADD_FAILURE() << name;
    return 0;
}

TEST(NovaBank, ListHashAndFrameBuilders) {
    const auto list = nova_table_list();
    ASSERT_EQ(list.size(), 48u);
    EXPECT_EQ(list[0].name, "Basic Shapes");
    EXPECT_EQ(list[47].name, "Formant Pulse");
    EXPECT_EQ(list[27].category, "metal");
    // The hash of 31h + 3 is the multiply-add law 0x28B7BD67 h + 0xDAA66D2B.
    EXPECT_EQ(31u * 0x9E3779B9u, 0x28B7BD67u);
    // The full product is 0x1DAA66D2B; 32-bit unsigned arithmetic wraps by definition and drops
    // the leading 1. The hash depends on this wrap.
    EXPECT_EQ(3u * 0x9E3779B9u, 0xDAA66D2Bu);
    EXPECT_EQ(17u * 0x9E3779B9u, 0x81AF1549u);
    EXPECT_EQ(99u * 0x9E3779B9u, 0x2F74128Bu);
    EXPECT_GE(table_hash01(12345), 0.0f);
    EXPECT_LE(table_hash01(12345), 1.0f);
    // Entry n is the level of harmonic n + 1, so 0.5 in the second place gives the second harmonic
    // at half level.
    const std::vector<float> amps = {0.0f, 0.5f};
    const auto f = harmonics_to_frame(amps);
    for (std::size_t n = 0; n < 2048; n += 37)
        ASSERT_NEAR(f[n], 0.5f * std::sin(6.283185307 * 2 * n / 2048.0), 1e-5) << n;
    const std::vector<float> ph = {1.0f};
    const auto g = harmonics_with_phases_to_frame(std::vector<float>{1.0f}, ph);
    EXPECT_NEAR(g[0], std::sin(1.0f), 1e-5f);
    const auto u = vowel_formants(1.0f);
    EXPECT_FLOAT_EQ(u[0].first, 325.0f);
    EXPECT_FLOAT_EQ(u[2].second, 0.03f);
    // The first members are blended by ratio: halfway between 800 and 400 is sqrt(800 * 400),
    // about 566, where a plain average would give 600.
    const auto half = interpolate_formants(vowel_formants(0.0f), vowel_formants(0.25f), 0.5f);
    EXPECT_NEAR(half[0].first, std::sqrt(800.0f * 400.0f), 0.01f);
}

TEST(NovaBank, FrameLawEdges) {
    auto frame = [](std::string_view name, float x) { return nova_bank_frame(nb_number(name), x); };
    // Pure sines at x = 0.
    for (const char* name : {"Harmonic Sweep", "Odd Harmonics", "FM 1:1", "FM 2:1", "FM Feedback", "Basic Shapes"}) {
        const auto f = frame(name, 0.0f);
        for (std::size_t n = 0; n < 2048; n += 41)
            ASSERT_NEAR(f[n], std::sin(6.283185307 * n / 2048.0), 2e-3) << name << " " << n;
    }
    const auto square = frame("Basic Shapes", 1.0f);
    EXPECT_EQ(square[100], 1.0f);
    EXPECT_EQ(square[1500], -1.0f);
    // The pulse is high for 0.03 * 2048 = 61.4 samples, so 60 and 70 lie on either side of the
    // edge.
    const auto pw = frame("Pulse Width", 1.0f);
    EXPECT_EQ(pw[60], 1.0f);   // t < 0.03
    EXPECT_EQ(pw[70], -1.0f);
    const auto tri = frame("Mirror Saw", 1.0f);
    EXPECT_NEAR(tri[512], 0.0f, 1e-3f);
    EXPECT_NEAR(tri[1024], 1.0f, 1e-3f);
    // At the far end only harmonics 1 and 16 remain, and the loop checks that those between them
    // are gone.
    const auto partials = nb_harmonics(frame("Sine Partials", 1.0f));
    EXPECT_NEAR(partials[1], 1.0f, 1e-4f);
    EXPECT_NEAR(partials[16], 0.7f, 1e-4f);
    for (std::size_t k = 2; k < 16; ++k) ASSERT_LT(partials[k], 1e-4f) << k;
    const auto organ = nb_harmonics(frame("Organ Drawbars", 1.0f));
    for (std::size_t h : {1u, 2u, 3u, 4u, 6u, 8u, 10u, 12u, 16u}) EXPECT_NEAR(organ[h], 0.6f, 1e-4f) << h;
    EXPECT_LT(organ[5], 1e-4f);
    // These properties must hold along the whole sweep, so they are read at both ends and at a
    // point between.
    for (float x : {0.0f, 0.4f, 1.0f}) {
        const auto riddim = nb_harmonics(frame("Riddim Square", x));
        for (std::size_t k = 2; k <= 220; k += 2) ASSERT_LT(riddim[k], 1e-4f) << x << " " << k;
        EXPECT_NEAR(nb_harmonics(frame("Metallic", x))[1], 0.6f, 1e-4f);
    }
    // The upper partial moves from harmonic 4 to harmonic 24 across the sweep and keeps its level
    // of 0.8.
    const auto glass0 = nb_harmonics(frame("Glass", 0.0f));
    EXPECT_NEAR(glass0[1], 0.5f, 1e-4f);
    EXPECT_NEAR(glass0[4], 0.8f, 1e-4f);
    EXPECT_NEAR(nb_harmonics(frame("Glass", 1.0f))[24], 0.8f, 1e-4f);
    // The stored frames of "Basic Shapes": 5 a triangle, 10 a saw.
    const auto basic = nova_bank_table(0);
    EXPECT_NEAR(basic->frames[5][512], basic->frames[5][1536] * -1.0f, 1e-3f);
    EXPECT_NEAR(basic->frames[5][1024], 1.0f, 2e-3f);
    // Stored frame f belongs to position f / 15, so 10 / 15 asks for the same shape as frame 10.
    // This saw starts at 0, rises to 1 and jumps to -1 at sample 1024. Steps of 89 pass from 979
    // to 1068 and so never land on the jump.
    const auto saw_frame = frame("Basic Shapes", 10.0f / 15.0f);
    for (std::size_t n = 0; n < 2048; n += 89)
        ASSERT_NEAR(saw_frame[n], 2.0f * (n / 2048.0f + 0.5f - std::floor(n / 2048.0f + 0.5f)) - 1.0f, 1e-3f) << n;
    // The pulse is high for half the cycle; samples 1000 and 1100 lie on either side of the edge
    // at 1024.
    const auto pulse = frame("Chip Pulse", 0.0f);
    EXPECT_EQ(pulse[1000], 1.0f);
    EXPECT_EQ(pulse[1100], -1.0f);
    const auto chip = frame("Chip Pulse", 1.0f);
    // A set of floats counts exact values, so nine levels means that every sample of a step has
    // the very same bits, with no slopes or rounding in between.
    std::set<float> levels(chip.begin(), chip.end());
    EXPECT_EQ(levels.size(), 9u);
}

// Builds all 48 tables (about 7,700 transforms of 2048 points): a second or
// more in the sanitizer build, the price of checking every table's scaling.
TEST(NovaBank, TablesAreSharedBuiltOnceAndNormalised) {
    // A number past the end gives the last table. Comparing addresses also shows that a repeated
    // request returns the stored table.
    EXPECT_EQ(nova_bank_table(48).get(), nova_bank_table(47).get());
    EXPECT_EQ(nova_bank_table(1000).get(), nova_bank_table(47).get());
    for (unsigned i = 0; i < 48; ++i) {
        const auto t = nova_bank_table(i);
        ASSERT_EQ(t->frames.size(), 16u) << i;
        EXPECT_TRUE(t->name.empty());
        // The peak is gathered over the 16 frames together because scaling is per table: a single
        // frame may stay below 1. The mean, in contrast, must vanish in each frame.
        float peak = 0.0f;
        for (const auto& f : t->frames) {
            // Summed in double, so that rounding over 2048 additions does not use up the 1e-5
            // allowed for the mean.
            double sum = 0.0;
            for (float s : f) {
                ASSERT_TRUE(std::isfinite(s)) << i;
                sum += s;
                peak = std::max(peak, std::fabs(s));
            }
            ASSERT_NEAR(sum / 2048.0, 0.0, 1e-5) << i;
        }
        EXPECT_NEAR(peak, 1.0f, 1e-6f) << i;
    }
}

TEST(Wavetable, SamplesNearTheFloatRangeBuildAFiniteTable) {
    // 768 samples have to be resampled to 2048, so each large value spreads over two or three
    // neighbours. The largest float is about 3.4e38, and 2.3e38 + 3.0e38 is already past it: a
    // mean or a transform taken in float before scaling down would become infinite.
    auto f = tovu::daw::wt_sine_frame(768);
    f[10] = 2.3e38f;
    f[11] = -9.9e27f;
    f[500] = 3.0e38f;
    auto t = tovu::daw::wt_built({f});
    for (const auto& frame : t.frames)
        for (float s : frame) ASSERT_TRUE(std::isfinite(s));
    for (const auto& m : t.mips)
        for (float s : m) ASSERT_TRUE(std::isfinite(s));
}

}  // namespace
}  // namespace tovu::daw
