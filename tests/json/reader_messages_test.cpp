// Every reader message, with the place where reading stopped.
#include "json/reader.h"
#include "json/record.h"
#include "json/value.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tovu::json {
namespace {

// A small record of every field type, read the way document records are.
struct Sample {
    std::string name;
    double tempo = 0;
    float level = 0;
    bool flag = true;
    std::uint8_t key = 0;
    std::uint32_t color = 0;
    std::int32_t slot = 0;
    std::vector<std::array<double, 2>> points;
};

constexpr std::array<FieldSpec, 8> kSampleFields{{
    {"name", true},
    {"tempo", true},
    {"level", false},
    {"flag", false},
    {"key", false},
    {"color", false},
    {"slot", false},
    {"points", false},
}};

Sample read_sample(Reader& r) {
    Sample s;
    read_record(r, "Sample", kSampleFields, [&](std::size_t i) {
        switch (i) {
            case 0: r.read_string_into(s.name); break;
            case 1: s.tempo = r.read_f64(); break;
            case 2: s.level = r.read_f32(); break;
            case 3: s.flag = r.read_bool(); break;
            case 4: s.key = static_cast<std::uint8_t>(r.read_unsigned(NumType::U8)); break;
            case 5: s.color = static_cast<std::uint32_t>(r.read_unsigned(NumType::U32)); break;
            case 6: s.slot = static_cast<std::int32_t>(r.read_signed(NumType::I32)); break;
            case 7:
                r.begin_array();
                while (r.next_element()) {
                    std::array<double, 2> p{};
                    read_pair(r, [&](int k) { p[k] = r.read_f64(); });
                    s.points.push_back(p);
                }
                break;
        }
    });
    return s;
}

std::string read_error(const std::string& text) {
    std::string error;
    return read_whole(text, error, [](Reader& r) { read_sample(r); }) ? "ok" : error;
}

struct MessageCase {
    const char* text;
    const char* error;
};

TEST(JsonReaderMessages, EveryMessageWithItsPlace) {
    const MessageCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"{\"name\":\"a\",\"tempo\":1,\"points\":[", "EOF while parsing a list at line 1 column 32"},
        {"{\"name\":\"a\"", "EOF while parsing an object at line 1 column 11"},
        {"{\"name\":\"ab", "EOF while parsing a string at line 1 column 11"},
        {"{\"name\":", "EOF while parsing a value at line 1 column 8"},
        {"{\"name\" 1}", "expected `:` at line 1 column 9"},
        {"{\"name\":\"a\",\"tempo\":1,\"points\":[[1,2] [3,4]]}", "expected `,` or `]` at line 1 column 39"},
        {"{\"name\":\"a\" \"tempo\":1}", "expected `,` or `}` at line 1 column 13"},
        {"{\"name\":\"a\",\"tempo\":1,\"flag\":tru}", "expected ident at line 1 column 33"},
        {"{\"name\":\"a\",\"tempo\":1,\"flag\":nul}", "expected ident at line 1 column 33"},
        {"{\"name\":\"a\",\"tempo\":?}", "expected value at line 1 column 21"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{\"name\":\"a\\q\"}", "invalid escape at line 1 column 12"},
        {"{\"name\":\"\\u12G4\"}", "invalid escape at line 1 column 14"},
        {"{\"name\":\"a\",\"tempo\":01}", "invalid number at line 1 column 22"},
        {"{\"name\":\"a\",\"tempo\":-x}", "invalid number at line 1 column 22"},
        {"{\"name\":\"a\",\"tempo\":1.}", "invalid number at line 1 column 23"},
        {"{\"name\":\"a\",\"tempo\":1e}", "invalid number at line 1 column 23"},
        {"{\"name\":\"a\",\"tempo\":1e400}", "number out of range at line 1 column 25"},
        {"{\"name\":\"\\uDC00\"}", "invalid unicode code point at line 1 column 15"},
        {"{\"name\":\"\xC3\x28\"}", "invalid unicode code point at line 1 column 10"},
        {"{\"name\":\"\xE0\x80\x80\"}", "invalid unicode code point at line 1 column 10"},
        {"{\"name\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
        {"{name:1}", "key must be a string at line 1 column 2"},
        {"{\"name\":\"\\uD800\\u0041\"}", "lone leading surrogate in hex escape at line 1 column 21"},
        {"{\"name\":\"\\uD800x\"}", "unexpected end of hex escape at line 1 column 16"},
        {"{\"name\":\"\\uD800\\n\"}", "unexpected end of hex escape at line 1 column 17"},
        {"{\"name\":\"\\u12", "EOF while parsing a string at line 1 column 13"},
        {"{\"name\":\"a\",}", "trailing comma at line 1 column 13"},
        {"{\"name\":\"a\",\"tempo\":1,\"points\":[[1,2],]}", "trailing comma at line 1 column 39"},
        {"{\"name\":\"a\",\"tempo\":1} x", "trailing characters at line 1 column 24"},
        {"{\"name\":\"a\",\"tempo\":1,\"points\":[[1,2,3]]}", "trailing characters at line 1 column 38"},
        {"{\"name\":\"a\",\"tempo\":1,\"points\":[[1]]}", "invalid length 1, expected a tuple of size 2 at line 1 column 35"},
        {"{\"name\":\"a\",\"tempo\":1,\"points\":[[]]}", "invalid length 0, expected a tuple of size 2 at line 1 column 34"},
        {"{\"name\":\"a\",\"tempo\":1,\"points\":[[1,2],[1,2]]}", "ok"},
        {"{\"name\":\"a\",\"name\":\"a\"}", "duplicate field `name` at line 1 column 18"},
        {"{\"name\":\"a\"}", "missing field `tempo` at line 1 column 12"},
        {"{\"Name\":\"a\",\"tempo\":1}", "missing field `name` at line 1 column 22"},
        {"[]", "invalid length 0, expected struct Sample with 8 elements at line 1 column 2"},
        {"[\"a\"]", "invalid length 1, expected struct Sample with 8 elements at line 1 column 5"},
        {"[\"a\",1]", "ok"},
        {"[\"a\",1,0.5,true,1,2,3,[],9]", "trailing characters at line 1 column 26"},
        {"null", "invalid type: null, expected struct Sample at line 1 column 4"},
        {"true", "invalid type: boolean `true`, expected struct Sample at line 1 column 4"},
        {"\"x\"", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
        {"12", "invalid type: integer `12`, expected struct Sample at line 1 column 2"},
        {"{\"name\":5}", "invalid type: integer `5`, expected a string at line 1 column 9"},
        {"{\"name\":null}", "invalid type: null, expected a string at line 1 column 12"},
        {"{\"name\":\"a\",\"tempo\":\"1\"}", "invalid type: string \"1\", expected f64 at line 1 column 23"},
        {"{\"name\":\"a\",\"tempo\":null}", "invalid type: null, expected f64 at line 1 column 24"},
        {"{\"name\":\"a\",\"tempo\":1,\"flag\":1}", "invalid type: integer `1`, expected a boolean at line 1 column 30"},
        {"{\"name\":\"a\",\"tempo\":1,\"key\":1.5}", "invalid type: floating point `1.5`, expected u8 at line 1 column 31"},
        {"{\"name\":\"a\",\"tempo\":1,\"key\":1e2}", "invalid type: floating point `100.0`, expected u8 at line 1 column 31"},
        {"{\"name\":\"a\",\"tempo\":1,\"key\":256}", "invalid value: integer `256`, expected u8 at line 1 column 31"},
        {"{\"name\":\"a\",\"tempo\":1,\"key\":-1}", "invalid value: integer `-1`, expected u8 at line 1 column 30"},
        {"{\"name\":\"a\",\"tempo\":1,\"color\":4294967296}", "invalid value: integer `4294967296`, expected u32 at line 1 column 40"},
        {"{\"name\":\"a\",\"tempo\":1,\"slot\":-2147483649}", "invalid value: integer `-2147483649`, expected i32 at line 1 column 40"},
        {"{\"name\":\"a\",\"tempo\":1,\"slot\":-2147483648}", "ok"},
        {"{\"name\":\"a\",\"tempo\":1,\"points\":{}}", "invalid type: map, expected a sequence at line 1 column 32"},
        {"{\"name\":\"a\",\"tempo\":1,\"points\":[5]}", "invalid type: integer `5`, expected a tuple of size 2 at line 1 column 33"},
        {"{\"name\":[],\"tempo\":1}", "invalid type: sequence, expected a string at line 1 column 9"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":[1,{\"x\":[tru]}]}", "expected ident at line 1 column 43"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":[1,}", "expected value at line 1 column 34"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":{\"a\" 1}}", "expected `:` at line 1 column 36"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":[1 2]}", "expected `,` or `]` at line 1 column 34"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":{\"a\":1 \"b\":2}}", "expected `,` or `}` at line 1 column 38"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":[1,2,]}", "trailing comma at line 1 column 36"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":{\"a\":1,}}", "trailing comma at line 1 column 38"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":{3:1}}", "key must be a string at line 1 column 32"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":[[[", "EOF while parsing a value at line 1 column 33"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":{\"a\":1", "EOF while parsing an object at line 1 column 36"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":[1", "EOF while parsing a list at line 1 column 32"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":[1,", "EOF while parsing a value at line 1 column 33"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":{\"a\":1,2}}", "key must be a string at line 1 column 38"},
        {"{\"name\":\"a\",\"tempo\":1,\"other\":{\"a\":[1,2],\"b\":{}}}", "ok"},
        {"{\"name\":\"a\",\n\"tempo\":x}", "expected value at line 2 column 9"},
        {"{\"name\":\"a\",\r\n  \"tempo\" :\t1 }\n\n", "ok"},
    };
    for (const MessageCase& c : cases) EXPECT_EQ(read_error(c.text), c.error) << "input: " << c.text;
}

TEST(JsonReaderMessages, DuplicateAndUnknownKeys) {
    // Equal values still count as a duplicate; an unknown key given twice is
    // skipped both times; the same key in two records is no duplicate.
    EXPECT_EQ(read_error("{\"name\":\"a\",\"tempo\":1,\"tempo\":1}"),
              "duplicate field `tempo` at line 1 column 29");
    EXPECT_EQ(read_error("{\"x\":1,\"name\":\"a\",\"x\":[2],\"tempo\":1}"), "ok");
    Reader r("[{\"name\":\"a\",\"tempo\":1},{\"name\":\"b\",\"tempo\":2}]");
    r.begin_array();
    std::vector<std::string> names;
    while (r.next_element()) names.push_back(read_sample(r).name);
    r.finish();
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

TEST(JsonReaderMessages, ArrayFormReadsLikeTheObject) {
    Reader a("[\"n\",90.5,0.25,false,60,7,-3,[[1,2]]]");
    Sample x = read_sample(a);
    a.finish();
    Reader b("{\"points\":[[1,2]],\"slot\":-3,\"color\":7,\"key\":60,\"flag\":false,\"level\":0.25,\"tempo\":90.5,\"name\":\"n\"}");
    Sample y = read_sample(b);
    b.finish();
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.tempo, y.tempo);
    EXPECT_EQ(x.level, y.level);
    EXPECT_EQ(x.flag, y.flag);
    EXPECT_EQ(x.key, y.key);
    EXPECT_EQ(x.color, y.color);
    EXPECT_EQ(x.slot, y.slot);
    EXPECT_EQ(x.points, y.points);
    // Absent optional fields keep their defaults.
    Reader c("[\"n\",1]");
    Sample z = read_sample(c);
    EXPECT_TRUE(z.flag);
    EXPECT_EQ(z.level, 0.0f);
}

std::string nested(std::size_t levels, const std::string& inner = "1") {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

TEST(JsonReaderMessages, NestingBudget) {
    // 127 interpreted levels may be open; the 128th fails at its bracket.
    EXPECT_NO_THROW(parse(nested(127)));
    try {
        parse(nested(128));
        FAIL() << "deep input accepted";
    } catch (const ParseError& e) {
        EXPECT_STREQ(e.what(), "recursion limit exceeded at line 1 column 128");
    }
    // A skipped value takes the same budget, counted from where it stands
    // (the record is the first level), and no stack however deep it is: a
    // text reads or fails alike skipped, typed or as a tree.
    const std::string head = "{\"name\":\"a\",\"tempo\":1,\"deep\":";
    EXPECT_EQ(read_error(head + nested(126) + "}"), "ok");
    EXPECT_EQ(read_error(head + nested(126, "[]") + "}"), "recursion limit exceeded at line 1 column 156");
    EXPECT_EQ(read_error(head + nested(200000) + "}"), "recursion limit exceeded at line 1 column 156");
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    objects += "1";
    objects.append(100000, '}');
    EXPECT_EQ(read_error("{\"deep\":" + objects + ",\"name\":\"a\",\"tempo\":1}"),
              "recursion limit exceeded at line 1 column 639");
    for (std::size_t levels : {127u, 128u}) {
        SCOPED_TRACE(levels);
        const std::string empty_lists = std::string(levels, '[') + std::string(levels, ']');
        bool tree = true, skipped = true;
        try {
            parse(empty_lists);
        } catch (const ParseError&) {
            tree = false;
        }
        try {
            Reader r(empty_lists);
            r.skip_value();
            r.finish();
        } catch (const ParseError&) {
            skipped = false;
        }
        EXPECT_EQ(tree, levels < 128);
        EXPECT_EQ(skipped, tree);
    }
    // A deep value that is interpreted fails cleanly instead of overflowing.
    EXPECT_THROW(parse(nested(1000000)), ParseError);
}

TEST(JsonReaderMessages, StringsDecodeEveryEscape) {
    Reader r("\"q\\\" b\\\\ s\\/ \\b\\f\\n\\r\\t \\u00e9 \\uD83D\\uDE00 \xE2\x82\xAC\"");
    EXPECT_EQ(r.read_string(), "q\" b\\ s/ \b\f\n\r\t \xC3\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC");
}

TEST(JsonReaderMessages, NullInNumberFieldsTakesTheRepairedValue) {
    Reader r("[null, 2.5, null]");
    r.begin_array();
    ASSERT_TRUE(r.next_element());
    EXPECT_EQ(r.read_f64_or_null(120.0), 120.0);
    ASSERT_TRUE(r.next_element());
    EXPECT_EQ(r.read_f32_or_null(0.8f), 2.5f);
    ASSERT_TRUE(r.next_element());
    EXPECT_EQ(r.read_f32_or_null(0.8f), 0.8f);
    EXPECT_FALSE(r.next_element());
    r.finish();
}

TEST(JsonReaderMessages, NumbersAsFound) {
    struct Case {
        const char* text;
        const char* found;
    } cases[] = {
        {"0", "integer `0`"},
        {"-0", "integer `0`"},
        {"-12", "integer `-12`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"18446744073709551616", "floating point `18446744073709552000.0`"},
        {"-9223372036854775808", "integer `-9223372036854775808`"},
        {"1.0", "floating point `1.0`"},
        {"1e20", "floating point `100000000000000000000.0`"},
        {"1e-7", "floating point `0.0000001`"},
        {"-1e-400", "floating point `-0.0`"},
    };
    for (const Case& c : cases) {
        Reader r(c.text);
        EXPECT_EQ(describe_number(r.read_number("x")), c.found) << c.text;
    }
}

}  // namespace
}  // namespace tovu::json
