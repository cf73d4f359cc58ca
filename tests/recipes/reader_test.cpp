/*
 * Fixes how recipe JSON becomes typed values, and the exact text of each error. Structs can be
 * written as an object with keys or as an array in field order; omitted fields keep their
 * defaults, and unknown keys are skipped. The readers return a result holding either a value or an
 * error, so the tests check ok() before they read the value. Nested parts (composition, patterns,
 * mix, effects, automation) have readers of their own, tested directly here. Error texts are
 * compared character by character, so rewording a message or changing the order of checks breaks
 * these tests.
 */
#include "recipes/recipe_reader.h"

#include <gtest/gtest.h>

namespace tovu::recipes {
namespace {

ReadResult<Recipe> read_text(const std::string& text) { return recipe_from_json(json::parse(text)); }

// The check for failure does not stop the test, so the error text is still returned and compared
// when a bad input is accepted by mistake.
std::string error_of(const std::string& text) {
    auto r = read_text(text);
    EXPECT_FALSE(r.ok()) << text;
    return r.error;
}

// An empty array is the positional form with no elements, so it must give the same recipe as an
// empty object. The values below are the defaults that library files rely on when they leave a
// field out.
TEST(RecipeReader, EmptyObjectAndArrayGiveTheDefaultRecipe) {
    for (const char* text : {"{}", "[]"}) {
        auto r = read_text(text);
        // Must be fatal: the next line reads the value, which a failed read would not have.
        ASSERT_TRUE(r.ok()) << r.error;
        const Recipe& x = *r.value;
        EXPECT_TRUE(x.id.empty());
        EXPECT_TRUE(x.genres.empty());
        EXPECT_FLOAT_EQ(x.mood.valence, 0.0f);
        EXPECT_FLOAT_EQ(x.mood.energy, 0.7f);
        EXPECT_FLOAT_EQ(x.priority, 0.0f);
        EXPECT_EQ(x.composition.mode, "pattern");
        EXPECT_FLOAT_EQ(x.composition.gate, 0.9f);
        EXPECT_EQ(x.composition.voicing, "single");
        EXPECT_EQ(x.composition.arp.order, "up");
        EXPECT_EQ(x.composition.arp.octaves, 1u);
        EXPECT_EQ(x.composition.pitch.slide_max, 7);
        EXPECT_TRUE(x.composition.pitch.vibrato);
        EXPECT_FALSE(x.composition.switching);
        EXPECT_FLOAT_EQ(x.mix.level_db, -8.0f);
        EXPECT_FLOAT_EQ(x.mix.delay_beats, 0.75f);
        EXPECT_FALSE(x.mix.width);
        EXPECT_FALSE(x.mix.sidechain);
        EXPECT_TRUE(x.file.empty());
    }
}

// The array form depends on field order: inserting a field before role would shift the meaning of
// existing arrays.
TEST(RecipeReader, PositionalFormFillsKeysInOrder) {
    auto r = read_text(R"(["a", "b", "lead"])");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value->id, "a");
    EXPECT_EQ(r.value->name, "b");
    EXPECT_EQ(r.value->role, "lead");
    EXPECT_TRUE(r.value->genres.empty());
}

TEST(RecipeReader, KeyedFormRules) {
    // Unknown keys, keys in another case, are skipped unseen.
    auto r = read_text(R"({"Name": null, "ID": [1], " id": 3, "id": "x"})");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value->id, "x");
    EXPECT_TRUE(r.value->name.empty());
    // The last of a repeated key counts, even when an earlier one is bad.
    r = read_text(R"({"priority": null, "priority": 2})");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_FLOAT_EQ(r.value->priority, 2.0f);
    // Negative priorities pass unchanged; the reader checks types and does not limit the range.
    r = read_text(R"({"priority": -1})");
    ASSERT_TRUE(r.ok());
    EXPECT_FLOAT_EQ(r.value->priority, -1.0f);
}

TEST(RecipeReader, MoodForms) {
    // Giving one field of a nested struct leaves the others at their defaults: valence stays 0
    // here, and energy stays 0.7 in the one-element array below.
    auto r = read_text(R"({"mood": {"energy": 0.2}})");
    ASSERT_TRUE(r.ok());
    EXPECT_FLOAT_EQ(r.value->mood.valence, 0.0f);
    EXPECT_FLOAT_EQ(r.value->mood.energy, 0.2f);
    r = read_text(R"({"mood": [0.5]})");
    ASSERT_TRUE(r.ok());
    EXPECT_FLOAT_EQ(r.value->mood.valence, 0.5f);
    EXPECT_FLOAT_EQ(r.value->mood.energy, 0.7f);
}

