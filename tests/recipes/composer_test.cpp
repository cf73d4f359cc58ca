/*
 * Composes parts from checked recipes and compares notes, sound layers, lanes and messages with
 * values worked out by hand. Each test fills a RecipePartInput with a length in beats and, where
 * needed, chords, source notes, key or section, then calls compose_recipe_part. The recipe's mode
 * decides where the notes come from: held chords, one shot, the source melody or step patterns.
 * Slides, scoops and sound switching are then seen as changes to those notes.
 */
#include "recipes/recipe_composer.h"
#include "recipes/recipe_check.h"
#include "recipes/recipe_reader.h"

#include <gtest/gtest.h>

namespace tovu::recipes {
namespace {

// Composing uses what the checker fills in, such as checked_patterns, so the JSON must pass
// through it first. Tests alter the returned copy directly, and those changes are not checked
// again.
Recipe checked(const std::string& json) {
    auto read = recipe_from_json(json::parse(json));
    EXPECT_TRUE(read.ok()) << read.error;
    read.value->file = "t.json";
    CheckResult c = check_recipe(*read.value);
    EXPECT_TRUE(c.recipe);
    return *c.recipe;
}

std::vector<int> keys_of(const ComposedPart& p) {
    std::vector<int> out;
    for (const auto& ln : p.notes) out.push_back(ln.note.key);
    return out;
}

daw::Note note(double start, double len, int key) {
    daw::Note n;
    n.start = start;
    n.len = len;
    n.key = static_cast<std::uint8_t>(key);
    return n;
}

TEST(Composer, HoldVoiceLeadsEachChord) {
    Recipe r = checked(R"({"id": "p", "role": "pad", "instrument": "synth", "composition": {"mode": "hold", "voicing": "triad"}})");
    RecipePartInput in;
    in.length = 8;
    // A chord reads as start, length, 0 for major or 1 for minor, and root in semitones above C:
    // here C, then F.
    in.chords = {{0, 4, 0, 0}, {4, 4, 0, 5}};
    in.key_mode = 0;
    in.key_tonic = 0;
    in.energy = 0.5;
    ComposedPart p = compose_recipe_part(r, in);
    ASSERT_EQ(p.notes.size(), 6u);
    for (const auto& ln : p.notes) {
        // The gate leaves 90 percent of the chord less 0.02 beats, 3.58 of 4, so each chord ends
        // before the next one starts.
        EXPECT_NEAR(ln.note.len, 4 * 0.9 - 0.02, 1e-6);
        EXPECT_NEAR(ln.note.vel, 0.78f, 1e-6);
    }
    EXPECT_DOUBLE_EQ(p.notes[3].note.start, 4.0);
    // No chords at all: the key's tonic triad (minor here).
    in.chords.clear();
    in.key_mode = 1;
    in.key_tonic = 9;
    p = compose_recipe_part(r, in);
    ASSERT_EQ(p.notes.size(), 3u);
    // A minor third is 3 semitones; the modulo makes the octave of either key irrelevant.
    EXPECT_EQ((keys_of(p)[1] - keys_of(p)[0] + 12) % 12, 3);
    EXPECT_NEAR(p.notes[0].note.len, 8 * 0.9 - 0.02, 1e-6);
}

TEST(Composer, OneshotAndNone) {
    Recipe r = checked(R"({"id": "b", "role": "fx", "instrument": "synth", "composition": {"mode": "oneshot", "hold_beats": 2}})");
    RecipePartInput in;
    in.length = 16;
    ComposedPart p = compose_recipe_part(r, in);
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_DOUBLE_EQ(p.notes[0].note.len, 2.0);
    EXPECT_FLOAT_EQ(p.notes[0].note.vel, 0.95f);
    EXPECT_EQ(p.notes[0].note.key % 12, 9);  // A minor tonic
    r.composition.hold_beats = 0;
    // A hold of 0 means nearly the whole part: 16 beats less 0.25.
    EXPECT_DOUBLE_EQ(compose_recipe_part(r, in).notes[0].note.len, 15.75);
    r.composition.mode = "none";
    EXPECT_TRUE(compose_recipe_part(r, in).notes.empty());
}

TEST(Composer, MelodyShiftsIntoTheRegister) {
    Recipe r = checked(R"({"id": "l", "role": "lead", "instrument": "synth", "composition": {"mode": "melody"}})");
    RecipePartInput in;
    in.length = 4;
    in.source_notes = {note(0, 1, 48), note(1, 1, 50), note(2, 1, 52)};
    ComposedPart p = compose_recipe_part(r, in);
    // The line moves as a whole by two octaves, 48 to 72, so its intervals survive.
    EXPECT_EQ(keys_of(p), (std::vector<int>{72, 74, 76}));
    // Without source notes or patterns it holds chords instead.
    in.source_notes.clear();
    EXPECT_FALSE(compose_recipe_part(r, in).notes.empty());
}

TEST(Composer, PatternStepsGateAndTies) {
    Recipe r = checked(R"({"id": "b", "role": "bass", "instrument": "synth",
        "composition": {"patterns": [{"steps": "x.x.", "grid": 0.25}]}})");
    RecipePartInput in;
    in.length = 2;
    ComposedPart p = compose_recipe_part(r, in);
    // Four steps of 0.25 fill one beat, so the pattern plays twice in 2 beats. The gate keeps
    // 0.225 of each 0.25 step.
    ASSERT_EQ(p.notes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(p.notes[i].note.start, 0.5 * double(i));
        EXPECT_NEAR(p.notes[i].note.len, 0.225, 1e-6);
    }
    r.composition.checked_patterns[0].steps = {'x', '-', '-', '-'};
    p = compose_recipe_part(r, in);
    ASSERT_EQ(p.notes.size(), 2u);
    // Ties stretch the note over all four steps and the gate shortens just the last: 0.75 + 0.225
    // = 0.975.
    EXPECT_NEAR(p.notes[0].note.len, 1.0 - 0.025, 1e-6);
    r.composition.checked_patterns[0].steps = {'-', 'x'};
    p = compose_recipe_part(r, in);
    // A tie at the very start has no note to lengthen, so the first note waits for the second
    // step.
    EXPECT_DOUBLE_EQ(p.notes[0].note.start, 0.25);
    // A step length that cannot move on stops instead of looping.
    r.composition.checked_patterns[0].grid = 0.0;
    compose_recipe_part(r, in);
}

TEST(Composer, PhasesAndFills) {
    Recipe r = checked(R"({"id": "b", "role": "bass", "instrument": "synth",
        "composition": {"patterns": [{"steps": "x...", "grid": 1, "phases": ["drop"]}]}})");
    RecipePartInput in;
    in.length = 8;
    in.section = SectionKind::Build;
    in.source_notes = {note(0, 1, 40), note(3, 1, 43)};
    ComposedPart p = compose_recipe_part(r, in);
    // The single pattern is meant for drops, so a build finds none and takes its rhythm from the
    // two source notes instead.
    EXPECT_EQ(p.messages.front(), "no build pattern: the rhythm kept on the roots");
    EXPECT_EQ(p.notes.size(), 2u);
    Recipe f = checked(R"({"id": "f", "role": "bass", "instrument": "synth",
        "composition": {"voicing": "octave", "patterns": [{"steps": "x...", "grid": 1}, {"steps": "o...", "grid": 1, "fill": true}]}})");
    in = RecipePartInput{};
    in.length = 32;
    in.start_bar = 2;
    p = compose_recipe_part(f, in);
    // Bars 1 and 5 of the part are song bars 3 and 7: the fill plays there.
    std::vector<double> fill_starts;
    // The "o" of the fill is softer than the "x" of the main pattern, so a velocity below 0.8
    // picks out the fill's notes.
    for (const auto& ln : p.notes)
        if (ln.note.vel < 0.82f * 0.82f + 0.2f && ln.note.vel < 0.8f) fill_starts.push_back(ln.note.start);
    ASSERT_EQ(fill_starts.size(), 4u);  // octave doubling: two keys per hit
    EXPECT_DOUBLE_EQ(fill_starts[0], 4.0);
    EXPECT_DOUBLE_EQ(fill_starts[2], 20.0);
}

