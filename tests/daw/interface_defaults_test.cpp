/*
 * Pins down what the Instrument and Effect base classes do when a subclass overrides only the
 * required methods. A bare instrument writes the note and parameter calls it receives to a log, so
 * a test can tell whether a base method forwards a call, and with which values, or does nothing. A
 * bare effect records nothing and is checked through the answers of its queries. A changed default
 * in either base class would reach every subclass that relies on it, which is what these tests
 * guard.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "daw/fx/effect.h"
#include "daw/inst/instrument.h"

namespace tovu::daw {
namespace {

// Provides only what every instrument must; records what reaches it.
class BareInstrument final : public Instrument {
public:
    std::vector<std::string> log;
    // "cut" appears twice on purpose: the tests use it to see which duplicate a lookup returns and
    // whether copying keeps both.
    ParamViews list = {{"cut", 0.25f}, {"res", 0.5f}, {"cut", 0.75f}};

    void note_on(std::uint8_t key, float velocity) override {
        // std::to_string prints a float with six decimals, so the expected texts read "0.500000".
        log.push_back("on " + std::to_string(key) + " " + std::to_string(velocity));
    }
    void note_off(std::uint8_t key) override { log.push_back("off " + std::to_string(key)); }
    void all_notes_off() override { log.push_back("all off"); }
    void render(std::span<float>) override {}
    ParamViews params() const override { return list; }
    void set_param(std::string_view name, float value) override {
        log.push_back("set " + std::string(name) + " " + std::to_string(value));
    }
    std::string_view name() const override { return "Bare"; }
};

TEST(InstrumentDefaults, NoteFormsFallBackToPlainNoteOn) {
    BareInstrument inst;
    inst.note_on_expr(60, 0.5f, -1.0f, 0.2f, 0.3f);
    inst.note_on_lyric(61, 0.25f, 1.0f, 0.1f, 0.9f, "la", 4800.0f);
    ASSERT_EQ(inst.log.size(), 2u);
    // Only key and velocity arrive; the other expression values, the lyric and the last number are
    // dropped by the defaults.
    EXPECT_EQ(inst.log[0], "on 60 0.500000");
    EXPECT_EQ(inst.log[1], "on 61 0.250000");
}

TEST(InstrumentDefaults, EmptyAnswers) {
    BareInstrument inst;
    EXPECT_TRUE(inst.quiet_hint());
    EXPECT_TRUE(inst.parts().empty());
    EXPECT_EQ(inst.part(), 0u);
    EXPECT_TRUE(inst.preset_names().empty());
    EXPECT_TRUE(inst.patch_name().empty());
    EXPECT_TRUE(inst.sf_presets().empty());
    EXPECT_EQ(inst.sf_preset(), 0u);
    // Selecting reports failure, as there is nothing to select from.
    EXPECT_FALSE(inst.sf_select(0, 0, false));
    EXPECT_TRUE(inst.preset_info("x").empty());
    EXPECT_TRUE(inst.preset_entries().empty());
    EXPECT_TRUE(inst.command("load", {}, "/tmp/x").empty());
    EXPECT_TRUE(inst.query("config").empty());
    EXPECT_TRUE(inst.plot("wave", 64).empty());
    EXPECT_FALSE(inst.randomize(7));
    // The do-nothing operations leave no trace.
    inst.set_position(4.0);
    inst.note_bend(60, 2.0f);
    inst.note_pressure(60, 0.5f);
    inst.note_timbre(60, 0.5f);
    inst.set_tempo(128.0);
    inst.skip_frames(1024);
    // Part 3 does not exist, since parts() is empty, yet the call is accepted without effect.
    inst.select_part(3);
    inst.sf_select_index(1);
    inst.load_preset("Init Saw");
    // An empty log shows that none of these calls, load_preset included, reaches a note method or
    // set_param.
    EXPECT_TRUE(inst.log.empty());
}

TEST(InstrumentDefaults, GetParamTakesTheFirstExactName) {
    BareInstrument inst;
    // Two entries are named "cut", 0.25 and 0.75; the search runs from the front and stops at the
    // first.
    EXPECT_EQ(inst.get_param("cut"), 0.25f);
    EXPECT_EQ(inst.get_param("res"), 0.5f);
    EXPECT_FALSE(inst.get_param("Cut").has_value());
    // A prefix is not a match, nor is another letter case; both give an empty optional, not a
    // zero.
    EXPECT_FALSE(inst.get_param("cu").has_value());
    EXPECT_FALSE(inst.get_param("").has_value());
}

TEST(InstrumentDefaults, ParamsOwnedCopiesInOrder) {
    BareInstrument inst;
    const OwnedParams owned = inst.params_owned();
    // Duplicates are kept: three views give three owned pairs, in list order.
    ASSERT_EQ(owned.size(), 3u);
    EXPECT_EQ(owned[0], (OwnedParam{"cut", 0.25f}));
    EXPECT_EQ(owned[2], (OwnedParam{"cut", 0.75f}));
    inst.list.clear();
    // The copy is built from params() on each call, so clearing the list shows at once.
    EXPECT_TRUE(inst.params_owned().empty());
}

TEST(InstrumentDefaults, SetParamsPassesEveryPairOnInOrder) {
    BareInstrument inst;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The repeated "a", the NaN, the infinity and the values outside 0 to 1 would each reveal a
    // default that merges, filters or clamps.
    const OwnedParams pairs = {{"a", 0.5f}, {"b", nan}, {"a", 2.0f}, {"c", -inf}, {"z", -1.0f}};
    inst.set_params(pairs);
    // Range and finiteness are the instrument's own business: the default
    // passes every value on.
    EXPECT_EQ(inst.log, (std::vector<std::string>{"set a 0.500000", "set b nan", "set a 2.000000",
                                                  "set c -inf", "set z -1.000000"}));
    inst.log.clear();
    inst.set_params({});
    EXPECT_TRUE(inst.log.empty());
}

// Overrides just what Effect demands. It stores nothing, so any state seen in the test would come
// from the base class.
class BareEffect final : public Effect {
public:
    void process(std::span<float>) override {}
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "Bare"; }
};

TEST(EffectDefaults, EmptyAnswers) {
    BareEffect fx;
    EXPECT_TRUE(fx.meters().empty());
    // The default loads nothing and reports failure whatever the path.
    EXPECT_FALSE(fx.load_text("/tmp/a.wav"));
    EXPECT_TRUE(fx.state_text().empty());
    EXPECT_TRUE(fx.query("config").empty());
    EXPECT_TRUE(fx.command("load_config", {}, "x").empty());
    EXPECT_FALSE(fx.link().has_value());
    const float side[4] = {1, 2, 3, 4};
    fx.trigger(1, 0.5f);
    fx.set_tempo(120.0, 3.0);
    const TriggerPoint pts[] = {{0, 1.0f}};
    fx.set_points(pts);
    fx.set_sidechain(std::span<const float>(side));
    // A side-chain can be given as a span or withdrawn with nullopt; the default accepts both.
    fx.set_sidechain(std::nullopt);
    const std::uint8_t keys[] = {60, 64};
    fx.set_link(keys, 0.0, 4.0);
    // Asked again after the trigger, tempo, points, side-chain and link calls, to show that none
    // of them left state behind.
    EXPECT_TRUE(fx.state_text().empty());
}

}  // namespace
}  // namespace tovu::daw
