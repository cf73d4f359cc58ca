// The bar edits: which bar each kind picks (first rule, fallback, backwards
// for odd earlier phrases), what it writes, and that a refused kind leaves
// the phrase untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "daw/chops/chop_edits.h"
#include "daw/chops/chop_slicing.h"

namespace tovu::daw::chops {
namespace {

// n voiced chops of a quarter second, each its own word, a little apart.
ChopSet bar_chops(std::size_t n = 8) {
    // At 44100 Hz and 120 BPM a beat is 22050 frames, so chop i starts on beat i and its 11025
    // frames last half a beat. Tests below use that spacing to get from a start frame back to its
    // chop.
    std::vector<ChopSlice> slices;
    for (std::uint32_t i = 0; i < n; ++i) slices.push_back({1, 62.0f, i * 22050, i * 22050 + 11025, 0.5f});
    ChopSet set = build_chops_from_slices(slices, 44100, 120);
    // One clarity and one score for the whole set, so no chop outranks another on these two
    // values.
    set.clarity.assign(n, 0.9f);
    for (Chop& c : set.chops) c.score = 0.8f;
    return set;
}

// A phrase of `length` beats with a half-beat note of chop 0 on every beat.
struct BarPhrase {
    // Both params and ctx hold pointers to members of this same object, so a phrase has to be used
    // where it was built: a copy would still point at the set, lead and doubles of the first one.
    explicit BarPhrase(double length, std::uint64_t earlier = 0, bool slicer = false) {
        params.chops = &set;
        params.length = length;
        params.tempo = 120;
        params.level = 0.8;
        params.slicer = slicer;
        params.earlier = earlier;
        params.tuning = ChopTuning{1, 5, 1};
        // The reference reads start frame, end frame, cents, so this is the whole of chop 0 at its
        // own pitch. Half a beat of sound leaves the second half of the beat silent, which the ear
        // candy test relies on.
        for (double b = 0; b < length; b += 1) lead.push_back(note_at(b, 60, "@0:11025:0"));
        ctx.params = &params;
        ctx.chops = &set;
        ctx.lead = &lead;
        ctx.doubles = &doubles;
        // Keyed by the start frame that opens a reference: "@0:..." leads to chop 0, "@22050:..."
        // would lead to chop 1.
        for (std::size_t c = 0; c < set.chops.size(); ++c) ctx.frame_map[set.chops[c].start_frame] = c;
        // Four beats to a bar, with a part bar counted as one: 32 beats give bars 0 to 7.
        ctx.bars = static_cast<std::size_t>(std::ceil(length / 4));
        // A fixed seed, so that kinds which draw at random give the same notes on each run.
        ctx.rng = ChopRng(3, 0xED175);
    }
    static Note note_at(double start, std::uint8_t key, const char* lyric, double len = 0.5) {
        Note n;
        n.start = start;
        n.len = len;
        n.key = key;
        n.vel = 0.8f;
        n.lyric = lyric;
        return n;
    }
    // Calls share ctx and result, so a second kind rendered on the same phrase meets the spans the
    // first one claimed.
    bool render(std::uint8_t kind) { return render_chop_edit(ctx, kind, result); }
    std::vector<Note> starting_in(double a, double b) const {
        std::vector<Note> out;
        for (const Note& n : lead)
            if (n.start >= a - 1e-9 && n.start < b) out.push_back(n);
        return out;
    }
    ChopSet set = bar_chops();
    PhraseEditParams params;
    std::vector<Note> lead, doubles;
    EditContext ctx;
    EditPassResult result;
};

TEST(ChopBarEdits, OctaveJumpPicksItsBar) {
    struct Row {
        double length;
        std::uint64_t earlier;
        double downbeat;  // the bar's first beat, or -1 for none
    };
    // 16 beats: no bar 6, so the fallback finds bar 2; 64 beats backwards: bar 14.
    for (const Row& r : {Row{32, 0, 24}, Row{16, 0, 8}, Row{64, 0, 24}, Row{64, 1, 56}, Row{8, 0, -1}}) {
        // Bar 6 starts at 6 * 4 = 24 and bar 14 at 56. Eight beats hold only bars 0 and 1, so
        // neither the first rule nor the fallback to bar 2 finds a bar.
        BarPhrase ph(r.length, r.earlier);
        EXPECT_EQ(ph.render(4), r.downbeat >= 0) << r.length;
        if (r.downbeat < 0) continue;
        EXPECT_EQ(ph.ctx.claimed, (std::vector<BeatSpan>{{r.downbeat, r.downbeat + 1}}));
        // Only the note on the downbeat rises, 60 + 12 = 72; a change to a neighbour would fail
        // here too.
        for (const Note& n : ph.lead) EXPECT_EQ(n.key, n.start == r.downbeat ? 72 : 60) << n.start;
    }
    // A key near the top stops at 127.
    BarPhrase high(16);
    // 120 + 12 would be 132, past the highest MIDI key.
    for (Note& n : high.lead) n.key = 120;
    ASSERT_TRUE(high.render(4));
    EXPECT_EQ(high.starting_in(8, 9).front().key, 127);
    // Bar 6 exists but is taken: no fallback to bar 2.
    BarPhrase taken(32);
    taken.ctx.claimed.push_back({24, 25});
    // A copy, because the kind edits lead in place and a refusal must leave it equal to this.
    const std::vector<Note> before = taken.lead;
    EXPECT_FALSE(taken.render(4));
    EXPECT_EQ(taken.lead, before);
    // Notes that are not sample references never jump.
    BarPhrase plain(16);
    for (Note& n : plain.lead) n.lyric = "la";
    EXPECT_FALSE(plain.render(4));
}

TEST(ChopBarEdits, ChipmunkDoublesTwoBarsAtMost) {
    BarPhrase ph(64);
    // This note lies inside the doubled beats 16 to 18, so only its held flag "l" keeps it out of
    // the copies.
    ph.lead.push_back(BarPhrase::note_at(16.5, 60, "@0:11025:0:l"));  // a held part stays single
    ASSERT_TRUE(ph.render(5));
    // Bars 4 and 8, two beats each: notes at 16, 17, 32, 33.
    ASSERT_EQ(ph.result.extra.size(), 4u);
    std::vector<double> starts;
    for (const Note& d : ph.result.extra) {
        starts.push_back(d.start);
        EXPECT_EQ(d.key, 72);
        // The copy is quieter than its source: 0.8 * 0.55 = 0.44.
        EXPECT_FLOAT_EQ(d.vel, 0.44f);
        EXPECT_FLOAT_EQ(d.pan, 0.2f);
    }
    EXPECT_EQ(starts, (std::vector<double>{16, 17, 32, 33}));
    // Doubles go to extra and take no window, so this kind does not block a later one on the same
    // beats.
    EXPECT_TRUE(ph.ctx.claimed.empty());
    BarPhrase short_phrase(8);  // no bar 4 or later: the fallback takes bar 0
    ASSERT_TRUE(short_phrase.render(5));
    EXPECT_EQ(short_phrase.result.extra.front().start, 0);
}

TEST(ChopBarEdits, DecayingStutter) {
    BarPhrase plain(32);
    ASSERT_TRUE(plain.render(6));
    // The stutter replaces the last beat of bar 7: 7 * 4 + 3 = 31. Four hits share it, a quarter
    // beat apart.
    const std::vector<Note> hits = plain.starting_in(31, 32);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_DOUBLE_EQ(hits[1].start, 31.25);
    EXPECT_NEAR(hits[0].len, 0.25 * 0.9, 1e-12);
    // Velocity falls by the factor 0.78 per hit from 0.95, so the fourth is about 0.45.
    EXPECT_FLOAT_EQ(hits[3].vel, static_cast<float>(0.95 * std::pow(0.78, 3)));

    BarPhrase trap(32);
    trap.params.genre = "Trap";
    ASSERT_TRUE(trap.render(6));
    const std::vector<Note> six = trap.starting_in(31, 32);
    ASSERT_EQ(six.size(), 6u);
    // Six hits are 1/6 beat apart and sound for 0.8 of that, against 0.9 in the plain version. The
    // decay is the same: 0.95 * 0.78 = 0.741, then 0.578.
    EXPECT_NEAR(six[1].len, 0.8 / 6, 1e-12);
    EXPECT_NEAR(six[1].vel, 0.741f, 1e-4);
    EXPECT_NEAR(six[2].vel, 0.578f, 1e-3);

    BarPhrase lead_in(32);  // bar 7 is the phrase's last: the fallback gives bar 3
    lead_in.params.lead_in = true;
    ASSERT_TRUE(lead_in.render(6));
    EXPECT_EQ(lead_in.ctx.claimed, (std::vector<BeatSpan>{{15, 16}}));
}

TEST(ChopBarEdits, HalfAndDoubleTime) {
    BarPhrase eight(32);
    ASSERT_TRUE(eight.render(7));
    EXPECT_EQ(eight.ctx.claimed, (std::vector<BeatSpan>{{16, 24}}));
    std::vector<double> starts;
    for (const Note& n : eight.starting_in(16, 24)) starts.push_back(n.start);
    // Offsets from beat 16 are doubled: 17 moves to 18, 18 to 20, 19 to 22. The note at 20 would
    // land on 24, outside the window, so the later four drop out. Lengths double as well, 0.5 to
    // 1.0.
    EXPECT_EQ(starts, (std::vector<double>{16, 18, 20, 22}));
    EXPECT_EQ(eight.starting_in(16, 24)[0].len, 1.0);

    EXPECT_FALSE(BarPhrase(24).render(7));  // six bars need an earlier phrase of the class
    BarPhrase later(24, 1);
    ASSERT_TRUE(later.render(7));
    // Bars 2 and 3 are taken, the same two-bar span as above but from beat 8.
    EXPECT_EQ(later.ctx.claimed, (std::vector<BeatSpan>{{8, 16}}));

    BarPhrase four(16);
    ASSERT_TRUE(four.render(8));
    starts.clear();
    for (const Note& n : four.starting_in(8, 12)) {
        starts.push_back(n.start);
        EXPECT_EQ(n.len, 0.25);
    }
    // The four notes of bar 2 are squeezed into beats 8 to 10 and then played again from 10, so
    // the bar stays full. Lengths halve to 0.25.
    EXPECT_EQ(starts, (std::vector<double>{8, 8.5, 9, 9.5, 10, 10.5, 11, 11.5}));
    BarPhrase sparse(16);
    std::erase_if(sparse.lead, [](const Note& n) { return n.start > 8 && n.start < 12; });
    EXPECT_FALSE(sparse.render(8));  // one note is not a phrase
    EXPECT_FALSE(BarPhrase(8).render(8));
}

TEST(ChopBarEdits, TranceGateNeedsTheSlicer) {
    EXPECT_FALSE(BarPhrase(16).render(9));
    BarPhrase ph(16, 0, true);
    ASSERT_TRUE(ph.render(9));
    // Two rounds of 16 steps cover the eight beats from 8 to 16, and 2 * 11 = 22.
    ASSERT_EQ(ph.result.extra.size(), 22u);  // pattern 0: 11 hits per 16 steps
    for (const Note& n : ph.result.extra) {
        EXPECT_EQ(n.len, 0.18);
        EXPECT_EQ(n.lyric.back(), 'l');
        EXPECT_GE(n.start, 8);
    }
    // With the level at 0.8 the bracket comes to 1.0, so the first hit has velocity 0.72.
    EXPECT_FLOAT_EQ(ph.result.extra[0].vel, static_cast<float>((0.8 * 0.25 + 0.8) * 0.72));
    // The middle of a chop: 30 % to 80 % of its 11025 frames.
    const std::string& lyric = ph.result.extra[0].lyric;
    // The number parser stops at the colon, so this reads the start frame after "@"; the next line
    // reads the end frame after the first colon.
    const unsigned long from = std::stoul(lyric.substr(1));
    const unsigned long to = std::stoul(lyric.substr(lyric.find(':') + 1));
    // Chops start at multiples of 22050, so the remainder is the offset within whichever chop was
    // drawn: 0.3 * 11025 = 3307.5, cut to 3307. The end is 0.8 * 11025 = 8820.
    EXPECT_EQ(from % 22050, 3307u);
    EXPECT_EQ(to - from, 8820u - 3307u);
}

TEST(ChopBarEdits, Glides) {
    BarPhrase ph(8);
    ph.lead.clear();
    // Bar 0: 60, 63, 60, 63 then a half-semitone step; bar 1 is odd.
    const std::uint8_t keys[] = {60, 63, 60, 63};
    for (int i = 0; i < 4; ++i) ph.lead.push_back(BarPhrase::note_at(i, keys[i], "@0:11025:0", 1));
    ph.lead.push_back(BarPhrase::note_at(4, 60, "@0:11025:0", 1));
    ph.lead.push_back(BarPhrase::note_at(5, 63, "@0:11025:0", 1));
    ASSERT_TRUE(ph.render(11));
    // (0,1) glides, (1,2) rests after it, (2,3) glides again; bar 1 never.
    ASSERT_EQ(ph.lead[1].bend.size(), 2u);
    // The bend sits on the arriving note: 63 starts three semitones low, at the pitch of the 60
    // before it, and reaches its own pitch by a quarter of the bend's time.
    EXPECT_FLOAT_EQ(ph.lead[1].bend[0].v, -3.0f);
    EXPECT_FLOAT_EQ(ph.lead[1].bend[1].t, 0.25f);
    EXPECT_TRUE(ph.lead[2].bend.empty());
    EXPECT_EQ(ph.lead[3].bend.size(), 2u);
    EXPECT_TRUE(ph.lead[5].bend.empty());

    struct Row {
        std::uint8_t key;
        const char* lyric;
    };
    // Each row spoils a pair that starts on 60: a step of only 50 cents, a leap of eight
    // semitones, and the accepted step of three semitones onto a held note.
    for (const Row& r : {Row{60, "@0:11025:50"}, Row{68, "@0:11025:0"}, Row{63, "@0:11025:0:l"}}) {
        BarPhrase none(4);
        none.lead = {BarPhrase::note_at(0, 60, "@0:11025:0", 1), BarPhrase::note_at(1, r.key, r.lyric, 1)};
        EXPECT_FALSE(none.render(11)) << r.lyric << " " << int(r.key);
    }
}

TEST(ChopBarEdits, SampleFlipPool) {
    BarPhrase two(32);
    two.set.hook_word.reset();
    // Only chops 0 and 1 stay voiced, too few for a flip. The hook word is cleared in both halves
    // of the test, so it plays no part in the pool.
    for (std::size_t c = 2; c < two.set.chops.size(); ++c) two.set.chops[c].voiced = 0;
    EXPECT_FALSE(two.render(12));

    BarPhrase eight(32);
    eight.set.hook_word.reset();
    ASSERT_TRUE(eight.render(12));
    EXPECT_EQ(eight.ctx.claimed, (std::vector<BeatSpan>{{20, 24}}));
    const std::vector<Note> hits = eight.starting_in(20, 24);
    ASSERT_EQ(hits.size(), 6u);  // class 3: hits on sixteenths 0, 3, 6, 8, 11, 14
    std::vector<std::uint32_t> chops;
    for (const Note& n : hits) chops.push_back(static_cast<std::uint32_t>(std::stoul(n.lyric.substr(1))) / 22050);
    // Dividing the start frame by 22050 gives the chop number. The first three hits walk up from
    // chop 0 and the last three from chop 4, halfway through the eight.
    EXPECT_EQ(chops, (std::vector<std::uint32_t>{0, 1, 2, 4, 5, 6}));
    EXPECT_FLOAT_EQ(hits[0].vel, 0.9f);
    EXPECT_FLOAT_EQ(hits[3].vel, 0.8f);   // sixteenth 8 is on a beat
    EXPECT_FLOAT_EQ(hits[1].vel, 0.68f);
    EXPECT_NEAR(hits[0].len, 0.6375, 1e-12);  // 0.75 beats to the next hit, times 0.85
    for (const Note& n : hits) EXPECT_LE(std::abs(n.key - 62), 5);
}

TEST(ChopBarEdits, EarCandyFills) {
    BarPhrase ph(64);
    ASSERT_TRUE(ph.render(14));
    ASSERT_EQ(ph.result.extra.size(), 2u);  // two at most
    // Beat notes end at 15.5, so the last half beat of bar 3 is free; the next fill comes four
    // bars later, on the other side of the stereo field.
    EXPECT_EQ(ph.result.extra[0].start, 15.5);
    EXPECT_EQ(ph.result.extra[1].start, 31.5);
    EXPECT_FLOAT_EQ(ph.result.extra[0].pan, -0.45f);
    EXPECT_FLOAT_EQ(ph.result.extra[1].pan, 0.45f);
    for (const Note& n : ph.result.extra) {
        EXPECT_TRUE(n.lyric.ends_with(":o")) << n.lyric;  // no reversed draw without the slicer
        EXPECT_FLOAT_EQ(n.vel, 0.55f);
    }
    BarPhrase busy(16);
    // A note in the gap at 15.5 takes the one place a fill could go in these four bars.
    busy.lead.push_back(BarPhrase::note_at(15.5, 60, "@0:11025:0"));
    EXPECT_FALSE(busy.render(14));

    int reversed = 0;
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
        BarPhrase s(32, 0, true);
        // Only the seed changes between rounds. A reversed fill is a matter of the draw, so the
        // test asks for at least one over eight seeds, not one per seed.
        s.ctx.rng = ChopRng(seed, 0xED175);
        ASSERT_TRUE(s.render(14));
        for (const Note& n : s.result.extra)
            if (n.lyric.ends_with(":ro")) {
                ++reversed;
                EXPECT_EQ(n.len, 0.5);
            }
    }
    EXPECT_GT(reversed, 0);
}

TEST(ChopBarEdits, ChokeCut) {
    BarPhrase ph(16);
    std::erase_if(ph.lead, [](const Note& n) { return n.start == 7; });
    // Appended after the note at 15, so lead is not in start order when the kind runs.
    ph.lead.push_back(BarPhrase::note_at(7.5, 60, "@0:11025:0"));
    ASSERT_TRUE(ph.render(16));
    const std::vector<Note> cut = ph.starting_in(4, 8);
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[0].len, 1.0);
    // The last note runs on past the bar line by 0.12 beats, 7.5 + 0.62 = 8.12, while the first is
    // lengthened from 0.5 to reach its neighbour at 5.
    EXPECT_NEAR(cut.back().start + cut.back().len, 8.12, 1e-12);
    for (const Note& n : cut) EXPECT_TRUE(n.lyric.ends_with(":x")) << n.lyric;
    BarPhrase thin(16);
    // Only the note at 4 is left in the bar, not enough to cut.
    std::erase_if(thin.lead, [](const Note& n) { return n.start >= 5 && n.start < 8; });
    EXPECT_FALSE(thin.render(16));
}

TEST(ChopBarEdits, CallAndResponseIsNeverPlaced) {
    BarPhrase ph(32);
    const std::vector<Note> before = ph.lead;
    EXPECT_FALSE(ph.render(15));
    // Called directly, past render_chop_edit, to show that the bar renderer itself turns down a
    // kind it does not handle.
    EXPECT_FALSE(render_bar_edit(ph.ctx, 3, ph.result));  // not a bar kind
    EXPECT_EQ(ph.lead, before);
    EXPECT_TRUE(ph.result.extra.empty());
}

}  // namespace
}  // namespace tovu::daw::chops
