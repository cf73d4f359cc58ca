/*
 * Checks how written notes are reshaped to suit a preset: moved into its key range, chopped into
 * stabs, gated, revoiced, reduced to a sub line or shared out between switching presets. Most
 * tests fill a clip by hand, run one shaping call that edits it in place, and compare keys, starts
 * and lengths. Note starts are relative to their clip while sections use song beats, so the clip
 * start decides which section a note falls in.
 */
#include <gtest/gtest.h>

#include "zori/note_shaping.h"

namespace z = tovu::zori;
using tovu::daw::Clip;
using tovu::daw::Note;
using tovu::daw::NovaPreset;
using tovu::daw::SectionSpan;

namespace {

// Takes the key as an int and narrows it to eight bits, so callers must stay within 0 to 255.
Note shaping_note(double start, double len, int key, float vel = 0.8f) {
    Note n;
    n.start = start;
    n.len = len;
    n.key = static_cast<std::uint8_t>(key);
    n.vel = vel;
    return n;
}

NovaPreset shaping_preset(int lo, int hi, const char* style, const char* role = "bass") {
    NovaPreset p;
    p.range_low = static_cast<std::uint8_t>(lo);
    p.range_high = static_cast<std::uint8_t>(hi);
    p.style = style;
    p.role = role;
    return p;
}

std::vector<int> keys_of(const std::vector<Note>& notes) {
    std::vector<int> k;
    for (const Note& n : notes) k.push_back(n.key);
    return k;
}

}  // namespace

TEST(ZoriShape, RegisterFitsTheRange) {
    std::vector<Clip> clips(1);
    clips[0].notes = {shaping_note(0, 1, 60), shaping_note(1, 1, 60), shaping_note(2, 1, 79)};
    z::shape_nova_part_plain(shaping_preset(28, 40, "held"), clips, {});
    // Keys move by whole octaves until they are no higher than 40: 60 drops two to 36, and 79
    // drops four to 31, since 43 is still too high.
    EXPECT_EQ(keys_of(clips[0].notes), (std::vector<int>{36, 36, 43 - 12}));
    clips[0].notes = {shaping_note(0, 1, 30)};
    z::shape_nova_part_plain(shaping_preset(20, 25, "held"), clips, {});
    // An octave up would be 30, above the limit of 25, so the key stays at 18 although that is
    // under the low end.
    EXPECT_EQ(keys_of(clips[0].notes), std::vector<int>{18});  // lowering wins over a narrow range
}

TEST(ZoriShape, StabsInDropsOnly) {
    const SectionSpan secs[] = {{"verse", 0, 8}, {"drop", 8, 24}};
    std::vector<Clip> clips(1);
    // With the clip at beat 4, its notes lie at song beats 4, 8 and 10: the first in the verse,
    // the others in the drop.
    clips[0].start = 4;
    clips[0].notes = {shaping_note(0, 2, 36), shaping_note(4, 2, 36), shaping_note(6, 0.25, 36)};
    clips[0].notes[1].bend.push_back({0.0f, 1.0f});
    z::shape_nova_part_plain(shaping_preset(24, 48, "stab16"), clips, secs);
    std::vector<double> starts, lens;
    for (const Note& n : clips[0].notes) starts.push_back(n.start), lens.push_back(n.len);
    // The two beat note from 4 becomes hits at 0, 0.25 and 0.75 of each beat. The verse note and
    // the quarter beat note keep their place and length.
    EXPECT_EQ(starts, (std::vector<double>{0, 4, 4.25, 4.75, 5.0, 5.25, 5.75, 6}));
    EXPECT_DOUBLE_EQ(lens[0], 2.0);
    for (std::size_t i = 1; i < 7; ++i) EXPECT_NEAR(lens[i], 0.175, 1e-12);
    EXPECT_DOUBLE_EQ(lens[7], 0.25);
    // The bend put on the chopped note must not be carried over to its hits.
    for (const Note& n : clips[0].notes) EXPECT_TRUE(n.bend.empty());

    clips[0].notes = {shaping_note(4, 1.2, 36)};  // 2.4 x 0.5: too short to chop, capped at 0.75
    z::shape_nova_part_plain(shaping_preset(24, 48, "stab8"), clips, secs);
    ASSERT_EQ(clips[0].notes.size(), 1u);
    EXPECT_DOUBLE_EQ(clips[0].notes[0].len, 0.75);
}

TEST(ZoriShape, PluckGates) {
    z::NovaSongContext c;
    c.genre = "edm";
    c.tempo = 100;
    EXPECT_DOUBLE_EQ(z::pluck_gate(&c), 0.225);
    c.tempo = 128;
    EXPECT_DOUBLE_EQ(z::pluck_gate(&c), 0.45);
    c.tempo = 112.5;
    // The switch to the longer gate includes 112.5 itself.
    EXPECT_DOUBLE_EQ(z::pluck_gate(&c), 0.45);
    c.genre = "ambient";
    EXPECT_DOUBLE_EQ(z::pluck_gate(&c), 4.0);
    EXPECT_DOUBLE_EQ(z::pluck_gate(nullptr), 0.45);
    std::vector<Clip> clips(1);
    clips[0].notes = {shaping_note(0, 2, 72), shaping_note(2, 0.1, 72)};
    z::shape_nova_part_plain(shaping_preset(60, 84, "pluck", "pluck"), clips, {});
    EXPECT_DOUBLE_EQ(clips[0].notes[0].len, 0.45);
    // The gate only shortens: 2 beats become 0.45, but 0.1 stays.
    EXPECT_DOUBLE_EQ(clips[0].notes[1].len, 0.1);
}

