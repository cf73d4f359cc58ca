#include <gtest/gtest.h>

#include "songan/bar_features.h"
#include "songan/note_feel.h"
#include "songan/report_fill.h"
#include "songan/song_report.h"

namespace tovu::songan {
namespace {

using music::TheoryNote;

TheoryNote nt(double start, double length, std::uint8_t key, double weight = 0.8) {
    return TheoryNote{start, length, weight, key};
}

ReportPart part(const char* name, music::PartRole role, std::vector<TheoryNote> notes) {
    return ReportPart{name, "sound", std::move(notes), role};
}

TEST(BarFeatures, HeldChordAndLoneMelody) {
    // A chord held across a bar line: the second bar has no onsets but a
    // range, an active part and a tension, so its energy is not 0.
    auto chords = part("pad", music::kRolePad, {nt(0, 8, 60), nt(0, 8, 64), nt(0, 8, 67)});
    auto drums = part("drums", music::kRoleDrums, {nt(0, 0.25, 36), nt(1, 0.25, 38, 0.0)});
    auto f = bar_features({chords, drums}, 2, 0, 0);
    ASSERT_EQ(f.energy.size(), 2u);
    EXPECT_GT(f.energy[1], 0.0);
    EXPECT_EQ(f.drums[0], 1.0);
    EXPECT_EQ(f.drum_hits[0], 2.0);  // a weight-0 hit still counts
    EXPECT_EQ(f.drums[1], 0.0);
    // The same held note as a lone melody gives the second bar no energy.
    auto lone = bar_features({part("lead", music::kRoleLead, {nt(0, 8, 72)})}, 2, 0, 0);
    EXPECT_EQ(lone.energy[1], 0.0);
    EXPECT_EQ(lone.energy[0], 1.0);
    EXPECT_TRUE(bar_features({}, 0, 0, 0).energy.empty());
}

TEST(BarFeatures, TritoneIsTenseAndNinthIsNot) {
    auto tritone = bar_features({part("a", music::kRoleChords, {nt(0, 4, 60), nt(0, 4, 66)})}, 1, 0, 0);
    auto ninth = bar_features({part("a", music::kRoleChords, {nt(0, 4, 60), nt(0, 4, 73)})}, 1, 0, 0);
    // Tritone: m = 1; F# is out of C major for half the duration; C is on
    // the triad for half.
    EXPECT_NEAR(tritone.tension[0], std::min(1.0, 0.2 * 0.5 + 0.9 * 0.5 + 0.7), 1e-9);
    // 13 semitones never counts as a clash; C# is out of key.
    EXPECT_NEAR(ninth.tension[0], 0.2 * 0.5 + 0.9 * 0.5, 1e-9);
}

TEST(BarFeatures, NoteJustBeforeABarLineBelongsToTheNextBar) {
    auto f = bar_features({part("d", music::kRoleDrums, {nt(4 - 5e-7, 0.1, 36)})}, 2, 0, 0);
    EXPECT_EQ(f.drum_hits[0], 0.0);
    EXPECT_EQ(f.drum_hits[1], 1.0);
}

TEST(BestFittingDegree, PicksTriadsAndKeepsLowerOnTies) {
    std::array<double, 12> g{};
    g[7] = g[11] = g[2] = 1;  // G major triad
    EXPECT_EQ(best_fitting_degree(g, 0, 0), 4u);
    std::array<double, 12> none{};
    EXPECT_EQ(best_fitting_degree(none, 0, 0), 0u);
    // C major chords in A minor are degree 2.
    std::array<double, 12> c{};
    c[0] = c[4] = c[7] = 1;
    EXPECT_EQ(best_fitting_degree(c, 1, 9), 2u);
}

TEST(SongReport, ShortSongsAndEmptyInput) {
    auto lead = part("lead", music::kRoleLead, {nt(0, 1, 60), nt(1, 1, 62), nt(2, 1, 64)});
    auto zero = song_report({lead}, 0, 0, 0);
    ASSERT_EQ(zero.parts.size(), 1u);
    EXPECT_EQ(zero.parts[0].first, "lead");
    EXPECT_EQ(zero.bars, 0u);
    EXPECT_TRUE(zero.bar_energy.empty());
    auto short_song = song_report({lead}, 4, 0, 0);
    EXPECT_EQ(short_song.bar_energy.size(), 4u);
    EXPECT_TRUE(short_song.sections.empty());
    EXPECT_TRUE(short_song.mood.empty());
}

TEST(SongReport, SwingSyncopationAndHalfTime) {
    std::vector<TheoryNote> seven, eight;
    for (int i = 0; i < 7; ++i) seven.push_back(nt(i + 0.5, 0.25, 60));
    for (int i = 0; i < 8; ++i) eight.push_back(nt(i + 2.0 / 3.0, 0.25, 60));
    EXPECT_EQ(song_report({part("a", music::kRoleChords, seven)}, 2, 0, 0).swing, 0.0);
    EXPECT_NEAR(song_report({part("a", music::kRoleChords, eight)}, 2, 0, 0).swing, 1.0, 1e-9);
    // Every note starts off the beat and holds over the next one.
    auto sync = song_report({part("a", music::kRoleChords, {nt(0.5, 1, 60), nt(2, 1, 62)})}, 1, 0, 0);
    EXPECT_DOUBLE_EQ(sync.syncopation, 0.5);
    std::vector<TheoryNote> snare;
    for (int b = 0; b < 4; ++b) snare.push_back(nt(4 * b + 2, 0.25, 38));
    EXPECT_TRUE(song_report({part("d", music::kRoleDrums, snare)}, 4, 0, 0).half_time);
    snare.push_back(nt(1, 0.25, 38));
    snare.push_back(nt(3, 0.25, 38));
    snare.push_back(nt(5, 0.25, 38));
    EXPECT_FALSE(song_report({part("d", music::kRoleDrums, snare)}, 4, 0, 0).half_time);
}

std::vector<TheoryNote> riff(double at) {
    return {nt(at, 0.5, 72), nt(at + 0.5, 0.5, 74), nt(at + 1, 1, 76), nt(at + 2, 1, 79), nt(at + 3, 1, 76)};
}

TEST(SongReport, HookIsTheRepeatedMotif) {
    std::vector<TheoryNote> notes;
    for (int b = 0; b < 8; ++b)
        for (auto n : riff(4.0 * b)) {
            if (b % 2 == 1) n.key = static_cast<std::uint8_t>(n.key + (b == 3 ? 2 : 0));
            notes.push_back(n);
        }
    auto r = song_report({part("lead", music::kRoleLead, notes)}, 8, 0, 0);
    EXPECT_EQ(r.hook_part, "lead");
    EXPECT_GE(r.hook_repeats, 2u);
    ASSERT_FALSE(r.hook_notes.empty());
    EXPECT_EQ(r.hook_notes[0].start, 0.0);
    // Five notes are not enough for a hook.
    auto few = song_report({part("lead", music::kRoleLead, riff(0))}, 8, 0, 0);
    EXPECT_TRUE(few.hook_part.empty());
    EXPECT_EQ(few.hook_repeats, 0u);
}

// A verse/chorus song: quiet verses of one figure, loud choruses with drums.
std::vector<ReportPart> verse_chorus_song(int bars) {
    std::vector<TheoryNote> lead, drums, bass;
    for (int b = 0; b < bars; ++b) {
        const bool chorus = (b / 8) % 2 == 1;
        const double s = 4.0 * b;
        if (chorus) {
            for (int k = 0; k < 8; ++k) lead.push_back(nt(s + 0.5 * k, 0.5, static_cast<std::uint8_t>(79 + k % 3), 1.0));
            for (int k = 0; k < 8; ++k) drums.push_back(nt(s + 0.5 * k, 0.25, k % 2 ? 42 : 36, 1.0));
            bass.push_back(nt(s, 4, 36, 1.0));
        } else {
            lead.push_back(nt(s, 2, 64, 0.4));
            lead.push_back(nt(s + 2, 2, 62, 0.4));
        }
    }
    return {part("lead", music::kRoleLead, lead), part("drums", music::kRoleDrums, drums),
            part("bass", music::kRoleBass, bass)};
}

TEST(SongReport, SectionsLabelsAndTexts) {
    auto r = song_report(verse_chorus_song(32), 32, 0, 0);
    EXPECT_EQ(r.bars, 32u);
    ASSERT_EQ(r.sections.size(), 4u);
    // The quiet figure opens as an intro (its group returns, but it is a quiet
    // start before drums); its return between choruses is a break.
    EXPECT_EQ(r.section_names, (std::vector<std::string>{"intro", "chorus", "break", "chorus"}));
    EXPECT_EQ(r.section_letters, (std::vector<char32_t>{U'A', U'B', U'A', U'B'}));
    EXPECT_DOUBLE_EQ(r.sections[1].energy, 1.0);
    EXPECT_LT(r.sections[0].energy, r.sections[1].energy);
    EXPECT_EQ(r.section_feel.size(), 4u);
    EXPECT_NEAR(r.section_feel[1].second, 0.95f, 1e-6);
    EXPECT_FALSE(r.story.empty());
    EXPECT_FALSE(r.arc.empty());
    EXPECT_EQ(r.mood.rfind("A ", 0) == 0 || r.mood.rfind("Rising", 0) == 0 || r.mood.rfind("Everything", 0) == 0,
              true);
    // Sections never grow past 16 bars.
    auto flat = song_report({part("pad", music::kRolePad, {nt(0, 72, 60)})}, 18, 0, 0);
    for (const auto& s : flat.sections) EXPECT_LE(s.bars, 16u);
}

TEST(NoteFeel, EmptySectionsAndCadences) {
    music::SectionStats s;
    s.start_bar = 0;
    s.bars = 2;
    s.energy = 1;
    std::vector<ReportPart> none;
    std::vector<double> tension(2, 0.0);
    NoteFeelSetup major{&none, 0, 0, 1.0, &tension};
    auto f = section_feel_of_notes(major, s);
    EXPECT_FALSE(f.minor);
    EXPECT_NEAR(f.valence, 0.2f + 0.06f, 1e-6);
    EXPECT_NEAR(f.arousal, 0.95f, 1e-6);
    NoteFeelSetup minor{&none, 1, 9, 1.0, &tension};
    EXPECT_TRUE(section_feel_of_notes(minor, s).minor);
    // G then C in C major: an authentic cadence lifts the valence by 0.1.
    std::vector<ReportPart> cadence = {
        part("pad", music::kRolePad, {nt(0, 4, 67), nt(0, 4, 71), nt(0, 4, 74), nt(4, 4, 60), nt(4, 4, 64), nt(4, 4, 67)})};
    std::vector<ReportPart> reversed = {
        part("pad", music::kRolePad, {nt(0, 4, 60), nt(0, 4, 64), nt(0, 4, 67), nt(4, 4, 67), nt(4, 4, 71), nt(4, 4, 74)})};
    NoteFeelSetup a{&cadence, 0, 0, 1.0, &tension}, b{&reversed, 0, 0, 1.0, &tension};
    EXPECT_NEAR(section_feel_of_notes(a, s).valence - section_feel_of_notes(b, s).valence, 0.15f, 0.02f);
}

}  // namespace
}  // namespace tovu::songan