TEST(Composer, ArpeggioOrders) {
    Recipe r = checked(R"({"id": "a", "role": "arp", "instrument": "synth",
        "composition": {"voicing": "triad", "arp": {"order": "updown"}, "register": [60, 72],
                        "patterns": [{"steps": "nnnnnn", "grid": 0.25}]}})");
    RecipePartInput in;
    in.length = 1.5;
    in.chords = {{0, 8, 0, 0}};
    in.key_mode = 0;
    in.key_tonic = 0;
    // Here the cycle is four notes long, and neither end sounds twice in a row. With pingpong the
    // low key both closes and opens the cycle, so it is heard twice running.
    EXPECT_EQ(keys_of(compose_recipe_part(r, in)), (std::vector<int>{60, 64, 67, 64, 60, 64}));
    r.composition.arp.order = "pingpong";
    EXPECT_EQ(keys_of(compose_recipe_part(r, in)), (std::vector<int>{60, 64, 67, 64, 60, 60}));
    r.composition.arp.order = "up";
    r.composition.arp.octaves = 2;
    // The second octave is stacked on the voicing even where it passes the register's top key, 72.
    EXPECT_EQ(keys_of(compose_recipe_part(r, in)), (std::vector<int>{60, 64, 67, 72, 76, 79}));
}

