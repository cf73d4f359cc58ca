/*
 * Feeds short spec texts and hand-made chord slots to the part writers and compares the resulting
 * notes with worked values. A text becomes a spec, the spec becomes chord slots, and the bass,
 * chord and arp writers turn slots into notes; write_part_notes runs the whole path from the spec
 * alone. The random generator is passed by reference and advances with each draw, so tests reseed
 * it before a comparison and read its state to see whether a step drew. Times and lengths are in
 * beats, four to a bar, and keys are note numbers with 60 as middle C.
 */
#include "compose/part_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "music/keys.h"

namespace tovu::compose {
namespace {

// The second half of the slot repeats the first, so the chord does not change within the slot and
// a test sees one harmony throughout. Quality 0 is the default and gives a major triad on the
// root.
ChordSlot slot_of(double start, double length, std::uint8_t root, music::ChordQuality quality = 0) {
    ChordSlot c;
    c.start = c.second_start = start;
    c.length = c.second_length = length;
    c.root = c.second_root = root;
    c.quality = quality;
    return c;
}

ComposeSpec writer_spec(std::string_view text, PartRole kind) { return parse_spec_text(text, 0, 0, kind); }

std::vector<std::uint8_t> keys_of(const std::vector<TheoryNote>& notes) {
    std::vector<std::uint8_t> out;
    for (const TheoryNote& n : notes) out.push_back(n.key);
    return out;
}

// A slot lasts 4 / cpb beats and the last one is cut at the end of the song. With bars=3 and
// cpb=0.25 the slot would be 16 beats, but the song has only 12, so one slot of 12 remains. With
// bars=2 and cpb=1.5 the slots are 2.67 beats, and three of them fill the 8 beats.
TEST(ChordSlots, LengthsFollowChordsPerBar) {
    struct Case {
        const char* text;
        std::size_t count;
        double first_length, last_length;
    } cases[] = {{"bars=8;cpb=0.5;prog=I IV V vi", 4, 8, 8},
                 {"bars=8;cpb=2;prog=I IV V vi", 16, 2, 2},
                 {"bars=3;cpb=0.25;prog=I", 1, 12, 12},
                 {"bars=2;cpb=1.5;prog=I V", 3, 8.0 / 3, 8.0 / 3}};
    for (const Case& c : cases) {
        const ComposeSpec s = writer_spec(c.text, music::kRoleChords);
        ComposeRng rng = compose_rng_of_seed(1);
        // A copy of the generator, taken before the call, is what shows below that no number was
        // drawn.
        const ComposeRng before = rng;
        const auto slots = compose_progressions(s, rng);
        ASSERT_EQ(slots.size(), c.count) << c.text;
        EXPECT_DOUBLE_EQ(slots.front().length, c.first_length) << c.text;
        EXPECT_NEAR(slots.back().length, c.last_length, 1e-9) << c.text;
        EXPECT_NEAR(slots.back().start + slots.back().length, 4.0 * s.bars, 1e-9) << c.text;
        EXPECT_EQ(rng.state, before.state) << "a given progression draws nothing: " << c.text;
    }
    ComposeRng rng = compose_rng_of_seed(1);
    const auto sixteen = compose_progressions(writer_spec("bars=8;cpb=2;prog=I IV V vi", 1), rng);
    EXPECT_EQ(sixteen[4].root, sixteen[0].root);
    EXPECT_EQ(sixteen[5].root, 5);
    // The slot length is 4 / cpb whatever made the spec: the reader's range
    // belongs to the reader, not to the slots.
    ComposeSpec fast = writer_spec("bars=1;prog=I V", music::kRoleChords);
    fast.cpb = 8;
    const auto eighths = compose_progressions(fast, rng);
    ASSERT_EQ(eighths.size(), 8u);
    EXPECT_DOUBLE_EQ(eighths[1].start, 0.5);
    EXPECT_DOUBLE_EQ(eighths[7].length, 0.5);
    EXPECT_EQ(eighths[1].root, 7);
}

TEST(ChordSlots, PresetChoiceDrawsOnceAndLaidDownHarmonyKeepsItsTimes) {
    ComposeSpec s = writer_spec("style=pop;key=A minor", music::kRoleChords);
    ComposeRng rng = compose_rng_of_seed(3);
    const auto slots = compose_progressions(s, rng);
    // No progression is given here, so one is picked with the generator and its state moves.
    EXPECT_NE(rng.state, compose_rng_of_seed(3).state);
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(slots[0].root, 9) << "the pop row is major, so the minor defaults start on i";
    // Each entry is start, length, root and quality. The gap from beat 3 to beat 10 and the length
    // of 100 must come through untouched, neither joined up nor cut, and no number may be drawn.
    s.harmony = {{0, 3, 2, 1}, {10, 100, 7, 0}};
    rng = compose_rng_of_seed(3);
    const auto laid = compose_progressions(s, rng);
    ASSERT_EQ(laid.size(), 2u);
    EXPECT_DOUBLE_EQ(laid[1].start, 10);
    EXPECT_DOUBLE_EQ(laid[1].length, 100);
    // The entries hold one root each; the slot's second root is filled with the same one.
    EXPECT_EQ(laid[0].second_root, 2);
    EXPECT_EQ(rng.state, compose_rng_of_seed(3).state);
}

// A pattern is laid out from the slot's start and stops where the slot has too little room. With
// root over 2.5 beats the hits fall on 0 and 1, and the half beat left after 2 gets none. Rolling
// leaves the beat itself free and accents the half, 0.95 against 0.78. An unknown word plays the
// root pattern.
TEST(BassWriter, PatternsOverOneSlot) {
    struct Case {
        const char* pattern;
        double length;
        std::vector<double> starts;
        std::vector<double> weights;
    } cases[] = {
        {"sub", 4, {0}, {0.85}},
        {"root", 2.5, {0, 1}, {0.9, 0.75}},
        {"rolling", 1, {0.25, 0.5, 0.75}, {0.78, 0.95, 0.78}},
        {"octave", 1, {0, 0.5}, {0.9, 0.7}},
        {"offbeat", 2, {0.5, 1.5}, {0.9, 0.9}},
        {"synco", 2, {0, 0.75, 1.5}, {0.9, 0.7, 0.8}},
        {"nonsense", 2, {0, 1}, {0.9, 0.75}},
    };
    for (const Case& c : cases) {
        const ComposeSpec s = writer_spec(std::string("pattern=") + c.pattern, music::kRoleBass);
        ComposeRng rng = compose_rng_of_seed(1);
        const auto notes = write_bass_part(s, {slot_of(0, c.length, 0)}, rng);
        ASSERT_EQ(notes.size(), c.starts.size()) << c.pattern;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_DOUBLE_EQ(notes[i].start, c.starts[i]) << c.pattern;
            EXPECT_DOUBLE_EQ(notes[i].weight, c.weights[i]) << c.pattern;
            // Every pattern must stay on the root's pitch class, in whichever octave it plays.
            EXPECT_EQ(notes[i].key % 12, 0) << c.pattern;
        }
    }
    ComposeRng rng = compose_rng_of_seed(1);
    // A sub note sounds for 97% of its slot: 4 * 0.97 = 3.88, which leaves a small gap before the
    // next one.
    EXPECT_DOUBLE_EQ(write_bass_part(writer_spec("pattern=sub", 2), {slot_of(0, 4, 0)}, rng)[0].length, 3.88);
}

TEST(BassWriter, RootsSitInTheLowestOctaveOfTheRegister) {
    // The register is the twelve keys 28 to 39, so each pitch class has exactly one place in it. E
    // is 28 at the bottom, E flat is 39 at the top, and C can only be 36.
    for (auto [pc, key] : {std::pair{0, 36}, {4, 28}, {3, 39}}) {
        ComposeRng rng = compose_rng_of_seed(1);
        const auto notes = write_bass_part(writer_spec("pattern=sub", 2), {slot_of(0, 4, static_cast<std::uint8_t>(pc))}, rng);
        EXPECT_EQ(notes.at(0).key, key);
    }
    // Without a pattern word the density chooses the pattern: 0.2 gives sub, 0.3 gives root and
    // 0.7 gives rolling. Both generators start from the same seed, so equal patterns must give
    // equal notes.
    for (auto [density, pattern] : {std::pair{"0.7", "rolling"}, {"0.2", "sub"}, {"0.3", "root"}}) {
        ComposeRng a = compose_rng_of_seed(1), b = compose_rng_of_seed(1);
        EXPECT_EQ(write_bass_part(writer_spec(std::string("density=") + density, 2), {slot_of(0, 4, 0)}, a),
                  write_bass_part(writer_spec(std::string("pattern=") + pattern, 2), {slot_of(0, 4, 0)}, b))
            << density;
    }
}

TEST(BassWriter, WalkingLineApproachesTheNextRoot) {
    ComposeRng rng = compose_rng_of_seed(5);
    // One note a beat makes 8 + 4 = 12 notes. The first slot covers two bars, and the second
    // slot's root is F, key 29.
    const auto notes = write_bass_part(writer_spec("pattern=walking", 2), {slot_of(0, 8, 9, 1), slot_of(8, 4, 5)}, rng);
    ASSERT_EQ(notes.size(), 12u);
    // A minor chord on A (key 33 in 28-39): root, minor third, fifth, approach.
    EXPECT_EQ(notes[0].key, 33);
    EXPECT_EQ(notes[1].key, 36);
    EXPECT_EQ(notes[2].key, 40);
    // The fourth beat is a semitone below or above the next slot's root: 28 or 30 around F at 29.
    // This holds even in the first of the slot's two bars, where A is still to come back.
    EXPECT_TRUE(notes[3].key == 28 || notes[3].key == 30) << int(notes[3].key);
    EXPECT_EQ(notes[4].key, 33);
    // The line restarts on the root in the slot's second bar, with the weight 0.75.
    EXPECT_DOUBLE_EQ(notes[4].weight, 0.75);
    // The last slot approaches its own root (F, 29).
    EXPECT_TRUE(notes[11].key == 28 || notes[11].key == 30) << int(notes[11].key);
}

// Each hit is one triad. A hit is cut at the slot's end but never below 0.1 beat: in a slot of
// 3.05 the synco hit at 3 has 0.05 left and still gets 0.1. In a slot of 2 the hit at 1.5 is cut
// from 1.25 to 0.5. A slot of 0.99 is too short for even the first synco hit. A pad sustains
// through its slot even when the pattern says stabs.
TEST(ChordWriter, PatternHits) {
    struct Case {
        const char* text;
        PartRole kind;
        double length;
        std::vector<double> starts;
        std::vector<double> lengths;
    } cases[] = {
        {"pattern=stabs", music::kRolePad, 4, {0}, {3.88}},
        {"pattern=pump", music::kRoleChords, 4, {0, 1, 2, 3}, {0.85, 0.85, 0.85, 0.85}},
        {"pattern=synco", music::kRoleChords, 4, {0, 1.5, 3}, {1.25, 1.25, 0.9}},
        {"pattern=synco", music::kRoleChords, 2, {0, 1.5}, {1.25, 0.5}},
        {"pattern=synco", music::kRoleChords, 0.99, {}, {}},
        {"feel=offbeat", music::kRoleChords, 2, {0.5, 1.5}, {0.4, 0.4}},
        {"pattern=synco", music::kRoleChords, 3.05, {0, 1.5, 3}, {1.25, 1.25, 0.1}},
    };
    for (const Case& c : cases) {
        ComposeRng rng = compose_rng_of_seed(1);
        const auto notes = write_chord_part(writer_spec(c.text, c.kind), {slot_of(0, c.length, 0)}, rng);
        // Notes come out hit by hit with three keys each, so index 3 * i below is the first note
        // of hit i.
        ASSERT_EQ(notes.size(), 3 * c.starts.size()) << c.text << " " << c.length;
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_DOUBLE_EQ(notes[3 * i].start, c.starts[i]) << c.text;
            EXPECT_NEAR(notes[3 * i].length, c.lengths[i], 1e-12) << c.text;
        }
    }
    ComposeRng rng = compose_rng_of_seed(1);
    const auto pump = write_chord_part(writer_spec("pattern=pump", 1), {slot_of(0, 4, 0)}, rng);
    EXPECT_EQ(pump.size(), 12u);
    // Index 3 is the first note of the second hit. The float 0.7f widened to double is not the
    // double 0.7, and the difference is too large for this comparison.
    EXPECT_DOUBLE_EQ(pump[3].weight, double{0.7f});  // the hit levels are single precision
    const auto set = keys_of(pump);
    // Twelve notes but three distinct keys: each of the four hits strikes the same voicing.
    EXPECT_EQ(std::set<int>(set.begin(), set.end()).size(), 3u);
}

