// The edit renderer's phrase-end and whole-phrase kinds, the shared steps
// (windows, bends, stretched chops, flags) and the edit pass.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "daw/chops/chop_edits.h"
#include "daw/chops/chop_slicing.h"

namespace tovu::daw::chops {
namespace {

// Voiced chops of half a beat (0.25 s at 120 BPM) on every beat.
ChopSet edit_chops(std::size_t n = 8) {
    std::vector<ChopSlice> slices;
    // The pitch lies ten cents above key 62 on purpose, so that the tuning shows up in the cents
    // of a reference.
    for (std::uint32_t i = 0; i < n; ++i) slices.push_back({1, 62.1f, i * 22050, i * 22050 + 11025, 0.5f});
    ChopSet set = build_chops_from_slices(slices, 44100, 120);
    set.clarity.assign(n, 0.9f);
    return set;
}

struct Phrase {
    // Unlike the bar edits' fixture, this leaves ctx.bars, ctx.frame_map and ctx.rng at their
    // defaults. The pointers lead to members of this object, so a copy would still refer to the
    // first one.
    explicit Phrase(double length, double tempo = 120, bool slicer = false) {
        params.chops = &set;
        params.length = length;
        params.tempo = tempo;
        params.level = 0.8;
        params.slicer = slicer;
        params.tuning = ChopTuning{1, 5, 1};
        for (double b = 0; b < length; b += 1) {
            Note n;
            n.start = b;
            n.len = 0.5;
            n.lyric = "@0:100:0";
            lead.push_back(n);
        }
        ctx.params = &params;
        ctx.chops = &set;
        ctx.lead = &lead;
        ctx.doubles = &doubles;
    }
    ChopSet set = edit_chops();
    PhraseEditParams params;
    std::vector<Note> lead, doubles;
    EditContext ctx;
    EditPassResult result;
    bool render(std::uint8_t kind) { return render_chop_edit(ctx, kind, result); }
};

TEST(ChopEdits, SharedSteps) {
    // Windows are half open: one that ends at 4 leaves 4 to 8 free, while a start at 3.5 overlaps
    // it.
    EXPECT_TRUE(window_free({{0, 4}}, 4, 8));
    EXPECT_FALSE(window_free({{0, 4}}, 3.5, 8));
    std::vector<Note> notes(3);
    notes[0].start = 0;
    notes[0].len = 3;
    notes[1].start = 2;
    notes[2].start = 4;
    // The note from 0 to 3 is cut at the window's start, the one at 2 goes, and the one at 4 stays
    // because the end is exclusive.
    clear_window(notes, 2, 4);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_DOUBLE_EQ(notes[0].len, 2.0);
    const std::vector<ExprPoint> tpl = {{0, 0}, {0.5f, 3}, {1, 12}};
    // Times outside the curve take its nearest end value, and an empty curve gives 0. Between
    // points the value is linear: 0.25 lies halfway from 0 to 0.5, so 1.5.
    EXPECT_EQ(template_value(tpl, -1), 0.0f);
    EXPECT_NEAR(template_value(tpl, 0.25), 1.5f, 1e-6);
    EXPECT_EQ(template_value(tpl, 2), 12.0f);
    EXPECT_EQ(template_value({}, 0.5), 0.0f);
    Note n;
    n.lyric = "@1:2";
    add_slice_flags(n, "l");
    EXPECT_EQ(n.lyric, "@1:2:l");  // one separator is added, not two
    n.lyric = "@1:2:3";
    add_slice_flags(n, "ro");
    EXPECT_EQ(n.lyric, "@1:2:3:ro");
    // Text that is not a sample reference is a real lyric and must come back unchanged.
    n.lyric = "la";
    add_slice_flags(n, "x");
    EXPECT_EQ(n.lyric, "la");
}

TEST(ChopEdits, StretchedChopsHoldTheirMiddle) {
    const ChopSet set = edit_chops();
    PhraseEditParams p;
    p.tempo = 120;
    p.slicer = true;
    const std::vector<ExprPoint> tpl = {{0, 0}, {1, 12}};
    // Two beats at 120 BPM need 44100 frames but the chop has 11025. With the slicer, the head
    // plays once and a second note holds the part from 30 % to 80 %.
    const std::vector<Note> on = chop_span_notes(p, set, 0, 4, 2, 62, 0.8f, tpl, true);
    ASSERT_EQ(on.size(), 2u);
    // The cents count from key 60: 100 * (60 - 62.1) = -210. Played at key 62 the chop sounds at
    // 62.1 + 2 - 2.1 = 62.
    EXPECT_EQ(on[0].lyric, "@0:3307:-210");  // the head: 30 % of the chop, 62.1 tuned to key 62
    EXPECT_EQ(on[1].lyric, "@3307:8820:-210:l");
    EXPECT_NEAR(on[1].start + on[1].len, 6.0, 1e-9);
    // The curve is resampled to nine points for the head; the held note carries on to the curve's
    // final value, 12.
    EXPECT_EQ(on[0].bend.size(), 9u);
    EXPECT_EQ(on[1].bend.back().v, 12.0f);
    p.slicer = false;
    const std::vector<Note> off = chop_span_notes(p, set, 0, 4, 2, 62, 0.8f, tpl, true);
    // Without the slicer one note covers the span and takes the curve as it was given.
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].len, 2);
    EXPECT_EQ(off[0].bend, tpl);
}