TEST(ZoriShape, OpenVoicingAndRevoicing) {
    // The middle key goes up an octave, 52 to 64, and the lowest is doubled two octaves up, 48 to
    // 72. With a limit of 70 the doubling is left out.
    EXPECT_EQ(z::open_voicing({48, 52, 55}, 48, 72), (std::vector<int>{48, 55, 64, 72}));
    EXPECT_EQ(z::open_voicing({48, 52, 55}, 48, 70), (std::vector<int>{48, 55, 64}));
    EXPECT_EQ(z::open_voicing({60, 64}, 48, 72), (std::vector<int>{60, 64}));
    // Three notes on one key are no triad, so they come back unchanged.
    EXPECT_EQ(z::open_voicing({60, 60, 60}, 48, 72), (std::vector<int>{60, 60, 60}));
    EXPECT_EQ(z::open_voicing({36, 40, 43}, 48, 72), (std::vector<int>{48, 55, 64, 72}));  // raised into range
    EXPECT_EQ(z::open_voicing({48, 52, 55}, 60, 62), (std::vector<int>{48, 52, 55}));      // cannot fit: unchanged

    // Starts 0.02 apart still count as one chord. The pair at beat 4 has too few keys to open up
    // and keeps its own timing.
    std::vector<Note> chord = {shaping_note(0, 1, 48, 0.5f), shaping_note(0.02, 2, 52, 0.6f), shaping_note(0, 2, 55, 0.7f),
                               shaping_note(4, 1, 60), shaping_note(4.03, 1, 64)};
    const std::vector<Note> out = z::revoice_chords(chord, 48, 72);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(keys_of(out), (std::vector<int>{48, 55, 64, 72, 60, 64}));
    for (int i = 0; i < 4; ++i) {
        // The whole chord takes the earliest start and the longest length.
        EXPECT_DOUBLE_EQ(out[i].start, 0.0);
        EXPECT_DOUBLE_EQ(out[i].len, 2.0);
    }
    EXPECT_FLOAT_EQ(out[0].vel, 0.5f);  // sorted by start: 48, 55, 52
    EXPECT_FLOAT_EQ(out[3].vel, 0.6f);  // the template: the last of the longest
    EXPECT_DOUBLE_EQ(out[5].start, 4.03);
}

TEST(ZoriShape, SubLine) {
    using TN = tovu::music::TheoryNote;
    const std::vector<TN> notes = {{0, 1, 0.7, 48}, {0, 1, 0.9, 55}, {1.25, 1, 0.9, 36}, {3, 0.04, 1, 40}, {4, 2, 0.5, 43}};
    const std::vector<z::SubNote> sub = z::sub_layer_notes(notes, 24, 36);
    // The lowest note at beat 0 leads, 48 folded down to 36, and the 0.04 beat note at 3 is
    // dropped.
    ASSERT_EQ(sub.size(), 2u);
    EXPECT_DOUBLE_EQ(sub[0].start, 0.0);
    EXPECT_DOUBLE_EQ(sub[0].len, 2.25);  // joined: 0.25 after the first ends, same key
    EXPECT_EQ(sub[0].key, 36);
    EXPECT_FLOAT_EQ(sub[0].vel, 0.9f);
    // 43 lies above the range and goes down one octave.
    EXPECT_EQ(sub[1].key, 31);
    EXPECT_DOUBLE_EQ(sub[1].start, 4.0);
}

TEST(ZoriShape, SwitchSegments) {
    const SectionSpan secs[] = {{"intro", 0, 16}, {"drop", 16, 48}};
    std::vector<Clip> clips(1);
    clips[0].start = 16;
    clips[0].len = 32;
    // Each bar gets one note whose key is 36 plus the bar number, so the keys show where a bar
    // went.
    for (int bar = 0; bar < 8; ++bar) clips[0].notes.push_back(shaping_note(bar * 4, 1, 36 + bar));
    // The call takes the moved bars out of the clips it is given, so the second run needs a copy
    // made beforehand.
    std::vector<Clip> two = clips;
    const auto one = z::switch_segments(clips, secs, 1);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].size(), 1u);
    EXPECT_EQ(keys_of(one[0][0].notes), (std::vector<int>{37, 39, 41, 43}));
    EXPECT_EQ(keys_of(clips[0].notes), (std::vector<int>{36, 38, 40, 42}));
    const auto pair = z::switch_segments(two, secs, 2);
    // With two partners the odd bars alternate between them: bars 1 and 5 go to the first, 3 and 7
    // to the second.
    EXPECT_EQ(keys_of(pair[0][0].notes), (std::vector<int>{37, 41}));
    EXPECT_EQ(keys_of(pair[1][0].notes), (std::vector<int>{39, 43}));
    EXPECT_DOUBLE_EQ(pair[1][0].start, 16.0);
    EXPECT_TRUE(z::switch_segments(two, secs, 0).empty());
}
