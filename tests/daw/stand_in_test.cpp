/*
 * Builds instruments and effects by kind or name through their factories and checks what the
 * placeholders among them keep: parameter values, configuration text and fixed answers to
 * interface calls. Where a check depends on the placeholder class, a dynamic_cast decides, and an
 * object of another class is skipped, so the loops stay valid as kinds get a real implementation.
 * The other checks hold for whatever class the factory returns. Values are compared exactly,
 * because they must come back as they were stored.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "daw/fx/effect_factory.h"
#include "daw/fx/stand_in_effect.h"
#include "daw/inst/instrument_factory.h"
#include "daw/inst/stand_in_instrument.h"

namespace tovu::daw {
namespace {

// State travels in two parts: the parameter list from params_owned() and the configuration text
// from query("config"). Both are moved from one instance to a fresh one of the same kind, which
// must then report the same list, order included.
TEST(StandInInstrument, StateSurvivesSaveAndLoad) {
    for (std::string_view kind : instrument_kinds()) {
        SCOPED_TRACE(std::string(kind));
        auto a = make_instrument(kind, 48000.0f);
        ASSERT_NE(a, nullptr);
        if (!dynamic_cast<StandInInstrument*>(a.get())) continue;  // built for real meanwhile
        a->set_param("cut", 0.3f);
        a->set_param("a lvl", 0.9f);
        a->set_param("cut", 0.4f);
        a->set_param("res", 1.7f);  // clamped
        // The name has no value before this, so the empty get_param below shows that a refused NaN
        // does not even leave an entry behind.
        a->set_param("drv", std::numeric_limits<float>::quiet_NaN());  // ignored
        a->command("load", {}, "/songs/kit.wav");
        const OwnedParams saved = a->params_owned();
        EXPECT_EQ(a->get_param("cut"), 0.4f);
        EXPECT_EQ(a->get_param("res"), 1.0f);
        EXPECT_FALSE(a->get_param("drv").has_value());
        EXPECT_EQ(a->query("config"), "/songs/kit.wav");

        auto b = make_instrument(kind, 48000.0f);
        b->set_params(saved);
        b->command("load", {}, a->query("config"));
        EXPECT_EQ(b->params_owned(), saved);
        EXPECT_EQ(b->query("config"), "/songs/kit.wav");
    }
}

// "script" is no longer a stand-in: the Script Synth loads only sources and
// reports its own saved state.
TEST(StandInInstrument, ScriptKindIsTheScriptSynth) {
    auto inst = make_instrument("script", 48000.0f);
    EXPECT_EQ(inst->name(), "Script Synth");
    EXPECT_TRUE(inst->command("load_config", {}, R"({"zones":[]})").empty());
    EXPECT_EQ(inst->query("config"), R"({"knobs":{},"path":"","source":""})");
    EXPECT_TRUE(inst->query("other").empty());
}

// set_params has two behaviours by kind. A kind that resets drops everything set before, so x =
// 0.2 is gone after a list that names only y; the others merge the list into what they hold, and x
// stays.
TEST(StandInInstrument, FullStateLoadResetsFirst) {
    struct Case {
        const char* kind;
        bool resets;
    };
    for (const Case c : {Case{"nova", true}, Case{"razuv", true}, Case{"voice", true},
                         Case{"growl", true}, Case{"synth", false}, Case{"chip", false},
                         Case{"sampler", false}}) {
        SCOPED_TRACE(c.kind);
        auto inst = make_instrument(c.kind, 48000.0f);
        if (!dynamic_cast<StandInInstrument*>(inst.get())) continue;  // built for real meanwhile
        inst->set_param("x", 0.2f);
        // The same name twice is legal in a saved list; the pairs apply in order, so y ends at 0.6
        // and not 0.1.
        const OwnedParams later = {{"y", 0.1f}, {"y", 0.6f}};
        inst->set_params(later);
        EXPECT_EQ(inst->get_param("y"), 0.6f);  // the later pair wins either way
        EXPECT_EQ(inst->get_param("x").has_value(), !c.resets);
    }
}

// There is no class check here, so the table size and defaults bind any implementation of this
// kind. The empty list at the end still counts as a full load: "a lvl" goes from 0.1 back to 0.8.
TEST(StandInInstrument, RazuvStartsFromItsFixedTable) {
    auto razuv = make_instrument("razuv", 48000.0f);
    EXPECT_EQ(razuv->params().size(), 702u);
    EXPECT_EQ(razuv->get_param("a lvl"), 0.8f);
    EXPECT_EQ(razuv->get_param("sub"), 0.2f);
    razuv->set_param("a lvl", 0.1f);
    razuv->set_params({});  // a full-state load of nothing: all defaults again
    EXPECT_EQ(razuv->get_param("a lvl"), 0.8f);
}

TEST(StandInInstrument, InterfaceAnswersOfTheKinds) {
    EXPECT_FALSE(make_instrument("voice", 48000.0f)->quiet_hint());
    EXPECT_TRUE(make_instrument("synth", 48000.0f)->quiet_hint());
    const auto synth = make_instrument("synth", 48000.0f);
    ASSERT_EQ(synth->preset_names().size(), 5u);
    EXPECT_EQ(synth->preset_names()[3], "FM Bell");
    const auto pluck = make_instrument("pluck", 48000.0f);
    ASSERT_EQ(pluck->preset_names().size(), 26u);
    EXPECT_EQ(pluck->preset_names().back(), "Hammered Bell String");
    // Each kind the factory lists, placeholder or not, must refuse the selection and report zero
    // for preset and part when freshly built.
    for (std::string_view kind : instrument_kinds()) {
        auto inst = make_instrument(kind, 48000.0f);
        EXPECT_FALSE(inst->sf_select(0, 0, false));
        EXPECT_EQ(inst->sf_preset(), 0u);
        EXPECT_EQ(inst->part(), 0u);
    }
}

TEST(StandInEffect, KeepsParamsConfigAndPassesAudio) {
    for (std::string_view name : {"Tovu Master", "Granular Cloud", "Volume Shaper", "Comb"}) {
        SCOPED_TRACE(std::string(name));
        auto fx = make_effect(name, 48000.0f);
        auto* stand_in = dynamic_cast<StandInEffect*>(fx.get());
        if (!stand_in) continue;  // built for real meanwhile
        const auto table = effect_default_params(name);
        ASSERT_EQ(stand_in->values().size(), table.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(stand_in->values()[i].name, table[i].name);
            EXPECT_EQ(stand_in->values()[i].value, table[i].value);
        }
        // A non-finite value must leave the stored 0.125 alone, and an unknown name must not grow
        // the table. The placeholder instruments differ here: they accept new names such as "x".
        fx->set_param(table[0].name, 0.125f);
        fx->set_param(table[0].name, std::numeric_limits<float>::infinity());
        fx->set_param("no such name", 0.5f);
        EXPECT_EQ(stand_in->values()[0].value, 0.125f);
        EXPECT_EQ(stand_in->values().size(), table.size());

        EXPECT_TRUE(fx->query("config").empty());
        // The trailing zeros in 0.5000 would vanish if the text were parsed and written again, so
        // this asks for the text back unchanged.
        fx->command("load_config", {}, R"({"points":[0.5000]})");
        EXPECT_EQ(fx->query("config"), R"({"points":[0.5000]})");
        EXPECT_FALSE(fx->load_text("/a.wav"));
        EXPECT_TRUE(fx->state_text().empty());

        // The samples at 9 and -9 would expose any clipping, and the odd length any code that
        // assumes whole stereo frames.
        std::vector<float> block = {0.5f, -0.25f, 9.0f, -9.0f, 0.125f};
        const auto before = block;
        fx->process(block);
        EXPECT_EQ(block, before);
    }
}

// The growl effect is built now: a source it cannot read is refused and
// the text it keeps stays as it was.
TEST(StandInEffect, SourceTextOfTheSampleEffect) {
    auto fx = make_effect("Vizazed Aridizarud", 48000.0f);
    EXPECT_FALSE(fx->load_text("/samples/voice.wav"));
    EXPECT_EQ(fx->state_text(), "");
}

}  // namespace
}  // namespace tovu::daw
