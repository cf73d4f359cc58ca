/*
 * Tests tempo, onsets, beat grid, key, band levels and pitch estimation on signals built in
 * memory, so no audio files are needed. Sines give known frequencies, and noise bursts give known
 * beat times. The pitch estimate is also compared with a slow reference that sums each lag
 * directly. Silence, very short buffers and odd arguments are tried throughout, because each
 * function has a defined answer for them.
 */
#include "audioan/song_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audioan/pitch_estimate.h"
#include "daw/analysis/music_tempo.h"

namespace tovu::audioan {
namespace {

std::vector<float> sine(float hz, std::size_t n, std::uint32_t rate = 44100, float amp = 0.5f) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return s;
}

// Short noise bursts every `period` seconds over silence.
std::vector<float> clicks(float period, float seconds, std::uint32_t rate = 44100) {
    // Bursts begin at 0.1 s and last up to 400 samples, about 9 ms at 44100 Hz. The fixed seed
    // makes the noise identical on each run.
    std::vector<float> s(static_cast<std::size_t>(seconds * static_cast<float>(rate)), 0.0f);
    std::uint32_t seed = 1;
    for (float t = 0.1f; t < seconds; t += period) {
        const std::size_t at = static_cast<std::size_t>(t * static_cast<float>(rate));
        for (std::size_t i = 0; i < 400 && at + i < s.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves 24, which a float holds exactly; dividing by 2^24 and
            // subtracting 0.5 gives values from -0.5 up to but not including 0.5.
            s[at + i] = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
        }
    }
    return s;
}

TEST(SongRhythm, SilenceGivesTheFirstLagsTempoAndNoOnsets) {
    const std::vector<float> silence(44100, 0.0f);
    EXPECT_FLOAT_EQ(daw::music_bpm(silence, 44100), 103.4f);
    EXPECT_TRUE(music_onsets(silence, 44100).empty());
    // Without onsets the grid starts at 0. The beat is 60 / 103.4 = 0.5803 s, which must be
    // rounded to match 0.58 below, and a third beat at 1.16 s would lie past the end.
    const auto grid = music_beat_grid(silence, 44100, 103.4f);
    ASSERT_EQ(grid.size(), 2u);  // 0 and 0.58 within one second
    EXPECT_FLOAT_EQ(grid[0], 0.0f);
    EXPECT_FLOAT_EQ(grid[1], 0.58f);
}

// The lengths straddle frame limits. With frames of 1024 samples placed 512 apart, 8704 = 1024 +
// 15 * 512 is the first length with 16 frames, and 27136 = 1024 + 51 * 512 the first with 52.
TEST(SongRhythm, ShortInputsGiveNothing) {
    // Two envelope values at most: no onset can have neighbours.
    for (std::size_t n : {0u, 1023u, 1024u, 2047u}) EXPECT_TRUE(music_onsets(sine(440, n), 44100).empty()) << n;
    // Fewer than 16 envelope frames, or a lag range still empty: no tempo.
    for (std::size_t n : {0u, 8703u, 8704u, 27135u}) EXPECT_EQ(daw::music_bpm(sine(440, n), 44100), 0.0f) << n;
    EXPECT_FLOAT_EQ(daw::music_bpm(std::vector<float>(27136, 0.0f), 44100), 103.4f);
    // A tempo of zero or less has no beat length, so the grid is empty instead of dividing by zero
    // or stepping backwards.
    EXPECT_TRUE(music_beat_grid(std::vector<float>(44100, 0.0f), 44100, 0.0f).empty());
    EXPECT_TRUE(music_beat_grid(std::vector<float>(44100, 0.0f), 44100, -5.0f).empty());
}

TEST(SongRhythm, ClickTrackOnsetsAndTempo) {
    const auto s = clicks(0.5f, 6.0f);
    const auto onsets = music_onsets(s, 44100);
    // Twelve bursts fit, from 0.1 to 5.6 s; asking for ten leaves room for one missed at either
    // end.
    ASSERT_GE(onsets.size(), 10u);
    for (std::size_t i = 1; i < onsets.size(); ++i) EXPECT_NEAR(onsets[i] - onsets[i - 1], 0.5f, 0.03f);
    EXPECT_NEAR(daw::music_bpm(s, 44100), 120.0f, 3.0f);
    const auto grid = music_beat_grid(s, 44100, 120.0f);
    ASSERT_FALSE(grid.empty());
    // The grid is anchored on the first onset, moved back by whole beats until it lies within the
    // first 0.5 s.
    EXPECT_NEAR(grid[0], std::fmod(onsets[0], 0.5f), 0.001f);
    EXPECT_LT(grid.back(), 6.0f);
}

TEST(SongKey, SilenceAndShortInputAreCMajor) {
    EXPECT_EQ(music_key(std::vector<float>(44100, 0.0f), 44100), "C major");
    // 1000 samples are too few to analyse, so the answer is the same default as for silence.
    EXPECT_EQ(music_key(sine(440, 1000), 44100), "C major");
}

TEST(SongKey, ToneSpreadsToNeighbourBinsAndTriadsNameTheirKey) {
    const auto chroma = music_chroma(sine(440, 44100), 44100);
    float sum = 0;
    for (float v : chroma) sum += v;
    EXPECT_NEAR(sum, 1.0f, 1e-4);
    // Bins count semitones from C, so 9 is A, 7 is G and 10 is A sharp.
    EXPECT_GT(chroma[9], chroma[7]);
    EXPECT_GT(chroma[7], 0.0f);
    EXPECT_GT(chroma[10], 0.0f);

    struct Case {
        float a, b, c;
        const char* key;
    };
    const Case cases[] = {{261.63f, 329.63f, 392.0f, "C major"}, {293.66f, 349.23f, 440.0f, "D minor"}};
    for (const Case& c : cases) {
        auto s = sine(c.a, 88200);
        const auto s2 = sine(c.b, 88200), s3 = sine(c.c, 88200);
        // Dividing by three keeps the mixed triad within the 0.5 peak of a single tone.
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = (s[i] + s2[i] + s3[i]) / 3.0f;
        EXPECT_EQ(music_key(s, 44100), c.key);
    }
}

TEST(SongBands, GroupLevelsFollowTheTone) {
    const auto s = sine(1000, 44100);
    const auto levels = music_fft_groups(s, 44100, 0.5f, 8192, 7);
    ASSERT_EQ(levels.size(), 7u);
    // 1 kHz lies in group 3 of 30 Hz..16 kHz in seven groups (703..1690 Hz).
    const auto loudest = std::max_element(levels.begin(), levels.end()) - levels.begin();
    EXPECT_EQ(loudest, 3);
    // Without samples or a sample rate the result is still as long as requested, filled with
    // zeros, so callers can index it.
    EXPECT_EQ(music_fft_groups({}, 44100, 0, 8192, 4), std::vector<float>(4, 0.0f));
    EXPECT_EQ(music_fft_groups(s, 0, 0, 8192, 3), std::vector<float>(3, 0.0f));
    // Sizes alternate (the per-thread plan is rebuilt) and odd sizes round up.
    for (std::size_t size : {1024u, 2048u, 100u, 0u, 1000000u})
        EXPECT_EQ(music_fft_groups(s, 44100, 0.2f, size, 5).size(), 5u) << size;
    EXPECT_EQ(music_fft_groups(s, 44100, std::nanf(""), 64, 256).size(), 256u);
}

TEST(SongBands, BandsAtTimeAreNormalised) {
    const auto bands = music_bands_at_time(sine(440, 4000), 44100, 0.01f, 10);
    ASSERT_EQ(bands.size(), 10u);
    EXPECT_FLOAT_EQ(*std::max_element(bands.begin(), bands.end()), 1.0f);
    // Silence has no peak to divide by, and must stay 0 instead of turning into NaN.
    EXPECT_EQ(music_bands_at_time(std::vector<float>(2048, 0.0f), 44100, 0, 3), std::vector<float>(3, 0.0f));
}

TEST(PitchEstimate, FindsTonesAndRejectsWeakInput) {
    EXPECT_NEAR(*music_mic_pitch(sine(440, 2048), 44100), 440.0f, 2.0f);
    EXPECT_NEAR(*music_mic_pitch(sine(110, 4096), 44100), 110.0f, 1.0f);
    // 256 samples is the shortest buffer accepted here, and one less is refused below. The
    // tolerance is wide because a period at 700 Hz spans just 63 samples.
    EXPECT_NEAR(*music_mic_pitch(sine(700, 256), 44100), 700.0f, 10.0f);
    EXPECT_FALSE(music_mic_pitch(sine(700, 255), 44100));
    EXPECT_FALSE(music_mic_pitch(sine(440, 2048, 44100, 0.0013f), 44100));  // rms just below 0.001
    EXPECT_FALSE(music_mic_pitch(std::vector<float>(2048, 0.0f), 44100));
    EXPECT_FALSE(music_pitch_estimate(sine(440, 2048), 44100, 1000, 1000));  // empty lag range
    // Noise has no clear period.
    std::vector<float> noise(4096);
    std::uint32_t seed = 7;
    for (float& v : noise) seed = seed * 1664525u + 1013904223u, v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    EXPECT_FALSE(music_mic_pitch(noise, 44100));
}

// The normalised lag products summed directly, lag by lag: what the
// estimate computes through the FFT.
std::optional<float> direct_pitch(const std::vector<float>& x, std::uint32_t rate) {
    // At 44100 Hz the lags run from 44 to 802, about 1000 down to 55 Hz, and never past half the
    // buffer.
    const std::size_t n = x.size(), lo = std::max<std::size_t>(rate / 1000, 2);
    const std::size_t hi = std::min<std::size_t>(static_cast<std::size_t>(std::ceil(rate / 55.0f)), n / 2);
    // Two extra entries keep the neighbour at tau + 1 inside the vector.
    std::vector<float> r(hi + 2, 0.0f);
    float rmax = 0;
    for (std::size_t tau = lo; tau <= hi; ++tau) {
        double acf = 0, m = 0;
        for (std::size_t i = 0; i + tau < n; ++i) {
            acf += double{x[i]} * x[i + tau];
            m += double{x[i]} * x[i] + double{x[i + tau]} * x[i + tau];
        }
        // Dividing by the energy of both stretches bounds the value to -1 to 1, because 2ab never
        // exceeds a² + b². Silence has no energy and gets 0.
        r[tau] = m > 0 ? static_cast<float>(2 * acf / m) : 0.0f;
        rmax = std::max(rmax, r[tau]);
    }
    // The first peak above 85% of the maximum is taken, not the highest, since multiples of the
    // period score about as well. Pulses 100 samples apart peak at 100, 200 and so on; taking 100
    // gives 441 Hz and not an octave lower.
    for (std::size_t tau = lo + 1; tau + 1 <= hi; ++tau)
        if (r[tau] > 0.85f * rmax && r[tau] >= r[tau - 1] && r[tau] >= r[tau + 1]) {
            const float a = r[tau - 1], b = r[tau], c = r[tau + 1];
            // A parabola through the three points places the peak between lags: 0.8, 1.0 and 0.9
            // move it by 0.5 * -0.1 / -0.3 = 0.17 of a sample.
            return static_cast<float>(rate) / (static_cast<float>(tau) + 0.5f * (a - c) / (a - 2 * b + c));
        }
    return std::nullopt;
}

TEST(PitchEstimate, MatchesTheDirectSums) {
    // A plain tone, a tone with a louder second harmonic, a pulse train and
    // a short buffer: the FFT's sums pick the same peak.
    std::vector<float> rich = sine(196, 3000);
    const std::vector<float> second = sine(392, 3000);
    // The octave is louder, yet half the period correlates at only about (0.36 - 0.16) / 0.52 =
    // 0.38, below the 85% limit, so 196 Hz is still found.
    for (std::size_t i = 0; i < rich.size(); ++i) rich[i] = 0.4f * rich[i] + 0.6f * second[i];
    std::vector<float> pulses(2048, 0.0f);
    for (std::size_t i = 0; i < pulses.size(); i += 100) pulses[i] = 1.0f;
    for (const std::vector<float>* x : {&rich, &pulses}) {
        const auto want = direct_pitch(*x, 44100);
        const auto got = music_mic_pitch(*x, 44100);
        ASSERT_EQ(got.has_value(), want.has_value());
        // The tolerance is 0.02 percent of the wanted pitch.
        if (want) { EXPECT_NEAR(*got, *want, 0.02f * *want / 100.0f); }
    }
    // Even 300 samples suffice: the period is about 84 samples, and lags go up to 150.
    for (std::size_t n : {300u, 2048u, 4096u}) {
        const auto x = sine(523.25f, n);
        EXPECT_NEAR(*music_mic_pitch(x, 44100), *direct_pitch(x, 44100), 0.05f) << n;
    }
}

}  // namespace
}  // namespace tovu::audioan
