// The list rules of the vocal tools: frame loudness, spectra, peaks, the
// pitch selections and the stable orders.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "daw/vocal/vocal_lists.h"
#include "daw/vocal/pitch_track.h"
#include "daw/vocal/vocal_notes.h"

namespace {

using namespace tovu::daw::vocal;

// Small hand-made lists go through the helpers and come back compared with results worked out by
// hand, mostly by exact equality since the numbers are exact in float. Values sit where a rule
// decides the outcome: a leftover sample, a window past the end, a tie, a limit hit exactly. The
// cases share no state, so they can run alone or in any order. The last one runs the whole tracker
// on a generated tone instead of calling a helper.
TEST(VocalLists, MonoMixOfStereo) {
    // Pairs are averaged: (1 - 1) / 2 = 0, (0.5 + 0.25) / 2 = 0.375, (2 + 4) / 2 = 3. The unpaired
    // 9 is dropped.
    EXPECT_EQ(downmix_to_mono(std::vector<float>{1, -1, 0.5f, 0.25f, 2, 4, 9}), (std::vector<float>{0, 0.375f, 3}));
    EXPECT_TRUE(downmix_to_mono(std::vector<float>{1}).empty());
}

TEST(VocalLists, CentredFrameRmsWindows) {
    // Sample k holds k + 1, so each window's RMS tells which samples it covered.
    std::vector<float> x(12);
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = static_cast<float>(k + 1);
    auto rms = [&](std::size_t from, std::size_t to) {
        float sq = 0.0f;
        for (std::size_t k = from; k < to; ++k) sq += x[k] * x[k];
        return std::sqrt(sq / static_cast<float>(to - from));
    };
    // Frame k covers 8 samples from 4k - 4. Frame 0 would start at -4, and the window is moved to
    // 0 rather than shortened. Frame 3 keeps samples 8 to 11 and divides by 4, not by 8.
    const std::vector<float> r = centred_frame_rms(x, 4, 8, 0, 5);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_FLOAT_EQ(r[0], rms(0, 8));   // start held at 0
    EXPECT_FLOAT_EQ(r[1], rms(0, 8));   // 4 - 4 = 0
    EXPECT_FLOAT_EQ(r[2], rms(4, 12));
    EXPECT_FLOAT_EQ(r[3], rms(8, 12));  // cut at the end
    EXPECT_EQ(r[4], 0.0f);              // starts past the end
    EXPECT_TRUE(centred_frame_rms(x, 4, 8, 3, 3).empty());
    // An empty signal still yields one value per requested frame.
    EXPECT_EQ(centred_frame_rms({}, 4, 8, 0, 1), std::vector<float>{0.0f});
}

TEST(VocalLists, BinMagnitudes) {
    const std::vector<float> re{3, 0, 1, 5}, im{4, 2, 0, 12};
    // The bin range is half open: bins 1, 2 and 3 give 2, 1 and sqrt(25 + 144) = 13.
    EXPECT_EQ(bin_magnitudes(re, im, 1, 4), (std::vector<float>{2, 1, 13}));
    EXPECT_TRUE(bin_magnitudes(re, im, 2, 2).empty());
}

TEST(VocalLists, SpectralPeaksRules) {
    //                         0  1  2  3  4  5  6  7  8
    const std::vector<float> m{0, 1, 5, 5, 1, 2, 9, 3, 0};
    // A rate of 4096 makes one bin exactly 1 Hz, so hz reads as a bin number.
    const auto p = spectral_peaks(m, 10.0f, 4096.0, 1, 7);
    // The flat top 5, 5 gives its left bin; 2 = 0.2 x 10 is no peak.
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].hz, 2.0);
    EXPECT_EQ(p[0].magnitude, 5.0f);
    EXPECT_EQ(p[1].hz, 6.0);
    // Frequencies are bins of a 4096-point transform.
    EXPECT_DOUBLE_EQ(spectral_peaks(m, 10.0f, 11025.0, 6, 6)[0].hz, 6 * 11025.0 / 4096);
}

