/*
 * Checks the planner that turns an order of phrases into medley sections with parts, energy and
 * transitions. The first tests cover the small decisions: role, length, sound name and
 * transposition. The later ones build synthetic phrases with song_phrase and run the whole plan,
 * once without mashing and then with layers, a breakdown and transitions. The plan depends on a
 * seed, so the tests compare two equal runs and check rules that must hold in each section rather
 * than exact layers.
 */
#include <gtest/gtest.h>

#include "medley/medley_planner.h"

using namespace tovu;
using namespace tovu::medley;

namespace {

daw::Note plan_note(double start, double len, int key) {
    daw::Note n;
    n.start = start;
    n.len = len;
    n.key = static_cast<std::uint8_t>(key);
    return n;
}

// A phrase with a melody, chords and bass in C major, 16 beats long.
Phrase song_phrase(std::string source, int offset) {
    Phrase p;
    p.source = std::move(source);
    p.length = 16;
    // Keeps phrases with different offsets apart by fingerprint.
    p.fingerprint = 77 + offset;
    std::vector<daw::Note> melody, chords, bass, drums;
    // Keys stay within 72 to 78 and the offset shifts the pattern: offset 0 starts 72, 74, 76, 78,
    // 73, while offset 1 starts 73, 75, 77, 72.
    for (int i = 0; i < 16; ++i) melody.push_back(plan_note(i, 0.9, 72 + (i * 2 + offset) % 7));
    for (int i = 0; i < 4; ++i)
        for (int k : {60, 64, 67}) chords.push_back(plan_note(4 * i, 4, k));
    for (int i = 0; i < 8; ++i) bass.push_back(plan_note(2 * i, 1.5, 36 + (i % 2) * 7));
    for (int i = 0; i < 16; ++i) drums.push_back(plan_note(i, 0.25, i % 2 ? 38 : 36));
    // The order matters: the tests expect the lead at index 0 and the drums at index 3 of a
    // section.
    p.parts = {{PhraseRole::Melody, 0, melody}, {PhraseRole::Chords, 0, chords}, {PhraseRole::Bass, 0, bass},
               {PhraseRole::Drums, 0, drums}};
    return p;
}

}  // namespace

TEST(MedleyPlanner, RolesLengthsAndSounds) {
    // The note length decides: chords held for 2 beats are a pad, half-beat ones a stab.
    EXPECT_EQ(classify_medley_role(PhraseRole::Chords, {plan_note(0, 2, 60)}, 4), MedleyRole::Pad);
    EXPECT_EQ(classify_medley_role(PhraseRole::Chords, {plan_note(0, 0.5, 60)}, 4), MedleyRole::Stab);
    std::vector<daw::Note> fast;
    // Twelve short notes in 4 beats over three keys are dense enough for an arp. An empty melody
    // falls back to lead.
    for (int i = 0; i < 12; ++i) fast.push_back(plan_note(i * 0.25, 0.2, 60 + i % 3));
    EXPECT_EQ(classify_medley_role(PhraseRole::Melody, fast, 4), MedleyRole::Arp);
    EXPECT_EQ(classify_medley_role(PhraseRole::Melody, {}, 4), MedleyRole::Lead);
    // Lengths snap to powers of two in bars, and nearness is judged by ratio: 24 beats are 6 bars,
    // and 8/6 is a smaller step than 6/4, so the result is 32 beats.
    EXPECT_EQ(snap_phrase_length(24), 32);
    EXPECT_EQ(snap_phrase_length(12), 16);
    EXPECT_EQ(snap_phrase_length(4 * std::sqrt(8.0)), 16);  // exactly between 2 and 4 bars: the longer
    EXPECT_EQ(medley_sound_name(MedleyRole::Bass, 0.7, false, "dubstep", 3), "wobble bass");
    // The genre match is case-sensitive, so the capital letter loses the dubstep sound.
    EXPECT_EQ(medley_sound_name(MedleyRole::Bass, 0.7, false, "Dubstep", 3), "rolling bass");
    EXPECT_EQ(medley_sound_name(MedleyRole::Stab, 0.2, false, "pop", 3), "organ");
    // Only the last argument differs from the call above, 4 against 3, and it alone changes the
    // sound picked.
    EXPECT_EQ(medley_sound_name(MedleyRole::Stab, 0.2, false, "pop", 4), "stab chord");
    EXPECT_EQ(medley_sound_name(MedleyRole::Pad, 0.2, true, "pop", 0), "dark pad");
}

