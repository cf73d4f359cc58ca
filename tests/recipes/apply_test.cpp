/*
 * Checks how a recipe becomes changes to a track or project. JSON recipes go through
 * checked_recipe first, then through apply_recipe_sound for a lone track or apply_recipe_to_track
 * for a project, whose reply text is compared too. The performance tests follow a second path:
 * recipe_performance makes a plan, and performance_param_edits turns a plan and a snapshot of
 * instrument parameters into edits. Lane helpers are tested on plain lists of notes and lanes.
 */
#include "recipes/performance_apply.h"
#include "recipes/recipe_apply.h"
#include "recipes/recipe_check.h"
#include "recipes/recipe_reader.h"
#include "recipes/recipe_sound.h"

#include "daw/inst/instrument_factory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu::recipes {
namespace {

// Returns the recipe that check_recipe hands back, not the parsed one, so the tests work on what
// the checker accepted.
Recipe checked_recipe(const std::string& json) {
    auto read = recipe_from_json(json::parse(json));
    EXPECT_TRUE(read.ok()) << read.error;
    read.value->file = "t.json";
    CheckResult c = check_recipe(*read.value);
    EXPECT_TRUE(c.recipe) << (c.messages.empty() ? "" : c.messages[0]);
    return *c.recipe;
}

// The kind is stored and also used to build the instrument, so the two agree from the start; it is
// copied, not moved, because it is needed twice.
daw::Track midi_track(std::string name, std::string kind = "synth") {
    daw::Track t;
    t.name = std::move(name);
    t.instrument_kind = kind;
    t.instrument = daw::make_instrument(kind, 44100);
    return t;
}

TEST(RecipeSound, SoundWords) {
    Recipe r;
    struct Case {
        const char* role;
        std::vector<std::string> tags;
        const char* word;
    } cases[] = {{"pad", {}, "warm pad"},          {"bass", {"reese", "808"}, "sub bass"}, {"bass", {"wobble"}, "wobble bass"},
                 {"bass", {}, "growl bass"},       {"lead", {"supersaw"}, "supersaw lead"}, {"fx", {"riser"}, "riser"},
                 {"fx", {}, "fx"},                 {"chord", {}, "stab chord"}};
    // One Recipe serves every case, so role and tags are both overwritten each time; a leftover
    // tag would change the next word.
    for (const Case& c : cases) {
        r.role = c.role;
        r.tags = c.tags;
        EXPECT_EQ(recipe_sound_word(r), c.word) << c.role;
    }
    // A telling name outranks the part role: "riser" gives 6 although the part is a lead.
    EXPECT_EQ(mix_role_of_name("riser", music::kRoleLead), 6);
    EXPECT_EQ(mix_role_of_name("Choir", music::kRolePad), 5);
    EXPECT_EQ(mix_role_of_name("string pad", music::kRoleChords), 2);
    EXPECT_EQ(mix_role_of_name("stab chord", music::kRoleChords), 4);
    // "fx" is tested before the part role; "choir" counts only as the whole name.
    EXPECT_EQ(mix_role_of_name("FX Bass", music::kRoleBass), 6);
    EXPECT_EQ(mix_role_of_name("Choir Pad", music::kRolePad), 2);
    EXPECT_EQ(mix_role_of_name("Keys", music::kRoleChords), 4);
    // Same role as "Keys" above, but the word "String" inside the name moves the result from 4 to
    // 2.
    EXPECT_EQ(mix_role_of_name("String Section", music::kRoleChords), 2);
    // Unlike "choir", "vocal" counts inside a longer name, and it wins over both the word "Lead"
    // and the lead role.
    EXPECT_EQ(mix_role_of_name("Lead Vocal", music::kRoleLead), 5);
    EXPECT_EQ(mix_role_of_name("Pluck", music::kRoleArp), 4);
    EXPECT_EQ(mix_role_of_name("Kit", music::kRoleDrums), 0);
}

TEST(RecipeSound, ChainOrderLevelsAndLines) {
    // The chain lists Ducker before EQ, and the mix block asks for reverb, a tiny delay, mono lows
    // and a second sidechain depth, so ordering, added effects and conflicting settings are
    // exercised together.
    Recipe r = checked_recipe(R"({"id": "a", "role": "bass", "instrument": "synth", "genres": ["lofi"],
        "composition": {"mode": "hold"},
        "fx_chain": [{"effect": "Ducker", "params": {"depth": 0.9}}, {"effect": "EQ", "params": {"low": 1.7}, "wet": 0.5}],
        "mix": {"level_db": 6, "pan": -0.5, "reverb": 0.9, "delay": 0.01, "mono_below_hz": 160, "sidechain": {"depth": 0.1}},
        "automation": [{"target": "vol", "sections": ["any"]}]})");
    daw::Track t = midi_track("Bass");
    // Two lanes from before the change: one for an instrument parameter, which must go, and one
    // for the track's pan, which must survive.
    t.auto_lanes = {{"cutoff", {{0, 0.1f}}}, {"pan", {{0, 0.5f}}}};
    RecipeContext ctx;
    ctx.sections = {{"drop", 0, 16}};
    const std::vector<std::string> lines = apply_recipe_sound(t, r, ctx);
    std::vector<std::string> names;
    for (const daw::FxSlot& s : t.effects) names.push_back(s.name);
    // The Ducker moves to the end, Reverb and Imager come from the mix block, and a delay of 0.01
    // is too small to earn a slot.
    EXPECT_EQ(names, (std::vector<std::string>{"EQ", "Reverb", "Imager", "Ducker"}));
    // The recipe asked for 1.7; the parameter ends at its ceiling of 1.
    EXPECT_FLOAT_EQ(t.effects[0].params[0].value, 1.0f);
    EXPECT_FLOAT_EQ(t.effects[0].wet, 0.5f);
    EXPECT_FLOAT_EQ(t.effects[3].params[0].value, 0.9f);  // the recipe's own Ducker keeps its settings
    EXPECT_NEAR(t.effects[2].params[1].value, 0.6f, 1e-6);  // mono below 160 Hz
    // 6 dB would be a gain of about 2.0, but the level stops at 1.5.
    EXPECT_FLOAT_EQ(t.level, 1.5f);
    EXPECT_FLOAT_EQ(t.pan, -0.5f);
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(lines.front().rfind("reverb ", 0), 0u);
    EXPECT_NE(lines.front().find("(the lofi space caps 0.90)"), std::string::npos) << lines.front();
    EXPECT_EQ(lines.back(), "1 automation lane(s)");
    // The old instrument's lanes go, "pan" and the new "vol" stay.
    ASSERT_EQ(t.auto_lanes.size(), 2u);
    EXPECT_EQ(t.auto_lanes[0].param, "pan");
    EXPECT_EQ(t.auto_lanes[1].param, "vol");
}

