/*
 * Pins the behaviour of the body parameter table and of the JSON form that carries parameters and
 * sources. A map starts from param_defaults, changes through body_param_set_value, which clamps to
 * the row's range, and is written and read back as text. Reading is lenient: only a document
 * without a params object fails, while bad entries inside it fall back to defaults or are clamped.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "body/params.h"
#include "json/value.h"

namespace tovu::body {
namespace {

TEST(BodyParams, TableRowsAndLookups) {
    EXPECT_STREQ(param_row(0).name, "height");
    EXPECT_STREQ(param_row(46).name, "sig_excite");
    EXPECT_EQ(param_row(5).def, 22050);
    ASSERT_NE(body_param_info("relief"), nullptr);
    EXPECT_STREQ(body_param_info("relief")->group, "membrane");
    // Names match by exact case, so "Height" finds no row although "height" does.
    EXPECT_EQ(body_param_info("Height"), nullptr);
    ParamMap m = param_defaults();
    EXPECT_EQ(m.size(), kParamCount);
    EXPECT_DOUBLE_EQ(body_param_get(m, "sr"), 22050);
    EXPECT_DOUBLE_EQ(body_param_get(m, "bogus"), 0);
    // A known name missing from the map falls back to its table default, 1.7, while the unknown
    // "bogus" above reads as 0.
    m.erase("height");
    EXPECT_DOUBLE_EQ(body_param_get(m, "height"), 1.7);
}

TEST(BodyParams, SetClampsAndReplacesNonFinite) {
    ParamMap m = param_defaults();
    // The range is 0.8 to 2.4. Infinity is not treated as a large number and clamped to 2.4: like
    // NaN, it gives the default 1.7.
    struct Case { double in, out; } cases[] = {{5, 2.4}, {99, 2.4}, {-1, 0.8}, {NAN, 1.7}, {INFINITY, 1.7}, {1.9, 1.9}};
    for (const auto& c : cases) {
        EXPECT_TRUE(body_param_set_value(m, "height", c.in));
        EXPECT_DOUBLE_EQ(body_param_get(m, "height"), c.out) << c.in;
    }
    // An unknown name returns false and leaves the map alone, so height keeps the 1.9 set by the
    // last case.
    EXPECT_FALSE(body_param_set_value(m, "Height", 2));
    EXPECT_DOUBLE_EQ(body_param_get(m, "height"), 1.9);
}

TEST(BodyParams, JsonReadsClampsAndDefaults) {
    auto read = [](const char* text) { return body_params_from_json(json::parse(text)); };
    for (const char* bad : {"{}", "{\"params\":3}", "[1]"}) {
        auto r = read(bad);
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << bad;
        EXPECT_EQ(std::get<std::string>(r), "missing params");
    }
    // Each entry takes a different path: a numeric string is not converted, so height keeps 1.7;
    // steps is cut to 40000; sr is raised to 8000; an unknown key is dropped.
    auto r = read(R"({"params":{"height":"2","bogus":1,"steps":1e9,"sr":100},
                     "sources":[5,{"pos":[1],"freq":0,"start":-2,"waveform":"Impulse"},{"waveform":"sine_burst","duration":-1}]})");
    ASSERT_TRUE(std::holds_alternative<BodyParams>(r));
    const auto& p = std::get<BodyParams>(r);
    EXPECT_DOUBLE_EQ(body_param_get(p.values, "height"), 1.7);
    EXPECT_DOUBLE_EQ(body_param_get(p.values, "steps"), 40000);
    EXPECT_DOUBLE_EQ(body_param_get(p.values, "sr"), 8000);
    EXPECT_EQ(p.values.count("bogus"), 0u);
    // The bare 5 still yields a source filled with defaults, so the sources keep their positions
    // in the array.
    ASSERT_EQ(p.sources.size(), 3u);
    EXPECT_EQ(p.sources[0].name, "src");
    EXPECT_FLOAT_EQ(p.sources[0].freq, 220);
    EXPECT_FLOAT_EQ(p.sources[1].pos[0], 1);
    EXPECT_FLOAT_EQ(p.sources[1].pos[1], 0);
    EXPECT_FLOAT_EQ(p.sources[1].freq, 1);
    EXPECT_FLOAT_EQ(p.sources[1].start, 0);
    // Waveform names are case-sensitive too: "Impulse" falls back to 0, though "impulse" is 2.
    EXPECT_EQ(p.sources[1].waveform, 0);
    EXPECT_EQ(p.sources[2].waveform, 1);
    EXPECT_FLOAT_EQ(p.sources[2].dur, 0);
}

TEST(BodyParams, JsonTextIsSortedAndRoundTrips) {
    ParamMap m = param_defaults();
    body_param_set_value(m, "height", 2.0);
    BodySource s;
    s.name = "mouth";
    s.pos[0] = 0.1f;
    s.waveform = 2;
    s.amp = NAN;
    std::string text = body_params_json_text(m, {s});
    // rfind with position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(text.rfind("{\"format\":\"tovu-body/1\",\"params\":{\"arm_span\":1.0,", 0), 0u) << text;
    // JSON has no NaN, so amp becomes null. Floats are widened to double before printing, which is
    // why 0.02f shows as 0.019999999552965164; those digits let the reader recover the same float.
    EXPECT_NE(text.find("{\"amp\":null,\"duration\":0.019999999552965164,\"freq\":220.0,\"name\":\"mouth\",\"phase\":0.0,"
                        "\"pos\":[0.10000000149011612,0.0,0.0],\"start\":0.0,\"waveform\":\"impulse\"}"),
              std::string::npos)
        << text;
    // The round trip needs a finite amp, since NaN compares unequal even to itself.
    s.amp = 0.5f;
    auto back = body_params_from_json(json::parse(body_params_json_text(m, {s})));
    const auto& p = std::get<BodyParams>(back);
    EXPECT_EQ(p.values, m);
    ASSERT_EQ(p.sources.size(), 1u);
    EXPECT_EQ(p.sources[0].name, "mouth");
    EXPECT_EQ(p.sources[0].pos[0], 0.1f);
    EXPECT_EQ(p.sources[0].dur, 0.02f);
    EXPECT_EQ(p.sources[0].amp, 0.5f);
    EXPECT_EQ(p.sources[0].waveform, 2);
}

TEST(BodyParams, NewRecordsHoldTheDefaults) {
    BodyParams p;
    EXPECT_EQ(p.values, param_defaults());
    EXPECT_TRUE(p.sources.empty());
    const float at[3] = {0.1f, 1.5f, -0.2f};
    BodySource s = body_source_new("ear", at, 440, 1);
    EXPECT_EQ(s.name, "ear");
    EXPECT_EQ(s.pos[2], -0.2f);
    EXPECT_EQ(s.freq, 440.0f);
    EXPECT_EQ(s.waveform, 1);
    // The rest as the JSON reader fills a source without those keys.
    auto read = std::get<BodyParams>(body_params_from_json(json::parse(R"({"params":{},"sources":[{}]})")));
    EXPECT_EQ(s.amp, read.sources[0].amp);
    EXPECT_EQ(s.phase, read.sources[0].phase);
    EXPECT_EQ(s.start, read.sources[0].start);
    EXPECT_EQ(s.dur, read.sources[0].dur);
}

}  // namespace
}  // namespace tovu::body
