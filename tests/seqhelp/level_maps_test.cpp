/*
 * Checks element-wise maps from measured levels and frequencies to display fractions, ratios, MIDI
 * notes and cents. Most take a list and sometimes a reference value, and return a list of equal
 * length. The rows sit on the edges: exact thresholds, values beyond a clamp, zero, negative input
 * and NaN.
 */
#include "seqhelp/level_maps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu::seqhelp {
namespace {

TEST(LevelMaps, ReferenceMaps) {
    // The 24 dB below the reference spread over 0..1: -12 gives (-12 + 24) / 24 = 0.5, and -30
    // falls below the range and clamps to 0.
    const double in[] = {-24, -12, 0, -30, NAN};
    const std::vector<double> db = last_24_db_levels(in, 0.0);
    EXPECT_EQ(db[0], 0.0);
    EXPECT_EQ(db[1], 0.5);
    EXPECT_EQ(db[2], 1.0);
    EXPECT_EQ(db[3], 0.0);
    EXPECT_TRUE(std::isnan(db[4]));  // NaN passes the clamp

    // The threshold is strict: 30 percent of 10 is 3, so 3 gives 0 and 3.0000001 gives 1.
    const double levels[] = {0, 3, 3.0000001, 10, 20, -1};
    EXPECT_EQ(above_30_percent_flags(levels, 10), (std::vector<double>{0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(positive_flags(levels), (std::vector<double>{0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(clamped_ratios(levels, 10)[4], 1.0);
    EXPECT_EQ(clamped_ratios(levels, 10)[5], 0.0);
    // The floor of 0.05 applies to zero and negative levels alike.
    EXPECT_EQ(floored_ratios(levels, 10)[0], 0.05);
    EXPECT_EQ(floored_ratios(levels, 10)[5], 0.05);
    EXPECT_EQ(ratios_to_reference(levels, 10)[4], 2.0);
    EXPECT_EQ(offsets_from_reference(levels, 10)[3], 0.0);
    // A level of 0 yields a finite -12 where a bare logarithm would give minus infinity.
    EXPECT_DOUBLE_EQ(log_ratios_to_reference(std::vector<double>{0}, 1)[0], -12.0);
}

TEST(LevelMaps, DecibelsCentsAndMeters) {
    // 1200 cents are one octave, so the ratio is 2^(cents / 1200).
    EXPECT_EQ(cents_to_ratios(std::vector<double>{1200, -1200, 0}), (std::vector<float>{2.0f, 0.5f, 1.0f}));
    // Power uses 10^(dB / 10), so -30 dB is 0.001; a divisor of 20 would give amplitude.
    EXPECT_DOUBLE_EQ(db_to_power(std::vector<float>{10.0f})[0], 10.0);
    EXPECT_DOUBLE_EQ(db_to_power(std::vector<float>{-30.0f})[0], 0.001);
    const float gain = 2.0f;
    EXPECT_EQ(gained_values(std::vector<float>{1.5f}, gain)[0], 3.0f);
    const std::vector<float> abs = absolute_values(std::vector<float>{-0.0f, -2.0f});
    EXPECT_FALSE(std::signbit(abs[0]));
    EXPECT_EQ(abs[1], 2.0f);
    EXPECT_EQ(meter_fractions(std::vector<float>{0.8f, 3.2f, -1.0f}), (std::vector<float>{0.5f, 1.0f, 0.0f}));
    EXPECT_EQ(log_compressed_levels(std::vector<float>{0.0f}, 1.0f)[0], 0.0f);
    EXPECT_FLOAT_EQ(log_compressed_levels(std::vector<float>{1.0f}, 300.0f)[0], std::log(2.0f));
    // 2.0 / 0.5 is 4, which is clamped to 1.
    EXPECT_EQ(peak_fractions(std::vector<float>{0.25f, 2.0f}, 0.5f), (std::vector<float>{0.5f, 1.0f}));
}

TEST(LevelMaps, FrequenciesToMidi) {
    const float hz[] = {440.0f, 0.0f, -5.0f, 880.0f, 60.0f, 1400.0f, 1399.0f};
    // The note is 69 + 12 * log2(hz / 440), so 880 Hz gives 81; zero and negative frequencies
    // become NaN.
    const std::vector<double> midi = frequencies_to_midi(hz);
    EXPECT_EQ(midi[0], 69.0);
    EXPECT_TRUE(std::isnan(midi[1]));
    EXPECT_TRUE(std::isnan(midi[2]));
    EXPECT_EQ(midi[3], 81.0);
    // The sung variant uses an empty optional in place of NaN and excludes both limits: 60 and
    // 1400 Hz are refused, 1399 is kept.
    const std::vector<std::optional<float>> sung = sung_frequencies_to_midi(hz);
    EXPECT_EQ(sung[0], 69.0f);
    EXPECT_EQ(sung[1], std::nullopt);
    EXPECT_EQ(sung[3], 81.0f);
    EXPECT_EQ(sung[4], std::nullopt);
    EXPECT_EQ(sung[5], std::nullopt);
    EXPECT_TRUE(sung[6].has_value());
}

TEST(LevelMaps, OctaveJumpsAndCents) {
    struct Case {
        float in;
        float out;
    };
    // A note about one octave from the reference is moved back by 12. The tolerance is below 0.8:
    // 72.79 is 0.79 past the octave and moves, 71.2 stays, and 84, two octaves up, stays too.
    const Case cases[] = {
        {72.5f, 60.5f}, {47.5f, 59.5f}, {71.0f, 71.0f}, {71.2f, 71.2f},  // 71.2 is 0.8000031 from 72 in f32
        {72.79f, 60.79f}, {60.0f, 60.0f}, {84.0f, 84.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(octave_jump_fix(c.in, 60.0f), c.out) << c.in;
    EXPECT_EQ(octave_jump_fixes(std::vector<float>{72.5f, 61.0f}, 60.0f), (std::vector<float>{60.5f, 61.0f}));
    // Deviations are unsigned: 59.75 is a quarter semitone below 60 and gives 25.
    EXPECT_EQ(cent_deviations(std::vector<float>{60.5f, 59.75f}, 60.0f), (std::vector<float>{50.0f, 25.0f}));
}

}  // namespace
}  // namespace tovu::seqhelp
