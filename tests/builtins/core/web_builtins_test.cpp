/*
 * Tests the built-ins that serve web pages: decoding URLs, query strings and cookies, escaping for
 * JSON and HTML, base64, and number lists packed as base64 around a zlib stream. They are called
 * by name through an interpreter, and results are compared as display text. Failed unpacking gives
 * an empty list and one line on standard error, which the fixture captures. Writing a file reports
 * true or false and needs the fs capability.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "builtins/core/std_output.h"
#include "builtins/core/web_text.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// Captures standard error in err. As the capture points at a member, TearDown ends it before the
// fixture goes away.
class WebBuiltins : public ::testing::Test {
protected:
    std::unique_ptr<Interpreter> in = interp_new();
    std::string err;
    void SetUp() override { set_stderr_capture(&err); }
    void TearDown() override { set_stderr_capture(nullptr); }
};

struct WebCase {
    const char* name;
    std::vector<Value> args;
    std::string want;
};

}  // namespace

// The decoders differ on purpose in these rows. url_decode takes "%+A" as a signed hex number, 10,
// and gives a line feed, while query_param keeps the "%" and turns the "+" into a space. Broken
// escapes stay as text, and bytes that are not UTF-8 become U+FFFD. In queries and cookies the
// first match wins. Cookie values are not percent-decoded, and a blank before the "=" belongs to
// the name, so "theme" is not found but "theme " is.
TEST_F(WebBuiltins, DecodingAndEscapingTable) {
    const WebCase cases[] = {
        {"url_decode", {S("a+b%20c%zz%4")}, "a b c%zz%4"},
        {"url_decode", {S("%+A")}, "\n"},
        {"url_decode", {S("%C3%A9")}, "é"},
        {"url_decode", {S("%FF")}, "\uFFFD"},
        {"url_decode", {S("%E2%82")}, "\uFFFD"},  // one replacement for the cut sequence
        {"url_decode", {S("%41%4a%4A")}, "AJJ"},
        {"url_decode", {S("%+g")}, "% g"},  // the "%" stays, the "+" still becomes a space
        {"url_decode", {S("100%")}, "100%"},
        {"url_decode", {S("%2")}, "%2"},
        {"url_decode", {}, ""},
        {"url_decode", {N(12.5)}, "12.5"},
        {"query_param", {S("a=1&b=x%20y&a=2"), S("a"), S("none")}, "1"},
        {"query_param", {S("a=1&b=x%20y&a=2"), S("b"), S("none")}, "x y"},
        {"query_param", {S("a=1&b=x%20y&a=2"), S("c"), S("none")}, "none"},
        {"query_param", {S("flag&x=1"), S("flag"), S("d")}, ""},
        {"query_param", {S("x==1"), S("x"), S("")}, "=1"},
        {"query_param", {S("?a=1"), S("a"), S("d")}, "d"},
        {"query_param", {S("A=1"), S("a"), S("d")}, "d"},
        {"query_param", {S("a=%+A+b"), S("a"), S("d")}, "% A b"},  // no sign accepted here
        {"query_param", {S("a=%ff"), S("a"), S("d")}, "\uFFFD"},
        {"query_param", {S("a&&b=2"), S("b"), S("d")}, "2"},
        {"query_param", {S("x=1"), S("y")}, ""},
        {"query_param", {S("z=1"), S("y"), S("%20")}, "%20"},  // the default is not decoded
        {"cookie_get", {S("sid=abc; theme = dark"), S("sid"), S("")}, "abc"},
        {"cookie_get", {S("sid=abc; theme = dark"), S("theme"), S("light")}, "light"},
        {"cookie_get", {S("sid=abc; theme = dark"), S("theme "), S("light")}, " dark"},
        {"cookie_get", {S("a=1;\u3000b=%20x=y "), S("b"), S("")}, "%20x=y"},
        {"cookie_get", {S("lone; k=v"), S("lone"), S("d")}, ""},
        {"cookie_get", {S("k=1;k=2"), S("k"), S("d")}, "1"},
        {"cookie_get", {S(""), S("k"), S("d")}, "d"},
        {"json_escape", {S(std::string("a\tb\x01") + "é")}, "a\\tb\\u0001é"},
        {"json_escape", {S("\"q\" \\ / \r\n\x1f\x7f")}, "\\\"q\\\" \\\\ / \\r\\n\\u001f\x7f"},
        {"json_escape", {S(std::string("\0", 1))}, "\\u0000"},
        {"html_escape", {S("<&\"'")}, "&lt;&amp;&quot;&#39;"},
        {"html_escape", {S("a > b &amp;")}, "a &gt; b &amp;amp;"},
        {"base64_encode", {S("")}, ""},
        {"base64_encode", {S("ab")}, "YWI="},
        {"base64_encode", {S("a")}, "YQ=="},
        {"base64_encode", {S("abc")}, "YWJj"},
        {"base64_encode", {S("\xff\xfe\xfd")}, "//79"},
        {"base64_encode", {S("é")}, "w6k="},
    };
    for (const WebCase& c : cases) {
        // Some rows have no arguments, so the size is checked before the first one is read for the
        // message.
        EXPECT_EQ(call(*in, c.name, c.args), c.want) << c.name << " " << (c.args.empty() ? "" : value_to_string(c.args[0]));
    }
}

TEST_F(WebBuiltins, PackedNumbers) {
    // zlib streams of 00 00 80 3F, of those bytes and one more, of the
    // little-endian i32 values -2 and 7, and of the floats -2.5 and 0.1.
    EXPECT_EQ(call(*in, "blob_f32", {S("eJxjYGiwBwABQwDA")}), "[1]");
    // The same four bytes read as an integer: 1065353216 is 0x3F800000, the bit pattern of the
    // float 1.0.
    EXPECT_EQ(call(*in, "blob_i32", {S("eJxjYGiwBwABQwDA")}), "[1065353216]");
    // Five bytes hold one float, and the odd byte at the end is dropped without an error.
    EXPECT_EQ(call(*in, "blob_f32", {S("eJxjYGiwZwcAAgoAxw==")}), "[1]");
    // Blanks and line ends around the base64 text are ignored.
    EXPECT_EQ(call(*in, "blob_i32", {S(" \n eJz79///f3YGBgYAGgIEAw==\t")}), "[-2, 7]");
    // 0.1 was packed as a 32-bit float. Widened to a double it shows the digits of the nearest
    // float, not 0.1.
    EXPECT_EQ(call(*in, "blob_f32", {S("eJxjYFA4cPbMGVsAC/UDgw==")}), "[-2.5, 0.10000000149011612]");
    EXPECT_EQ(err, "");
}

// The line names the step that failed, base64 or inflate. The script itself sees only an empty
// list, the same for each cause.
TEST_F(WebBuiltins, PackedNumberFailuresGoToStandardError) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"not base64!", "blob decode failed: base64: invalid base64\n"},
        {"eJxjYGiwZwcAAgoAxw", "blob decode failed: base64: invalid base64\n"},  // padding missing
        {"eJxLTEoGAAJN", "blob decode failed: inflate: unexpected end of stream\n"},
        {"eJz//w==", "blob decode failed: inflate: invalid block type\n"},
        {"", "blob decode failed: inflate: unexpected end of stream\n"},
        {"eJxLTEoGAAI=", "blob decode failed: inflate: unexpected end of stream\n"},
    };
    for (const auto& c : cases) {
        // Captured text adds up over calls, so it is cleared to compare one line per row.
        err.clear();
        EXPECT_EQ(call(*in, "blob_f32", {S(c.text)}), "[]") << c.text;
        EXPECT_EQ(err, c.line) << c.text;
    }
}

TEST_F(WebBuiltins, Base64ToFile) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tovu-web-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "out.bin").string();
    auto read = [&] {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    // The header of a data URL, up to the comma, is not part of the base64 text: only "aGk=" is
    // decoded, to "hi".
    EXPECT_EQ(call(*in, "base64_decode_to_file", {S("data:text/plain;base64,aGk="), S(path)}), "true");
    EXPECT_EQ(read(), "hi");
    EXPECT_EQ(call(*in, "base64파일로저장", {S("YWJj"), S(path)}), "true");
    EXPECT_EQ(read(), "abc");
    EXPECT_EQ(call(*in, "base64_decode_to_file", {S(""), S(path)}), "true");
    EXPECT_EQ(read(), "");
    // With the old file gone, the checks below show that a failed decode does not create one.
    fs::remove(path);
    // "YWI" lacks its padding. "YR==" has the right length, but the unused low bits of "R" are not
    // zero, so it is refused, while "YQ==" is the proper form of "a".
    for (const char* bad : {"not base64", "YWI", "YR==", "a,b,YW Jj"}) {
        EXPECT_EQ(call(*in, "base64_decode_to_file", {S(bad), S(path)}), "false") << bad;
        EXPECT_FALSE(fs::exists(path)) << bad;
    }
    // Valid base64 still gives false when the folder does not exist, as missing folders are not
    // created.
    EXPECT_EQ(call(*in, "base64_decode_to_file", {S("YWJj"), S((dir / "no" / "such" / "x").string())}), "false");
    fs::remove_all(dir);
}

// An isolate holding only "net" is refused the file writer, and the refusal is an error, not the
// false of a failed write. Encoding touches no file, so it works without "fs".
TEST_F(WebBuiltins, IsolateNeedsFsOnlyForTheFileWriter) {
    auto iso = interp_new_isolate({"net"});
    EXPECT_EQ(call(*iso, "base64_decode_to_file", {S("YQ=="), S("x")}), "error: capability \"fs\" not granted");
    EXPECT_EQ(call(*iso, "base64_encode", {S("a")}), "YQ==");
}
