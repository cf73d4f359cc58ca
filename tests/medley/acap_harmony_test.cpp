// Harmony voices from a sung take: lines of steady pitch, the harmony key of
// a line, the rendered voice with borrowed shifts for breaths, the medley's
// rule, and chord voicings for a voice layer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "daw/vocal/pitch_track.h"
#include "medley/acap_harmony.h"

namespace tovu::medley {
namespace {

constexpr std::uint32_t kHarmRate = 44100;

// Interleaved stereo: each piece is (seconds, Hz), 0 Hz for silence.
std::vector<float> sung_tones(const std::vector<std::pair<double, double>>& pieces) {
    std::vector<float> out;
    double phase = 0;
    for (const auto& [seconds, hz] : pieces) {
        const auto frames = static_cast<std::size_t>(seconds * kHarmRate);
        for (std::size_t i = 0; i < frames; ++i) {
            float v = 0;
            if (hz > 0) {
                phase += 2 * 3.14159265358979 * hz / kHarmRate;
                v = 0.5f * static_cast<float>(std::sin(phase) + 0.3 * std::sin(2 * phase));
            }
            out.push_back(v);
            out.push_back(v);
        }
    }
    return out;
}

double midi_of(double hz) { return 12 * std::log2(hz / 440) + 69; }

TEST(AcapHarmony, HarmonyPitchTable) {
    const std::vector<std::uint8_t> c_major{0, 2, 4, 5, 7, 9, 11};
    struct Case {
        float pitch;
        HarmonyDirection dir;
        std::optional<std::int32_t> key;
    } cases[] = {
        {62.4f, HarmonyDirection::Above, 65}, {64.0f, HarmonyDirection::Above, 67},
        {64.0f, HarmonyDirection::Below, 60}, {59.5f, HarmonyDirection::Above, 64},  // 60 + 4 = E
        {1.0f, HarmonyDirection::Below, -3},  // may go below key 0; the caller clamps
    };
    for (const Case& c : cases) EXPECT_EQ(harmony_pitch(c.pitch, c_major, c.dir), c.key) << c.pitch;
    EXPECT_FALSE(harmony_pitch(60, {}, HarmonyDirection::Above));
    const std::vector<std::uint8_t> only_c{0};
    EXPECT_FALSE(harmony_pitch(60, only_c, HarmonyDirection::Above));  // 63..67 hold no C
}

TEST(AcapHarmony, ShortRangesGiveNothing) {
    const std::vector<float> audio = sung_tones({{0.5, 220}});
    EXPECT_TRUE(segment_vocal_lines(audio, kHarmRate, 1000, 1064).empty());
    EXPECT_FALSE(segment_vocal_lines(audio, kHarmRate, 0, 90000).empty());
    EXPECT_TRUE(segment_vocal_lines(audio, kHarmRate, 22050, 22050 + 64).empty());
    EXPECT_TRUE(segment_vocal_lines(audio, kHarmRate, 90000, 99000).empty());  // clamped past the end
    const HarmonyVoice v = render_harmony_voice(audio, kHarmRate, 0, 64, [](const VocalSegment&) { return 70; });
    EXPECT_EQ(v.samples, std::vector<float>(audio.size(), 0.0f));
    EXPECT_TRUE(v.segments.empty());
}

TEST(AcapHarmony, LinesOfSteadyPitch) {
    const std::vector<float> audio = sung_tones({{0.3, 0}, {0.5, 220}, {0.5, 330}, {0.3, 0}});
    const auto segs = segment_vocal_lines(audio, kHarmRate, 0, audio.size() / 2);
    std::vector<VocalSegment> pitched;
    for (const VocalSegment& s : segs)
        if (s.pitched) pitched.push_back(s);
    ASSERT_EQ(pitched.size(), 2u);
    EXPECT_NEAR(pitched[0].pitch, midi_of(220), 0.3);
    EXPECT_NEAR(pitched[1].pitch, midi_of(330), 0.3);
    EXPECT_NEAR(pitched[0].start_frame / double(kHarmRate), 0.3, 0.06);
    EXPECT_NEAR(pitched[1].start_frame / double(kHarmRate), 0.8, 0.06);
    EXPECT_FALSE(segs.front().pitched);
    EXPECT_FALSE(segs.back().pitched);
    // Segments follow one another and stay inside the range.
    for (std::size_t i = 1; i < segs.size(); ++i) EXPECT_EQ(segs[i].start_frame, segs[i - 1].end_frame);
    EXPECT_LE(segs.back().end_frame, audio.size() / 2);
}

TEST(AcapHarmony, RenderedVoiceMovesEachLine) {
    const std::vector<float> audio = sung_tones({{0.3, 0}, {0.6, 220}, {0.3, 0}});
    int asked = 0;
    const HarmonyVoice v = render_harmony_voice(audio, kHarmRate, 0, audio.size() / 2, [&](const VocalSegment& s) {
        ++asked;
        return std::optional<std::int32_t>(static_cast<std::int32_t>(std::lround(s.pitch)) + 4);
    });
    ASSERT_EQ(v.samples.size(), audio.size());
    EXPECT_EQ(asked, 1);
    ASSERT_GE(v.segments.size(), 2u);
    // The breaths around the line borrow its shift: the one before from the
    // line after it, the one after from the line before it.
    float shift = 0;
    for (const HarmonySegment& s : v.segments)
        if (s.pitched) shift = s.shift;
    EXPECT_NEAR(shift, 57 + 4 - midi_of(220), 0.3);
    for (const HarmonySegment& s : v.segments) EXPECT_FLOAT_EQ(s.shift, shift);

    // The middle of the line sounds a major third up (C sharp 4 for A 3).
    const std::size_t a = kHarmRate * 2 * 45 / 100, b = kHarmRate * 2 * 75 / 100;
    const std::vector<float> mid(v.samples.begin() + a, v.samples.begin() + b);
    const daw::vocal::PitchCurve curve =
        daw::vocal::track_vocal_pitch(daw::vocal::downmix_to_mono(mid), static_cast<float>(kHarmRate));
    std::vector<float> hz;
    for (float f : curve.hz)
        if (f > 0) hz.push_back(f);
    ASSERT_FALSE(hz.empty());
    std::sort(hz.begin(), hz.end());
    EXPECT_NEAR(midi_of(hz[hz.size() / 2]), 61, 0.3);
    // Far from the line the voice is silent.
    for (std::size_t i = 0; i < kHarmRate * 2 / 10; ++i) ASSERT_EQ(v.samples[i], 0.0f);

    // A rule that finds nothing leaves the voice silent.
    const HarmonyVoice none =
        render_harmony_voice(audio, kHarmRate, 0, audio.size() / 2, [](const VocalSegment&) { return std::nullopt; });
    EXPECT_EQ(none.samples, std::vector<float>(audio.size(), 0.0f));
    EXPECT_TRUE(none.segments.empty());
}

TEST(AcapHarmony, MedleyRuleUsesTheSectionScale) {
    MedleyHarmonyRule rule;
    rule.rate = kHarmRate;
    rule.seconds_per_beat = 0.5;
    rule.tuning.mode = 1;
    rule.tonic = 12;  // C, any octave
    VocalSegment s{true, 64.0f, 0, kHarmRate};
    EXPECT_EQ(rule(s), 67);
    rule.direction = HarmonyDirection::Below;
    EXPECT_EQ(rule(s), 60);
    s.pitched = false;
    EXPECT_FALSE(rule(s));

    // In chord mode the pad's chord at the line's middle decides: a D minor
    // chord at beats 4..8 of the section, the line's middle at beat 5.
    rule.tuning.mode = 2;
    rule.direction = HarmonyDirection::Above;
    rule.clip_start = 8;
    rule.section_start = 4;
    for (std::uint8_t k : {50, 53, 57}) {
        daw::Note n;
        n.start = 4;
        n.len = 4;
        n.key = k;
        rule.harmony.push_back(n);
    }
    const VocalSegment line{true, 62.0f, 0, kHarmRate};  // middle 0.5 s = beat 1 of the clip = beat 5
    EXPECT_EQ(rule(line), 65);                      // F, the chord's third above D
}

TEST(AcapHarmony, ChordVoicings) {
    const auto note = [](std::uint8_t key, double start = 0, double len = 4) {
        daw::Note n;
        n.key = key;
        n.start = start;
        n.len = len;
        return n;
    };
    struct Case {
        const char* what;
        std::uint8_t tonic, minor;
        std::vector<daw::Note> notes;
        double t;
        std::vector<std::uint8_t> keys;
    } cases[] = {
        {"no notes, C major", 0, 0, {}, 0, {48, 55, 60, 64}},
        {"no notes, A minor", 9, 1, {}, 0, {45, 57, 60, 64}},
        {"C E G over F", 0, 0, {note(41), note(60), note(64), note(67)}, 1, {53, 55, 60, 64, 65}},
        {"notes that ended", 0, 0, {note(41, 0, 1)}, 2, {48, 55, 60, 64}},
    };
    for (const Case& c : cases) EXPECT_EQ(chord_voicing_at(c.tonic, c.minor, c.notes, c.t), c.keys) << c.what;
}

}  // namespace
}  // namespace tovu::medley
