// The sound variation commands on a real synthesizer track: the request a
// model sees, the worked example, a reply moving parameters, and the local
// variation.
#include <cmath>
#include <map>
#include <regex>

#include "builtins/daw/daw_derive_family.h"
#include "daw/inst/instrument.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

class DawDerive : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    }
    // Returns a copy of the values by name, so a test can hold one from before a command and
    // compare it with one from after. The lock is held while the instrument is read and released
    // on return, before the next command runs.
    std::map<std::string, float> params() {
        auto g = state().lock();
        std::map<std::string, float> out;
        for (const auto& p : state().engine().project.tracks[0].instrument->params_owned()) out[p.name] = p.value;
        return out;
    }
};

// A stand-in with named parameters and selectable kit pieces.
class FakeInstrument : public tovu::daw::Instrument {
public:
    // All values start at 0.5, so a parameter that was written can be told from one that was left
    // alone.
    explicit FakeInstrument(std::vector<std::string> names) {
        for (auto& n : names) values_.push_back({std::move(n), 0.5f});
    }
    // The playing methods do nothing, since these tests read and set parameters and make no sound.
    void note_on(std::uint8_t, float) override {}
    void note_off(std::uint8_t) override {}
    void all_notes_off() override {}
    void render(std::span<float>) override {}
    tovu::daw::ParamViews params() const override {
        tovu::daw::ParamViews v;
        for (const auto& p : values_) v.push_back({p.name, p.value});
        return v;
    }
    // An unknown name changes nothing and raises no error.
    void set_param(std::string_view name, float value) override {
        for (auto& p : values_)
            if (p.name == name) p.value = value;
    }
    std::string_view name() const override { return "Fake"; }
    // Public so a test can read values by index; the order is that of the names given to the
    // constructor.
    std::vector<tovu::daw::OwnedParam> values_;
};

TEST(DeriveParams, ChangeableNamesAndTheSelection) {
    // These names must not be varied. The free ones below are near misses that show how narrow the
    // rule is: "t12" is fixed but "t" and "tx" are not, "m1 amt" is fixed but "m1" is not, and
    // "vol" does not cover "volumes".
    for (const char* fixed : {"x mod", "m1 amt", "t12", "vol", "pan", "gain", "stretch", "tempo"})
        EXPECT_FALSE(derive_param_changeable(fixed)) << fixed;
    for (const char* free : {"t", "tx", "m1", "cutoff", "amp a", "mx a", "volumes"})
        EXPECT_TRUE(derive_param_changeable(free)) << free;

    // Ten changeable names are fewer than the 24 picked from a large instrument, so all are
    // returned and the variant number makes no difference.
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i) ten.push_back("p" + std::to_string(i));
    const FakeInstrument small(ten);
    EXPECT_EQ(pick_variable_params(small, 0).size(), 10u);
    EXPECT_EQ(pick_variable_params(small, 0), pick_variable_params(small, 7));

    // 16 preferred names among 40: the first 14 preferred ones always, ten
    // others by the variant number, all in parameter order.
    std::vector<std::string> forty;
    const char* preferred[] = {"tune", "cut", "res", "drive", "amp a", "amp d", "amp s", "amp r",
                               "sub", "noise", "glide", "cutoff", "attack", "decay", "sustain", "release"};
    // Even indices below 32 take the 16 preferred names, index 0 "tune" up to index 30 "release",
    // and the other 24 become "q1", "q3" and so on. Mixing them this way means a result in
    // parameter order cannot come from listing the preferred names first.
    for (int i = 0; i < 40; ++i) forty.push_back(i % 2 == 0 && i < 32 ? preferred[i / 2] : "q" + std::to_string(i));
    forty.push_back("vol");
    const FakeInstrument big(forty);
    const auto a = pick_variable_params(big, 0), b = pick_variable_params(big, 1);
    // 14 preferred names and 10 others make 24.
    ASSERT_EQ(a.size(), 24u);
    ASSERT_EQ(b.size(), 24u);
    // The variant number changes which others are picked.
    EXPECT_NE(a, b);
    auto position = [&](const std::string& n) { return std::find(forty.begin(), forty.end(), n) - forty.begin(); };
    for (const auto* pick : {&a, &b}) {
        // Strictly rising positions show both that parameter order is kept and that no name is
        // picked twice.
        for (std::size_t i = 1; i < pick->size(); ++i) EXPECT_LT(position((*pick)[i - 1].name), position((*pick)[i].name));
        // The first 14 preferred names are always there.
        for (int i = 0; i < 14; ++i)
            EXPECT_TRUE(std::any_of(pick->begin(), pick->end(), [&](const auto& p) { return p.name == preferred[i]; }))
                << preferred[i];
        EXPECT_TRUE(std::none_of(pick->begin(), pick->end(), [](const auto& p) { return p.name == "vol"; }));
    }
    // Values are printed with two decimals in the order given.
    EXPECT_EQ(param_values_text({{"cutoff", 0.5f}, {"resonance", 0.2f}}), "{\"cutoff\": 0.50, \"resonance\": 0.20}");
    EXPECT_EQ(param_values_text({}), "{}");
}

