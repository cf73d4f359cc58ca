/*
 * Checks the lexer mainly by comparing the printed form of whole token lists with expected text.
 * The table tests hand rows to run_cases, which sends each source through lex, so tokenize and
 * token_debug are tested together and a change in either one can fail a row. The later tests go
 * below that text: they read token fields, step a Lexer through next_token, next_into and the
 * cursor methods, or count tokens in a large source. The tests share no state, since each builds
 * its own sources and lexers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lang/lexer.h"

namespace tovu::lang {
namespace {

// Debug texts of all tokens, joined by blanks; the final Eof is included.
std::string lex(std::string_view src) {
    // The blank goes in front of each token but the first, so the result has none at its end.
    // Because tokenize adds Eof even for an empty source, "" gives "Eof" and not an empty string.
    std::string out;
    for (const auto& t : tokenize(src)) {
        if (!out.empty()) out += ' ';
        out += token_debug(t);
    }
    return out;
}

// The source is a std::string so that a row can carry a NUL byte, as std::string("a\0b", 3) does;
// a plain C string would end there. The expected text needs no such care because the debug form
// spells that byte as \0.
struct LexCase {
    std::string source;
    const char* expected;
};

// EXPECT_EQ lets the loop go on after a failing row, so one run reports all bad rows of a table,
// each with its source.
void run_cases(const std::vector<LexCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(lex(c.source), c.expected) << "source: " << c.source;
}

// A dot belongs to a number only if a digit follows it and the number has no dot yet. In "1.2.3"
// the lexer takes 1.2, leaves the second dot as Dot and starts again at 3; in "1..10" the first
// dot is followed by another dot, so the number ends at 1. Digits are kept as written and not
// converted, which is why 007 and the thirty-digit number come back unchanged. A sign is a token
// of its own.
TEST(Lexer, NumbersAndDots) {
    run_cases({
        {"a.b", "Ident(\"a\") Dot Ident(\"b\") Eof"},
        {"1..10", "Number(\"1\") DotDot Number(\"10\") Eof"},
        {"3.x", "Number(\"3\") Dot Ident(\"x\") Eof"},
        {"1.2.3", "Number(\"1.2\") Dot Number(\"3\") Eof"},
        {"12abc", "Number(\"12\") Ident(\"abc\") Eof"},
        {"2.5", "Number(\"2.5\") Eof"},
        {"1.", "Number(\"1\") Dot Eof"},
        {".5", "Dot Number(\"5\") Eof"},
        {"007", "Number(\"007\") Eof"},
        {"1.5e3", "Number(\"1.5\") Ident(\"e3\") Eof"},
        {"1_000", "Number(\"1\") Ident(\"_000\") Eof"},
        {"-5", "Minus Number(\"5\") Eof"},
        {"x.bind", "Ident(\"x\") Dot Bind Eof"},
        {"123456789012345678901234567890", "Number(\"123456789012345678901234567890\") Eof"},
        // Digits of other scripts are no numbers and cannot start a word.
        {"\xd9\xa1", "Error(\"\xd9\xa1\") Eof"},
    });
}

// Literals such as "a\xc2\xa0" "b" are split because a C++ hex escape takes all hex digits that
// follow: \xa0b would be read as one escape. Joining the two halves would change or break the
// source under test.
TEST(Lexer, WhiteSpaceAndComments) {
    run_cases({
        {"", "Eof"},
        {" \t\r\n\f", "Eof"},
        {"// only a comment", "Eof"},
        {"  # one\n// two\n\t#three", "Eof"},
        {"x // note", "Ident(\"x\") Eof"},
        {"x # note", "Ident(\"x\") Eof"},
        {"a/b", "Ident(\"a\") Slash Ident(\"b\") Eof"},
        {"a // c\nb", "Ident(\"a\") Ident(\"b\") Eof"},
        {"a#c\r\nb", "Ident(\"a\") Ident(\"b\") Eof"},
        {"a /", "Ident(\"a\") Slash Eof"},
        {"\"# not a comment\"", "String(\"# not a comment\") Eof"},
        // Only the five ASCII white-space characters are skipped.
        {"a\xc2\xa0" "b", "Ident(\"a\") Error(\"\\u{a0}\") Ident(\"b\") Eof"},
        {"a\xe3\x80\x80" "b", "Ident(\"a\") Error(\"\\u{3000}\") Ident(\"b\") Eof"},
        {"a\vb", "Ident(\"a\") Error(\"\\u{b}\") Ident(\"b\") Eof"},
        {"a\xe2\x80\xa8" "b", "Ident(\"a\") Error(\"\\u{2028}\") Ident(\"b\") Eof"},
    });
}

// The expected texts are escaped twice, once for C++ and once by token_debug. The source "\q"
// holds a backslash and a q, both are kept, and the debug text then doubles the backslash. A
// string without a closing quote gives the same token as a closed one, so the token list alone
// does not tell the two apart.
TEST(Lexer, Strings) {
    run_cases({
        {"\"abc\"", "String(\"abc\") Eof"},
        {"\"\"", "String(\"\") Eof"},
        {"\"abc", "String(\"abc\") Eof"},
        {"\"", "String(\"\") Eof"},
        {"\"a\"b", "String(\"a\") Ident(\"b\") Eof"},
        {"\"a\\\"b\"", "String(\"a\\\"b\") Eof"},
        {"\"\\\\\"", "String(\"\\\\\") Eof"},
        {"\"\\n\\r\\t\\0\"", "String(\"\\n\\r\\t\\0\") Eof"},
        // Unknown escapes keep the backslash and the character.
        {"\"\\q\\x41\"", "String(\"\\\\q\\\\x41\") Eof"},
        {"\"\\é\"", "String(\"\\\\é\") Eof"},
        {"\"\\ \"", "String(\"\\\\ \") Eof"},
        // A backslash as the very last character ends the string.
        {"\"ab\\", "String(\"ab\") Eof"},
        {"\"ab\\\\", "String(\"ab\\\\\") Eof"},
        {"\"ab\\\"", "String(\"ab\\\"\") Eof"},
        {"\"line\nfeed\"", "String(\"line\\nfeed\") Eof"},
        {"\"สวัสดี 世界\"", "String(\"สว\\u{e31}สด\\u{e35} 世界\") Eof"},
        {"\"// x\" y", "String(\"// x\") Ident(\"y\") Eof"},
        {"\"a\"\"b\"", "String(\"a\") String(\"b\") Eof"},
    });
}

// Compares the token's text itself and not its debug form. The explicit length 3 matters: without
// it the expected string would be built only up to the NUL and hold just "a".
TEST(Lexer, EscapedNulByteKeepsItsPlace) {
    auto tokens = tokenize("\"a\\0b\"");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text, std::string("a\0b", 3));
}

// Operators are cut from left to right, two characters where they form a pair and one otherwise.
// So "=>=" is FatArrow then Eq, while in "!!=" the first two characters form no pair, which leaves
// Not and then Ne. A single | gives the same Or token as ||, but a single & is Ampersand and not
// And.
TEST(Lexer, OperatorsAndPunctuation) {
    run_cases({
        {".. :: == != <= >= -> => && ||",
         "DotDot ColonColon EqEq Ne Le Ge Arrow FatArrow And Or Eof"},
        {"+ - * / % ! & ( ) , . : ; < = > [ ] { } |",
         "Plus Minus Star Slash Percent Not Ampersand LParen RParen Comma Dot Colon Semicolon "
         "Lt Eq Gt LBracket RBracket LBrace RBrace Or Eof"},
        {"a|b", "Ident(\"a\") Or Ident(\"b\") Eof"},
        {"a||b", "Ident(\"a\") Or Ident(\"b\") Eof"},
        {"&&&", "And Ampersand Eof"},
        {"===", "EqEq Eq Eof"},
        {"=>=", "FatArrow Eq Eof"},
        {"->>", "Arrow Gt Eof"},
        {"!!=", "Not Ne Eof"},
        {"<<", "Lt Lt Eof"},
        {"...", "DotDot Dot Eof"},
        {":::", "ColonColon Colon Eof"},
        {"x-1", "Ident(\"x\") Minus Number(\"1\") Eof"},
        {"f(a,b);", "Ident(\"f\") LParen Ident(\"a\") Comma Ident(\"b\") RParen Semicolon Eof"},
        {"a::b", "Ident(\"a\") ColonColon Ident(\"b\") Eof"},
        {"=", "Eq Eof"},
        {"-", "Minus Eof"},
    });
}

// A character that starts no token becomes an Error token of its own and reading goes on behind
// it. Single quotes have no meaning, so 'a' gives three tokens and not a character literal.
TEST(Lexer, ErrorTokens) {
    run_cases({
        {"'a'", "Error(\"'\") Ident(\"a\") Error(\"'\") Eof"},
        {"?$^~\\@`", "Error(\"?\") Error(\"$\") Error(\"^\") Error(\"~\") Error(\"\\\\\") Error(\"@\") "
                     "Error(\"`\") Eof"},
        {"a€b", "Ident(\"a\") Error(\"€\") Ident(\"b\") Eof"},
        {"😀", "Error(\"😀\") Eof"},
        // A zero-width non-joiner is no letter.
        {"a\xe2\x80\x8c" "b", "Ident(\"a\") Error(\"\\u{200c}\") Ident(\"b\") Eof"},
        {"\x01", "Error(\"\\u{1}\") Eof"},
        {std::string("a\0b", 3), "Ident(\"a\") Error(\"\\0\") Ident(\"b\") Eof"},
    });
}

// In these rows each bad byte gives one replacement character, not each broken sequence: the two
// bytes of a cut-off three-byte character give two, and an encoded surrogate (\xed\xa0\x80) gives
// three. Outside a string each is an Error token; inside, they join the string's text.
TEST(Lexer, MalformedUtf8BecomesReplacementCharacters) {
    // Token texts stay well-formed whatever bytes come in.
    run_cases({
        {"a\xff" "b", "Ident(\"a\") Error(\"\xef\xbf\xbd\") Ident(\"b\") Eof"},
        {"\x80", "Error(\"\xef\xbf\xbd\") Eof"},
        {"\xe0\xb8", "Error(\"\xef\xbf\xbd\") Error(\"\xef\xbf\xbd\") Eof"},
        {"\xc0\xaf", "Error(\"\xef\xbf\xbd\") Error(\"\xef\xbf\xbd\") Eof"},
        {"\xed\xa0\x80", "Error(\"\xef\xbf\xbd\") Error(\"\xef\xbf\xbd\") Error(\"\xef\xbf\xbd\") Eof"},
        {"\"a\xc3\"", "String(\"a\xef\xbf\xbd\") Eof"},
        {"\"\xff\xfe ok\"", "String(\"\xef\xbf\xbd\xef\xbf\xbd ok\") Eof"},
        {"\"trunc\xe0\xb8", "String(\"trunc\xef\xbf\xbd\xef\xbf\xbd\") Eof"},
        {"x\xe0\xb8", "Ident(\"x\") Error(\"\xef\xbf\xbd\") Error(\"\xef\xbf\xbd\") Eof"},
    });
}

// Keywords match whole words and exact case: "if" is If, but "If" and "bindx" are names. Spellings
// from several languages map to one token kind, so "vrai" and "จริง" both print as Bool(true).
TEST(Lexer, KeywordsAndIdentifiers) {
    run_cases({
        {"If", "Ident(\"If\") Eof"},
        {"if", "If Eof"},
        {"เปลี่ยนแปลง", "Change Eof"},
        {"tant que", "Ident(\"tant\") Ident(\"que\") Eof"},
        {"tant_que x", "While Ident(\"x\") Eof"},
        {"bind_x bindx _bind", "Ident(\"bind_x\") Ident(\"bindx\") Ident(\"_bind\") Eof"},
        {"_", "Ident(\"_\") Eof"},
        {"vrai faux True", "Bool(true) Bool(false) Ident(\"True\") Eof"},
        {"ถ้า x == 1 { คืน จริง } sinon { return faux }",
         "If Ident(\"x\") EqEq Number(\"1\") LBrace Return Bool(true) RBrace Else LBrace Return "
         "Bool(false) RBrace Eof"},
        {"変数1 x9", "Ident(\"変数1\") Ident(\"x9\") Eof"},
        // Numeric characters of any script continue a word but do not start one.
        {"x\xd9\xa3", "Ident(\"x\xd9\xa3\") Eof"},
        {"x²", "Ident(\"x²\") Eof"},
        {"²", "Error(\"²\") Eof"},
        // Letter numbers are alphabetic and may start a word.
        {"Ⅻ", "Ident(\"Ⅻ\") Eof"},
        // Listed combining marks may even start a word.
        {"\xcc\x81x", "Ident(\"\\u{301}x\") Eof"},
        {"\xe0\xb9\x88", "Ident(\"\\u{e48}\") Eof"},
        {"か\xe3\x82\x99", "Ident(\"か\\u{3099}\") Eof"},
        // A combining mark outside the list that is not alphabetic ends the word.
        {"a\xe2\x83\x97", "Ident(\"a\") Error(\"\\u{20d7}\") Eof"},
        {"ÿber über Ωmega", "Ident(\"ÿber\") Ident(\"über\") Ident(\"Ωmega\") Eof"},
        {"моё_имя", "Ident(\"моё_имя\") Eof"},
        {"x+y", "Ident(\"x\") Plus Ident(\"y\") Eof"},
        {"مرحبا(س)", "Ident(\"مرحبا\") LParen Ident(\"س\") RParen Eof"},
    });
}

TEST(Lexer, ProgramFragment) {
    const char* src =
        "fn add(a, b) -> Int {\n"
        "    a + b  // sum\n"
        "}\n"
        "bind xs = [1, 2.5, \"s\"];\n"
        "match v { Ok(x) => x, _ => 0 }\n";
    EXPECT_EQ(lex(src),
              "Fn Ident(\"add\") LParen Ident(\"a\") Comma Ident(\"b\") RParen Arrow Ident(\"Int\") "
              "LBrace Ident(\"a\") Plus Ident(\"b\") RBrace "
              "Bind Ident(\"xs\") Eq LBracket Number(\"1\") Comma Number(\"2.5\") Comma "
              "String(\"s\") RBracket Semicolon "
              "Match Ident(\"v\") LBrace Ident(\"Ok\") LParen Ident(\"x\") RParen FatArrow Ident(\"x\") Comma "
              "Ident(\"_\") FatArrow Number(\"0\") RBrace Eof");
}

// Unlike tokenize, next_token reports the end as an empty optional and gives no Eof token. The
// trailing blank makes the lexer skip white space before it finds the end, and the second call at
// the end must give the same answer.
TEST(Lexer, NextTokenStopsAtEndAndStaysThere) {
    Lexer lexer("a ");
    auto first = lexer.next_token();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(token_debug(*first), "Ident(\"a\")");
    EXPECT_FALSE(lexer.next_token().has_value());
    EXPECT_FALSE(lexer.next_token().has_value());
}

// The cursor moves by code points, not bytes: 若 takes three bytes in UTF-8 but one bump. A bump
// returns the character it leaves behind.
TEST(Lexer, CursorReadsCurrentNextAndBumps) {
    Lexer lexer("a若b");
    EXPECT_EQ(lexer.cursor_current(), U'a');
    EXPECT_EQ(lexer.cursor_peek(), U'若');
    EXPECT_EQ(lexer.cursor_current(), U'a');  // peeking does not move
    EXPECT_EQ(lexer.cursor_bump(), U'a');
    EXPECT_EQ(lexer.cursor_current(), U'若');
    EXPECT_EQ(lexer.cursor_peek(), U'b');
    EXPECT_EQ(lexer.cursor_bump(), U'若');
    EXPECT_EQ(lexer.cursor_peek(), std::nullopt);
    EXPECT_EQ(lexer.cursor_bump(), U'b');
    EXPECT_EQ(lexer.cursor_current(), std::nullopt);
    EXPECT_EQ(lexer.cursor_bump(), std::nullopt);
}

// The parser reads every token into the same two buffers: whatever the
// previous token held (a long text on the heap, a Bool flag, a Char) must
// not show through in the next one.
TEST(Lexer, ReusedTokenBufferMatchesFreshTokens) {
    const std::vector<std::string> sources = {
        "\"a text well past the short-string buffer\" + x",
        "\"esc\\n\\\"\" 12.5 fn",
        "true name false 3 ;",
        "long_identifier_beyond_sixteen_bytes ( ) bind",
        "若 x @ \"\" 0",
        "\"unterminated text to the end",
        "x // comment\n\"after\" ==",
    };
    for (const std::string& src : sources) {
        Lexer fresh(src);
        Lexer reused(src);
        Token buffer;
        std::size_t count = 0;
        while (true) {
            std::optional<Token> want = fresh.next_token();
            const bool got = reused.next_into(buffer);
            // Has to be an ASSERT: if next_into gave a token where next_token gave none, the
            // comparisons below would read an empty optional.
            ASSERT_EQ(got, want.has_value()) << "source: " << src << ", token " << count;
            if (!got) break;
            // All four fields are compared whatever the kind, since a leftover value sits in a
            // field that the current kind does not use.
            EXPECT_EQ(buffer.kind, want->kind) << "source: " << src << ", token " << count;
            EXPECT_EQ(buffer.text, want->text) << "source: " << src << ", token " << count;
            EXPECT_EQ(buffer.ch, want->ch) << "source: " << src << ", token " << count;
            EXPECT_EQ(buffer.flag, want->flag) << "source: " << src << ", token " << count;
            ++count;
        }
        EXPECT_GT(count, 0u) << "source: " << src;
    }
}

TEST(Lexer, TokenizeEndsWithExactlyOneEof) {
    for (std::string_view src : {"", "x", "   ", "\"open", "a b c // tail"}) {
        auto tokens = tokenize(src);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().kind, TokenKind::Eof);
        // Written as i + 1 < size so that no unsigned subtraction can wrap round; the last token,
        // checked above, is left out.
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i) EXPECT_NE(tokens[i].kind, TokenKind::Eof);
    }
}

TEST(Lexer, LargeGeneratedSource) {
    // Roughly one megabyte of mixed-script source; checks the token count
    // and that nothing is lost between repeats.
    const std::string unit =
        "bind ผลรวม = คืน(x_1, 2.75) + \"text \\\"q\\\" ท้าย\"; # c\n"
        "若 a != b { 戻る 束縛 } // done\n";
    // Takes off the Eof that ends the single unit; the check below adds one back for the whole
    // source. The unit ends in a newline, so its closing comment cannot swallow the start of the
    // next repeat.
    const std::size_t unit_tokens = tokenize(unit).size() - 1;
    std::string src;
    std::size_t repeats = 0;
    while (src.size() < (1u << 20)) {
        src += unit;
        ++repeats;
    }
    auto tokens = tokenize(src);
    ASSERT_EQ(tokens.size(), repeats * unit_tokens + 1);
    EXPECT_EQ(token_debug(tokens[0]), "Bind");
    EXPECT_EQ(token_debug(tokens[tokens.size() - 2]), "RBrace");
}

}  // namespace
}  // namespace tovu::lang
