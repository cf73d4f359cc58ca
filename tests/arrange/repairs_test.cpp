/*
 * Checks the edits that tidy clips and projects: baking loops into plain notes, writing corrected
 * notes back, reading section tags, naming parts and gluing neighbouring clips. Baking, write-back
 * and naming change the object passed in, so the tests inspect it after the call. Gluing instead
 * returns an optional clip list, which is empty when nothing could be joined. Note starts count
 * from the start of their clip, which is why baking and gluing have to shift them.
 */
#include <gtest/gtest.h>

#include "arrange/clip_glue.h"
#include "arrange/clip_names.h"
#include "arrange/clip_slices.h"
#include "arrange/fix_passes.h"
#include "arrange/loop_bake.h"
#include "arrange/section_tags.h"

namespace tovu::arrange {
namespace {

daw::Note nt(double start, double len, std::uint8_t key = 60, float vel = 0.8f) {
    daw::Note n;
    n.start = start;
    n.len = len;
    n.key = key;
    n.vel = vel;
    return n;
}

// The clip starts at beat 0. Notes may lie beyond the loop on purpose, to show that baking
// discards them.
daw::Clip looping(double len, double loop, std::vector<daw::Note> notes) {
    daw::Clip c = daw::clip_new("c", 0, len);
    c.loop_len = loop;
    c.notes = std::move(notes);
    return c;
}

std::vector<double> starts_of(const daw::Clip& c) {
    std::vector<double> s;
    for (const daw::Note& n : c.notes) s.push_back(n.start);
    return s;
}

TEST(LoopBake, PassesUpToTheClipEnd) {
    // A clip of 16 beats holds four passes of 4, so two notes become eight. The loop length is
    // then cleared, or the baked notes would be looped again.
    daw::Clip a = looping(16, 4, {nt(0, 1), nt(2, 1)});
    bake_clip_loop(a);
    EXPECT_EQ(starts_of(a), (std::vector<double>{0, 2, 4, 6, 8, 10, 12, 14}));
    EXPECT_EQ(a.loop_len, 0);

    // The note sounds from 2 to 5, past the loop end at 4, and keeps its full length. Its repeat
    // would start at 6, exactly the clip end, so none is made.
    daw::Clip b = looping(6, 4, {nt(2, 3)});
    bake_clip_loop(b);
    ASSERT_EQ(b.notes.size(), 1u);
    EXPECT_DOUBLE_EQ(b.notes[0].len, 3);

    // The note at 5 lies outside the loop and is dropped; the 5 in the result is the repeat of the
    // note at 1. The third pass gives 9 but not 11, and the note at 9 is cut from 2 beats to 1 at
    // the clip end.
    daw::Clip c = looping(10, 4, {nt(1, 2), nt(3, 2), nt(5, 1)});
    bake_clip_loop(c);
    EXPECT_EQ(starts_of(c), (std::vector<double>{1, 3, 5, 7, 9}));
    EXPECT_DOUBLE_EQ(c.notes.back().len, 1);

    // A loop of 0.2 beats is too short to bake, so the clip keeps both its loop and its note. The
    // next test shows that 0.25 is accepted.
    daw::Clip d = looping(16, 0.2, {nt(0, 1)});
    bake_clip_loop(d);
    EXPECT_DOUBLE_EQ(d.loop_len, 0.2);
    EXPECT_EQ(d.notes.size(), 1u);

    // A clip without length has no room for a note start, so baking leaves it empty and still
    // clears the loop.
    daw::Clip e = looping(0, 4, {nt(0, 1)});
    bake_clip_loop(e);
    EXPECT_TRUE(e.notes.empty());
    EXPECT_EQ(e.loop_len, 0);
}

TEST(LoopBake, EmptyLoopOfAHugeClipEndsAtOnce) {
    // Notes only past the loop end: no source notes, no billions of empty passes.
    daw::Clip c = looping(1e9, 0.25, {nt(1, 1)});
    bake_clip_loop(c);
    EXPECT_TRUE(c.notes.empty());
    EXPECT_EQ(c.loop_len, 0);
    // Here every pass would add a note, four billion in all, so the bake has to stop at its note
    // limit.
    daw::Clip d = looping(1e9, 0.25, {nt(0, 0.1)});
    bake_clip_loop(d);
    EXPECT_LE(d.notes.size(), kMaxBakedNotes + 1);
}

TEST(FixPasses, VerdictAfterEachPass) {
    // The list grows by one count per pass and the second argument is the pass limit. Zero
    // converges at once. Otherwise the run ends at the limit, or after two passes in a row that
    // fail to beat the lowest count so far: after 5, 3, 4 one more try is allowed, and the second
    // 4 ends it.
    EXPECT_EQ(pass_verdict({0}, 12), PassVerdict::Converged);
    EXPECT_EQ(pass_verdict({5}, 1), PassVerdict::Stopped);
    EXPECT_EQ(pass_verdict({5, 3, 4}, 12), PassVerdict::Go);
    EXPECT_EQ(pass_verdict({5, 3, 4, 4}, 12), PassVerdict::Stopped);
    EXPECT_EQ(pass_verdict({5, 6}, 12), PassVerdict::Go);
    EXPECT_EQ(pass_verdict({5, 6, 7}, 12), PassVerdict::Stopped);
}

TEST(FixPasses, WriteBackMovesAndRemoves) {
    daw::Project p;
    p.tracks.push_back(daw::track_new("t", false, 0, nullptr));
    daw::Clip c = daw::clip_new("c", 0, 8);
    c.notes = {nt(0, 1, 60, 0.3f), nt(1, 1, 62), nt(2, 1, 64), nt(3, 1, 65)};
    p.tracks[0].clips.push_back(c);
    // The second entry has length 0, which removes its note. The fourth note has no entry and
    // stays, so three of four remain. The first note takes the new start and key but keeps its own
    // velocity of 0.3.
    write_back_fixed_notes(p, 0, 0, {{0.5, 1, 1, 61}, {1, 0, 1, 62}, {2, 1, 1, 64}}, {1, 1, 0});
    const auto& n = p.tracks[0].clips[0].notes;
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].key, 61);
    EXPECT_DOUBLE_EQ(n[0].start, 0.5);
    EXPECT_FLOAT_EQ(n[0].vel, 0.3f);
    EXPECT_EQ(n[2].key, 65);
    // These name a clip and a track that do not exist, and must return without indexing into the
    // lists.
    write_back_fixed_notes(p, 0, 5, {}, {});
    write_back_fixed_notes(p, 3, 0, {}, {});
}