TEST(RecipeSound, UnknownInstrumentChangesNothing) {
    Recipe r;
    r.instrument = "none";
    daw::Track t = midi_track("x");
    // A marker value: any write to the level on the refused path would show.
    t.level = 0.3f;
    EXPECT_TRUE(apply_recipe_sound(t, r, RecipeContext{}).empty());
    EXPECT_FLOAT_EQ(t.level, 0.3f);
    EXPECT_EQ(recipe_instrument(r, 44100, 120), nullptr);
}

TEST(RecipeApply, RefusalsAndMasterRecipes) {
    daw::Project p;
    p.tracks.push_back(midi_track("Keys"));
    daw::Track audio;
    audio.name = "Vox";
    audio.is_audio = true;
    p.tracks.push_back(std::move(audio));
    Recipe r = checked_recipe(R"({"id": "a", "name": "Warm", "role": "pad", "instrument": "synth", "composition": {"mode": "hold"}})");
    // Two tracks exist, so index 2 is the first one past the end.
    EXPECT_EQ(apply_recipe_to_track(p, 2, r, {}, "", "", 1), "no such track");
    EXPECT_EQ(apply_recipe_to_track(p, 1, r, {}, "", "", 1), "an audio track cannot take a recipe (it has no instrument)");
    EXPECT_EQ(apply_recipe_to_track(p, 0, r, {}, "", "", 1), "Keys: Warm (synth; no effects)");
    const std::size_t bad[] = {7};
    // A bad clip index does not undo or refuse the sound change; the complaint is appended to the
    // normal reply.
    EXPECT_EQ(apply_recipe_to_track(p, 0, r, bad, "", "", 1), "Keys: Warm (synth; no effects); that is not a MIDI clip");
    Recipe m = checked_recipe(R"({"id": "m", "role": "fx", "instrument": "none", "composition": {"mode": "none"},
        "automation": [{"target": "master:vol", "sections": ["drop"], "range": [0.5, 1]}]})");
    // Track 99 does not exist, yet there is no refusal: a recipe without an instrument whose lane
    // targets the master needs no track. With no name given, the reply falls back to the id.
    EXPECT_EQ(apply_recipe_to_track(p, 99, m, {}, "", "", 1), "m: 1 master lane(s) over the sections");
    ASSERT_EQ(p.master_auto.size(), 1u);
}

