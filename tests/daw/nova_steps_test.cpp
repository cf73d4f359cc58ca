/*
 * Checks the small steps the synth and its song tools are built from: preset tests and lists,
 * modulation slots, automation lanes, word and number parsing, note windows and segment maps. Each
 * test feeds literal values to a few functions and compares the whole result, and the preset,
 * layout and wavetable checks read the factory data as well. The lane droppers edit their list in
 * place, so the counts in that test depend on the order of the calls. Many values sit just either
 * side of a threshold, so a changed limit or rounding shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "daw/inst/nova_layout.h"
#include "daw/inst/nova_steps.h"
#include "daw/wavetable/nova_bank.h"

using namespace tovu::daw;

namespace {
// Places the values one beat apart from beat 0; an empty list gives a lane without points.
AutoLane zstep_lane(std::string name, std::vector<float> values) {
    AutoLane l{std::move(name), {}};
    for (std::size_t i = 0; i < values.size(); ++i) l.points.push_back({static_cast<double>(i), values[i]});
    return l;
}
// The preset tests the family, genre and switch lists apply, one by one.
TEST(ZoriSteps, PresetTestsOfTheLists) {
    NovaPreset p;
    p.name = "Siren Screech";
    p.family = "screech";
    p.role = "bass";
    p.switch_word = "wail";
    p.genres = {"dubstep", "drum and bass"};
    struct Case {
        const char* name;
        const char* family;
        const char* genre;
        bool in_family, for_genre;
    };
    // The family must match by letter case, while the genre ignores case and may lie inside a
    // preset genre or contain one. The name "Siren Screech" is refused whatever the family and
    // genre say.
    for (const Case c : {Case{"Siren Screech", "screech", "dubstep", false, false},
                         Case{"siren screech", "screech", "dubstep", true, true},  // exact name only
                         Case{"Other", "screech", "DUBSTEP", true, true},
                         Case{"Other", "screech", "bass", true, true},    // inside "drum and bass"
                         Case{"Other", "screech", "dubstep 2", true, true},  // "dubstep" lies inside it
                         Case{"Other", "Screech", "dubstep", false, false},
                         Case{"Other", "screech", "polka", true, false}}) {
        p.name = c.name;
        SCOPED_TRACE(std::string(c.name) + "/" + c.family + "/" + c.genre);
        EXPECT_EQ(nova_preset_in_family(c.family, p), c.in_family);
        EXPECT_EQ(nova_preset_in_family_for_genre(c.family, c.genre, p), c.for_genre);
    }
    p.name = "Q";
    // A partner shares the switch word by exact case, has the bass role and is not the current
    // preset itself.
    EXPECT_TRUE(nova_bass_switch_partner("wail", "Current", p));
    EXPECT_FALSE(nova_bass_switch_partner("wail", "Q", p));
    EXPECT_FALSE(nova_bass_switch_partner("Wail", "Current", p));
    p.role = "lead";
    EXPECT_FALSE(nova_bass_switch_partner("wail", "Current", p));
    // The lists are the factory presets that pass the tests.
    for (const NovaPreset* q : presets_of_family_for_genre("growl", "Dubstep"))
        EXPECT_TRUE(nova_preset_in_family_for_genre("growl", "Dubstep", *q)) << q->name;
}

TEST(ZoriSteps, MatrixSlotInUse) {
    struct Case {
        float source, amount;
        bool active;
    };
    // The source must be above 0.02. The amount is centred on 0.5 and works both ways: 0.503 and
    // 0.497 are in use, while 0.5015 is too close to the centre.
    for (const Case c : {Case{0.02f, 0.9f, false}, Case{0.021f, 0.5015f, false}, Case{0.021f, 0.503f, true},
                         Case{-0.5f, 0.9f, false}, Case{1.0f, 0.497f, true}, Case{1.0f, 0.5f, false}}) {
        const std::vector<float> v = {c.source, c.amount};
        EXPECT_EQ(nova_param_pair_active(v, 0, 1), c.active) << c.source << " " << c.amount;
    }
    const std::vector<float> v = {1.0f, 0.9f};
    // An index past the two values means not in use, rather than a read outside the vector.
    EXPECT_FALSE(nova_param_pair_active(v, 0, 2));
    EXPECT_FALSE(nova_param_pair_active(v, 5, 1));
}

}  // namespace

TEST(ZoriSteps, WordsNumbersAndLabels) {
    EXPECT_EQ(split_words("a,b  c"), (std::vector<std::string>{"a", "b", "c"}));
    // Separators alone give no words at all, not one empty word.
    EXPECT_TRUE(split_words("-").empty());
    EXPECT_EQ(split_words("x1"), std::vector<std::string>{"x1"});
    // The two escaped bytes are one UTF-8 middle dot, which separates words like a space does.
    EXPECT_EQ(split_words("Neon \xC2\xB7 Lead"), (std::vector<std::string>{"Neon", "Lead"}));
    // Text that is no number is skipped without ending the parse, and signs and exponents are
    // read.
    EXPECT_EQ(parse_numbers("0.5 abc -2 1e3"), (std::vector<double>{0.5, -2, 1000}));
    EXPECT_TRUE(parse_numbers("").empty());
    const std::vector<std::string> names = {"Open", "", "Grit"};
    // The number comes from the position, so "Grit" stays M3 although the empty second name is
    // left out.
    EXPECT_EQ(nova_macro_labels(names), (std::vector<std::string>{"M1 Open", "M3 Grit"}));
    const std::vector<std::string> bass = {"bass", ""};
    // Here every place gets a label: an empty name and the places past the end of the list fall
    // back to their number.
    const auto labels = macro_labels(bass, 0, 8);
    ASSERT_EQ(labels.size(), 8u);
    EXPECT_EQ(labels[0], "bass");
    EXPECT_EQ(labels[1], "macro 2");
    EXPECT_EQ(labels[7], "macro 8");
    // The rule's macro index counts from 0, so 1 is shown as macro 2. The repeated "low" is kept,
    // since the words are a sequence and not a set.
    const NovaAutoRule rule{1, {"low", "wob8", "low"}};
    EXPECT_EQ(macro_lines(bass, std::span(&rule, 1)), std::vector<std::string>{"macro 2 low/wob8/low"});
    EXPECT_EQ(guide_macro_lines(std::span(&rule, 1)), std::vector<std::string>{"M2 low / wob8 / low"});
}

TEST(ZoriSteps, ModRoutes) {
    // Works on a copy of the defaults. The counts below hold only while the defaults leave the
    // other slots without a route.
    std::vector<float> v(nova_default_values().begin(), nova_default_values().end());
    const NovaModSlotIndex& x = nova_layout().mod_slot[0];
    v[x.amt] = 0.9f;
    v[x.src] = 0.02f;
    EXPECT_TRUE(active_mod_routes(v, 121).empty());
    // A source value scales by 24 and rounds: 0.021 gives 0.504 and so source 1, while 0.02 gives
    // 0.48 and so source 0, no route.
    v[x.src] = 0.021f;
    ASSERT_EQ(active_mod_routes(v, 121).size(), 1u);
    EXPECT_EQ(active_mod_routes(v, 121)[0].source, 1u);
    for (float amt : {0.5f, 0.501f}) {
        v[x.amt] = amt;
        EXPECT_TRUE(active_mod_routes(v, 121).empty()) << amt;
    }
    v[x.amt] = 0.503f;
    // With 121 destinations the value scales by 120, so 0.7 gives 84. With a single destination
    // the scale is 0 and the index stays 0.
    v[x.dst] = 0.7f;
    v[x.aux] = 11 / 24.f;
    const auto r = active_mod_routes(v, 121);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].destination, 84u);
    EXPECT_EQ(active_mod_routes(v, 1)[0].destination, 0u);
    // The slot's own source is 1, so 11 is found through the aux source; a search by main source
    // alone would miss it.
    EXPECT_EQ(routes_using_source(r, 11).size(), 1u);
    EXPECT_TRUE(routes_using_source(r, 5).empty());
}

TEST(ZoriSteps, Lanes) {
    // Lane "a" never moves and "c" has no points, so both go. A spread of 0.011 is enough to keep
    // "b", and the NaN that opens "d" must not hide its move from 0.2 to 0.5.
    std::vector<AutoLane> lanes = {zstep_lane("a", {0.3f, 0.3f}), zstep_lane("b", {0.3f, 0.311f}), zstep_lane("c", {}),
                                   zstep_lane("d", {NAN, 0.2f, 0.5f})};
    drop_flat_lanes(lanes);
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].param, "b");
    EXPECT_EQ(lanes[1].param, "d");
    std::vector<AutoLane> mixed = {zstep_lane("vol", std::vector<float>(16, 0.5f)),
                                   zstep_lane("vol", std::vector<float>(17, 0.5f)), zstep_lane("a pos", {0.1f}),
                                   zstep_lane("f1 cut", {0.1f}), zstep_lane("fx0 mix", {0.2f}), zstep_lane("volume", {1})};
    EXPECT_EQ(copy_mix_lanes(mixed).size(), 3u);
    // The two groups add up to the six lanes, so a lane goes to one side and none is lost.
    auto parts = partition_nova_lanes(mixed);
    EXPECT_EQ(parts.first.size(), 2u);
    EXPECT_EQ(parts.second.size(), 4u);
    // The two "vol" lanes differ only in having 16 and 17 points, which puts the limit for a dense
    // lane between them.
    drop_dense_volume_lanes(mixed);
    EXPECT_EQ(mixed.size(), 5u);
    // Even an empty name list removes one lane. It is not "a pos", because naming that one next
    // takes out one more.
    drop_lanes_for_params(mixed, {});
    EXPECT_EQ(mixed.size(), 4u);
    const std::vector<std::string> names = {"a pos"};
    drop_lanes_for_params(mixed, names);
    EXPECT_EQ(mixed.size(), 3u);
}

TEST(ZoriSteps, PresetListsAndChords) {
    // Lookup ignores case, skips unknown names and keeps repeats, so both spellings yield an entry
    // for the same preset.
    const std::vector<std::string> names = {"saw wail", "nothing", "Saw Wail"};
    const auto found = presets_by_names(names);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->name, "Saw Wail");
    for (const NovaPreset* p : presets_of_family("screech")) EXPECT_NE(p->name, "Siren Screech");
    // Shows that the loop above had presets to look at.
    EXPECT_FALSE(presets_of_family("screech").empty());
    EXPECT_FALSE(presets_of_family_for_genre("growl", "Dubstep").empty());
    EXPECT_TRUE(presets_of_family_for_genre("growl", "polka").empty());
    const NovaPreset& cur = *nova_preset_named("Hollow Riddim");
    const auto partners = bass_presets_with_switch(cur.switch_word, cur);
    EXPECT_FALSE(partners.empty());
    for (const NovaPreset* p : partners) {
        EXPECT_NE(p->name, cur.name);
        EXPECT_EQ(p->role, "bass");
    }
    const std::vector<std::int32_t> keys = {48, 52, 55, 60, 43};
    // Intervals wrap into one octave: 43 lies 5 below the root and becomes 7. The root and its
    // octave at 60 are left out, and the second 7 is kept.
    EXPECT_EQ(intervals_above_root(keys, 48), (std::vector<std::int32_t>{4, 7, 7}));
    // Out-of-range keys are held to 0 and 127; a plain cast to a byte would turn -5 into 251.
    EXPECT_EQ(keys_to_midi_bytes({-5, 130, 60}), (std::vector<std::uint8_t>{0, 127, 60}));
    const auto table = nova_bank_table(0);
    const auto plain = plot_wavetable_cycle(*table, 0.0f, 0.0f, 8);
    // Point 2 of 8 lies at phase 0.25, and with no bend the plot is a direct table read.
    EXPECT_FLOAT_EQ(plain[2], wavetable_lookup(*table, 0.0f, 0.25f));
    const auto bent = plot_wavetable_cycle(*table, 0.0f, 1.0f, 100);
    EXPECT_NEAR(bent[5], wavetable_lookup(*table, 0.0f, 0.5f), 1e-5f);  // the first 5 % cover half the cycle
    // Two frames of two values each: halfway between {1, 0} and {0.5, 0.5} is {0.75, 0.25}. Asking
    // for four values still gives two, so the blend never runs past a frame.
    const std::vector<double> amps = {1, 0, 0.5, 0.5};
    EXPECT_EQ(blend_spectrum_frame(amps, 0.5f, 2, 0, 2), (std::vector<float>{0.75f, 0.25f}));
    EXPECT_EQ(blend_spectrum_frame(amps, 0.5f, 2, 0, 4).size(), 2u);
}

TEST(ZoriSteps, EditAndRateWords) {
    struct Row {
        const char* word;
        std::uint8_t code;
    };
    // The word is trimmed and case-folded, then must match as a whole; 255 stands for no match.
    // Several words may share a code, as echo, delay and echothrow do.
    for (const Row& r : {Row{" TAPE ", 1}, Row{"tapes", 255}, Row{"echo", 18}, Row{"delay", 18}, Row{"doubles", 5},
                         Row{"pitchup", 3}, Row{"pitchdive", 2}, Row{"", 255}, Row{"Tape Stop", 255},
                         Row{"tape-stop", 255}, Row{" Echothrow ", 18}, Row{"-", 255}, Row{"tapeÃ©", 255}})
        EXPECT_EQ(chop_edit_code(r.word), r.code) << r.word;
    const std::vector<std::string> rates = {"1/4", "1/16"};
    // The two rate names repeat in turn, so the third value equals the first. A name that is not a
    // rate gets 10/17 instead of failing.
    EXPECT_EQ(rate_name_values(rates, 1, 0, 3), (std::vector<float>{13 / 17.f, 7 / 17.f, 13 / 17.f}));
    const std::vector<std::string> odd = {"fast"};
    EXPECT_EQ(rate_name_values(odd, 0, 0, 1), std::vector<float>{10 / 17.f});
    // "Auto" is enabled with an empty item list, so an empty list alone does not mean that nothing
    // was chosen; read the enabled flag too.
    const EditSelection all = parse_selection_text(" Auto ");
    EXPECT_TRUE(all.enabled && all.items.empty() && all.amount == 1.0);
    EXPECT_EQ(parse_selection_text("bold").amount, 1.5);
    EXPECT_EQ(parse_selection_text("subtle").amount, 0.5);
    EXPECT_FALSE(parse_selection_text("NONE").enabled);
    // Swell is 0 and dive is 2, and the repeated swell is stored once.
    const EditSelection list = parse_selection_text("swell, dive+swell");
    EXPECT_EQ(list.items, (std::vector<std::uint8_t>{0, 2}));
    EXPECT_TRUE(selection_contains(list, 2));
    EXPECT_FALSE(selection_contains(list, 1));
    EXPECT_EQ(parse_selection_text("swell|zzz").items, std::vector<std::uint8_t>{0});
    // A space does not split items: "Tape Stop" is looked up whole, matches nothing and is
    // dropped, where a split would have added tape as 1.
    EXPECT_EQ(parse_selection_text("Tape Stop, Half/ echo ").items, (std::vector<std::uint8_t>{7, 18}));
    // When no word is known the selection is off, rather than falling back to the automatic
    // choice.
    const EditSelection none = parse_selection_text("zzz");
    EXPECT_FALSE(none.enabled);
    EXPECT_EQ(none.amount, 1.0);
    EXPECT_FALSE(selection_contains(none, 0));
    EXPECT_EQ(parse_vocal_layer_mode("Harmonies"), 1);
    EXPECT_EQ(parse_vocal_layer_mode("Vocoder"), 2);
    EXPECT_EQ(parse_vocal_layer_mode("octave"), 3);
    // A word that only begins like a known mode gives 0, no layer mode.
    EXPECT_EQ(parse_vocal_layer_mode("harmonic"), 0);
}

TEST(ZoriSteps, DropNotesByClip) {
    Clip audio;
    audio.audio = AudioClipContent{};
    Clip quiet;
    quiet.start = 0;
    quiet.len = 4;
    quiet.notes.push_back(Note{});
    Clip loud;
    loud.start = 8;
    loud.len = 8;
    Note a;
    a.start = 1;
    Note b;
    b.start = 9;
    // Note starts are relative to the clip at 8, so they fall on beats 9 and 17. The drop ends at
    // 16, so only the first stays.
    loud.notes = {a, b};
    const std::vector<Clip> clips = {std::move(audio), quiet, loud};
    const std::vector<SectionSpan> sections = {{"intro", 0, 8}, {"drop", 8, 16}};
    const auto out = drop_notes_by_clip(clips, sections);
    // Clips left without notes are omitted, as the audio clip and the intro clip are. The kept
    // clip holds its own start and clip-relative notes.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].start, 8.0);
    ASSERT_EQ(out[0].notes.size(), 1u);
    EXPECT_EQ(out[0].notes[0].start, 1.0);
}

TEST(ZoriSteps, TheoryNotesInAWindowBecomeClipNotes) {
    using tovu::music::TheoryNote;
    const std::vector<TheoryNote> notes = {
        {3.9999995, 1, 0.5, 60},  // within 1e-6 of the window start
        {5, 4, 0.8, 62},          // runs past the window's end
        {8, 1, 0.9, 64},          // at the window's end: outside
        {NAN, 1, 0.9, 65},
    };
    // The window runs from 4 to 8 and starts are measured from the origin 4. The early note keeps
    // its tiny negative start instead of being moved to 0, and the note with a NaN start is
    // dropped.
    const std::vector<Note> in = notes_in_window(notes, 4, 4, 4, 4);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_NEAR(in[0].start, -0.0000005, 1e-12);
    EXPECT_EQ(in[0].len, 1.0);
    EXPECT_EQ(in[1].start, 1.0);
    // The note at 5 would end at 9, but origin plus limit is 8, so 3 beats remain.
    EXPECT_EQ(in[1].len, 3.0);  // ends by origin + limit
    EXPECT_EQ(in[1].key, 62);
    EXPECT_FLOAT_EQ(in[1].vel, 0.8f);
    EXPECT_EQ(in[1].pan, 0.0f);
    EXPECT_EQ(notes_in_window(notes, 4, 4, 4, NAN)[1].len, 4.0);  // no bound: the note's own length
    const std::vector<SectionSpan> sections = {{"verse", 0, 5}, {"drop", 5, 16}};
    // The window now reaches 12 but only the drop from 5 on counts, so the note just before 4, in
    // the verse, is left out.
    const std::vector<Note> drops = drop_notes_in_window(notes, 4, 8, sections, 4);
    ASSERT_EQ(drops.size(), 2u);  // the notes at 5 and 8, whole
    EXPECT_EQ(drops[0].start, 1.0);
    EXPECT_EQ(drops[0].len, 4.0);
    EXPECT_EQ(drops[1].key, 64);
}

TEST(ZoriSteps, SnapshotShapeAndSegmentMap) {
    std::vector<FxSlot> slots(1);
    slots[0].name = "EQ";
    slots[0].params = {{"low", 0.2f}, {"mid", 0.5f}};
    slots[0].bypass = true;
    slots[0].wet = 0.4f;
    // The snapshot keeps parameter values by position and leaves their names out, so a changed
    // parameter order changes what it means.
    EXPECT_EQ(fx_chain_snapshot(slots), (std::vector<FxSnapshotEntry>{{"EQ", {0.2f, 0.5f}, true, 0.4f}}));
    // Periods settle on fixed steps within 1 to 32: 3 becomes 4 and 100 is held to 32. An infinite
    // period becomes 1.
    EXPECT_EQ(automation_shape_record("sine", 3, 0, 1).period, 4.0);
    EXPECT_EQ(automation_shape_record("sine", INFINITY, 0, 1).period, 1.0);
    EXPECT_EQ(automation_shape_record("sine", 100, 0, 1).period, 32.0);
    // The limits arrive reversed, are put in order and then widened to a range of 0.04, here 0.5
    // to 0.54.
    const auto narrow = automation_shape_record("sine", 1, 0.51f, 0.5f);
    EXPECT_FLOAT_EQ(narrow.lo, 0.5f);
    EXPECT_FLOAT_EQ(narrow.hi, 0.54f);
    // At the top there is no room to widen upwards, so the low end moves down to 0.96 and the high
    // end stays at 1.
    const auto top = automation_shape_record("sine", 1, 0.99f, 1.0f);
    EXPECT_FLOAT_EQ(top.lo, 0.96f);
    EXPECT_FLOAT_EQ(top.hi, 1.0f);
    EXPECT_FLOAT_EQ(top.level, 1.0f);
    // A NaN limit takes the value of the other one.
    EXPECT_FLOAT_EQ(automation_shape_record("sine", 1, NAN, 0.3f).lo, 0.3f);
    SegmentMap map;
    map.direct = {{0, 99}, {100, 199}};
    map.mapped = {{200, 300, 1000, 1100}};
    map.boundary = 200;
    // A query that begins on a segment's start gets that whole segment, 100 to 199. One that
    // begins inside a segment and crosses into the next comes back unchanged.
    EXPECT_EQ(segment_map_query(map, 100, 150), (SegmentSpan{100, 199, false}));
    EXPECT_EQ(segment_map_query(map, 50, 150), (SegmentSpan{50, 150, false}));
    // A mapped stretch is read backwards, which the flag reports. 260 is 40 before the end at 300
    // and gives 1040, and 210 is 90 before it and gives 1090.
    EXPECT_EQ(segment_map_query(map, 210, 260), (SegmentSpan{1040, 1090, true}));
    EXPECT_FALSE(segment_map_query(map, 400, 450));

    // The same map built from a clip's analysis: a placement of a segment
    // the analysis does not have is left out.
    ClipSegments clip;
    clip.samples = 401;
    clip.segments = {{0, 99}, {100, 199}, {1000, 1100}};
    // Each placement names a segment by index and the samples it covers: index 2 is the segment
    // 1000 to 1100. Index 7 does not exist.
    clip.placements = {{2, {200, 300}}, {7, {300, 400}}};
    clip_segment_map(clip);
    EXPECT_EQ(clip.map.direct, (std::vector<std::array<std::uint32_t, 2>>{{0, 99}, {100, 199}, {1000, 1100}}));
    EXPECT_EQ(clip.map.mapped, map.mapped);
    EXPECT_EQ(clip.map.boundary, 200u);
    EXPECT_EQ(segment_map_query(clip.map, 210, 260), (SegmentSpan{1040, 1090, true}));
    const std::array<std::uint32_t, 2> plain[] = {{0, 50}};
    const SegmentMap spans = segment_map_of_spans(plain, 80);
    EXPECT_TRUE(spans.mapped.empty());
    // Without placements the query comes back as asked, even though 70 lies past the span's end at
    // 50.
    EXPECT_EQ(segment_map_query(spans, 0, 70), (SegmentSpan{0, 70, false}));
}
