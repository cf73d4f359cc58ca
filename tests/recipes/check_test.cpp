/*
 * Feeds small JSON recipes through the reader and the checker and compares both the repaired
 * recipe and the exact messages. The checker either rejects a recipe, leaving no value and one
 * message, or keeps it and clamps, drops or replaces the parts it cannot use. Some repairs are
 * reported and others are silent, so the full message lists matter as much as the values. The last
 * tests compare the name tables behind these checks with the instruments and effects themselves.
 */
#include "recipes/recipe_check.h"

#include "daw/fx/effect_factory.h"
#include "recipes/recipe_reader.h"

#include <gtest/gtest.h>

#include "daw/inst/instrument_factory.h"

namespace tovu::recipes {
namespace {

CheckResult check_text(const std::string& text) {
    auto read = recipe_from_json(json::parse(text));
    EXPECT_TRUE(read.ok()) << read.error;
    // Set by hand, as no file is read here; the messages expected below start with this name.
    read.value->file = "f.json";
    return check_recipe(*read.value);
}

TEST(RecipeCheck, RejectsWithoutIdRoleOrInstrument) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"role": "bass", "instrument": "synth"})", "f.json: (no id): a recipe needs an \"id\""},
        {R"({"id": "  ", "role": "bass", "instrument": "synth"})", "f.json:   : a recipe needs an \"id\""},
        {R"({"id": "k", "role": "keys", "instrument": "synth"})",
         "f.json: k: role 'keys' is not one of bass, lead, chord, pad, arp, fx"},
        {R"({"id": "k", "role": "bass"})", "f.json: k: unknown instrument ''"},
        {R"({"id": "k", "role": "bass", "instrument": "kazoo"})", "f.json: k: unknown instrument 'kazoo'"},
    };
    // A recipe that cannot be kept gives one message and no value. An id of blanks counts as
    // missing, yet the message still prints it, which explains the run of spaces in the second
    // case.
    for (const Case& c : cases) {
        CheckResult r = check_text(c.text);
        EXPECT_FALSE(r.recipe) << c.text;
        ASSERT_EQ(r.messages.size(), 1u) << c.text;
        EXPECT_EQ(r.messages[0], c.message);
    }
}

TEST(RecipeCheck, NormalisesNameRoleInstrumentAndGenres) {
    CheckResult r = check_text(R"({"id": "warm_pad", "role": " Bass ", "instrument": " SYNTH ",
        "genres": ["trap", "uk garage"], "composition": {"mode": "hold"}})");
    ASSERT_TRUE(r.recipe);
    // Without a name the id serves, its underscores turned into spaces. Role and instrument are
    // trimmed and put in lower case.
    EXPECT_EQ(r.recipe->name, "warm pad");
    EXPECT_EQ(r.recipe->role, "bass");
    EXPECT_EQ(r.recipe->instrument, "synth");
    // The unknown genre is reported but stays in the list.
    EXPECT_EQ(r.recipe->genres.size(), 2u);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0],
              "f.json: warm_pad: genre 'uk garage' is not a song generator genre (put style words in \"styles\")");
}

TEST(RecipeCheck, InstrumentParameters) {
    CheckResult r = check_text(R"({"id": "a", "role": "lead", "instrument": "synth", "composition": {"mode": "hold"},
        "params": {"filt_env": 1.4, "nope": 0.2, "reso": -0.5, "cutoff": 0.3}})");
    ASSERT_TRUE(r.recipe);
    // The key "filt_env" is matched as "filt env". A value out of range is pulled to the nearer
    // end, 1.4 to 1 and -0.5 to 0, while an unknown name is dropped.
    const ParamMap want{{"cutoff", 0.3f}, {"filt env", 1.0f}, {"reso", 0.0f}};
    EXPECT_EQ(r.recipe->params, want);
    const std::vector<std::string> msgs{
        "f.json: a: filt env=1.4 is outside 0..1 (clamped)",
        "f.json: a: 'synth' has no parameter 'nope' (dropped)",
        "f.json: a: reso=-0.5 is outside 0..1 (clamped)",
    };
    EXPECT_EQ(r.messages, msgs);
}