TEST_F(DawDerive, PromptAndExampleDescribeTheInstrument) {
    const std::string prompt = c("daw_derive_prompt", {N(0), N(0)});
    EXPECT_NE(prompt.find(" parameters (each 0 to 1): {\""), std::string::npos) << prompt;
    // The same track and variant must give the same text again.
    EXPECT_EQ(prompt, c("daw_derive_prompt", {N(0), N(0)}));
    EXPECT_EQ(c("daw_derive_prompt", {N(5), N(0)}), "");
    const std::string example = c("daw_derive_example", {N(0), N(2)});
    // The example is one finished exchange: a user turn that ends in the request, then an
    // assistant turn that opens with a JSON object.
    EXPECT_EQ(example.rfind("<|user|>\n", 0), 0u) << example;
    EXPECT_NE(example.find("\nRequest: a similar but different sound\n<|assistant|>\n{"), std::string::npos) << example;
    EXPECT_EQ(c("daw_derive_example", {N(3)}), "");
}

TEST_F(DawDerive, ReplyMovesNamedParametersByTheAmount) {
    const auto before = params();
    ASSERT_TRUE(before.count("cutoff")) << "the synth names its filter cutoff";
    const float was = before.at("cutoff");
    // The target lies on the far side of the present value, at least 0.4 away, so the test sees a
    // clear move whatever the synth's starting value is.
    const float target = was > 0.5f ? 0.1f : 0.9f;
    const float env = before.at("filt env") > 0.5f ? 0.0f : 1.0f;
    // "Cutoff" and "filt_env" differ from the synth's "cutoff" and "filt env" in case and
    // underscore and must still match. The other four names are not counted, which is why the
    // answers below are 2.
    const std::string reply = "{\"Cutoff\": " + std::to_string(target) + ", \"filt_env\": " + std::to_string(env) +
                              ", \"vol\": 0.1, \"nosuch\": 1, \"pan\": 0, \"length\": 1}";
    const std::uint64_t rev = state().revision;
    EXPECT_EQ(num("daw_derive_apply", {N(0), S(reply)}), 0) << "no amount, no change";
    // The call changed no parameter but still counts as an edit.
    EXPECT_EQ(state().revision, rev + 1);
    EXPECT_EQ(num("daw_derive_apply", {N(0), S(reply), N(0.5)}), 2);
    // The amount is the share of the way to the reply's value: from 0.5 towards 0.9 by 0.5 gives
    // 0.7.
    EXPECT_NEAR(params().at("cutoff"), was + (target - was) * 0.5f, 1e-5);
    EXPECT_NEAR(params().at("filt env"), before.at("filt env") + (env - before.at("filt env")) * 0.5f, 1e-5);
    // With amount 1 the value lands on the target itself, wherever the half move before had left
    // it.
    EXPECT_EQ(num("daw_derive_apply", {N(0), S(reply), N(1)}), 2);
    EXPECT_NEAR(params().at("cutoff"), target, 1e-5);
    EXPECT_EQ(num("daw_derive_apply", {N(0), S("not json"), N(1)}), 0);
    EXPECT_EQ(num("daw_derive_apply", {N(9), S(reply), N(1)}), 0);
}

// A reply may name every parameter; only the first 48 changes are written.
TEST_F(DawDerive, ReplyChangesAtMostFortyEightParameters) {
    std::vector<std::string> names;
    std::string reply = "{";
    // Sixty names against a limit of 48, each asked to go from 0.5 to 0.9.
    for (int i = 0; i < 60; ++i) {
        names.push_back("p" + std::to_string(i));
        reply += std::string(i ? ", " : "") + "\"p" + std::to_string(i) + "\": 0.9";
    }
    reply += "}";
    {
        // The inner block releases the lock before the command is called; it is taken again
        // afterwards to read the result.
        auto g = state().lock();
        state().engine().project.tracks[0].instrument = std::make_unique<FakeInstrument>(names);
    }
    EXPECT_EQ(num("daw_derive_apply", {N(0), S(reply), N(1)}), 48);
    auto g = state().lock();
    // The cast holds because the test itself put a FakeInstrument on this track above.
    const auto& fake = static_cast<const FakeInstrument&>(*state().engine().project.tracks[0].instrument);
    // p0 to p47 are written and p48 to p59 keep their 0.5. Reply and instrument list the names in
    // the same order here.
    for (int i = 0; i < 60; ++i) EXPECT_FLOAT_EQ(fake.values_[i].value, i < 48 ? 0.9f : 0.5f) << i;
}

TEST_F(DawDerive, LocalVariationIsSmallSeededAndSparesFixedNames) {
    const auto before = params();
    const double moved = num("daw_derive_local", {N(0), N(4), N(1)});
    EXPECT_GT(moved, 0);
    const auto after = params();
    int changed = 0;
    for (const auto& [name, v] : after) {
        // At full amount a parameter moves by 0.3 at most; the small extra allows for float
        // rounding.
        EXPECT_LE(std::fabs(v - before.at(name)), 0.3f + 1e-6f) << name;
        // Fixed names must keep exactly the same value, so this comparison has no tolerance.
        if (!derive_param_changeable(name)) { EXPECT_EQ(v, before.at(name)) << name; }
        if (v != before.at(name)) ++changed;
    }
    // The command answers how many parameters really changed, not how many it looked at.
    EXPECT_EQ(changed, moved);
    // Amount 0 moves nothing, and a missing track answers 0 as well.
    EXPECT_EQ(num("daw_derive_local", {N(0), N(4), N(0)}), 0);
    EXPECT_EQ(num("daw_derive_local", {N(9), N(4), N(1)}), 0);
}

}  // namespace
}  // namespace daw_cmd_test