TEST(RecipeApply, DuckingAndClipLanes) {
    daw::Project p;
    p.tracks.push_back(midi_track("Drums", "drums"));
    p.tracks.push_back(midi_track("Bass"));
    daw::Clip clip;
    clip.start = 32;
    clip.len = 4;
    clip.notes.push_back(daw::Note{});
    p.tracks[1].clips.push_back(clip);
    // The clip spans beats 32 to 36, so these points lie before, inside and after it.
    p.tracks[1].auto_lanes.push_back({"cutoff", {{0, 0.1f}, {33, 0.2f}, {40, 0.3f}}});
    Recipe r = checked_recipe(R"({"id": "w", "name": "W", "role": "bass", "instrument": "synth",
        "composition": {"mode": "hold", "quality_param": {"param": "cutoff", "minor": 0.2, "major": 0.8}},
        "mix": {"sidechain": {"keys": "36-38"}}})");
    const std::size_t clips[] = {0};
    std::string reply = apply_recipe_to_track(p, 1, r, clips, "", "", 10);
    EXPECT_NE(reply.find("ducks under the kick"), std::string::npos) << reply;
    ASSERT_EQ(p.routes.size(), 1u);
    // The key range includes both ends: "36-38" gives three keys.
    EXPECT_EQ(p.routes[0].keys, (std::vector<std::uint8_t>{36, 37, 38}));
    // Applying the same recipe again must not stack a second route from the drums.
    apply_recipe_to_track(p, 1, r, clips, "", "", 10);
    EXPECT_EQ(p.routes.size(), 1u);
    // The quality lane lies over the clip; points outside it stay. (The sound
    // change itself removed the old lane, so only the clip's points remain.)
    const daw::AutoLane* lane = nullptr;
    for (const auto& l : p.tracks[1].auto_lanes)
        if (l.param == "cutoff") lane = &l;
    ASSERT_NE(lane, nullptr);
    EXPECT_DOUBLE_EQ(lane->points.front().beat, 32.0);
    // The lane ends 0.01 beat before the clip does: 32 + 4 - 0.01 = 35.99.
    EXPECT_NEAR(lane->points.back().beat, 35.99, 1e-9);
}

TEST(RecipePerformance, FromTheRecipe) {
    Recipe r = checked_recipe(R"({"id": "l", "role": "lead", "instrument": "synth", "composition": {"mode": "hold",
        "pitch": {"slides": 0.3, "glide_ms": 50}}})");
    PartPerformance plan = recipe_performance(r, "pop", 120);
    EXPECT_TRUE(plan.mono);
    EXPECT_FLOAT_EQ(plan.glide_s, 0.05f);
    EXPECT_NEAR(plan.slides, 0.3, 1e-6);
    EXPECT_EQ(plan.notes.back(), "slides on 30% of the held steps (the recipe)");
    EXPECT_FALSE(plan.detune);
    // 400 ms would be 0.4 s; the plan caps the glide at 0.2 s.
    r.composition.pitch.glide_ms = 400;
    EXPECT_FLOAT_EQ(recipe_performance(r, "pop", 120).glide_s, 0.2f);
    // The changes to r add up: the long glide is still set here, so it is the role that turns mono
    // off.
    r.role = "pad";
    EXPECT_FALSE(recipe_performance(r, "pop", 120).mono);
    r.tags = {"riser"};
    EXPECT_TRUE(recipe_performance(r, "pop", 120).riser);
}