TEST(Composer, SwitchingLayersAndMessage) {
    Recipe r = checked(R"({"id": "a", "role": "bass", "instrument": "synth",
        "composition": {"patterns": [{"steps": "x...", "grid": 1}], "switching": {"set": ["b"], "order": "AB", "bars": 2}}})");
    RecipePartInput in;
    in.length = 24;
    ComposedPart p = compose_recipe_part(r, in);
    // Dividing the start by 4 gives the bar, and two bars share a layer: the six bars take layers
    // 0, 0, 1, 1, 0, 0.
    for (const auto& ln : p.notes) EXPECT_EQ(ln.layer, (static_cast<std::uint64_t>(ln.note.start / 4) / 2) % 2);
    EXPECT_EQ(p.messages.back(), "sound switching AB across a / b");
    r.composition.switching->order = "a1b";
    EXPECT_EQ(compose_recipe_part(r, in).messages.back(), "sound switching a1b across a / b");
    r.composition.switching->order = "AZ";
    // The letter Z points past the two sounds of the set, so the message lists a alone.
    EXPECT_EQ(compose_recipe_part(r, in).messages.back(), "sound switching AZ across a");
}

TEST(Composer, SlidesAndQualityLane) {
    Recipe r = checked(R"({"id": "l", "role": "lead", "instrument": "synth",
        "composition": {"mode": "melody", "register": [48, 84], "pitch": {"slides": 1.0}, "gate": 1,
                        "quality_param": {"param": "cutoff", "minor": 0.2, "major": 0.8}}})");
    RecipePartInput in;
    in.length = 8;
    in.source_notes = {note(0, 0.45, 60), note(0.5, 1, 64), note(2, 1, 76)};
    in.chords = {{0, 4, 1, 9}, {4, 4, 0, 0}};
    ComposedPart p = compose_recipe_part(r, in);
    // The note is drawn out to 0.06 beats past the start of the next one at 0.5, so that the two
    // overlap.
    EXPECT_NEAR(p.notes[0].note.len, 0.56, 1e-9);  // slid into 64
    EXPECT_LT(p.notes[1].note.len, 1.5);             // 12 semitones: no slide
    EXPECT_EQ(p.messages.front(), "1 slide(s)");
    ASSERT_EQ(p.lanes.size(), 1u);
    const auto& pts = p.lanes[0].points;
    // Two points hold each chord's value: 0.2 for A minor until 3.99, then 0.8 for C major from
    // beat 4.
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_FLOAT_EQ(pts[0].value, 0.2f);
    EXPECT_NEAR(pts[1].beat, 3.99, 1e-9);
    EXPECT_FLOAT_EQ(pts[2].value, 0.8f);
}

TEST(Composer, ScoopAndFinalBounds) {
    Recipe r = checked(R"({"id": "c", "role": "chord", "instrument": "synth",
        "composition": {"mode": "hold", "voicing": "triad", "pitch": {"scoop": -2}}})");
    RecipePartInput in;
    in.length = 12;
    in.chords = {{0, 4, 0, 0}, {4, 4, 0, 0}, {8, 4, 0, 5}};
    ComposedPart p = compose_recipe_part(r, in);
    int bent = 0;
    for (const auto& ln : p.notes)
        if (!ln.note.bend.empty()) {
            ++bent;
            EXPECT_FLOAT_EQ(ln.note.bend.front().v, -2.0f);
        }
    EXPECT_EQ(bent, 6);  // the second C chord is no change: same root, no gap
    EXPECT_EQ(p.messages.back(), "a -2 semitone scoop into each chord (per note)");
    for (const auto& ln : p.notes) EXPECT_LT(ln.note.start, in.length);
}

}  // namespace
}  // namespace tovu::recipes