TEST(ChopEdits, TapeStop) {
    Phrase ph(16);
    ASSERT_TRUE(ph.render(1));
    // 0.8 s at 120 BPM is 1.6 beats: to the half beat 1.5; notes starting in
    // the last 0.6 beats of the stop are gone.
    for (const Note& n : ph.lead) EXPECT_FALSE(n.start >= 14.5 + 0.9 - 1e-6 && n.start < 16);
    const Note& last = ph.lead.back();
    EXPECT_EQ(last.start, 15);
    // The note at 15 is lengthened from half a beat to the phrase's end, so that there is sound
    // for the bend to pull down.
    EXPECT_NEAR(last.start + last.len, 16.0, 1e-9);
    ASSERT_EQ(last.bend.size(), 9u);
    EXPECT_EQ(last.bend.back().v, -36.0f);
    EXPECT_EQ(ph.ctx.claimed, (std::vector<BeatSpan>{{14.5, 16}}));
    EXPECT_FALSE(ph.render(1));  // the window is taken
    // The 1.5 beats do not fit into 1.2, so the stop begins at 0 and covers the whole phrase.
    Phrase shortp(1.2);
    ASSERT_TRUE(shortp.render(1));
    EXPECT_EQ(shortp.ctx.claimed, (std::vector<BeatSpan>{{0, 1.2}}));
}

TEST(ChopEdits, PitchDiveAndRiserSpans) {
    // The span depends on tempo: two beats just under 100 BPM, four from 100 up.
    Phrase slow(16, 99.9);
    ASSERT_TRUE(slow.render(2));
    EXPECT_EQ(slow.ctx.claimed, (std::vector<BeatSpan>{{14, 16}}));
    // The dive ends 0.05 beats before the phrase does.
    EXPECT_NEAR(slow.lead.back().start + slow.lead.back().len, 15.95, 1e-9);
    Phrase fast(16, 100);
    ASSERT_TRUE(fast.render(2));
    EXPECT_EQ(fast.ctx.claimed, (std::vector<BeatSpan>{{12, 16}}));
    Phrase r16(16);
    ASSERT_TRUE(r16.render(3));
    ASSERT_FALSE(r16.result.extra.empty());
    // A phrase of 16 beats gets a riser of eight; at 15.9 it is down to four, 15.9 - 4 = 11.9.
    EXPECT_EQ(r16.result.extra.front().start, 8);
    Phrase r15(15.9);
    ASSERT_TRUE(r15.render(3));
    EXPECT_NEAR(r15.result.extra.front().start, 11.9, 1e-9);
    Phrase tiny(3);
    // The gap leaves 3 - 1.5 = 1.5 beats, too short for a riser.
    tiny.params.riser_gap = 1.5;
    EXPECT_FALSE(tiny.render(3));
}