// An input and the complete message it must produce, shared by the failure tables below.
struct ErrorCase {
    const char* text;
    const char* message;
};

TEST(RecipeReader, FailureMessages) {
    // The message names what was found, then what was wanted: strings appear in double quotes,
    // numbers and booleans in backquotes, while null, map and sequence carry no value. Numbers
    // written as text are not converted, so "0.5" is refused for priority.
    const ErrorCase cases[] = {
        {R"({"name": null})", "invalid type: null, expected a string"},
        {R"({"priority": "0.5"})", "invalid type: string \"0.5\", expected f32"},
        {R"({"priority": null})", "invalid type: null, expected f32"},
        {R"({"genres": "trap"})", "invalid type: string \"trap\", expected a sequence"},
        {R"({"genres": [1]})", "invalid type: integer `1`, expected a string"},
        {R"({"params": [1]})", "invalid type: sequence, expected a map"},
        {R"({"params": {"cut": "x"}})", "invalid type: string \"x\", expected f32"},
        {R"({"mood": [0, 1, 2]})", "invalid length 3, expected fewer elements in array"},
        {R"({"mood": null})", "invalid type: null, expected struct Mood"},
        {R"("x")", "invalid type: string \"x\", expected struct Recipe"},
        {R"(3.5)", "invalid type: floating point `3.5`, expected struct Recipe"},
        {R"(true)", "invalid type: boolean `true`, expected struct Recipe"},
        {R"(null)", "invalid type: null, expected struct Recipe"},
        // The first wrong key in byte order is the one reported.
        {R"({"tags": 1, "mood": 2})", "invalid type: integer `2`, expected struct Mood"},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(error_of(c.text), c.message) << c.text;
    }
}

TEST(RecipeReader, LengthMessageComesAfterTheElements) {
    // One valid element for each of the 20 recipe fields. Adding a field to the recipe means
    // extending this array, or the length check below no longer trips at 21.
    std::string twenty = R"(["a","b","c",[],[],[],{},0,"d","e",[],"synth","p",{},[],[],{},{},[],"n")";
    EXPECT_TRUE(read_text(twenty + "]").ok()) << read_text(twenty + "]").error;
    EXPECT_EQ(error_of(twenty + ", 1]"), "invalid length 21, expected fewer elements in array");
    std::string bad = twenty;
    // Swaps the third element, a string, for a number. With both a wrong type and a surplus
    // element, the wrong type is reported, because elements are read before the length is judged.
    bad.replace(bad.find("\"c\""), 3, "5");
    EXPECT_EQ(error_of(bad + ", 1]"), "invalid type: integer `5`, expected a string");
}

TEST(RecipeReader, StringDescriptionsEscape) {
    EXPECT_EQ(describe_json_value(json::parse(R"("a\"b\\c\n\u0001")")), "string \"a\\\"b\\\\c\\n\\u{1}\"");
    // A whole floating point value keeps its ".0", which tells it apart from an integer in
    // messages.
    EXPECT_EQ(describe_json_value(json::parse("2.0")), "floating point `2.0`");
    EXPECT_EQ(describe_json_value(json::parse("-3")), "integer `-3`");
    EXPECT_EQ(describe_json_value(json::parse("{}")), "map");
}

TEST(CompositionReader, DefaultsAndForms) {
    // The optional quality_param stays empty rather than holding a default struct, so callers can
    // tell "not given" from "given with defaults".
    for (const char* text : {"{}", "[]"}) {
        auto c = composition_from_json(json::parse(text));
        ASSERT_TRUE(c.ok());
        EXPECT_EQ(c.value->mode, "pattern");
        EXPECT_TRUE(c.value->register_keys.empty());
        EXPECT_DOUBLE_EQ(c.value->hold_beats, 0.0);
        EXPECT_FALSE(c.value->quality_param);
    }
    auto c = composition_from_json(json::parse(R"(["hold"])"));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.value->mode, "hold");
    // An integer is accepted where a float is expected. The JSON key is "register", while the
    // member is register_keys, because register is a reserved word in C++.
    c = composition_from_json(json::parse(R"({"gate": 1, "register": [48, 72], "hold_beats": 0.001})"));
    ASSERT_TRUE(c.ok()) << c.error;
    EXPECT_FLOAT_EQ(c.value->gate, 1.0f);
    EXPECT_EQ(c.value->register_keys, (std::vector<std::uint8_t>{48, 72}));
    EXPECT_DOUBLE_EQ(c.value->hold_beats, 0.001);
    // For optional structs null means absent. The required ones, such as arp and pitch, refuse
    // null in the failure table below.
    c = composition_from_json(json::parse(R"({"switching": null, "quality_param": null})"));
    ASSERT_TRUE(c.ok());
    EXPECT_FALSE(c.value->switching);
    // An empty object does create the struct, with bars at 0; presence and content are separate
    // questions for the caller.
    c = composition_from_json(json::parse(R"({"switching": {}})"));
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.value->switching);
    EXPECT_EQ(c.value->switching->bars, 0u);
    c = composition_from_json(json::parse(R"({"pitch": {"vibrato": false}})"));
    ASSERT_TRUE(c.ok());
    EXPECT_FALSE(c.value->pitch.vibrato);
    EXPECT_EQ(c.value->pitch.slide_max, 7);
    c = composition_from_json(json::parse(R"({"pitch": [0.5, 12]})"));
    ASSERT_TRUE(c.ok());
    EXPECT_FLOAT_EQ(c.value->pitch.slides, 0.5f);
    EXPECT_EQ(c.value->pitch.slide_max, 12);
    // Zero is kept as written, not raised to the default of 1, so code that divides by octaves or
    // bars has to handle it.
    c = composition_from_json(json::parse(R"({"arp": {"octaves": 0}, "switching": {"bars": 0}})"));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.value->arp.octaves, 0u);
}