TEST(RecipeCheck, MasterRecipeHasNoInstrumentParameters) {
    CheckResult r = check_text(R"({"id": "m", "role": "fx", "instrument": "none", "params": {"cutoff": 0.5},
        "automation": [{"target": "master:vol"}, {"target": "cutoff"}], "composition": {"mode": "hold",
        "quality_param": {"param": "cutoff"}}})");
    ASSERT_TRUE(r.recipe);
    EXPECT_TRUE(r.recipe->params.empty());
    // The instrument "none" is accepted but has no parameters, so cutoff is dropped wherever it is
    // named: in params, automation and quality_param. The entry for master:vol stays, as it needs
    // no instrument.
    EXPECT_EQ(r.recipe->automation.size(), 1u);
    EXPECT_FALSE(r.recipe->composition.quality_param);
    const std::vector<std::string> msgs{
        "f.json: m: 'none' has no parameter 'cutoff' (dropped)",
        "f.json: m: automation target 'cutoff' does not exist on this recipe (dropped)",
        "f.json: m: quality_param 'cutoff' is not a usable parameter (dropped)",
    };
    EXPECT_EQ(r.messages, msgs);
}

TEST(RecipeCheck, EffectChain) {
    CheckResult r = check_text(R"({"id": "a", "role": "pad", "instrument": "synth", "composition": {"mode": "hold"},
        "fx_chain": [{"effect": "reverb"}, {"effect": "Delay", "params": {"nope": 0.1}, "wet": 3},
                     {"effect": "Frobnicator"}]})");
    ASSERT_TRUE(r.recipe);
    ASSERT_EQ(r.recipe->fx_chain.size(), 1u);
    EXPECT_EQ(r.recipe->fx_chain[0].effect, "Delay");
    // The wet of 3 is clamped without a message; the list below holds just the names that match
    // nothing.
    EXPECT_FLOAT_EQ(*r.recipe->fx_chain[0].wet, 1.0f);
    EXPECT_TRUE(r.recipe->fx_chain[0].params.empty());
    const std::vector<std::string> msgs{
        "f.json: a: unknown effect 'reverb' (dropped)",
        "f.json: a: Delay has no parameter 'nope' (dropped)",
        "f.json: a: unknown effect 'Frobnicator' (dropped)",
    };
    EXPECT_EQ(r.messages, msgs);
}

TEST(RecipeCheck, AutomationTargetsAndThePitchGuard) {
    // The text starts inside an object: each call puts the id and composition in front and the
    // closing brace behind, so the three recipes differ only in what may permit a bend.
    const std::string body = R"("role": "lead", "instrument": "synth", "fx_chain": [{"effect": "Delay"}],
        "automation": [{"target": "fx:Delay.wet"}, {"target": "fx:Delay"}, {"target": "bend"},
                       {"target": "cutoff", "range": [0.5]}, {"target": "cutoff", "range": [0.5], "shape": "steps"}])";
    CheckResult plain = check_text(R"({"id": "a", "composition": {"mode": "hold"}, )" + body + "}");
    ASSERT_TRUE(plain.recipe);
    // A range may be left out, as on fx:Delay.wet, but one that is given needs two values unless
    // the shape is steps. That is why the same [0.5] is dropped once and kept once.
    ASSERT_EQ(plain.recipe->automation.size(), 2u);
    EXPECT_EQ(plain.recipe->automation[0].target, "fx:Delay.wet");
    EXPECT_EQ(plain.recipe->automation[1].shape, "steps");
    const std::vector<std::string> msgs{
        "f.json: a: automation target 'fx:Delay' does not exist on this recipe (dropped)",
        "f.json: a: automation on 'bend' moves the pitch: only a riser or a declared scoop may (dropped)",
        "f.json: a: automation on 'cutoff' needs a range [from, to] (dropped)",
    };
    EXPECT_EQ(plain.messages, msgs);
    // A riser and a declared scoop may move the pitch.
    CheckResult riser = check_text(R"({"id": "a", "tags": ["riser"], "composition": {"mode": "hold"}, )" + body + "}");
    // The third entry is the bend; the bare "fx:Delay" and the cutoff with half a range are still
    // dropped.
    EXPECT_EQ(riser.recipe->automation.size(), 3u);
    CheckResult scoop =
        check_text(R"({"id": "a", "composition": {"mode": "hold", "pitch": {"scoop": -2}}, )" + body + "}");
    EXPECT_EQ(scoop.recipe->automation.size(), 3u);
}

