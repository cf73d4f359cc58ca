#include <gtest/gtest.h>

#include "daw/project/model.h"
#include "daw/theory/clip_analysis.h"

namespace tovu::music {
namespace {

daw::Clip midi_clip_at(double start, double len, std::initializer_list<std::tuple<double, double, int>> notes) {
    daw::Clip c;
    c.start = start;
    c.len = len;
    for (const auto& [s, l, k] : notes) {
        daw::Note n;
        n.start = s;
        n.len = l;
        n.key = static_cast<std::uint8_t>(k);
        n.vel = 0.8f;
        c.notes.push_back(n);
    }
    return c;
}

daw::Track track_with(std::string kind, std::vector<daw::Clip> clips) {
    daw::Track t;
    t.instrument_kind = std::move(kind);
    t.clips = std::move(clips);
    return t;
}

TEST(ClipAnalysis, RefusesWhatItCannotRead) {
    daw::Project p;
    p.tracks.push_back(track_with("drums", {midi_clip_at(0, 4, {{0, 1, 36}})}));
    p.tracks.push_back(track_with("synth", {midi_clip_at(0, 4, {{0, 1, 60}})}));
    EXPECT_EQ(daw::project_chord_analysis(p, 0, 0), nullptr);
    EXPECT_EQ(daw::project_chord_analysis(p, 1, 1), nullptr);
    EXPECT_EQ(daw::project_chord_analysis(p, 5, 0), nullptr);
    daw::Clip audio;
    audio.audio = daw::AudioClipContent{};
    p.tracks[1].clips.push_back(audio);
    EXPECT_EQ(daw::project_chord_analysis(p, 1, 1), nullptr);
    const auto a = daw::project_chord_analysis(p, 1, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->context.empty());  // drums never join the context
}

TEST(ClipAnalysis, ContextIsRetimedToTheClip) {
    daw::Project p;
    p.tracks.push_back(track_with("synth", {midi_clip_at(8, 2, {{0, 1, 60}})}));
    p.tracks.push_back(track_with("synth", {midi_clip_at(0, 16, {{7, 3, 48}})}));
    const auto a = daw::project_chord_analysis(p, 0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->context.size(), 1u);
    EXPECT_DOUBLE_EQ(a->context[0].start, 0);
    EXPECT_DOUBLE_EQ(a->context[0].length, 2);
    EXPECT_EQ(a->clip_start, 8);
}

TEST(ClipAnalysis, MasksAndChordSource) {
    daw::Project p;
    // Melody: C held from 1, C# on 4 (a semitone above a held C), and the
    // same key on the first sixteenth of three bars.
    p.tracks.push_back(track_with("synth", {midi_clip_at(0, 16, {{1, 1, 60}, {4, 1, 61}, {8, 0.5, 72}, {12, 0.5, 72}, {0, 0.5, 72}})}));
    p.tracks.push_back(track_with("synth", {midi_clip_at(0, 16, {{0.5, 8, 48}, {0, 16, 52}, {0, 16, 55}, {4, 1, 36}, {8, 4, 43}, {12, 4, 40}})}));
    const auto a = daw::project_chord_analysis(p, 0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->doubled[0], 1);    // C over the C held from 0.5
    EXPECT_EQ(a->clashing[1], 1);   // C# against C
    EXPECT_EQ(a->repeated[2], 1);
    EXPECT_EQ(a->repeated[4], 1);
    EXPECT_EQ(a->repeated[0], 0);
    EXPECT_EQ(a->single_line, 1);
    EXPECT_EQ(a->chords_from_context, 1);  // six accompanying notes
    p.tracks[1].clips[0].notes.pop_back();
    EXPECT_EQ(daw::project_chord_analysis(p, 0, 0)->chords_from_context, 0);
}

// The fixer's masks at their edges: how far back a doubling note is seen, how
// many bar repeats make a figure, and which intervals clash.
TEST(ClipAnalysis, MaskEdges) {
    struct Case {
        int clip_key;
        double context_start, context_len;
        int context_key;
        std::uint8_t doubled, clashing;
    };
    const Case cases[] = {
        {60, 9.5, 1, 48, 1, 0},   // held from half a beat earlier: doubled
        {60, 1, 10, 48, 0, 0},    // held from nine beats earlier: not seen
        {61, 9.5, 1, 60, 0, 1},   // a semitone, half a beat of overlap
        {73, 9.5, 1, 60, 0, 1},   // an octave and a semitone
        {85, 9.5, 1, 60, 0, 0},   // two octaves and a semitone
    };
    for (const Case& k : cases) {
        daw::Project p;
        p.tracks.push_back(track_with("synth", {midi_clip_at(0, 16, {{10, 1, k.clip_key}})}));
        p.tracks.push_back(track_with("synth", {midi_clip_at(0, 16, {{k.context_start, k.context_len, k.context_key}})}));
        const auto a = daw::project_chord_analysis(p, 0, 0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->doubled[0], k.doubled) << k.clip_key << " " << k.context_start;
        EXPECT_EQ(a->clashing[0], k.clashing) << k.clip_key << " " << k.context_start;
    }
    daw::Project p;
    p.tracks.push_back(track_with("synth", {midi_clip_at(0, 16, {{0, 0.5, 60}, {4, 0.5, 60}, {9, 0.5, 62}})}));
    const auto two = daw::project_chord_analysis(p, 0, 0);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->repeated[0], 0);
    EXPECT_EQ(two->repeated[1], 0);
}

// Progressions as chord and bass tracks, one chord a bar unless a bar holds
// two; the key of the chord clip is read against the bass.
TEST(ClipAnalysis, KeyOfChordProgressions) {
    struct Chord {
        double start, len;
        int bass;
        std::vector<int> tones;
    };
    struct Case {
        const char* what;
        std::vector<Chord> chords;
        MusicKey key;
    };
    const Case cases[] = {
        {"D-minor verse Dm G C C7/Bb A",
         {{0, 4, 50, {62, 65, 69}}, {4, 4, 43, {62, 67, 71}}, {8, 2, 48, {60, 64, 67}}, {10, 2, 46, {60, 64, 67, 70}},
          {12, 4, 45, {61, 64, 69}}},
         MusicKey{1, 2}},
        {"D-minor verse, a bar each",
         {{0, 4, 50, {62, 65, 69}}, {4, 4, 43, {62, 67, 71}}, {8, 4, 48, {60, 64, 67}}, {12, 4, 46, {60, 64, 67, 70}},
          {16, 4, 45, {61, 64, 69}}},
         MusicKey{1, 2}},
        {"C F G C", {{0, 4, 48, {60, 64, 67}}, {4, 4, 41, {60, 65, 69}}, {8, 4, 43, {62, 67, 71}}, {12, 4, 48, {60, 64, 67}}},
         MusicKey{0, 0}},
        // Opens on vi: E minor holds no more of the notes than G major.
        {"Em C G D", {{0, 4, 40, {64, 67, 71}}, {4, 4, 48, {60, 64, 67}}, {8, 4, 43, {62, 67, 71}}, {12, 4, 50, {62, 66, 69}}},
         MusicKey{0, 7}},
    };
    for (const Case& k : cases) {
        double end = 0;
        for (const Chord& c : k.chords) end = std::max(end, c.start + c.len);
        daw::Clip chords = midi_clip_at(0, end, {}), bass = midi_clip_at(0, end, {});
        for (const Chord& c : k.chords) {
            for (int t : c.tones) chords.notes.push_back(midi_clip_at(0, end, {{c.start, c.len, t}}).notes[0]);
            bass.notes.push_back(midi_clip_at(0, end, {{c.start, c.len, c.bass}}).notes[0]);
        }
        daw::Project p;
        p.tracks.push_back(track_with("synth", {chords}));
        p.tracks.push_back(track_with("synth", {bass}));
        const auto a = daw::project_chord_analysis(p, 0, 0);
        ASSERT_NE(a, nullptr) << k.what;
        EXPECT_EQ(a->key, k.key) << k.what << ": read " << int(a->key.mode) << "/" << int(a->key.tonic);
        ASSERT_FALSE(a->regions.empty()) << k.what;
        EXPECT_EQ(a->regions.front().key, k.key) << k.what;
    }
}

TEST(ClipAnalysis, PartNotesOfTheProject) {
    daw::Project p;
    daw::Clip loop = midi_clip_at(0, 16, {{0, 0.5, 60}, {1, 0.5, 62}});
    loop.loop_len = 2;
    p.tracks.push_back(track_with("synth", {loop}));
    p.tracks.push_back(track_with("synth", {midi_clip_at(0, 4, {})}));
    p.tracks.push_back(track_with("drums", {midi_clip_at(0, 4, {{0, 1, 36}})}));
    daw::Track audio = track_with("audio", {midi_clip_at(0, 4, {{0, 1, 60}})});
    audio.is_audio = true;
    p.tracks.push_back(std::move(audio));
    const auto parts = daw::project_part_notes(p);
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_EQ(parts[0].notes.size(), 16u);
    EXPECT_EQ(parts[0].notes[1].start, 2);  // all repeats of the first note first
    EXPECT_EQ(parts[1].drum, 1);
}

}  // namespace
}  // namespace tovu::music