TEST(CompositionReader, FailureMessages) {
    // The first two rows both have 14 elements for 13 fields. The zeros fail at once on the first
    // field, which wants a string; the second row has valid types throughout and so gets as far as
    // the length error.
    const ErrorCase cases[] = {
        {R"([0,0,0,0,0,0,0,0,0,0,0,0,0,0])", "invalid type: integer `0`, expected a string"},
        {R"(["a",[],[],1,"s",{},null,{},0,null,"","","",1])", "invalid length 14, expected fewer elements in array"},
        {R"({"gate": "0.5"})", "invalid type: string \"0.5\", expected f32"},
        {R"({"register": [48, 300]})", "invalid value: integer `300`, expected u8"},
        {R"({"register": [-1, 60]})", "invalid value: integer `-1`, expected u8"},
        {R"({"register": [48.0, 72]})", "invalid type: floating point `48.0`, expected u8"},
        {R"({"pitch": {"slide_max": 12.5}})", "invalid type: floating point `12.5`, expected u8"},
        {R"({"switching": true})", "invalid type: boolean `true`, expected struct Switching"},
        {R"({"quality_param": 3})", "invalid type: integer `3`, expected struct QualityParam"},
        {R"({"arp": null})", "invalid type: null, expected struct Arp"},
        {R"({"arp": {"octaves": -2}})", "invalid value: integer `-2`, expected u32"},
        {R"({"pitch": null})", "invalid type: null, expected struct PitchUse"},
        {R"({"pitch": {"riser": 1}})", "invalid type: integer `1`, expected a boolean"},
        {R"({"switching": {"set": [1]}})", "invalid type: integer `1`, expected a string"},
        {R"({"hold_beats": "2"})", "invalid type: string \"2\", expected f64"},
        {R"({"patterns": "x..."})", "invalid type: string \"x...\", expected a sequence"},
    };
    // Small integer fields separate two failures: 300 and -1 are "invalid value" because the kind
    // is right but the range is not, while 48.0 is "invalid type" even though it is a whole
    // number.
    for (const ErrorCase& c : cases) {
        auto r = composition_from_json(json::parse(c.text));
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error, c.message) << c.text;
    }
}