TEST(SectionTags, ParseKeepsOnlyThreeFieldItems) {
    EXPECT_EQ(parse_section_tags("0:16:intro;;16:32:verse;"),
              (std::vector<SectionTag>{{0, 16, "intro"}, {16, 32, "verse"}}));
    // Each item breaks one rule: a fourth field, a start that is no number, and a blank before the
    // number, which is not skipped.
    EXPECT_TRUE(parse_section_tags("0:16:intro:x;a:16:intro; 0:16:x").empty());
    EXPECT_TRUE(parse_section_tags("").empty());
}

TEST(ClipNames, TrackNameCleaning) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Underscores turn into spaces before a numbered "Track" ending is cut, so "Lead_Track 3"
    // gives "Lead". A letter after "Track" is kept. A bracketed word goes only when it repeats the
    // name, ignoring case.
    for (const Case& c : {Case{"Lead_Track 3", "Lead"}, Case{"Bass Track 12", "Bass"}, Case{"Bass Track B", "Bass Track B"},
                          Case{"Pad_Strings", "Pad Strings"}, Case{"Synth (synth)", "Synth"},
                          Case{"Synth (Lead)", "Synth (Lead)"}, Case{"  Keys  ", "Keys"}})
        EXPECT_EQ(clean_track_name(c.in), c.out) << c.in;
    // The first letter takes two bytes in UTF-8, so upper-casing the first byte alone would not
    // do.
    EXPECT_EQ(capitalize_first("émile"), "Émile");
    EXPECT_EQ(capitalize_first(""), "");
}

TEST(ClipNames, LabelsScenesAndPatterns) {
    const std::vector<SectionTag> s = {{0, 16, "intro"}, {16, 32, "chorus"}, {32, 48, "verse"}, {48, 64, "chorus"}};
    // Beat 50 lies in the second of two choruses, hence the number. The intro occurs once and gets
    // none, and beat 64 is past the last section because ends are exclusive.
    EXPECT_EQ(section_label_at(s, 50).value_or(""), "Chorus 2");
    EXPECT_EQ(section_label_at(s, 1).value_or(""), "Intro");
    EXPECT_FALSE(section_label_at(s, 64).has_value());

    daw::Project p;
    p.tracks.push_back(daw::track_new("Keys", false, 0, nullptr));
    for (double at : {0.0, 20.0, 40.0}) p.tracks[0].clips.push_back(daw::clip_new("x", at, 30));
    // The pattern letter is carried over into the new name as "[B]", so renaming does not lose it.
    p.tracks[0].clips[2].name = "Pattern B";
    p.scenes = {"a", "b", "c"};
    EXPECT_EQ(name_arrangement_parts(p, 0), 0u);
    // Both mask bits together rename three clips and three scenes, and the result counts each of
    // them. With no section tags in the project the scenes fall back to plain numbers.
    EXPECT_EQ(name_arrangement_parts(p, 1 | 2), 6u);
    EXPECT_EQ(p.tracks[0].clips[0].name, "Keys 1");
    EXPECT_EQ(p.tracks[0].clips[2].name, "Keys 3 [B]");
    EXPECT_EQ(p.scenes, (std::vector<std::string>{"Scene 1", "Scene 2", "Scene 3"}));
}