TEST(ChopEdits, SweepsPadsPocketsAndThrows) {
    struct SweepRow {
        double length;
        bool placed;
        BeatSpan span;
    };
    // The sweep covers the last 16 beats, so 20 beats give 4 to 20; 3.9 beats are too few for one.
    for (const SweepRow& r : {SweepRow{32, true, {16, 32}}, SweepRow{20, true, {4, 20}}, SweepRow{3.9, false, {}}}) {
        Phrase ph(r.length);
        EXPECT_EQ(ph.render(10), r.placed) << r.length;
        if (r.placed) {
            EXPECT_EQ(ph.result.sweep, std::vector<BeatSpan>{r.span});
        }
    }
    Phrase pad20(20);
    ASSERT_TRUE(pad20.render(13));
    // Pads start every eight beats and stop a quarter beat early. The third has only 16 to 20
    // left, so it lasts 3.75; with 18 beats the two left over get no pad.
    ASSERT_EQ(pad20.result.extra.size(), 3u);
    EXPECT_EQ(pad20.result.extra[2].start, 16);
    EXPECT_EQ(pad20.result.extra[2].len, 3.75);
    EXPECT_EQ(pad20.result.extra[0].len, 7.75);
    Phrase pad18(18);
    ASSERT_TRUE(pad18.render(13));
    EXPECT_EQ(pad18.result.extra.size(), 2u);

    Phrase pocket(8);
    ASSERT_TRUE(pocket.render(17));
    EXPECT_EQ(pocket.result.pockets, (std::vector<BeatSpan>{{7.5, 8}}));
    for (const Note& n : pocket.lead) EXPECT_LE(n.start + n.len, 7.5 + 1e-9);
    Phrase gapped(8);
    // A riser gap already leaves the phrase's end empty, and the pocket is refused.
    gapped.params.riser_gap = 0.5;
    EXPECT_FALSE(gapped.render(17));

    Phrase late(8);
    ASSERT_TRUE(late.render(18));
    // The throw starts at the last note, on 7, and lasts 3.5 beats, so the window may run past the
    // phrase's end at 8.
    EXPECT_EQ(late.result.echoes, (std::vector<BeatSpan>{{7, 10.5}}));
    Phrase lonely(8);
    lonely.lead.resize(1);  // one note at 0, half a beat
    ASSERT_TRUE(lonely.render(18));
    EXPECT_EQ(lonely.result.echoes, (std::vector<BeatSpan>{{0, 3.5}}));
    EXPECT_FALSE(Phrase(8).render(15));
}

TEST(ChopEdits, ReverseSwellOncePerPhrase) {
    Phrase off(8);
    EXPECT_FALSE(off.render(0));  // no reversed copies without the slicer
    // Interleaved stereo, eight beats of 22050 frames. The call below is made for what it does to
    // the set, not for its result: afterwards the swell that was refused can be placed.
    std::vector<float> audio(2 * 8 * 22050, 0.1f);
    (void)chop_slice_positions(off.set, audio);
    ASSERT_TRUE(off.render(0));
    // The reference ends in a digit, with no flag; with the slicer, the "r" flag asks for the
    // reversal instead.
    EXPECT_EQ(off.lead.back().lyric.back(), '0');
    Phrase on(8, 120, true);
    ASSERT_TRUE(on.render(0));
    EXPECT_EQ(on.lead.back().lyric.back(), 'r');
    EXPECT_FALSE(on.render(0));
}

TEST(ChopEdits, PassRunsTheKindsInOrder) {
    const ChopSet set = edit_chops();
    PhraseEditParams p;
    p.chops = &set;
    p.length = 16;
    p.tempo = 120;
    std::vector<Note> lead(4), doubles;
    for (std::size_t i = 0; i < 4; ++i) {
        // Starts run 12, 8, 4, 0, so the input is out of order and the pass has to sort it. After
        // that lead[2] is the note at 8, the downbeat of bar 2.
        lead[i].start = static_cast<double>(12 - 4 * i);
        lead[i].len = 1;
        lead[i].lyric = "@0:100:0";
    }
    // The list is shuffled and names kind 1 twice, to show that neither its order nor a repeat
    // reaches the result.
    const EditPassResult r = run_chop_edit_pass(p, {18, 1, 10, 4, 1}, lead, doubles);
    // Pass order, each kind once: the octave jump (on bar 2's downbeat) first.
    EXPECT_EQ(r.applied, (std::vector<std::uint8_t>{4, 1, 10, 18}));
    EXPECT_EQ(lead[2].key, 72);
    EXPECT_TRUE(std::is_sorted(lead.begin(), lead.end(), [](const Note& a, const Note& b) { return a.start < b.start; }));
    std::vector<Note> none;
    p.length = 0.5;
    EXPECT_TRUE(run_chop_edit_pass(p, {1}, none, doubles).applied.empty());
}

}  // namespace
}  // namespace tovu::daw::chops