TEST(ChordWriter, GateNeverStrikesTheLastSixteenth) {
    ComposeRng rng = compose_rng_of_seed(9);
    // Density 0 leaves only the hits that do not depend on it: the beat and the half beat must be
    // there in all sixteen beats. The second sixteenth, at 0.25, is left open.
    const auto notes = write_chord_part(writer_spec("pattern=gate;density=0", 1), {slot_of(0, 16, 0)}, rng);
    std::set<double> starts;
    for (const TheoryNote& n : notes) starts.insert(n.start);
    for (double s : starts) EXPECT_NE(std::fmod(s, 1.0), 0.75);
    for (int beat = 0; beat < 16; ++beat) {
        EXPECT_TRUE(starts.count(beat));
        EXPECT_TRUE(starts.count(beat + 0.5));
    }
}

// updown turns without repeating the end tones, so three tones make a cycle of four steps;
// pingpong strikes both ends twice and has a cycle of six. An unknown order runs upwards. Steps of
// 0.3 fit three times into one beat, and the 0.1 left over gets no note.
TEST(ArpWriter, StepsOrdersAndRhythms) {
    ComposeRng rng = compose_rng_of_seed(1);
    const std::vector<std::uint8_t> ceg = {60, 64, 67};
    struct Case {
        const char* order;
        double length, rate;
        std::vector<std::uint8_t> keys;
    } cases[] = {
        {"up", 1, 0.25, {60, 64, 67, 60}},
        {"down", 1, 0.25, {67, 64, 60, 67}},
        {"updown", 1.5, 0.25, {60, 64, 67, 64, 60, 64}},
        {"pingpong", 1.5, 0.25, {60, 64, 67, 67, 64, 60}},
        {"sideways", 1, 0.3, {60, 64, 67}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys_of(arp_pattern_notes(ceg, 0, c.length, c.rate, c.order, 0.9, {}, rng, 0)), c.keys) << c.order;
    // For n tones the updown cycle has 2n - 2 steps, which is 0 for a single tone, so that case
    // needs its own handling.
    EXPECT_EQ(keys_of(arp_pattern_notes({60}, 0, 1, 0.25, "updown", 0.9, {}, rng, 0)),
              (std::vector<std::uint8_t>{60, 60, 60, 60}))
        << "up and down over one tone stays on it";
    const auto gated = arp_pattern_notes(ceg, 2, 1, 0.25, "up", 0.05, {}, rng, 0);
    EXPECT_DOUBLE_EQ(gated[0].length, 0.05);
    // The step on the beat is the stronger one, 0.9 against 0.7 for the step after it.
    EXPECT_DOUBLE_EQ(gated[0].weight, 0.9);
    EXPECT_DOUBLE_EQ(gated[1].weight, 0.7);
    const auto rhythmic = arp_pattern_notes(ceg, 0, 2, 0.25, "up", 0.9, {1, 0}, rng, 0);
    // Two beats hold eight steps and every second one rests. A rest does not use up a tone: the
    // four notes are 60, 64, 67, 60, where advancing on rests would give 60, 67, 64, 60.
    EXPECT_EQ(keys_of(rhythmic), (std::vector<std::uint8_t>{60, 64, 67, 60}));
    EXPECT_TRUE(arp_pattern_notes(ceg, 0, 2, 0.25, "up", 0.9, {0, 0}, rng, 0).empty());
    const ComposeRng before = rng;
    const auto random = arp_pattern_notes(ceg, 0, 0.5, 0.25, "random", 0.9, {}, rng, 0);
    EXPECT_EQ(random.size(), 2u);
    // The replay advances a copy by sixteen draws. Only two notes were written, so the number of
    // draws does not follow the number of steps, and later slots find the generator in the same
    // place.
    ComposeRng replay = before;
    for (int i = 0; i < 16; ++i) replay.next();
    EXPECT_EQ(rng.state, replay.state) << "sixteen draws per slot";
}

TEST(ArpWriter, RegisterAndDefaultOrderDraw) {
    ComposeRng rng = compose_rng_of_seed(1);
    auto notes = write_arp_part(writer_spec("order=up;rate=0.125", 3), {slot_of(0, 4, 0)}, rng);
    const auto two_octaves = keys_of(notes);
    // At a rate of 0.125 the slot holds 32 steps, enough to climb through the whole register and
    // reach its highest tone.
    EXPECT_EQ(*std::max_element(two_octaves.begin(), two_octaves.end()), 84);
    rng = compose_rng_of_seed(1);
    notes = write_arp_part(writer_spec("order=up;rate=0.125;octaves=4", 3), {slot_of(0, 4, 0)}, rng);
    const auto keys = keys_of(notes);
    // Asking for four octaves lifts the top tone by only 16 semitones, from 84 to 100, an E; the
    // next chord tone, G at 103, is out of reach.
    EXPECT_EQ(*std::max_element(keys.begin(), keys.end()), 100);
    // With the order named nothing is drawn. The empty spec below does draw, and its 8 notes over
    // 4 beats show a default step of 0.5.
    EXPECT_EQ(rng.state, compose_rng_of_seed(1).state);
    rng = compose_rng_of_seed(1);
    EXPECT_EQ(write_arp_part(writer_spec("", 3), {slot_of(0, 4, 0)}, rng).size(), 8u);
    EXPECT_NE(rng.state, compose_rng_of_seed(1).state);
}

TEST(DrumWriter, FillsCrashesAndStyles) {
    const auto four = write_part_notes(writer_spec("bars=4;fills=0.5", 5));
    const auto snares_after_three = std::count_if(four.begin(), four.end(), [](const TheoryNote& n) {
        return n.key == 38 && n.start >= 15 && n.start < 16;
    });
    // The fill takes the last beat of bar four, beats 15 to 16, with a snare (key 38) on each
    // sixteenth.
    EXPECT_EQ(snares_after_three, 4);
    EXPECT_TRUE(std::none_of(four.begin(), four.end(), [](const TheoryNote& n) { return n.key == 49; }));
    const auto eight = write_part_notes(writer_spec("bars=8;fills=0.7", 5));
    // Key 49 is the crash. Eight bars end at beat 32, so the crash that follows the last fill
    // starts exactly at the end of the part, and code that reads the notes must accept a start
    // there.
    EXPECT_TRUE(std::any_of(eight.begin(), eight.end(), [](const TheoryNote& n) { return n.key == 49 && n.start == 32; }));
    // At fills=0.7 the fill in bar four also brings in a tom, key 45.
    EXPECT_TRUE(std::any_of(eight.begin(), eight.end(), [](const TheoryNote& n) { return n.key == 45 && n.start == 15; }));
    const auto no_fills = write_part_notes(writer_spec("bars=4;fills=0.05;pattern=four", 5));
    EXPECT_TRUE(std::any_of(no_fills.begin(), no_fills.end(), [](const TheoryNote& n) { return n.key == 36 && n.start == 12 + 3; }));
}

// The drum style is chosen from the pattern word, then from the style word
// exactly as written: a capitalised genre plays the default four-on-the-floor.
TEST(DrumWriter, StyleWordsAreComparedAsWritten) {
    auto drums = [](const char* text) { return write_part_notes(writer_spec(text, 5)); };
    EXPECT_EQ(drums("bars=2;pattern=four"), drums("bars=2;pattern=fourfloor"));
    EXPECT_EQ(drums("bars=2;style=Deep House"), drums("bars=2;style=Deep House;pattern=fourfloor"));
    EXPECT_EQ(drums("bars=2;style=deep house"), drums("bars=2;style=deep house;pattern=house"));
    // This inequality gives the equality above its meaning: the two patterns differ in their
    // notes, so the lower-case style word really did select house.
    EXPECT_NE(drums("bars=2;style=deep house"), drums("bars=2;style=deep house;pattern=fourfloor"));
}

TEST(DrumWriter, EuclidHatsAndSwing) {
    const auto notes = write_part_notes(writer_spec("bars=1;pattern=euclid;density=0.5", 5));
    // The hat positions the pattern may use. Thinning at density 0.5 can remove some of them but
    // never add one, and the only whole beats among them are 0 and 3.
    const std::set<double> allowed = {0, 0.25, 0.75, 1.25, 1.75, 2.25, 2.5, 3, 3.5};
    std::set<double> hats;
    for (const TheoryNote& n : notes)
        if (n.key == 42) hats.insert(n.start);
    for (double h : hats) EXPECT_TRUE(allowed.count(h)) << h;
    EXPECT_TRUE(hats.count(0) && hats.count(3)) << "on-beat hats are never thinned";
    const auto swung = write_part_notes(writer_spec("bars=1;pattern=trap;density=1;swing=0.5", 5));
    // Swing of 0.5 delays the second sixteenth by 0.04, from 0.25 to 0.29.
    EXPECT_TRUE(std::any_of(swung.begin(), swung.end(), [](const TheoryNote& n) { return n.key == 42 && std::fabs(n.start - 0.29) < 1e-9; }));
    EXPECT_TRUE(std::none_of(swung.begin(), swung.end(), [](const TheoryNote& n) { return n.length == 0.08; }))
        << "a full hat lane takes no extra hats";
}

TEST(MelodyWriter, ShapeRegisterAndCadence) {
    const ComposeSpec s = writer_spec("bars=8;key=C major;prog=I IV V I;density=0.5", music::kRoleLead);
    const auto notes = write_part_notes(s);
    ASSERT_FALSE(notes.empty());
    for (const TheoryNote& n : notes) {
        EXPECT_GE(n.key, 60);
        EXPECT_LE(n.key, 84);
        EXPECT_TRUE(music::pitch_class_in_key(s.key, n.key) || n.key % 12 == 0);
    }
    EXPECT_TRUE(std::is_sorted(notes.begin(), notes.end(), [](auto& a, auto& b) { return a.start < b.start; }));
    // The final note starts two beats before the end and fills them: 30 + 2 = 32 beats.
    EXPECT_DOUBLE_EQ(notes.back().start, 30);
    EXPECT_DOUBLE_EQ(notes.back().length, 2);
    EXPECT_EQ(notes.back().key % 12, 0) << "the last slot's chord is I";
    EXPECT_TRUE(write_part_notes(writer_spec("range=60-68;key=C major", 0)).size() > 0);
    const auto one_bar = write_part_notes(writer_spec("bars=1;key=D major;prog=I", 0));
    // The ending follows the key: in D major it is D, pitch class 2.
    EXPECT_EQ(one_bar.back().key % 12, 2);
}

TEST(MelodyWriter, NarrowRegisterWritesNothing) {
    ComposeSpec s = writer_spec("key=C major", 0);
    // The limits are set on the spec itself, after the text was read. The five keys from 60 to 64
    // are too few for a melody and the result is empty, while the text range 60-68 used above does
    // give notes.
    s.range_low = 60;
    s.range_high = 64;
    EXPECT_TRUE(write_part_notes(s).empty());
}

TEST(PartWriter, SameSpecSameNotesAndSeedChangesThem) {
    for (PartRole kind = 0; kind < 6; ++kind) {
        const ComposeSpec a = writer_spec("bars=4;density=0.8;seed=11", kind);
        ComposeSpec b = a;
        b.seed = 12;
        EXPECT_EQ(write_part_notes(a), write_part_notes(a)) << int(kind);
        // Chords and pads are left out because their notes may be the same under two seeds.
        if (kind != music::kRoleChords && kind != music::kRolePad) { EXPECT_NE(write_part_notes(a), write_part_notes(b)) << int(kind); }
    }
}

}  // namespace
}  // namespace tovu::compose