// Four touching clips for a gap of 0, otherwise that many beats apart. Each has one note at its
// start with a key of its own, so a glued note reveals which clip it came from and how far it was
// shifted.
std::vector<daw::Clip> takes(double gap) {
    std::vector<daw::Clip> out;
    for (int i = 0; i < 4; ++i) {
        daw::Clip c = daw::clip_new("Take", i * (4 + gap), 4);
        c.notes = {nt(0, 1, static_cast<std::uint8_t>(60 + i))};
        out.push_back(c);
    }
    return out;
}

TEST(ClipGlue, RunsGapsLimitsAndFolds) {
    daw::Track t = daw::track_new("t", false, 0, nullptr);
    t.clips = takes(0);
    // The default options join touching clips only. The name counts the clips added to the first,
    // and the fourth take's note moves from 0 to 12.
    auto one = glue_track_clips(t, {});
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].name, "Take +3");
    EXPECT_DOUBLE_EQ((*one)[0].len, 16);
    EXPECT_EQ((*one)[0].notes.size(), 4u);
    EXPECT_DOUBLE_EQ((*one)[0].notes[3].start, 12);

    t.clips = takes(1);
    EXPECT_FALSE(glue_track_clips(t, {}));
    // The first option is the widest gap that may be bridged; with 1 the takes that were just
    // refused are joined.
    EXPECT_TRUE(glue_track_clips(t, {1, 0, false}));

    t.clips = takes(0);
    // The second option limits the length of a glued clip, so 16 beats of takes become two clips
    // of 8. A 0 there sets no limit.
    auto two = glue_track_clips(t, {0, 8, false});
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size(), 2u);

    // With folding on, two clips of equal name and notes become one clip of 8 beats that loops
    // every 4. The third clip touches them but has other notes, so it stays separate.
    daw::Clip a = daw::clip_new("A", 0, 4), b = daw::clip_new("A", 4, 4), c = daw::clip_new("", 8, 4);
    a.notes = b.notes = {nt(0, 1)};
    c.notes = {nt(0, 2, 70)};
    t.clips = {a, b, c};
    auto folded = glue_track_clips(t, {0, 0, true});
    ASSERT_TRUE(folded);
    ASSERT_EQ(folded->size(), 2u);
    EXPECT_DOUBLE_EQ((*folded)[0].len, 8);
    EXPECT_DOUBLE_EQ((*folded)[0].loop_len, 4);

    // Clips without notes are still glued. Their lyrics are joined with a line break, and as
    // neither has a name the result gets a numbered one.
    daw::Clip la = daw::clip_new("", 0, 4), lb = daw::clip_new("", 4, 4);
    la.lyric_text = "la la";
    lb.lyric_text = "na na";
    t.clips = {la, lb};
    auto lyr = glue_track_clips(t, {});
    ASSERT_TRUE(lyr);
    EXPECT_EQ((*lyr)[0].lyric_text, "la la\nna na");
    EXPECT_EQ((*lyr)[0].name, "Phrase 1");
}

TEST(ClipGlue, AudioClipsAreKeptWithTheirContent) {
    daw::Track t = daw::track_new("t", false, 0, nullptr);
    t.clips = takes(0);
    daw::Clip au = daw::clip_new("audio", 4, 4);
    au.audio = daw::AudioClipContent{};
    // The audio clip sits second in the list and shares beat 4 with a take. It cannot be merged,
    // so it splits the run although the takes around it touch.
    t.clips.insert(t.clips.begin() + 1, au);
    auto out = glue_track_clips(t, {});
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 3u);  // Take, the audio clip, then Take +2
    EXPECT_TRUE((*out)[1].is_audio());
    EXPECT_EQ((*out)[2].name, "Take +2");
}

// There is no zero digit, so "AA" follows "Z". One letter covers 26 values and two cover 676,
// which puts the first three-letter name at 702.
TEST(ClipSlices, PatternLetters) {
    EXPECT_EQ(pattern_letters(0), "A");
    EXPECT_EQ(pattern_letters(25), "Z");
    EXPECT_EQ(pattern_letters(26), "AA");
    EXPECT_EQ(pattern_letters(27), "AB");
    EXPECT_EQ(pattern_letters(26 + 26 * 26), "AAA");
}

}  // namespace
}  // namespace tovu::arrange