TEST(VocalLists, VoicedNeighboursAndMedianSmoothing) {
    struct Case {
        std::vector<float> track;
        std::vector<float> neighbours;
        float smoothed;
    };
    const Case cases[] = {
        {{0, 220, 225, 230, 0}, {220, 225, 230}, 225},
        {{0, 220, 240, 0, 0}, {220, 240}, 240},
        {{220, 230, 0, 240, 250}, {220, 230, 240, 250}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(voiced_neighbours(c.track, 2), c.neighbours);
        std::vector<float> sorted = c.neighbours;
        pitch_window_order(sorted);
        // With an even count the upper middle value wins: {220, 240} gives index 1, so 240. An
        // unvoiced centre stays 0 whatever its neighbours hold.
        const float median = c.track[2] > 0.0f ? sorted[sorted.size() / 2] : 0.0f;
        EXPECT_EQ(median, c.smoothed);
    }
    EXPECT_TRUE(voiced_neighbours(std::vector<float>{1, 1, 1, 1}, 2).empty());  // i + 2 past the end
}

TEST(VocalLists, PitchSelections) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(voiced_values(std::vector<float>{0, 110, nan, -3, 0.5f}), (std::vector<float>{110, 0.5f}));
    // The limit is strict, so 20.0 itself is left out.
    EXPECT_EQ(audible_pitches(std::vector<float>{0, 19.9f, 20.0f, 20.5f, 440}), (std::vector<float>{20.5f, 440}));
    EXPECT_TRUE(voiced_values({}).empty());
}

TEST(VocalLists, OrdersAreStableAndAscending) {
    std::vector<double> seg{60.2, 59.9, 60.4, 60.0};
    // The input is still unsorted here. In order it is 59.9, 60.0, 60.2, 60.4, and index 4 / 2
    // picks 60.2 with no averaging.
    EXPECT_EQ(segment_pitch(seg), 60.2);
    segment_pitch_order(seg);
    EXPECT_EQ(seg, (std::vector<double>{59.9, 60.0, 60.2, 60.4}));

    const std::vector<TuneTarget> guides{{1.0, 2.0, 440}, {0.5, 1.0, 220}, {1.0, 3.0, 330}};
    const auto sorted = sorted_guide_notes(guides);
    EXPECT_EQ(sorted[0].hz, 220);
    EXPECT_EQ(sorted[1].hz, 440);  // equal starts keep their order
    EXPECT_EQ(sorted[2].hz, 330);
    // The two notes starting at 1.0 enter as guides[2], guides[0] and must leave that way, so
    // neither their address nor their end time may break the tie.
    std::vector<const TuneTarget*> refs{&guides[2], &guides[0], &guides[1]};
    guide_order(refs);
    EXPECT_EQ(refs[0], &guides[1]);
    EXPECT_EQ(refs[1], &guides[2]);
    EXPECT_EQ(refs[2], &guides[0]);

    std::vector<SpectralPeak> peaks{{220, 1}, {440, 1}, {330, 1}};
    peak_order(peaks);
    EXPECT_EQ(peaks[0].hz, 220);
    EXPECT_EQ(peaks[1].hz, 330);
    EXPECT_EQ(peaks[2].hz, 440);

    std::vector<float> take{300, 100, 200, 100};
    take_pitch_order(take);
    EXPECT_EQ(take, (std::vector<float>{100, 100, 200, 300}));
}

// The pitch tracker smooths through the same rule: a one-frame glitch in a
// steady tone is replaced by its neighbours' median.
TEST(VocalLists, TrackerMedianKeepsASteadyToneSteady) {
    const float rate = 44100.0f;
    std::vector<float> mono(22050);
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * static_cast<float>(std::sin(2.0 * 3.141592653589793 * 220.0 * static_cast<double>(i) / rate));
    const PitchCurve c = track_vocal_pitch(mono, rate);
    std::size_t voiced = 0;
    for (float f : c.hz)
        if (f > 0.0f) {
            ++voiced;
            EXPECT_NEAR(f, 220.0f, 1.0f);
        }
    // The loop above checks voiced frames only, so without this count a tracker that found nothing
    // would pass.
    EXPECT_GT(voiced, c.hz.size() / 2);
}

}  // namespace