TEST(PatternReader, Alternatives) {
    // A pattern may be a bare string, an object or an array, mixed freely in one list. The last
    // object has a capital S in its key, so it is read as a pattern with nothing set.
    auto p = patterns_from_json(json::parse(
        R"(["x...x...", {"steps": "x.x.", "grid": "1/8"}, {}, ["x..x", 0.5], {"grid": {"a": 1}}, {"Steps": "x"}])"));
    ASSERT_TRUE(p.ok()) << p.error;
    // A reference into p, so p must stay alive and unchanged while v is used.
    const auto& v = *p.value;
    ASSERT_EQ(v.size(), 6u);
    // from_text records that the pattern came as a bare string.
    EXPECT_TRUE(v[0].from_text);
    EXPECT_EQ(v[0].steps, "x...x...");
    EXPECT_TRUE(v[0].grid.is_null());
    // The grid is kept as raw JSON: text, number and object all pass through, and null stands for
    // a grid that was not given. Interpreting it is left to later code.
    EXPECT_EQ(v[1].grid.as_string(), "1/8");
    EXPECT_FALSE(v[1].fill);
    EXPECT_TRUE(v[2].steps.empty());
    EXPECT_EQ(v[3].steps, "x..x");
    EXPECT_DOUBLE_EQ(v[3].grid.as_double(), 0.5);
    EXPECT_TRUE(v[4].grid.is_object());
    EXPECT_TRUE(v[5].steps.empty());
    // Every failure gives the same general message, because an element is tried against each form
    // and the individual reasons are not reported. A null fill is refused too: it is a plain
    // boolean, not an optional one.
    for (const char* bad : {R"([["x", null, [], false, 1]])", R"([{"steps": 1}])", R"([{"phases": "drop"}])",
                            R"([{"fill": 1}])", R"([{"fill": null}])", "[16]", "[true]", "[null]"}) {
        auto r = patterns_from_json(json::parse(bad));
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error, "data did not match any variant of untagged enum PatIn") << bad;
    }
}

TEST(MixReader, FormsAndDefaults) {
    for (const char* text : {"{}", "[]"}) {
        auto m = mix_from_json(json::parse(text));
        ASSERT_TRUE(m.ok());
        EXPECT_FLOAT_EQ(m.value->level_db, -8.0f);
        EXPECT_FALSE(m.value->width);
    }
    auto m = mix_from_json(json::parse("[-6, 0.2]"));
    ASSERT_TRUE(m.ok());
    EXPECT_FLOAT_EQ(m.value->level_db, -6.0f);
    EXPECT_FLOAT_EQ(m.value->pan, 0.2f);
    // Null in the third place leaves width unset, and the empty object in the fifth creates a
    // sidechain filled with its defaults.
    m = mix_from_json(json::parse("[-6, 0, null, 0, {}]"));
    ASSERT_TRUE(m.ok());
    EXPECT_FALSE(m.value->width);
    ASSERT_TRUE(m.value->sidechain);
    EXPECT_FLOAT_EQ(m.value->sidechain->depth, 0.45f);
    EXPECT_EQ(m.value->sidechain->keys, "35,36");
    // The unknown "gain" and the miscased "Level_db" are skipped in spite of their bad values, and
    // release keeps its default beside the given depth.
    m = mix_from_json(json::parse(R"({"sidechain": {"depth": 0.8}, "width": 0.75, "gain": "x", "Level_db": null})"));
    ASSERT_TRUE(m.ok()) << m.error;
    EXPECT_FLOAT_EQ(m.value->sidechain->depth, 0.8f);
    EXPECT_FLOAT_EQ(m.value->sidechain->release, 0.2f);
    EXPECT_FLOAT_EQ(*m.value->width, 0.75f);
    // An empty array switches the sidechain on just as an empty object does; leaving the key out
    // or writing null leaves it off.
    m = mix_from_json(json::parse(R"({"sidechain": []})"));
    ASSERT_TRUE(m.ok());
    EXPECT_TRUE(m.value->sidechain);
}

TEST(MixReader, FailureMessages) {
    // Both first rows have one element too many for the 8 fields. Null is valid for the sidechain,
    // so the length is reported; 0 is not, so its type error comes first. The keys field is one
    // comma-separated string, which is why a list of numbers is refused.
    const ErrorCase cases[] = {
        {"[0,0,0,0,null,0,0,0,0]", "invalid length 9, expected fewer elements in array"},
        {"[0,0,0,0,0,0,0,0,0]", "invalid type: integer `0`, expected struct Side"},
        {R"({"sidechain": [0,0,0,0,0,"35",1]})", "invalid length 7, expected fewer elements in array"},
        {R"({"width": "wide"})", "invalid type: string \"wide\", expected f32"},
        {R"({"sidechain": true})", "invalid type: boolean `true`, expected struct Side"},
        {R"({"sidechain": {"keys": [35, 36]}})", "invalid type: sequence, expected a string"},
        {R"({"pan": null})", "invalid type: null, expected f32"},
        {"7", "invalid type: integer `7`, expected struct Mix"},
    };
    for (const ErrorCase& c : cases) {
        auto r = mix_from_json(json::parse(c.text));
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error, c.message) << c.text;
    }
}