TEST(RecipeCheck, CompositionRepairs) {
    CheckResult r = check_text(R"({"id": "a", "role": "arp", "instrument": "synth",
        "composition": {"mode": "swing", "register": [72, 60], "voicing": "cluster", "gate": 3,
                        "patterns": ["x.x. | x.x.", "x.x.z...", {"steps": "x", "grid": 12}, {"steps": "x", "grid": "fast"},
                                     {"steps": "xo", "grid": "1/8T", "phases": ["DROP"], "fill": true}],
                        "switching": {"set": ["other"]}}})");
    ASSERT_TRUE(r.recipe);
    const Composition& c = r.recipe->composition;
    EXPECT_EQ(c.mode, "pattern");
    EXPECT_TRUE(c.register_keys.empty());
    EXPECT_EQ(c.voicing, "single");
    // The gate goes from 3 to 1 in silence, so it has no entry in the messages.
    EXPECT_FLOAT_EQ(c.gate, 1.0f);
    // Five patterns go in and two stay. The messages number them by their place in the recipe,
    // counted from 1, so #4 keeps its number though #2 and #3 are gone.
    ASSERT_EQ(c.checked_patterns.size(), 2u);
    // Spaces and the bar line are no steps, so "x.x. | x.x." leaves 8. A pattern without a grid
    // gets 0.25 beats.
    EXPECT_EQ(c.checked_patterns[0].steps.size(), 8u);
    EXPECT_DOUBLE_EQ(c.checked_patterns[0].grid, 0.25);
    // A beat is a quarter note: 1/8 is 0.5 beats, and the T takes two thirds of that, 1/3.
    EXPECT_NEAR(c.checked_patterns[1].grid, 1.0 / 3.0, 1e-12);
    EXPECT_EQ(c.checked_patterns[1].phases, std::vector<std::string>{"drop"});
    EXPECT_TRUE(c.checked_patterns[1].fill);
    ASSERT_TRUE(c.switching);
    // The recipe's own id is put first in the set. The id "other" passes unquestioned, because one
    // recipe alone cannot tell which ids exist; building the library settles that.
    EXPECT_EQ(c.switching->set, (std::vector<std::string>{"a", "other"}));
    EXPECT_EQ(c.switching->bars, 1u);
    EXPECT_EQ(c.switching->unit, "bar");
    const std::vector<std::string> msgs{
        "f.json: a: composition mode 'swing' unknown (pattern used)",
        "f.json: a: register [72, 60] is not [low, high] (the role's default used)",
        "f.json: a: voicing 'cluster' unknown (single used)",
        "f.json: a: pattern #2 has a step that is not one of '.-xog^v537bn' (dropped)",
        "f.json: a: pattern #3 grid 12 is not like \"1/16\", \"1/8T\" or beats (dropped)",
        "f.json: a: pattern #4 grid \"fast\" is not like \"1/16\", \"1/8T\" or beats (dropped)",
    };
    EXPECT_EQ(r.messages, msgs);
}

TEST(RecipeCheck, PatternModeWithoutPatternsBecomesMirror) {
    CheckResult r = check_text(R"({"id": "a", "role": "bass", "instrument": "synth",
        "composition": {"register": [40, 200], "patterns": ["q"]}})");
    ASSERT_TRUE(r.recipe);
    // As "q" is no step, no pattern is left, and the default pattern mode turns into mirror. The
    // register goes too, since 200 lies beyond the highest MIDI key, 127.
    EXPECT_EQ(r.recipe->composition.mode, "mirror");
    EXPECT_TRUE(r.recipe->composition.register_keys.empty());
    EXPECT_EQ(r.messages.back(),
              "f.json: a: pattern mode without a usable pattern (the source notes are re-pitched instead)");
    CheckResult one = check_text(R"({"id": "a", "role": "bass", "instrument": "synth",
        "composition": {"mode": "hold", "register": [60]}})");
    EXPECT_EQ(one.recipe->composition.register_keys.size(), 1u);
    EXPECT_TRUE(one.messages.empty());
}

