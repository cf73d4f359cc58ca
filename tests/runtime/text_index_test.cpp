#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lang/utf8.h"
#include "runtime/text_util.h"
#include "runtime/value.h"

using namespace tovu::runtime;

namespace {

// The character at `i` found by decoding from the start, as indexing always
// did; "<none>" past the end.
std::string from_start(const std::string& s, std::uint64_t i) {
    std::size_t pos = 0;
    std::uint64_t k = 0;
    while (pos < s.size()) {
        std::size_t start = pos;
        tovu::lang::utf8_decode(s, pos);
        if (k++ == i) return s.substr(start, pos - start);
    }
    return "<none>";
}

std::string char_at(const Value& v, std::uint64_t i) {
    std::string_view c;
    return v.text_char_at(i, c) ? std::string(c) : "<none>";
}

// Texts with stray and truncated bytes split as the decoder splits them.
const std::vector<std::string> kTexts = {
    "", "a", "plain ascii text", "日本語", "aé日\xF0\x9F\x8E\xB5z", "\x80\x80x\xE6\x97", "ab\xC3", "x\xFF\xFEy",
};

TEST(TextIndex, EveryOrderOfLookupsMatchesDecodingFromTheStart) {
    for (const std::string& s : kTexts) {
        const std::uint64_t n = tovu::runtime::utf8_count(s) + 2;
        std::vector<std::uint64_t> orders;
        for (std::uint64_t i = 0; i < n; ++i) orders.push_back(i);          // a forward scan
        for (std::uint64_t i = n; i-- > 0;) orders.push_back(i);            // backwards
        for (std::uint64_t i = 0; i < n; i += 2) orders.push_back(i), orders.push_back(i);  // repeats
        orders.push_back(1u << 20);                                          // far past the end
        orders.push_back(0);
        const Value v = Value::str(s);
        for (std::uint64_t i : orders) EXPECT_EQ(char_at(v, i), from_start(s, i)) << s << " at " << i;
        EXPECT_EQ(v.text_char_count(), tovu::runtime::utf8_count(s)) << s;
    }
}

// Characters are counted eight bytes at a time: every byte but a
// continuation byte starts one, wherever the 8-byte steps fall.
TEST(TextIndex, CharacterCountsAtEveryAlignment) {
    const std::string pieces[] = {"a", "é", "日", "\xF0\x9F\x8E\xB5", "\x80", "\xFF", "\xC3"};
    for (std::size_t lead = 0; lead < 9; ++lead)
        for (const std::string& piece : pieces)
            for (std::size_t repeat = 1; repeat < 12; ++repeat) {
                std::string s(lead, 'x');
                for (std::size_t i = 0; i < repeat; ++i) s += piece + (i % 3 == 0 ? "y" : "");
                std::size_t expected = 0;
                for (unsigned char c : s)
                    if ((c & 0xC0) != 0x80) ++expected;
                EXPECT_EQ(tovu::runtime::utf8_count(s), expected) << s;
            }
}

TEST(TextIndex, TwoTextsScannedSideBySideKeepTheirOwnPositions) {
    const Value a = Value::str("αβγδε"), b = Value::str("12345"), c = Value::str("жзийк");
    for (std::uint64_t i = 0; i < 5; ++i) {
        EXPECT_EQ(char_at(a, i), from_start(a.as_str(), i));
        EXPECT_EQ(char_at(b, i), from_start(b.as_str(), i));
        EXPECT_EQ(char_at(c, i), from_start(c.as_str(), i));
    }
}

TEST(TextIndex, AChangedTextIsReadAfresh) {
    // Each case fills the caches, changes the text, and reads it again.
    Value v = Value::str("héllo wörld");
    EXPECT_EQ(char_at(v, 7), "ö");
    EXPECT_EQ(v.text_char_count(), 11u);
    v.as_str() = "abc";  // now ASCII and shorter
    EXPECT_EQ(char_at(v, 1), "b");
    EXPECT_EQ(char_at(v, 7), "<none>");
    EXPECT_EQ(v.text_char_count(), 3u);
    v.as_str() += "日本";  // ASCII no longer
    EXPECT_EQ(char_at(v, 4), "本");
    EXPECT_EQ(v.text_char_count(), 5u);
    v.as_str()[0] = '\xC3';  // a stray lead byte, same size
    EXPECT_EQ(char_at(v, 1), from_start(v.as_str(), 1));

    Value w = Value::str("ñandú");
    EXPECT_EQ(char_at(w, 4), "ú");
    w = Value::str("xyz");
    EXPECT_EQ(char_at(w, 2), "z");
    w = Value::str("ωψχ");
    EXPECT_EQ(char_at(w, 2), "χ");
    EXPECT_EQ(w.text_char_count(), 3u);
}

TEST(TextIndex, CopiesAndMovesAnswerForTheirOwnText) {
    Value a = Value::str("añb");
    EXPECT_EQ(char_at(a, 2), "b");
    Value copy = a;
    EXPECT_EQ(char_at(copy, 1), "ñ");
    Value moved = std::move(a);
    EXPECT_EQ(char_at(moved, 2), "b");
    // What a move leaves answers for what it now holds.
    EXPECT_EQ(a.text_char_count(), tovu::runtime::utf8_count(a.as_str()));
    EXPECT_EQ(char_at(a, 0), from_start(a.as_str(), 0));
    Value ascii = Value::str("abc");
    EXPECT_EQ(char_at(ascii, 0), "a");
    Value into;
    into = std::move(ascii);
    EXPECT_EQ(char_at(into, 2), "c");
    EXPECT_EQ(ascii.text_char_count(), tovu::runtime::utf8_count(std::as_const(ascii).as_str()));
}

}  // namespace
