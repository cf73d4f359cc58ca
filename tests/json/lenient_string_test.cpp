/*
 * Checks that the reader decodes a quoted string starting at a given position, moves that position
 * past what it consumed and reports whether a closing quote was found. A fixed table covers
 * escapes and broken input, and a 32-bit text covers the other character width. A second test has
 * Python encode known texts and compares the decoded bytes.
 */
#include "json/lenient_string.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/process_runner.h"

namespace tovu::json {
namespace {

TEST(JsonLenientString, EscapesAndBrokenText) {
    struct Case {
        std::string_view text;
        const char* want;
        // Position after the read: one past the closing quote, so 2 for the empty string before "
        // tail", or the text's length when no quote closes it.
        std::size_t end;
        bool closed;
    } cases[] = {
        {R"("vii\u00b0")", "vii\u00b0", 11, true},
        {R"("a\nb\t\"c\\\/")", "a\nb\t\"c\\/", 15, true},
        {R"("\ud834\udd1e")", "\U0001D11E", 14, true},
        {R"("\ud834x")", "\uFFFDx", 9, true},
        {R"("\u12")", "u12", 6, true},
        {R"("\q")", "q", 4, true},
        {R"("open)", "open", 5, false},
        {R"("ends\)", "ends\\", 6, false},
        {R"("" tail)", "", 2, true},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        // Starts as the opposite of the expected flag, so a reader that never sets it fails.
        bool closed = !c.closed;
        EXPECT_EQ(read_lenient_string(c.text, pos, &closed), c.want) << c.text;
        EXPECT_EQ(pos, c.end) << c.text;
        EXPECT_EQ(closed, c.closed) << c.text;
    }
    // Reading starts at the quote at index 1, and a raw and an escaped character must both come
    // out as the same UTF-8 bytes.
    std::u32string wide = U"x\"\u00e9\\u00e9\"";
    std::size_t pos = 1;
    EXPECT_EQ(read_lenient_string(std::u32string_view(wide), pos), "\u00e9\u00e9");
    EXPECT_EQ(pos, wide.size());
}

// Python's json module writes the strings, escapes and all; the reader
// must give back the very bytes Python started from.
TEST(JsonLenientString, ReadsWhatPythonWrites) {
    const char* script =
        "import json\n"
        "texts = ['vii\\u00b0', 'tab\\there', 'quote \"x\" back\\\\slash', 'line\\nfeed\\r', '\\x00\\x1f\\x7f',\n"
        "         '\\U0001d11e clef', 'caf\\u00e9 \\u4e2d\\u6587', '/slash/', '\\u2028\\u2029', '']\n"
        "for t in texts:\n"
        "    for ascii in (True, False):\n"
        "        print(t.encode('utf-8').hex() + ' ' + json.dumps(t, ensure_ascii=ascii))\n";
    const platform::ProcessResult r = platform::run_process({"python3", "-c", script});
    if (!r.started) GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(r.exit_code, 0);
    std::istringstream lines(r.out);
    int checked = 0;
    // json.dumps escapes line feeds, so each result stays on one line.
    for (std::string line; std::getline(lines, line);) {
        const std::size_t gap = line.find(' ');
        ASSERT_NE(gap, std::string::npos) << line;
        std::string want;
        // Two hex digits make one byte; for the empty text gap is 0 and the loop does not run.
        for (std::size_t i = 0; i + 1 < gap; i += 2) want += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        const std::string_view quoted = std::string_view(line).substr(gap + 1);
        std::size_t pos = 0;
        bool closed = false;
        EXPECT_EQ(read_lenient_string(quoted, pos, &closed), want) << quoted;
        EXPECT_TRUE(closed) << quoted;
        EXPECT_EQ(pos, quoted.size()) << quoted;
        ++checked;
    }
    // Ten texts in two modes each; without this count, empty output would pass.
    EXPECT_EQ(checked, 20);
}

}  // namespace
}  // namespace tovu::json
