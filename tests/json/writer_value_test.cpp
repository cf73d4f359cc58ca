#include "json/value.h"
#include "json/writer.h"

#include <gtest/gtest.h>

namespace tovu::json {
namespace {

TEST(JsonWriter, PrettyAndCompactLayouts) {
    for (Layout layout : {Layout::Pretty, Layout::Compact}) {
        Writer w(layout);
        w.begin_object();
        w.key("name");
        w.string("Untitled");
        w.key("map");
        w.begin_array();
        w.element();
        w.begin_array();
        w.element();
        w.f64(0.0);
        w.element();
        w.f64(120.0);
        w.end_array();
        w.end_array();
        w.key("none");
        w.begin_array();
        w.end_array();
        w.key("level");
        w.f32(0.8f);
        w.key("on");
        w.boolean(true);
        w.key("n");
        w.i64(-3);
        w.end_object();
        if (layout == Layout::Pretty) {
            EXPECT_EQ(w.take(),
                      "{\n  \"name\": \"Untitled\",\n  \"map\": [\n    [\n      0.0,\n      120.0\n    ]\n  ],\n"
                      "  \"none\": [],\n  \"level\": 0.8,\n  \"on\": true,\n  \"n\": -3\n}");
        } else {
            EXPECT_EQ(w.take(), "{\"name\":\"Untitled\",\"map\":[[0.0,120.0]],\"none\":[],\"level\":0.8,\"on\":true,\"n\":-3}");
        }
    }
}

TEST(JsonWriter, StringEscapes) {
    std::string out;
    append_quoted(out, std::string("q\"b\\t\t\x01\x1f/\xC3\xA9\b\f\n\r", 15));
    EXPECT_EQ(out, "\"q\\\"b\\\\t\\t\\u0001\\u001f/\xC3\xA9\\b\\f\\n\\r\"");
    Reader r(out);
    EXPECT_EQ(r.read_string(), std::string("q\"b\\t\t\x01\x1f/\xC3\xA9\b\f\n\r", 15));
}

TEST(JsonValue, NumbersKeepFractionAndExactIntegers) {
    Value v = parse("[9007199254740993, -9223372036854775808, 18446744073709551615, 1.0, 1e2, 7]");
    const auto& it = v.items();
    ASSERT_EQ(it.size(), 6u);
    EXPECT_EQ(*it[0].as_int64(), 9007199254740993LL);
    EXPECT_EQ(*it[1].as_int64(), INT64_MIN);
    EXPECT_FALSE(it[2].as_int64());
    EXPECT_EQ(*it[2].as_uint64(), UINT64_MAX);
    EXPECT_TRUE(it[3].had_fraction());
    EXPECT_FALSE(it[3].as_int64());
    EXPECT_TRUE(it[4].had_fraction());
    EXPECT_EQ(it[4].as_double(), 100.0);
    EXPECT_FALSE(it[5].had_fraction());
    EXPECT_EQ(to_text(v, Layout::Compact), "[9007199254740993,-9223372036854775808,18446744073709551615,1.0,100.0,7]");
}

TEST(JsonValue, MembersWalkInByteOrder) {
    Value v = parse("{\"b\":1,\"a\":2,\"\xC3\xA9\":3,\"B\":4,\"a\":5,\"\":6}");
    std::vector<std::string> keys;
    std::vector<double> vals;
    for (const auto* m : v.sorted_members()) {
        keys.push_back(m->first);
        vals.push_back(m->second.as_double());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "b", "\xC3\xA9"}));
    EXPECT_EQ(vals, (std::vector<double>{6, 4, 5, 1, 3}));
    EXPECT_EQ(v.find("a")->as_double(), 5);
    EXPECT_EQ(v.find("z"), nullptr);
    EXPECT_EQ(v.members().size(), 6u);
}

TEST(JsonValue, RoundTripAndErrors) {
    const char* text = "{\n  \"a\": [\n    true,\n    null,\n    \"x\"\n  ],\n  \"o\": {},\n  \"e\": []\n}";
    EXPECT_EQ(to_text(parse(text), Layout::Pretty), text);
    EXPECT_THROW(parse("{\"a\":1} 2"), ParseError);
    EXPECT_THROW(parse("[1,]"), ParseError);
    EXPECT_THROW(parse(""), ParseError);
    EXPECT_EQ(parse("  \"s\"  ").as_string(), "s");
}

}  // namespace
}  // namespace tovu::json
