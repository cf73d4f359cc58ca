// Vocoder carriers: the chord walk under a line, the effect, level and the
// modulator route.
#include <gtest/gtest.h>

#include <vector>

#include "medley/acap_vocoder.h"

namespace tovu::medley {
namespace {

daw::Note held_note(std::uint8_t key, double start, double len) {
    daw::Note n;
    n.key = key;
    n.start = start;
    n.len = len;
    return n;
}

VocalPlanSection section_at(double start) {
    VocalPlanSection s;
    s.name = "verse";
    s.start = start;
    s.end = start + 16;
    return s;
}

TEST(AcapVocoder, AChordThatHoldsIsOneNotePerKey) {
    const daw::Clip clip = vocoder_chord_clip(16, 24, section_at(16));
    EXPECT_EQ(clip.name, "vocoder chords");
    EXPECT_DOUBLE_EQ(clip.start, 15.9);
    EXPECT_NEAR(clip.len, 8.35, 1e-12);
    ASSERT_EQ(clip.notes.size(), 4u);  // the key's triad over its bass
    const std::uint8_t keys[] = {48, 55, 60, 64};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(clip.notes[i].key, keys[i]);
        EXPECT_DOUBLE_EQ(clip.notes[i].start, 0);
        EXPECT_NEAR(clip.notes[i].len, 8.35, 1e-12);
        EXPECT_FLOAT_EQ(clip.notes[i].vel, 0.8f);
    }
}

TEST(AcapVocoder, ChordChangesOnTheBeatWalk) {
    VocalPlanSection s = section_at(16);
    // C major for four beats, then F major past the clip's end (section beats).
    s.harmony = {held_note(48, 0, 4), held_note(52, 0, 4), held_note(55, 0, 4), held_note(53, 4, 5), held_note(57, 4, 5), held_note(60, 4, 5)};
    const daw::Clip clip = vocoder_chord_clip(16, 24, s);
    ASSERT_EQ(clip.notes.size(), 8u);
    // The walk 15.9, 16.15, 17, ... 20 meets F at 20: the C chord lasts 4.1.
    EXPECT_NEAR(clip.notes[0].len, 4.1, 1e-12);
    EXPECT_NEAR(clip.notes[4].start, 4.1, 1e-12);
    EXPECT_NEAR(clip.notes[4].len, 24.25 - 20, 1e-12);
    std::vector<int> f_keys;
    for (std::size_t i = 4; i < 8; ++i) f_keys.push_back(clip.notes[i].key);
    EXPECT_EQ(f_keys, (std::vector<int>{53, 57, 60, 65}));  // F bass, then C, F, A spread

    // A chord that arrives just before the clip's end still lasts 0.1.
    VocalPlanSection late = section_at(0);
    late.harmony = {held_note(53, 7.5, 1), held_note(57, 7.5, 1), held_note(60, 7.5, 1)};
    const daw::Clip tail = vocoder_chord_clip(0, 7.8, late);  // ends at 8.05; F arrives at 8
    ASSERT_FALSE(tail.notes.empty());
    EXPECT_NEAR(tail.notes.back().len, 0.1, 1e-12);
    EXPECT_GT(tail.notes.back().start + tail.notes.back().len, tail.len);
}

TEST(AcapVocoder, CarrierGetsClipsEffectLevelAndRoute) {
    const auto make_project = [] {
        daw::Project p = daw::project_new();
        for (const char* name : {"Drums", "Vocoder in", "Vocoder · Lead"})
            p.tracks.push_back(daw::track_new(name, false, 0, nullptr));
        p.tracks[2].level = 0.3f;
        return p;
    };
    const std::vector<VocalPlanSection> sections{section_at(0), section_at(16)};
    const std::vector<VocoderSpan> spans{{1, 16, 24, 0}, {0, 4, 8, 0}, {1, 20, 22, 1}};

    daw::Project p = make_project();
    add_vocoder_chords(p, {{0, 2}}, {{{0, 1, 0}, 1}}, spans, sections, 44100);
    ASSERT_EQ(p.tracks[2].clips.size(), 2u);
    EXPECT_DOUBLE_EQ(p.tracks[2].clips[0].start, 15.9);
    EXPECT_DOUBLE_EQ(p.tracks[2].clips[1].start, 3.9);
    ASSERT_EQ(p.tracks[2].effects.size(), 1u);
    EXPECT_EQ(p.tracks[2].effects[0].name, "Vocoder");
    EXPECT_FLOAT_EQ(daw::param_value_by_name(p.tracks[2].effects[0].params, "hiss"), 0.35f);
    EXPECT_FLOAT_EQ(p.tracks[2].level, 0.8f);
    ASSERT_EQ(p.routes.size(), 1u);
    EXPECT_EQ(p.routes[0].kind, daw::RouteKind::Mod);
    EXPECT_EQ(p.routes[0].from, 1u);
    EXPECT_EQ(p.routes[0].to, 2u);
    EXPECT_FLOAT_EQ(p.routes[0].amount, 1.0f);
    EXPECT_TRUE(p.routes[0].keys.empty());

    // Without a "Vocoder in" layer the carrier is left alone.
    daw::Project q = make_project();
    add_vocoder_chords(q, {{0, 2}}, {{{0, 2, 0}, 1}}, spans, sections, 44100);
    EXPECT_TRUE(q.tracks[2].clips.empty());
    EXPECT_TRUE(q.tracks[2].effects.empty());
    EXPECT_FLOAT_EQ(q.tracks[2].level, 0.3f);
    EXPECT_TRUE(q.routes.empty());

    // A route back from the carrier to the input: no loop is closed.
    daw::Project r = make_project();
    daw::Route back;
    back.kind = daw::RouteKind::Send;
    back.from = 2;
    back.to = 1;
    r.routes.push_back(back);
    add_vocoder_chords(r, {{0, 2}}, {{{0, 1, 0}, 1}}, spans, sections, 44100);
    EXPECT_EQ(r.routes.size(), 1u);
    EXPECT_EQ(r.tracks[2].clips.size(), 2u);
    EXPECT_EQ(r.tracks[2].effects.size(), 1u);
}

}  // namespace
}  // namespace tovu::medley