// With no notes to judge by, a wanted move of one semitone is kept and a larger one falls back to
// 0. In the last case, moving 60, 65 and 71 by -5 gives 55, 60 and 66, which all lie in G major,
// while an unmoved 65 would not.
TEST(MedleyPlanner, TranspositionWithoutNotesPrefersSmallMoves) {
    EXPECT_EQ(choose_transposition({}, 1, 0, false, {}, -6, 5), 1);
    EXPECT_EQ(choose_transposition({}, -1, 0, false, {}, -6, 5), -1);
    EXPECT_EQ(choose_transposition({}, 4, 0, false, {}, -6, 5), 0);
    EXPECT_EQ(choose_transposition({}, 9, 0, false, {}, -6, 5), 0);  // clamped to 5, still too far
    // C major notes into G major: the move that keeps them in the scale.
    EXPECT_EQ(choose_transposition({plan_note(0, 1, 60), plan_note(1, 1, 65), plan_note(2, 1, 71)}, 0, 7, false, {}, -6, 5), -5);
}

TEST(MedleyPlanner, NoMashKeepsOwnPartsInOrder) {
    const std::vector<Phrase> phrases{song_phrase("a", 0), song_phrase("b", 1), song_phrase("c", 2)};
    // Phrase 1 is used twice, so the checks also cover a phrase that returns later in the medley.
    const auto plan = plan_medley_default(phrases, {0, 1, 2, 1}, "rise", 0, 0, 0, 5, 0, false);
    ASSERT_EQ(plan.sections.size(), 4u);
    EXPECT_EQ(plan.arc, "rise");
    EXPECT_FALSE(plan.breakdown);
    std::uint64_t leads = 0;
    for (const MedleySection& s : plan.sections) {
        ASSERT_EQ(s.parts.size(), 4u);
        EXPECT_TRUE(s.parts[0].main);
        EXPECT_EQ(s.parts[0].role, MedleyRole::Lead);
        // The ordinal counts leads across the whole plan, so the four sections get 0, 1, 2 and 3
        // even though a phrase repeats.
        EXPECT_EQ(s.parts[0].ordinal, leads++);
        for (std::size_t i = 1; i < 4; ++i) {
            EXPECT_FALSE(s.parts[i].main);
            EXPECT_EQ(s.parts[i].phrase, s.phrase);
        }
        EXPECT_EQ(s.parts[3].role, MedleyRole::Drums);
        // Transposing a drum part would swap its instruments.
        EXPECT_EQ(s.parts[3].transpose, 0);
        EXPECT_EQ(s.beats, 16);
        EXPECT_EQ(s.transition, 0);
    }
    EXPECT_EQ(plan.sections[0].key_move, "home");
}

TEST(MedleyPlanner, MashLayersBreakdownAndTransitions) {
    std::vector<Phrase> phrases;
    // Six different melodies come from only three sources, so each source name appears twice.
    for (int i = 0; i < 6; ++i) phrases.push_back(song_phrase("s" + std::to_string(i % 3), i));
    const std::vector<std::size_t> order{0, 1, 2, 3, 4, 5};
    const auto a = plan_medley_default(phrases, order, "rise", 0, 0.6, 0.5, 11, 0, false);
    const auto b = plan_medley_default(phrases, order, "rise", 0, 0.6, 0.5, 11, 0, false);
    ASSERT_EQ(a.sections.size(), 6u);
    // The same seed gives the same plan.
    for (std::size_t s = 0; s < 6; ++s) {
        // Equal sizes are asserted first because the inner loop indexes both plans with the same
        // p.
        ASSERT_EQ(a.sections[s].parts.size(), b.sections[s].parts.size());
        for (std::size_t p = 0; p < a.sections[s].parts.size(); ++p)
            EXPECT_EQ(a.sections[s].parts[p].instrument, b.sections[s].parts[p].instrument);
    }
    // Rise ends near 0.8, then 1.0: the section before the last drop breaks down.
    ASSERT_TRUE(a.breakdown);
    EXPECT_EQ(*a.breakdown, 4u);
    EXPECT_DOUBLE_EQ(a.sections[4].energy, 0.3);
    EXPECT_EQ(a.sections[4].transition, 1);
    EXPECT_EQ(a.notes.front(), "a breakdown before the last drop");
    // Nothing follows the last section, so it has no transition to make.
    EXPECT_EQ(a.sections.back().transition, 0);
    for (const MedleySection& s : a.sections) {
        // One part per role at most when layering.
        std::vector<MedleyRole> roles;
        for (const MedleyPart& p : s.parts) {
            EXPECT_EQ(std::count(roles.begin(), roles.end(), p.role), 0) << int(p.role);
            roles.push_back(p.role);
        }
    }
    // Five sections are too few for a breakdown here, where six had one.
    const auto five = plan_medley_default(phrases, {0, 1, 2, 3, 4}, "rise", 0, 0.6, 0, 11, 0, false);
    EXPECT_FALSE(five.breakdown);
    // Even with the transition amount at 1.0, a lone section gets none, as it is also the last.
    const auto one = plan_medley_default(phrases, {2}, "rise", 0, 0.6, 1.0, 11, 0, false);
    EXPECT_EQ(one.sections[0].transition, 0);
}
