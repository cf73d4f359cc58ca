#include <gtest/gtest.h>

#include <cmath>

#include "music/voicing.h"
#include "songan/beat_grid.h"
#include "songan/transcription.h"

namespace tovu::songan {
namespace {

using music::SungNote;

std::vector<SungNote> tones(int count, double spacing, double length = 0.4) {
    std::vector<SungNote> out;
    for (int i = 0; i < count; ++i)
        out.push_back({1.0 + i * spacing, 1.0 + i * spacing + length, 60.0 + (i % 5), 0.8f});
    return out;
}

TEST(BeatGridTranscription, FewNotesAndHints) {
    EXPECT_FALSE(beat_grid_from_notes(tones(3, 1.0), 0, 10, 0).has_value());
    for (int n : {4, 5}) {
        auto g = beat_grid_from_notes(tones(n, 1.0), 0, 10, 0);
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->tempo, 120.0);
        EXPECT_EQ(g->tempo_estimated, 1);
    }
    auto hinted = beat_grid_from_notes(tones(8, 0.5), 0, 10, 96);
    ASSERT_TRUE(hinted.has_value());
    EXPECT_EQ(hinted->tempo, 96.0);
    EXPECT_EQ(hinted->tempo_estimated, 0);
    // An absurd tempo hint from the caller would spread the notes over
    // billions of bars; the skeleton stops at 4,096 of them.
    auto absurd = beat_grid_from_notes(tones(8, 0.5), 0, 10, 1e12);
    ASSERT_TRUE(absurd.has_value());
    EXPECT_EQ(absurd->chords.size(), 4096u);
}

TEST(BeatGridTranscription, TempoOfARegularPulse) {
    // Notes every 0.5 s (120 BPM), and every 0.6 s (100 BPM).
    for (double period : {0.5, 0.6}) {
        const double tempo = estimate_tempo_from_notes(tones(32, period, 0.2));
        EXPECT_NEAR(tempo, 60.0 / period, 60.0 / period * 0.04) << period;
        EXPECT_GE(tempo, 67.9);
        EXPECT_LE(tempo, 185.4);
        EXPECT_NEAR(tempo * 10, std::round(tempo * 10), 1e-9);
    }
}

// The envelope reaches the latest onset however late it comes: a pulse
// that starts an hour in still gives its own tempo.
TEST(BeatGridTranscription, TempoOfALatePulse) {
    std::vector<SungNote> late;
    for (int i = 0; i < 32; ++i) late.push_back({3700.0 + i * 0.5, 3700.2 + i * 0.5, 60.0 + (i % 5), 0.8f});
    EXPECT_NEAR(estimate_tempo_from_notes(late), 120.0, 120.0 * 0.04);
}

TEST(BeatGridTranscription, OriginIsTheLastDownbeatBeforeTheFirstNote) {
    EXPECT_EQ(estimate_grid_origin({}, 120), 0.0);
    const auto notes = tones(16, 0.5, 0.4);
    const double origin = estimate_grid_origin(notes, 120);
    EXPECT_LE(origin, notes.front().start + 0.06 + 1e-9);
    EXPECT_GT(origin, notes.front().start + 0.06 - 2.0 - 1e-9);
    // The origin sits on the half-beat grid of the onsets.
    const double phase = std::fmod(notes.front().start - origin, 0.25);
    EXPECT_TRUE(phase < 1e-6 || 0.25 - phase < 1e-6) << phase;
}

TEST(BeatGridTranscription, NotesOnTheGrid) {
    // 0.26 and 0.3 beats both land on 0.25: the longer survives.
    std::vector<SungNote> sung = {{0.13, 0.4, 60, 0.8f}, {0.15, 1.2, 62, 0.8f}, {1.0, 1.05, 64, 0.7f}};
    const auto grid = notes_on_beat_grid(sung, 120, 0);
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[0].start, 0.25);
    EXPECT_EQ(grid[0].key, 62);
    // Overlaps are cut at the next start: 0.25 + 2.25 beats would run past 2.
    EXPECT_EQ(grid[0].length, 1.75);
    EXPECT_EQ(grid[1].start, 2.0);
    EXPECT_EQ(grid[1].length, 0.25);  // never shorter than a quarter beat
    EXPECT_NEAR(grid[1].weight, 0.7, 1e-6);
}

music::FittedChord chord(const char* label) {
    music::FittedChord c;
    c.label = label;
    return c;
}

