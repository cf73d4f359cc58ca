// Where a recording is cut into slices, and which key a pitched slice is
// tuned to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "daw/analysis/chop_tuning.h"
#include "daw/analysis/slice_points.h"
#include "daw/analysis/sounding_harmony.h"

namespace tovu::daw {
namespace {

// Interleaved stereo with a decaying 300 Hz hit at each second given.
std::vector<float> hits(const std::vector<double>& at, double seconds, float level = 0.8f,
                        std::uint32_t rate = 44100) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> out(2 * frames, 0.0f);
    for (double t : at) {
        const auto from = static_cast<std::size_t>(t * rate);
        for (std::size_t i = 0; i < rate / 8 && from + i < frames; ++i) {
            const double x = std::exp(-static_cast<double>(i) / (rate / 40.0)) *
                             std::sin(2 * M_PI * 300.0 * static_cast<double>(i) / rate);
            out[2 * (from + i)] += static_cast<float>(level * x);
            out[2 * (from + i) + 1] += static_cast<float>(level * x);
        }
    }
    return out;
}

TEST(SlicePoints, EqualParts) {
    EXPECT_EQ(equal_positions(1600, 16).size(), 16u);
    EXPECT_EQ(equal_positions(1600, 16)[15], 1500u);
    EXPECT_EQ(equal_positions(1000, 3), (std::vector<std::uint32_t>{0, 333, 666}));
    EXPECT_EQ(equal_positions(1000, 0), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(equal_positions(100000, 500).size(), 128u);
    // Starts past the 32-bit range are held at its top.
    EXPECT_EQ(equal_positions(std::uint64_t{1} << 40, 2)[1], 4294967295u);
}

TEST(SlicePoints, ZeroCrossingsNearAPosition) {
    const std::vector<float> m = {1, 1, 1, -1, -1, -1, -1, 1};
    // A sign change at k means m[k] and m[k - 1] differ in sign.
    EXPECT_EQ(nearest_zero_crossing_in(m, 3, 0), 3u);
    EXPECT_EQ(nearest_zero_crossing_in(m, 6, 2), 7u);  // 7 is nearer than 3
    EXPECT_EQ(nearest_zero_crossing_in(m, 5, 1), 5u);  // none within 1
    EXPECT_EQ(nearest_zero_crossing_in(m, 5, 100), 3u);  // 3 and 7 both 2 away: earlier first
    EXPECT_EQ(nearest_zero_crossing_in(m, 0, 100), 3u);
    EXPECT_EQ(nearest_zero_crossing_in(std::vector<float>{1}, 9, 4), 9u);
    EXPECT_EQ(nearest_zero_crossing_in({}, 0, 4), 0u);
}

TEST(SlicePoints, AttackPointIsWhereTheRiseBegins) {
    std::vector<float> m(4000, 0.0f);
    for (std::size_t i = 2000; i < 4000; ++i) m[i] = 0.9f * std::sin(static_cast<float>(i) * 0.3f);
    const std::size_t a = refine_attack_point(m, 44100, 2100, 800);
    EXPECT_GE(a, 2000u);
    EXPECT_LE(a, 2011u);
    // Too narrow a window: the centre, held inside the signal.
    EXPECT_EQ(refine_attack_point(m, 44100, 5000, 4), 3999u);
    EXPECT_EQ(refine_attack_point({}, 44100, 5, 4), 0u);
}

TEST(SlicePoints, TransientsOfSilenceShortSoundAndHits) {
    EXPECT_TRUE(detect_transients(std::vector<float>(200, 0.0f), 44100, 0.5f, 0.04f, false).empty());
    EXPECT_EQ(detect_transients(std::vector<float>(200, 0.3f), 44100, 0.5f, 0.04f, false),
              (std::vector<std::uint32_t>{0}));
    EXPECT_TRUE(detect_transients(std::vector<float>(2 * 44100, 0.0f), 44100, 0.5f, 0.04f, false).empty());

    const std::vector<double> at = {0.0, 0.25, 0.5, 0.75, 1.125, 1.5};
    const std::vector<std::uint32_t> starts = detect_transients(hits(at, 2.0), 44100, 0.5f, 0.040625f, false);
    ASSERT_EQ(starts.size(), at.size());
    for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(starts[i] / 44100.0, at[i], 0.003) << i;
    // Half a millisecond before each attack.
    const std::vector<std::uint32_t> early = detect_transients(hits(at, 2.0), 44100, 0.5f, 0.040625f, true);
    ASSERT_EQ(early.size(), at.size());
    for (std::size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(early[i] / 44100.0, at[i] - 0.0005, 0.002) << i;
}

TEST(SlicePoints, CloseTransientsKeepOneUnlessTheSecondIsMuchStronger) {
    // Two hits 20 ms apart with the default gap: one start.
    const std::vector<std::uint32_t> same = detect_transients(hits({0.3, 0.32}, 1.0), 44100, 0.5f, 0.040625f, true);
    EXPECT_EQ(same.size(), 1u);
    // A faint hit, then a loud one 15 ms later: the loud one replaces it.
    std::vector<float> faint = hits({0.3}, 1.0, 0.0003f);
    const std::vector<float> loud = hits({0.315}, 1.0, 0.9f);
    for (std::size_t i = 0; i < faint.size(); ++i) faint[i] += loud[i];
    const std::vector<std::uint32_t> replaced = detect_transients(faint, 44100, 1.0f, 0.040625f, true);
    ASSERT_FALSE(replaced.empty());
    EXPECT_NEAR(replaced.back() / 44100.0, 0.315, 0.003);
}

TEST(SlicePoints, BeatGridFollowsTheFirstHit) {
    // 170 BPM, four per beat: a start every 3891 frames or so, each within 1 ms
    // of the grid, and 0 in front because the first hit lies late.
    const double step = 44100.0 * 60 / 170 / 4;
    const std::vector<std::uint32_t> grid = beat_grid_positions(hits({0.5}, 2.0), 44100, 170, 4);
    ASSERT_GT(grid.size(), 20u);
    EXPECT_EQ(grid[0], 0u);
    const double first = grid[1];
    EXPECT_LT(first, step + 50);
    for (std::size_t i = 2; i < grid.size(); ++i)
        EXPECT_NEAR(grid[i] - first, (i - 1) * step, 46.0) << i;
    EXPECT_TRUE(beat_grid_positions(hits({0.5}, 2.0), 44100, 1.0, 4).empty());
    EXPECT_TRUE(beat_grid_positions({}, 44100, 120, 1).empty());
    // Silence still gets a grid from frame 0.
    EXPECT_EQ(beat_grid_positions(std::vector<float>(2 * 44100, 0.0f), 44100, 120, 1),
              (std::vector<std::uint32_t>{0, 22050}));
}

TEST(ChopTuning, WordsAndLimits) {
    const struct {
        const char* word;
        std::optional<double> fine, max;
        float want_fine, want_max;
        std::uint8_t mode;
    } cases[] = {
        {"  KEY ONLY ", {}, {}, 0, 5, 1},  {"fine", {}, {}, 1, 5, 2},     {"off", 0.7, {}, 0, 5, 0},
        {"chords", 0.4, 40, 0.4f, 24, 2},  {"scale", 2, 0.5, 1, 1, 1},    {"whatever", -1, {}, 0, 5, 2},
    };
    for (const auto& c : cases) {
        const ChopTuning t = chop_tuning_from_words(c.word, c.fine, c.max);
        EXPECT_EQ(t.mode, c.mode) << c.word;
        EXPECT_FLOAT_EQ(t.fine, c.want_fine) << c.word;
        EXPECT_FLOAT_EQ(t.max_shift, c.want_max) << c.word;
    }
}

TEST(ChopTuning, SnappingToScalesChordsAndTargets) {
    const std::vector<std::uint8_t> c_major = {0, 2, 4, 5, 7, 9, 11};
    const ChopTuning on{1, 5, 1};
    EXPECT_EQ(snap_pitch_to_scale(on, 61.5f, c_major), 62);
    EXPECT_EQ(snap_pitch_to_scale(on, 61.0f, c_major), 60);
    EXPECT_EQ(snap_pitch_to_scale(on, 61.4f, {}), 61);
    EXPECT_EQ(snap_pitch_to_scale({1, 5, 0}, 61.5f, c_major), 62);  // rounded only
    const std::vector<std::uint8_t> only_f_sharp = {6};
    EXPECT_EQ(snap_pitch_to_scale(on, 60.0f, only_f_sharp), 54);  // 6 below beats 6 above on the tie
    EXPECT_EQ(snap_pitch_to_scale(on, NAN, c_major), 0);
    // An endless pitch is as far from every key: the lowest key of the
    // scale among the fifteen searched wins the tie (2147483640 is a C).
    EXPECT_EQ(snap_pitch_to_scale(on, INFINITY, c_major), 2147483640);

    const std::vector<std::uint8_t> c_triad = {0, 4, 7};
    EXPECT_EQ(snap_pitch_to_chord(on, 60.2f, 60, 63, c_triad), 63);  // wanted key within reach
    EXPECT_EQ(snap_pitch_to_chord({1, 4, 1}, 60.0f, 60, 72, c_triad), 64);
    EXPECT_FALSE(snap_pitch_to_chord({1, 1, 1}, 50.0f, 60, 72, c_triad));

    EXPECT_EQ(snap_pitch_near_target(on, 60.0f, 62, c_major), std::make_pair(62, false));
    EXPECT_EQ(snap_pitch_near_target(on, 60.0f, 74, c_major), std::make_pair(62, true));
    EXPECT_EQ(snap_pitch_near_target({1, 1, 0}, 61.4f, 67, c_major), std::make_pair(62, true));

    // A chop at 61.3 sent to key 64 on key 60, keeping all or none of its detuning.
    EXPECT_NEAR(chop_tune_cents({1, 5, 1}, 61.3f, 64), -130.0f, 0.01f);
    EXPECT_NEAR(chop_tune_cents({0, 5, 1}, 61.3f, 64), -100.0f, 0.01f);
    EXPECT_NEAR(chop_tune_cents({1, 5, 0}, 61.3f, 64), -100.0f, 0.01f);
}

}  // namespace
}  // namespace tovu::daw

namespace tovu::daw {
namespace {

Note note(double start, double len, std::uint8_t key) {
    Note n;
    n.start = start;
    n.len = len;
    n.key = key;
    return n;
}

TEST(SoundingHarmony, TriadsOnTheBass) {
    using T = std::array<std::uint8_t, 3>;
    EXPECT_EQ(diatonic_triad_of_bass(0, 0, 4), (T{4, 7, 11}));   // E minor in C major
    EXPECT_EQ(diatonic_triad_of_bass(1, 9, 0), (T{0, 4, 7}));    // C major in A minor
    EXPECT_EQ(diatonic_triad_of_bass(0, 0, 1), (T{1, 5, 8}));    // off the scale: major on the bass
    EXPECT_EQ(diatonic_triad_of_bass(0, 7, 6), (T{6, 9, 0}));    // F# diminished in G major
}

TEST(SoundingHarmony, ClassesAtABeat) {
    using V = std::vector<std::uint8_t>;
    // Only a short high E sounds: the triad on E in C major.
    EXPECT_EQ(harmony_pitch_classes_at(0, 0, {note(0, 0.5, 76)}, 0.25), (V{4, 7, 11}));
    // C3 E3 G3 B3, long: the four classes as listed.
    EXPECT_EQ(harmony_pitch_classes_at(0, 0, {note(0, 4, 48), note(0, 4, 52), note(0, 4, 55), note(0, 4, 59)}, 1),
              (V{0, 4, 7, 11}));
    // Seven classes: the triad on the bass (D, lowest) alone.
    std::vector<Note> cluster;
    for (std::uint8_t k : {62, 64, 65, 67, 69, 71, 72}) cluster.push_back(note(0, 2, k));
    EXPECT_EQ(harmony_pitch_classes_at(0, 0, cluster, 1), (V{2, 5, 9}));
    // A long low A under a short high F#: the short note is left out, the
    // triad on A completes it; A minor's scale holds A.
    EXPECT_EQ(harmony_pitch_classes_at(1, 9, {note(0, 2, 45), note(0, 0.25, 78)}, 0), (V{9, 0, 4}));
    // Two classes outside the triad are kept after it.
    EXPECT_EQ(harmony_pitch_classes_at(0, 0, {note(0, 1, 48), note(0, 1, 61)}, 0.5), (V{0, 4, 7, 1}));
    // A note ending at the beat is silent there; one starting 1e-7 after sounds.
    EXPECT_FALSE(harmony_pitch_classes_at(0, 0, {note(0, 1, 60)}, 1.0));
    EXPECT_TRUE(harmony_pitch_classes_at(0, 0, {note(1.0000001, 1, 60)}, 1.0));
    EXPECT_FALSE(harmony_pitch_classes_at(0, 0, {}, 0));
}

}  // namespace
}  // namespace tovu::daw
