// The audio song analysis as a whole: what unsuitable input leaves, the
// stereo width, the 240-second limit, and a synthetic song of a quiet
// verse and a loud chorus.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "songan/song_analysis.h"

namespace tovu::songan {
namespace {

constexpr std::uint32_t kSongRate = 8000;

// Interleaved stereo: per bar of 2 seconds (120 BPM) a sustained triad,
// and in the loud bars a kick on every beat and a hat on every offbeat.
std::vector<float> synthetic_song(int quiet_bars, int loud_bars, std::uint32_t rate = kSongRate) {
    const int bars = quiet_bars + loud_bars;
    const std::size_t per_bar = 2 * rate;
    std::vector<float> out(2 * per_bar * static_cast<std::size_t>(bars), 0.0f);
    const double minor[3] = {220.0, 261.63, 329.63};  // A C E
    const double major[3] = {261.63, 329.63, 392.0};  // C E G
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < out.size() / 2; ++i) {
        const int bar = static_cast<int>(i / per_bar);
        const bool loud = bar >= quiet_bars;
        const double t = static_cast<double>(i) / rate;
        const double* chord = loud ? major : minor;
        double x = 0;
        for (int k = 0; k < 3; ++k) x += std::sin(2 * std::numbers::pi * chord[k] * t);
        x *= loud ? 0.12 : 0.03;
        if (loud) {
            const double in_beat = std::fmod(t, 0.5);
            x += 0.5 * std::exp(-in_beat * 30) * std::sin(2 * std::numbers::pi * 60 * in_beat);
            const double in_off = std::fmod(t + 0.25, 0.5);
            noise = noise * 1664525u + 1013904223u;
            const double white = static_cast<double>(noise >> 8) / (1 << 24) * 2 - 1;
            x += 0.15 * std::exp(-in_off * 80) * white;
        }
        out[2 * i] = out[2 * i + 1] = static_cast<float>(x);
    }
    return out;
}

TEST(SongAnalysis, UnsuitableInputKeepsOnlyWhatWasMeasured) {
    const auto song = synthetic_song(4, 4);
    // Tempo below 30, or under four seconds: only the tempo.
    for (const auto& [tempo, seconds] : {std::pair{29.9, 16.0}, std::pair{120.0, 3.9}}) {
        const std::size_t n = static_cast<std::size_t>(seconds * kSongRate) * 2;
        const auto a = analyse_song(std::span<const float>(song).first(n), kSongRate, tempo, std::nullopt);
        EXPECT_EQ(a.bpm, tempo);
        EXPECT_EQ(a.loudness, 0.0f);
        EXPECT_EQ(a.width_amount, 0.0);
        EXPECT_TRUE(a.report.sections.empty());
    }
    EXPECT_EQ(analyse_song(song, 0, 120, std::nullopt).width_amount, 0.0);
    // 6 seconds at 120 BPM are 3 bars, too few for sections; the loudness
    // is measured all the same.
    const auto short_song = analyse_song(std::span<const float>(song).first(6 * kSongRate * 2), kSongRate, 120,
                                         std::nullopt);
    EXPECT_LT(short_song.loudness, 0.0f);
    EXPECT_TRUE(short_song.report.sections.empty());
    EXPECT_EQ(short_song.report.bars, 0u);
}

TEST(SongAnalysis, StereoWidth) {
    std::vector<float> same(2 * 5 * kSongRate), opposite(2 * 5 * kSongRate);
    for (std::size_t i = 0; i < same.size() / 2; ++i) {
        const float x = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(i)));
        same[2 * i] = same[2 * i + 1] = x;
        opposite[2 * i] = x;
        opposite[2 * i + 1] = -x;
    }
    const auto a = analyse_song(same, kSongRate, 120, std::nullopt);
    EXPECT_EQ(a.stereo_width, 0.0);
    EXPECT_DOUBLE_EQ(a.width_amount, 0.3);
    const auto b = analyse_song(opposite, kSongRate, 120, std::nullopt);
    EXPECT_DOUBLE_EQ(b.stereo_width, 1.0);
    EXPECT_DOUBLE_EQ(b.width_amount, 0.9);
}

