/*
 * Pins the small lookup and voicing rules behind the part tools: section words, genre tables,
 * performance settings, chord placement and list ordering. The functions are called with plain
 * values and their results compared directly, so each test stands alone. Many cases come in pairs
 * on either side of a threshold or a spelling, and it is the pair that fixes the rule. Change both
 * halves together when a rule moves.
 */
#include "recipes/list_orders.h"
#include "recipes/performance_plan.h"
#include "recipes/register_voicing.h"
#include "recipes/section_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovu::recipes {
namespace {

// Matching depends on case and on the whole word for "chorus": "Chorus" and "chorus 2" both fall
// back to Mid. "drop2" still counts as a drop, and "pre-chorus" is a build despite the word it
// contains.
TEST(SectionKinds, Words) {
    struct Case {
        const char* word;
        SectionKind kind;
    } cases[] = {
        {"chorus", SectionKind::Drop}, {"Chorus", SectionKind::Mid},    {"", SectionKind::Mid},
        {"chorus 2", SectionKind::Mid}, {"pre", SectionKind::Build},    {"pre-chorus", SectionKind::Build},
        {"end", SectionKind::Out},      {"outro", SectionKind::Out},    {"bridge", SectionKind::Low},
        {"verse", SectionKind::Mid},    {"drop2", SectionKind::Drop},   {"buildup", SectionKind::Build},
    };
    for (const Case& c : cases) EXPECT_EQ(recipe_section_of_word(c.word), c.kind) << c.word;
    EXPECT_EQ(section_kind_text(SectionKind::Build), "build");
}

TEST(GenreLookups, SidechainAndArpStyle) {
    EXPECT_DOUBLE_EQ(genre_sidechain_amount("drum and bass"), 0.85);
    // Short forms are not resolved: "dnb" gets 0.0 where "drum and bass" gets 0.85.
    EXPECT_DOUBLE_EQ(genre_sidechain_amount("dnb"), 0.0);
    EXPECT_DOUBLE_EQ(genre_sidechain_amount("breakbeat"), 0.7);
    EXPECT_DOUBLE_EQ(genre_sidechain_amount("deep house"), 0.4);
    EXPECT_DOUBLE_EQ(genre_sidechain_amount("lofi"), 0.25);
    auto t = genre_arp_style("trance", 0.45);
    EXPECT_EQ(t->shape, "up");
    EXPECT_DOUBLE_EQ(t->step_beats, 0.25);
    // 0.45 belongs to the faster side: at 0.449 the step doubles from 0.25 to 0.5 beats. The 2.0
    // below lies beyond 1 and is still answered, with the busiest trance shape.
    t = genre_arp_style("trance", 0.449);
    EXPECT_DOUBLE_EQ(t->step_beats, 0.5);
    t = genre_arp_style("trance", 2.0);
    EXPECT_EQ(t->shape, "updown");
    EXPECT_EQ(t->octaves, 2u);
    t = recipe_pattern_steps("pop", 0.6);
    EXPECT_EQ(t->shape, "pingpong");
    // A third of a beat has no exact binary form, hence the tolerance.
    EXPECT_NEAR(t->step_beats, 1.0 / 3.0, 1e-12);
    // A genre without an arpeggio style gives an empty optional, so callers must test the result
    // before reading it.
    EXPECT_FALSE(genre_arp_style("rock", 0.9));
    EXPECT_EQ(genre_arp_style("chiptune", 0.7)->octaves, 2u);
}

TEST(PerformancePlan, Rules) {
    // p is replaced as a whole by each call, so nothing carries over from one case to the next.
    PartPerformance p = plan_part_performance("trap", "Riser Sweep", music::kRoleLead, 140);
    EXPECT_TRUE(p.riser);
    EXPECT_FALSE(p.detune);
    EXPECT_TRUE(p.notes.empty());
    // The part name is matched without regard to case. A choir keeps the singer's own pitch
    // movement, so it gets a note in place of detune.
    p = plan_part_performance("pop", "CHOIR", music::kRolePad, 120);
    EXPECT_EQ(p.notes, std::vector<std::string>{"the singer's own portamento and vibrato"});
    EXPECT_FALSE(p.detune);
    p = plan_part_performance("techno", "acid bass", music::kRoleBass, 20);
    EXPECT_FLOAT_EQ(p.glide_s, 0.08f);
    EXPECT_EQ(p.slide_max, 12);
    EXPECT_DOUBLE_EQ(p.min_held_beats, 0.0);
    EXPECT_TRUE(p.mono);
    EXPECT_EQ(*p.detune, (std::pair{0.0f, 0.2f}));
    p = plan_part_performance("trap", "sub bass", music::kRoleBass, 140);
    EXPECT_TRUE(p.slide_gestures);
    EXPECT_EQ(*p.detune, (std::pair{0.0f, 0.1f}));
    p = plan_part_performance("chiptune", "chip lead", music::kRoleLead, 120);
    ASSERT_TRUE(p.vibrato);
    EXPECT_FLOAT_EQ(p.vibrato->depth, 0.35f * 0.7f);
    EXPECT_FLOAT_EQ(p.vibrato->rate_hz, 6.5f);
    EXPECT_EQ(p.notes.back(), "delayed vibrato on held notes (6.5 Hz)");
    p = plan_part_performance("pop", "brass", music::kRoleLead, 120);
    EXPECT_FLOAT_EQ(p.vibrato->depth, 0.25f * 0.7f);
    p = plan_part_performance("pop", "laser lead", music::kRoleLead, 120);
    EXPECT_FALSE(p.vibrato);
    // Vibrato depends on genre as well as on the part: the techno lead has none, and strings get
    // it in a ballad but not in house.
    p = plan_part_performance("techno", "synth lead", music::kRoleLead, 120);
    EXPECT_FALSE(p.vibrato);
    EXPECT_TRUE(p.detune);
    p = plan_part_performance("house", "strings", music::kRolePad, 120);
    EXPECT_FALSE(p.vibrato);
    p = plan_part_performance("ballad", "strings", music::kRolePad, 300);
    ASSERT_TRUE(p.vibrato);
    // The tempo is capped before seconds become beats: 0.45 * 240 / 60 = 1.8, where the 300 passed
    // in would give 2.25.
    EXPECT_DOUBLE_EQ(p.vibrato->min_beats, 1.8);  // 0.45 s at 240 BPM
    EXPECT_FLOAT_EQ(p.drift_cap, 0.2f);
    p = plan_part_performance("techno", "kit", music::kRoleDrums, 120);
    EXPECT_FALSE(p.detune);
    EXPECT_FLOAT_EQ(p.drift_cap, 0.0f);
    p = apply_performance_glide("trance", "supersaw", music::kRoleLead, 138);
    EXPECT_TRUE(p.slide_gestures);
    EXPECT_EQ(*p.detune, (std::pair{0.2f, 0.5f}));
}

TEST(RegisterVoicing, RoleRange) {
    Recipe r;
    r.role = "bass";
    EXPECT_EQ(role_pitch_range(r), (std::pair<std::uint8_t, std::uint8_t>{28, 48}));
    r.composition.register_keys = {36, 60};
    EXPECT_EQ(role_pitch_range(r), (std::pair<std::uint8_t, std::uint8_t>{36, 60}));
    // A reversed pair is ignored, not swapped: the range falls back to the role's own 28 to 48.
    r.composition.register_keys = {60, 36};
    EXPECT_EQ(role_pitch_range(r), (std::pair<std::uint8_t, std::uint8_t>{28, 48}));
    r.composition.register_keys.clear();
    r.role = "fx";
    EXPECT_EQ(role_pitch_range(r), (std::pair<std::uint8_t, std::uint8_t>{48, 72}));
}

TEST(RegisterVoicing, VoiceLeading) {
    using Keys = std::vector<std::uint8_t>;
    EXPECT_EQ(voice_chord_in_register(0, 0, 0, 0, "triad", 52, 79, {}), (Keys{60, 64, 67}));
    const Keys prev{67, 71, 74};
    // The previous chord decides the octave: from {67, 71, 74} each voice rises 5 semitones,
    // against a fall of 7 to {60, 64, 67}. The top key 79 shows that the upper limit is included.
    EXPECT_EQ(voice_chord_in_register(0, 0, 0, 0, "triad", 52, 79, prev), (Keys{72, 76, 79}));
    EXPECT_EQ(voice_chord_in_register(0, 8, 0, 0, "seventh", 48, 84, {}).size(), 4u);
    // Pitch class 11 has no key between 0 and 5, so the result is empty and not a note outside the
    // range.
    EXPECT_TRUE(voice_chord_in_register(11, 0, 0, 0, "single", 0, 5, {}).empty());
    // Ninth: in C major the ninth of D is 14 (E is in the scale).
    EXPECT_EQ(chord_tones(2, 1, 0, 0).ninth, 14);
    // Seventh of a plain triad is the diatonic one: B over C in C major.
    EXPECT_EQ(chord_tones(0, 0, 0, 0).seventh, 11);
    EXPECT_EQ(chord_tones(7, 0, 0, 0).seventh, 10);
}

TEST(RegisterVoicing, PlacePitchClass) {
    EXPECT_EQ(place_pitch_class(7, 60, 84, true), 67);
    EXPECT_EQ(place_pitch_class(7, 60, 84, false), 67);
    // No C sharp lies in 62 to 70. The result is the nearest one outside: 61 is 1 below the range,
    // while 73 is 3 above it.
    EXPECT_EQ(place_pitch_class(1, 62, 70, false), 61);
    EXPECT_EQ(fold_into_register(40, 60, 84), 64);
    // Moves by whole octaves: 100 - 36 = 64 fits, while 100 - 24 = 76 is still too high.
    EXPECT_EQ(fold_into_register(100, 60, 70), 64);
    // A range narrower than an octave may hold no match: 65 is above 62 and 53 is below 60, so the
    // key comes back unchanged.
    EXPECT_EQ(fold_into_register(65, 60, 62), 65);
}

TEST(ListOrders, PresetEntries) {
    const PresetEntryKey user{"nova", "pad", "User"}, factory{"nova", "bass", ""};
    // "User" outranks the second text: this pad precedes a bass that would otherwise come first,
    // as the growl pair shows.
    EXPECT_TRUE(preset_entry_order(user, factory));
    EXPECT_FALSE(preset_entry_order(factory, user));
    const PresetEntryKey bass{"growl", "bass", ""}, pad{"growl", "pad", ""};
    EXPECT_TRUE(preset_entry_order(bass, pad));
    EXPECT_FALSE(preset_entry_order(pad, bass));
    const PresetEntryKey recipe_user{"recipe", "pad", "User"}, recipe_other{"recipe", "bass", "User"};
    EXPECT_FALSE(preset_entry_order(recipe_user, recipe_other));
    EXPECT_TRUE(preset_entry_order({"nov", "pad", ""}, {"nova", "bass", ""}));
    // Kinds outside the factory synths all rank 0.
    EXPECT_FALSE(preset_entry_order({"synth", "bass", ""}, {"synth", "pad", ""}));
}

TEST(ListOrders, NamedEntries) {
    // The flag is compared before the name, so "b" leads although it is last in the alphabet.
    std::vector<NamedEntryKey> v{{"a2", false}, {"A", false}, {"b", true}};
    std::sort(v.begin(), v.end(), named_entry_order);
    EXPECT_EQ(v[0].name, "b");
    EXPECT_EQ(v[1].name, "A");
    EXPECT_EQ(v[2].name, "a2");
}

}  // namespace
}  // namespace tovu::recipes