namespace tovu::compose {
namespace {

TEST(ArpeggiateChords, GroupsChordsAndPassesSingleNotes) {
    // A note is start, length, weight and key. The triad is given out of order to show that its
    // keys are sorted before the steps are dealt out; the single 72 at beat 4 must come through
    // unchanged.
    const std::vector<TheoryNote> triad = {{0, 1, 0.9, 67}, {0, 1, 0.9, 60}, {0, 1, 0.9, 64}, {4, 1, 0.5, 72}};
    const auto out = arpeggiate_chords(triad, 0.25, "up", 1, 0.9, "", 1);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(keys_of(out), (std::vector<std::uint8_t>{60, 64, 67, 60, 72}));
    EXPECT_DOUBLE_EQ(out[1].start, 0.25);
    EXPECT_EQ(out[4], triad[3]);
    // 0.02 apart is one chord, 0.03 apart two single notes.
    EXPECT_EQ(arpeggiate_chords({{0, 1, 1, 60}, {0.02, 1, 1, 64}}, 0.5, "up", 1, 0.9, "", 1).size(), 2u);
    const auto apart = arpeggiate_chords({{0, 1, 1, 60}, {0.03, 1, 1, 64}}, 0.5, "up", 1, 0.9, "", 1);
    // The whole notes are compared, because an arpeggio of two half-beat steps would also give two
    // notes.
    EXPECT_EQ(apart, (std::vector<TheoryNote>{{0, 1, 1, 60}, {0.03, 1, 1, 64}}));
    const auto two = arpeggiate_chords({{0, 2, 0.9, 60}, {0, 2, 0.9, 64}, {0, 2, 0.9, 67}}, 0.25, "up", 2, 0.9, "", 1);
    // The second octave repeats the chord 12 keys higher, and the cycle starts again after six
    // tones.
    EXPECT_EQ(keys_of(two), (std::vector<std::uint8_t>{60, 64, 67, 72, 76, 79, 60, 64}));
    const auto short_chord = arpeggiate_chords({{0, 0.5, 0.45, 60}, {0, 0.5, 0.45, 64}}, 1.0, "up", 1, 0.9, "", 1);
    ASSERT_EQ(short_chord.size(), 1u) << "a chord shorter than a step still gets one";
    EXPECT_DOUBLE_EQ(short_chord[0].weight, 0.45);
    const auto high = arpeggiate_chords({{0, 1, 1, 120}, {0, 1, 1, 124}}, 0.25, "up", 2, 0.9, "", 1);
    // The upper octave would be 132 and 136. Both fit in the byte that holds a key, so the limit
    // of 127 has to be kept explicitly.
    for (const TheoryNote& n : high) EXPECT_LT(n.key, 128);
    // NaN compares false with every number, so such starts have no place in an ordering by time
    // and belong to no chord. All three notes must still come out.
    const std::vector<TheoryNote> nan_start = {{std::nan(""), 1, 1, 60}, {0, 1, 1, 64}, {std::nan(""), 1, 1, 50}};
    EXPECT_EQ(arpeggiate_chords(nan_start, 0.25, "up", 1, 0.9, "", 1).size(), 3u);
    // A chord held for a trillion beats is stepped only over the theory
    // length cap, not for ever.
    const auto endless = arpeggiate_chords({{0, 1e12, 1, 60}, {0, 1e12, 1, 64}}, 0.25, "up", 1, 0.9, "", 1);
    // The full length would take 4e12 steps; 65536 steps of 0.25 cover 16384 beats.
    EXPECT_EQ(endless.size(), 65536u);
}

}  // namespace
}  // namespace tovu::compose