TEST(FxAndAutomationReaders, Steps) {
    // Three steps, one written as an array and two as objects. A missing wet and a null wet both
    // end up empty, so callers cannot tell them apart.
    auto chain = fx_chain_from_json(json::parse(R"([["Reverb", {"mix": 0.3}], {"effect": "EQ", "params": {"size": 0.7, "damp": 0.4}, "wet": 0.5}, {"wet": null}])"));
    ASSERT_TRUE(chain.ok()) << chain.error;
    const auto& c = *chain.value;
    EXPECT_EQ(c[0].effect, "Reverb");
    EXPECT_FLOAT_EQ(c[0].params.at("mix"), 0.3f);
    EXPECT_FALSE(c[0].wet);
    // The parameters are held sorted by name: "damp" comes first although "size" was written
    // before it.
    EXPECT_EQ(c[1].params.begin()->first, "damp");
    EXPECT_FLOAT_EQ(*c[1].wet, 0.5f);
    EXPECT_FALSE(c[2].wet);
    // An empty array is refused for params, unlike for structs, because a map has no field order
    // to fill from.
    const ErrorCase cases[] = {
        {"{}", "invalid type: map, expected a sequence"},
        {"null", "invalid type: null, expected a sequence"},
        {R"(["Reverb"])", "invalid type: string \"Reverb\", expected struct FxStep"},
        {R"([{"params": {"mix": null}}])", "invalid type: null, expected f32"},
        {R"([{"params": []}])", "invalid type: sequence, expected a map"},
        {R"([["a", {}, 1, "w", 2]])", "invalid length 5, expected fewer elements in array"},
    };
    for (const ErrorCase& e : cases) {
        auto r = fx_chain_from_json(json::parse(e.text));
        ASSERT_FALSE(r.ok()) << e.text;
        EXPECT_EQ(r.error, e.message) << e.text;
    }
}

TEST(FxAndAutomationReaders, Templates) {
    auto a = automation_from_json(json::parse(
        R"([{}, [], {"target": "vol"}, {"sections": [], "range": [0.2]}, {"period": 4, "range": [-12, 0], "unit": "db", "Target": 1, "amount": "x"}])"));
    ASSERT_TRUE(a.ok()) << a.error;
    const auto& t = *a.value;
    // A template without sections applies to the drop, holds its shape and spans 0 to 1, whichever
    // form it is written in.
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(t[i].sections, std::vector<std::string>{"drop"});
        EXPECT_EQ(t[i].shape, "hold");
        EXPECT_EQ(t[i].range, (std::vector<float>{0.0f, 1.0f}));
    }
    EXPECT_EQ(t[2].target, "vol");
    // An explicit empty list replaces the default "drop"; the default applies when the key is left
    // out.
    EXPECT_TRUE(t[3].sections.empty());
    // A range of one number is kept as it is and not filled up to two, so users of range must
    // check its size before reading the second entry.
    EXPECT_EQ(t[3].range, std::vector<float>{0.2f});
    EXPECT_DOUBLE_EQ(t[4].period, 4.0);
    EXPECT_EQ(t[4].range, (std::vector<float>{-12.0f, 0.0f}));
    // The capitalised "Target" does not set the target.
    EXPECT_TRUE(t[4].target.empty());
    const ErrorCase cases[] = {
        {R"([{"sections": "drop"}])", "invalid type: string \"drop\", expected a sequence"},
        {R"([{"period": "4"}])", "invalid type: string \"4\", expected f64"},
        {R"([["t", [], "hold", 0, [], [], "", 0, "", 1]])", "invalid length 10, expected fewer elements in array"},
    };
    for (const ErrorCase& e : cases) {
        auto r = automation_from_json(json::parse(e.text));
        ASSERT_FALSE(r.ok()) << e.text;
        EXPECT_EQ(r.error, e.message) << e.text;
    }
}

TEST(RecipeReader, HugeNumbersBecomeInfinitiesNotUndefinedCasts) {
    // 1e300 fits a double but is far beyond the largest float, about 3.4e38. The read succeeds and
    // yields an infinity, so later arithmetic on priority or mood must allow for one.
    auto r = read_text(R"({"priority": 1e300, "mood": [-1e300]})");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(std::isinf(r.value->priority));
    EXPECT_TRUE(std::isinf(r.value->mood.valence));
}

}  // namespace
}  // namespace tovu::recipes