TEST(RecipeCheck, MixClamps) {
    CheckResult r = check_text(R"({"id": "a", "role": "bass", "instrument": "synth", "composition": {"mode": "hold"},
        "mix": {"level_db": -80, "pan": 3, "reverb": -1, "delay": 2}})");
    ASSERT_TRUE(r.recipe);
    EXPECT_FLOAT_EQ(r.recipe->mix.level_db, -60.0f);
    EXPECT_FLOAT_EQ(r.recipe->mix.pan, 1.0f);
    EXPECT_FLOAT_EQ(r.recipe->mix.reverb, 0.0f);
    EXPECT_FLOAT_EQ(r.recipe->mix.delay, 1.0f);
    // Only the level reports its clamp; pan, reverb and delay end at 1, 0 and 1 without a word.
    EXPECT_EQ(r.messages, std::vector<std::string>{"f.json: a: level -80 dB is outside -60..6"});
}

TEST(RecipeCheck, GridTexts) {
    struct Case {
        const char* json;
        double beats;  // < 0: not usable
    } cases[] = {
        {"null", 0.25},     {"0.5", 0.5},       {"8", 8.0},        {"12", -1},       {"0.01", -1},
        {"\"1/16\"", 0.25}, {"\"1/8.\"", 0.75}, {"\"1/4\"", 1.0},  {"\" 1/8T \"", 1.0 / 3.0},
        {"\"fast\"", -1},   {"\"1/0\"", -1},    {"\"a/4\"", -1},   {"true", -1},     {"{}", -1},
    };
    for (const Case& c : cases) {
        // A null stands for the default of 0.25 beats. Bare numbers are beats within limits, where
        // 8 passes but 12 and 0.01 do not. The dot adds half: 1/8. is 0.5 * 1.5 = 0.75.
        auto b = pattern_grid_beats(json::parse(c.json));
        if (c.beats < 0) {
            EXPECT_FALSE(b) << c.json;
        } else {
            ASSERT_TRUE(b) << c.json;
            EXPECT_NEAR(*b, c.beats, 1e-12) << c.json;
        }
    }
}

// The names a recipe is checked against are the names a fresh instrument
// of its kind lists, for every kind (the chip synth's from its table,
// without building one; the others kept from their first build), asked
// twice.
TEST(RecipeCheck, InstrumentParamNamesAreAFreshInstrumentsNames) {
    for (std::string_view kind : daw::instrument_kinds()) {
        // Holds copies of the names, because the instrument is gone before they are compared. A
        // kind that cannot be built leaves it empty, and then no names are expected.
        std::vector<std::string> fresh;
        if (auto inst = daw::make_instrument(kind, 44100.0f))
            for (const daw::ParamView& p : inst->params()) fresh.emplace_back(p.name);
        EXPECT_EQ(instrument_param_names(kind), fresh) << kind;
        EXPECT_EQ(instrument_param_names(kind), fresh) << kind;
    }
    EXPECT_FALSE(instrument_param_names("chip").empty());
    // A text that merely starts with a known kind must not match it.
    EXPECT_TRUE(instrument_param_names("chipx").empty());
}

TEST(RecipeCheck, EveryRecipeEffectHasADefaultTable) {
    // Adding a recipe effect means raising this count as well as giving the effect a default
    // table.
    EXPECT_EQ(recipe_effect_names().size(), 34u);
    for (std::string_view name : recipe_effect_names()) EXPECT_FALSE(daw::effect_default_params(name).empty()) << name;
    EXPECT_FALSE(instrument_param_names("synth").empty());
    EXPECT_TRUE(instrument_param_names("").empty());
}

}  // namespace
}  // namespace tovu::recipes
