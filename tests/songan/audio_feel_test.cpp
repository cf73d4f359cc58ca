// Section feel, swing and sound words of the audio song analysis.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "songan/audio_feel.h"

namespace tovu::songan {
namespace {

std::array<double, 12> triad_chroma(std::initializer_list<int> classes) {
    std::array<double, 12> c{};
    for (int pc : classes) c[static_cast<std::size_t>(pc)] = 1.0 / 3;
    return c;
}

TEST(AudioFeel, MajorAndMinorSections) {
    // C, F and G in C major; the same bars judged in A minor (no key given)
    // are still major triads; a section of B diminished counts as minor.
    std::vector<std::array<double, 12>> chroma = {triad_chroma({0, 4, 7}), triad_chroma({5, 9, 0}),
                                                  triad_chroma({7, 11, 2}), triad_chroma({11, 2, 5})};
    std::vector<double> centroid(4, 0.2);
    music::SectionStats first3;
    first3.start_bar = 0;
    first3.bars = 3;
    first3.energy = 0.5;
    music::SectionStats last;
    last.start_bar = 3;
    last.bars = 1;
    last.energy = 0.5;
    struct Case {
        std::uint8_t mode, tonic;
        const music::SectionStats* section;
        bool minor;
        double valence;
    };
    // f = 0.5 / 1.0, g = 0: valence = (0.5 - 0.5) * 0.1 + (2c - 1) * 0.5.
    for (const Case c : {Case{0, 0, &first3, false, 0.5}, Case{1, 9, &first3, false, 0.5},
                         Case{0, 0, &last, true, -0.5}}) {
        AudioFeelSetup setup{&chroma, c.mode, c.tonic, &centroid, 0.2, 1.0};
        const SectionFeel f = section_feel_of_audio(setup, *c.section);
        EXPECT_EQ(f.minor, c.minor);
        EXPECT_NEAR(f.valence, c.valence, 1e-6);
        EXPECT_NEAR(f.arousal, 0.85 * 0.5 + 0.1, 1e-6);
    }
    // A silent section is neutral (c = 0.5); a brighter one leans happy, at most 0.2.
    std::vector<std::array<double, 12>> silent(2);
    std::vector<double> bright = {0.9, 0.9};
    AudioFeelSetup setup{&silent, 0, 0, &bright, 0.2, 1.0};
    music::SectionStats s;
    s.bars = 2;
    s.energy = 1.0;
    const SectionFeel f = section_feel_of_audio(setup, s);
    EXPECT_FALSE(f.minor);
    EXPECT_NEAR(f.valence, 0.05 + 0.2, 1e-6);
}

std::vector<double> offbeat_flux(double period, double offset, int beats) {
    std::vector<double> c(static_cast<std::size_t>(period * (beats + 2)), 0.0);
    for (int j = 0; j < beats; ++j) {
        c[static_cast<std::size_t>(j * period)] = 1.0;
        c[static_cast<std::size_t>(std::lround(j * period + offset * period))] = 0.8;
    }
    return c;
}

TEST(AudioFeel, SwingOfTheOffbeats) {
    // 12 frames a beat: offbeats at 6 (straight), 8 (triplet), and seven
    // swung offbeats only.
    EXPECT_NEAR(swing_of_flux(offbeat_flux(12, 0.5, 16), 12, 0), 0.0, 1e-9);
    EXPECT_NEAR(swing_of_flux(offbeat_flux(12, 2.0 / 3, 16), 12, 0), 1.0, 1e-9);
    EXPECT_EQ(swing_of_flux(offbeat_flux(12, 2.0 / 3, 7), 12, 0), 0.0);
    EXPECT_EQ(swing_of_flux({}, 12, 0), 0.0);
    EXPECT_EQ(swing_of_flux(offbeat_flux(12, 0.5, 16), 0, 0), 0.0);
}

AudioFrames frames_with(std::size_t n, float sub, float low_mid, float centroid, float flatness, float flux,
                        float power) {
    AudioFrames f;
    f.count = n;
    f.values.assign(n * kFrameMeasures, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        float* m = f.values.data() + i * kFrameMeasures;
        m[kFrameSub] = sub;
        m[kFrameLowMid] = low_mid * (i % 2 ? 1.0f : 1.0f);
        m[kFrameCentroid] = centroid;
        m[kFrameFlatness] = flatness;
        m[kFrameFlux] = flux;
        m[kFramePower] = power;
    }
    return f;
}

TEST(AudioFeel, SoundWordsOfThePeakSections) {
    music::SectionStats verse, chorus;
    verse.bars = 4;
    chorus.start_bar = 4;
    chorus.bars = 4;
    const std::vector<music::SectionStats> sections = {verse, chorus};
    // A steady low end mostly below 120 Hz and a soft top.
    auto words = sound_words_of_sections(frames_with(80, 10, 1, 0.1f, 0.1f, 0.1f, 1), sections,
                                         {"verse", "chorus"}, 10, 0);
    EXPECT_EQ(words.bass, "sub");
    EXPECT_EQ(words.lead, "soft");
    // Bright and noisy: a screech whatever the flux.
    words = sound_words_of_sections(frames_with(80, 1, 1, 0.35f, 0.4f, 5, 1), sections, {"verse", "drop"}, 10, 0);
    EXPECT_EQ(words.bass, "reese");
    EXPECT_EQ(words.lead, "screech");
    // Sharp attacks: a pluck; bright but clean: a supersaw.
    EXPECT_EQ(sound_words_of_sections(frames_with(80, 1, 0, 0.1f, 0, 2, 1), sections, {"verse", "drop"}, 10, 0).lead,
              "pluck");
    EXPECT_EQ(
        sound_words_of_sections(frames_with(80, 1, 0, 0.2f, 0, 0.1f, 1), sections, {"verse", "drop"}, 10, 0).lead,
        "supersaw");
    // No peak section: no words.
    words = sound_words_of_sections(frames_with(80, 10, 1, 0.1f, 0.1f, 0.1f, 1), sections, {"verse", "bridge"}, 10, 0);
    EXPECT_TRUE(words.bass.empty());
    EXPECT_TRUE(words.lead.empty());
}

TEST(AudioFeel, WobblingLowMidsGrowl) {
    AudioFrames f = frames_with(80, 1, 0, 0.1f, 0.1f, 0.1f, 1);
    for (std::size_t i = 0; i < f.count; ++i) f.values[i * kFrameMeasures + kFrameLowMid] = i % 2 ? 2.0f : 0.0f;
    music::SectionStats drop;
    drop.bars = 8;
    EXPECT_EQ(sound_words_of_sections(f, {drop}, {"drop"}, 10, 0).bass, "growl");
}

TEST(AudioFeel, VocalPresenceWindows) {
    // A steady 220 Hz tone in the first section, silence in the second; a
    // section whose window is one second or less gives 0.
    const std::uint32_t rate = 16000;
    std::vector<float> mono(static_cast<std::size_t>(rate) * 12, 0.0f);
    for (std::size_t i = 0; i < static_cast<std::size_t>(rate) * 6; ++i)
        mono[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 220 * static_cast<double>(i) / rate));
    music::SectionStats a, b;
    a.bars = 3;  // middle 1.5 bars = 3 s at 2 s a bar
    b.start_bar = 3;
    b.bars = 2;  // middle 8 s
    // bar length 40 frames at 20 frames a second: 2 seconds a bar.
    const auto v = section_vocal_presence(mono, rate, {a, b}, 40, 20, 0);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_GT(v[0], 0.8);
    EXPECT_EQ(v[1], 0.0);
    music::SectionStats late;
    late.start_bar = 100;
    late.bars = 1;
    EXPECT_EQ(section_vocal_presence(mono, rate, {late}, 40, 20, 0), (std::vector<double>{0.0}));
}

}  // namespace
}  // namespace tovu::songan