TEST(PerformanceApply, EditsAndVibratoLane) {
    // "b semi" is stored as 0.5 + semitones / 48, so this one starts at 6.5 semitones. The other
    // values are chosen off target, so that each needs an edit.
    std::vector<daw::ParamView> snap{{"b semi", float(0.5 + 6.5 / 48)}, {"a fine", 0.6f}, {"drift", 0.5f},
                                     {"detune", 0.9f}, {"glide", 0.0f}, {"lfo pitch", 0.3f}};
    PartPerformance plan;
    plan.detune = std::pair{0.0f, 0.4f};
    plan.drift_cap = 0.2f;
    plan.glide_s = 0.1f;
    PerformanceEdits e = performance_param_edits("synth", plan, snap);
    // Captures e by reference, so it looks in whichever edits were assigned last. No value means
    // that the parameter was not edited, which differs from an edit to 0.
    auto value_of = [&](std::string_view n) -> std::optional<float> {
        for (const auto& [name, v] : e.edits)
            if (name == n) return v;
        return std::nullopt;
    };
    // 6.5 is nearer to 7 than to 5, so the oscillator snaps up.
    EXPECT_NEAR(*value_of("b semi"), 7.0f / 48 + 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(*value_of("a fine"), 0.5f);
    EXPECT_FLOAT_EQ(*value_of("drift"), 0.2f);
    EXPECT_FLOAT_EQ(*value_of("detune"), 0.4f);
    // Inverts a squared knob curve, seconds = 0.002 + 0.8 * v * v: for 0.1 s, v = sqrt(0.1225) =
    // 0.35.
    EXPECT_NEAR(*value_of("glide"), std::sqrt((0.1 - 0.002) / 0.8), 1e-6);
    EXPECT_FLOAT_EQ(*value_of("lfo pitch"), 0.0f);
    snap[0].value = float(0.5 + 6.0 / 48);  // a tie between 5 and 7 goes to 5
    // The inner lambda recomputes e before the lookup, as the old edits still hold the answer for
    // 6.5.
    EXPECT_NEAR(*[&] { e = performance_param_edits("synth", plan, snap); return value_of("b semi"); }(), 5.0f / 48 + 0.5f, 1e-6);
    plan.riser = true;
    // A riser's pitch movement is left alone: the same plan and snapshot that gave edits above now
    // give none.
    EXPECT_TRUE(performance_param_edits("synth", plan, snap).edits.empty());
    // A chip caps the detune at 0.3.
    PartPerformance chip;
    chip.detune = std::pair{0.0f, 1.0f};
    std::vector<daw::ParamView> chip_snap{{"detune", 0.9f}, {"glide", 0.2f}, {"arp", 0.5f}, {"poly", 1.0f}};
    e = performance_param_edits("chip", chip, chip_snap);
    EXPECT_FLOAT_EQ(*value_of("detune"), 0.3f);
    // This plan sets no glide, so the 0.2 in the snapshot is taken back to 0.
    EXPECT_FLOAT_EQ(*value_of("glide"), 0.0f);
    EXPECT_FALSE(value_of("poly"));
}

TEST(PerformanceApply, VibratoPoints) {
    // Each pair is a start and a length in beats, given out of order. Points 1 to 4 belong to the
    // note at beat 4, which ends at beat 6, so the half-beat note at 0 gets no full vibrato shape.
    const auto pts = vibrato_lane_points({{4, 2}, {0, 0.5}, {8, 4}}, 0.33, 1.0, 0.0f, 0.8f);
    ASSERT_EQ(pts.size(), 9u);
    // The onset is a share of the note's length: 0.33 * 2 = 0.66 beats after its start.
    EXPECT_NEAR(pts[1].beat, 4 + 0.66, 1e-9);
    EXPECT_NEAR(pts[2].beat, 4 + 0.6 * 2, 1e-9);
    EXPECT_FLOAT_EQ(pts[2].value, 0.8f);
    // The last two points close the shape 0.03 and 0.01 beat before the note ends at 6.
    EXPECT_NEAR(pts[3].beat, 5.97, 1e-9);
    EXPECT_NEAR(pts[4].beat, 5.99, 1e-9);
    std::vector<daw::AutoLane> lanes{{"vib", {}}, {"porta", {}}, {"bend", {}}, {"lfo rate", {}}, {"cutoff", {}}};
    std::size_t n = 0;
    drop_pitch_lanes(lanes, &n);
    // Of five lanes two go here and one more below, which leaves two; "bend" must survive both
    // calls.
    EXPECT_EQ(n, 2u);
    drop_vibrato_lanes(lanes, "lfo pitch");
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].param, "bend");
}

}  // namespace
}  // namespace tovu::recipes