TEST(BeatGridTranscription, ProgressionSummaries) {
    auto chart = [](std::initializer_list<const char*> labels) {
        std::vector<music::FittedChord> out;
        for (const char* l : labels) out.push_back(chord(l));
        return out;
    };
    EXPECT_EQ(progression_summary(chart({"I", "V", "vi", "IV", "I", "V", "vi", "IV"}), 0, 8), "I V vi IV");
    EXPECT_EQ(progression_summary(chart({"I", "I", "V", "V"}), 0, 4), "I V");
    EXPECT_EQ(progression_summary(chart({"I", "I", "I", "I"}), 0, 4), "");
    EXPECT_EQ(progression_summary(chart({"I"}), 0, 1), "");
    EXPECT_EQ(progression_summary(chart({"I", "V", "I", "V", "I"}), 0, 5), "I V");
    EXPECT_EQ(progression_summary(chart({"I", "V"}), 5, 4), "");
}

TEST(BeatGridTranscription, SkeletonWithoutSections) {
    // A short phrase: no report sections, so intro, verse and outro.
    std::vector<SungNote> sung;
    for (int i = 0; i < 8; ++i) sung.push_back({0.5 * i, 0.5 * i + 0.4, 60.0 + (i % 3) * 2, 0.8f});
    const auto t = summarise_transcription(5, sung, 0, 120, false, 0);
    ASSERT_EQ(t.section_names, (std::vector<std::string>{"intro", "verse", "outro"}));
    EXPECT_EQ(t.sections[0].bars, 4u);
    EXPECT_EQ(t.sections[0].energy, 0.35);
    EXPECT_EQ(t.sections[1].energy, 0.6);
    EXPECT_EQ(t.sections[2].energy, 0.3);
    EXPECT_EQ(t.intro_bars, 4u);
    EXPECT_EQ(t.first_note_time, 0.0);
    EXPECT_EQ(t.report.parts.size(), 1u);
    EXPECT_EQ(t.report.parts[0].first, "Acapella");
    EXPECT_EQ(t.chords.size(), t.sections[1].bars);
    const auto none = summarise_transcription(5, {}, 0, 120, true, 0);
    EXPECT_TRUE(std::isinf(none.first_note_time));
    EXPECT_EQ(none.sections[1].energy, 0.4);  // silent verse
}

}  // namespace
}  // namespace tovu::songan

namespace tovu::songan {
namespace {

// Sine tones, each `length` seconds with a gap of silence after it, as
// interleaved stereo.
std::vector<float> sung_tones(std::initializer_list<std::pair<double, float>> midi_and_level, double length,
                              double gap, std::uint32_t rate) {
    std::vector<float> out;
    for (const auto& [midi, level] : midi_and_level) {
        const double hz = 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
        const std::size_t n = static_cast<std::size_t>(length * rate);
        for (std::size_t i = 0; i < n; ++i) {
            const float s = level * static_cast<float>(std::sin(2.0 * 3.14159265358979 * hz * i / rate));
            out.push_back(s);
            out.push_back(s);
        }
        out.resize(out.size() + 2 * static_cast<std::size_t>(gap * rate), 0.0f);
    }
    return out;
}

TEST(SungNotes, SilenceGivesNothing) {
    for (const std::vector<float>& audio : {std::vector<float>{}, std::vector<float>(2 * 22050, 0.0f)}) {
        const SungTranscription t = transcribe_sung_notes(audio, 22050);
        EXPECT_TRUE(t.notes.empty());
        EXPECT_EQ(t.tuning_cents, 0.0);
    }
}

// Notes that all sit 30 cents sharp give a tuning offset of 30 cents and
// pitches on whole numbers; the loudest note has velocity 0.95 and one at
// half its level 0.7.
TEST(SungNotes, CommonTuningOffsetAndVelocities) {
    const std::uint32_t rate = 22050;
    const std::vector<float> audio =
        sung_tones({{57.3, 0.5f}, {60.3, 0.25f}, {64.3, 0.5f}, {62.3, 0.5f}}, 0.5, 0.25, rate);
    const SungTranscription t = transcribe_sung_notes(audio, rate);
    ASSERT_EQ(t.notes.size(), 4u);
    EXPECT_NEAR(t.tuning_cents, 30.0, 3.0);
    const double want[] = {57, 60, 64, 62};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(t.notes[i].pitch, want[i], 0.05) << i;
        EXPECT_NEAR(t.notes[i].start, 0.75 * static_cast<double>(i), 0.06) << i;
    }
    EXPECT_NEAR(t.notes[0].velocity, 0.95f, 0.01f);
    EXPECT_NEAR(t.notes[1].velocity, 0.7f, 0.02f);
    const SungTranscription one = transcribe_sung_notes(sung_tones({{69.0, 0.1f}}, 0.6, 0.2, rate), rate);
    ASSERT_EQ(one.notes.size(), 1u);
    EXPECT_FLOAT_EQ(one.notes[0].velocity, 0.95f);
    EXPECT_NEAR(one.notes[0].pitch, 69.0, 0.05);
}

}  // namespace
}  // namespace tovu::songan