TEST(SongAnalysis, QuietVerseLoudChorus) {
    const auto song = synthetic_song(16, 16);
    const auto a = analyse_song(song, kSongRate, 120, std::nullopt);
    EXPECT_EQ(a.bpm, 120);
    ASSERT_GE(a.report.bars, 30u);
    EXPECT_EQ(a.report.bar_energy.size(), a.report.bars);
    EXPECT_EQ(a.report.bar_tension, std::vector<double>(a.report.bars, 0.0));
    ASSERT_GE(a.report.sections.size(), 2u);
    EXPECT_EQ(a.report.sections.size(), a.report.section_names.size());
    EXPECT_EQ(a.report.sections.size(), a.section_start_seconds.size());
    EXPECT_EQ(a.report.sections.size(), a.section_vocal.size());
    EXPECT_EQ(a.report.sections.size(), a.report.section_feel.size());
    // The quiet half is weaker than the loud half, and a boundary lies near
    // the change at 32 seconds.
    double quiet = 0, loud = 0;
    for (std::size_t b = 0; b < 12; ++b) quiet += a.report.bar_energy[b];
    for (std::size_t b = 18; b < 30; ++b) loud += a.report.bar_energy[b];
    EXPECT_LT(quiet, loud);
    bool boundary = false;
    for (double s : a.section_start_seconds) boundary = boundary || std::fabs(s - 32) < 2.5;
    EXPECT_TRUE(boundary);
    EXPECT_EQ(a.swing, a.report.swing);
    EXPECT_GE(a.brightness, 0);
    EXPECT_DOUBLE_EQ(a.brightness_tilt, std::clamp((a.brightness - 0.16) * 5, -1.0, 1.0));
    EXPECT_LT(a.loudness, 0.0f);
    EXPECT_GT(a.loudness, -40.0f);
    EXPECT_FALSE(a.report.mood.empty());
    // Sound words need 95 BPM and a chorus or drop; the tempo alone does
    // not change the sections' grid in bars here, so 94 leaves them empty.
    const auto slow = analyse_song(song, kSongRate, 94, std::nullopt);
    EXPECT_TRUE(slow.bass_sound.empty());
    EXPECT_TRUE(slow.lead_sound.empty());
}

TEST(SongAnalysis, TheKeyOnlyChangesTheFeel) {
    const auto song = synthetic_song(8, 8);
    const auto none = analyse_song(song, kSongRate, 120, std::nullopt);
    const auto a_minor = analyse_song(song, kSongRate, 120, music::MusicKey{1, 9});
    const auto c_major = analyse_song(song, kSongRate, 120, music::MusicKey{0, 0});
    EXPECT_EQ(none.report.section_feel, a_minor.report.section_feel);
    EXPECT_EQ(none.report.section_names, c_major.report.section_names);
    EXPECT_EQ(none.report.bar_energy, c_major.report.bar_energy);
}

TEST(SongAnalysis, OnlyTheFirstFourMinutesAreRead) {
    auto song = synthetic_song(60, 60);  // 240 seconds
    const auto first = analyse_song(song, kSongRate, 120, std::nullopt);
    const auto more = synthetic_song(4, 0);
    song.insert(song.end(), more.begin(), more.end());
    const auto longer = analyse_song(song, kSongRate, 120, std::nullopt);
    EXPECT_EQ(first.report.bar_energy, longer.report.bar_energy);
    EXPECT_EQ(first.section_start_seconds, longer.section_start_seconds);
    EXPECT_EQ(first.loudness, longer.loudness);
}

TEST(SongAnalysis, ReferenceSectionsAreReplacedOnlyByTwoOrMore) {
    music::ReferenceAnalysis reading;
    reading.tempo = 120;
    reading.mode = 2;
    reading.sections = {{"verse", 0.5, 8}};
    const auto song = synthetic_song(16, 16);
    const auto a = analyse_reference_song(reading, song, kSongRate);
    ASSERT_GE(a.report.sections.size(), 2u);
    EXPECT_EQ(reading.sections.size(), a.report.sections.size());
    music::ReferenceAnalysis too_slow = reading;
    too_slow.tempo = 20;
    too_slow.sections = {{"verse", 0.5, 8}};
    analyse_reference_song(too_slow, song, kSongRate);
    EXPECT_EQ(too_slow.sections.size(), 1u);
}

}  // namespace
}  // namespace tovu::songan
