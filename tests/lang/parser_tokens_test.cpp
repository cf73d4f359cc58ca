// Parser behaviour that depends only on token kinds, driven by token lists
// built by hand (including kinds the lexer never produces).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lang/parser.h"
#include "test_item_text.h"

namespace tovu::lang {
namespace {

using testing::items_text;

// Enough for kinds whose meaning is the kind alone, such as keywords and punctuation; the three
// helpers below attach the text that names, numbers and strings need.
Token tk(TokenKind k) { return Token::simple(k); }
Token ident(const char* s) { return Token::with_text(TokenKind::Ident, s); }
Token number(const char* s) { return Token::with_text(TokenKind::Number, s); }
Token string(const char* s) { return Token::with_text(TokenKind::String, s); }

// `bind x = <tokens>` as a whole program.
std::vector<Token> bind_x(std::vector<Token> value) {
    // The prefix is the same for every caller and Eof is added here, so callers pass only the
    // value tokens. A lone number 12 becomes Bind, Ident x, Eq, Number 12, Eof.
    std::vector<Token> t = {tk(TokenKind::Bind), ident("x"), tk(TokenKind::Eq)};
    t.insert(t.end(), value.begin(), value.end());
    t.push_back(tk(TokenKind::Eof));
    return t;
}

TEST(ParserTokens, EmptyListsGiveEmptyPrograms) {
    // A list without even an Eof must give the same result as one holding only Eof.
    ParseResult none = parse_program({});
    EXPECT_TRUE(none.ok());
    EXPECT_TRUE(none.items.empty());
    ParseResult eof = parse_program({tk(TokenKind::Eof)});
    EXPECT_TRUE(eof.ok());
    EXPECT_TRUE(eof.items.empty());
}

TEST(ParserTokens, ReadingPastTheEndMeetsEof) {
    // No Eof token at the end of the list: the parser must see one anyway.
    std::vector<Token> t = {tk(TokenKind::Bind), ident("x"), tk(TokenKind::Eq)};
    ParseResult r = parse_program(t);
    ASSERT_FALSE(r.ok());
    // The list stops right after Eq, so it is the expression rule that meets the supplied Eof and
    // names it. The ASSERT above leaves the test before the error is read from a parse that
    // succeeded.
    EXPECT_EQ(*r.error, "unexpected token in expression: Eof");

    // This list stops inside the parameter list, so the Eof is met where one particular token is
    // required and the message names that token as well.
    std::vector<Token> open = {tk(TokenKind::Fn), ident("f"), tk(TokenKind::LParen)};
    r = parse_program(open);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.error, "expected RParen, got Eof");
}

TEST(ParserTokens, ConstTokenListIsLeftUntouched) {
    // Both texts are longer than the usual small-string buffers, so they own heap memory. A parser
    // that moved them into the tree would leave changed texts in the caller's list.
    std::vector<Token> t = bind_x({ident("long_identifier_beyond_small_buffer"), tk(TokenKind::Plus),
                                   string("a string that is long enough to live on the heap")});
    const std::vector<Token> before = t;
    ParseResult r = parse_program(t);
    ASSERT_TRUE(r.ok()) << *r.error;
    // Checked before the loop because the index runs over t and also reads before.
    ASSERT_EQ(t.size(), before.size());
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].text, before[i].text) << i;
    EXPECT_EQ(items_text(r.items),
              R"([Bind("x", BinOp(Add, Ident("long_identifier_beyond_small_buffer"), )"
              R"(Str("a string that is long enough to live on the heap")))])");
}

TEST(ParserTokens, EveryKeywordIsANameWhereANameIsExpected) {
    // Casting the counter works because keyword kinds hold the codes from 0 up to
    // kKeywordKindCount - 1, an order that token_test.cpp checks.
    for (int k = 0; k < kKeywordKindCount; ++k) {
        auto kind = static_cast<TokenKind>(k);
        std::string english(keyword_english(kind));
        SCOPED_TRACE(english);
        // The keyword token carries no text, so the name in the tree has to come from its English
        // spelling. With Bind as the kind the program is `bind bind = 1` and prints as
        // [Bind("bind", Number(1.0))].
        ParseResult r = parse_program({tk(TokenKind::Bind), tk(kind), tk(TokenKind::Eq), number("1"), tk(TokenKind::Eof)});
        ASSERT_TRUE(r.ok()) << *r.error;
        EXPECT_EQ(items_text(r.items), "[Bind(\"" + english + "\", Number(1.0))]");

        // Member names accept keywords too.
        r = parse_program(bind_x({ident("v"), tk(TokenKind::Dot), tk(kind)}));
        ASSERT_TRUE(r.ok()) << *r.error;
        // A member without parentheses still reads as a method call, with an empty argument list:
        // `v.asm` gives the method "asm" with args [].
        EXPECT_EQ(items_text(r.items),
                  "[Bind(\"x\", MethodCall { receiver: Ident(\"v\"), method: \"" + english + "\", args: [] })]");
    }
}

TEST(ParserTokens, KeywordsWithoutAnExpressionRuleReadAsNames) {
    // These open a construct of their own or act as prefixes.
    const TokenKind own_rule[] = {
        TokenKind::Do, TokenKind::If, TokenKind::While, TokenKind::For, TokenKind::Match,
        TokenKind::Return, TokenKind::Async, TokenKind::Asm, TokenKind::Own, TokenKind::Lend,
        TokenKind::Share, TokenKind::Move, TokenKind::Copy, TokenKind::Wait,
    };
    for (int k = 0; k < kKeywordKindCount; ++k) {
        auto kind = static_cast<TokenKind>(k);
        // All other keywords must read as plain names, so `bind x = where` gives Ident("where"). A
        // keyword that gains its own expression rule has to join own_rule, or this loop fails on
        // it.
        if (std::find(std::begin(own_rule), std::end(own_rule), kind) != std::end(own_rule)) continue;
        std::string english(keyword_english(kind));
        ParseResult r = parse_program(bind_x({tk(kind)}));
        ASSERT_TRUE(r.ok()) << english << ": " << *r.error;
        EXPECT_EQ(items_text(r.items), "[Bind(\"x\", Ident(\"" + english + "\"))]");
    }
}

TEST(ParserTokens, TokensTheLexerNeverMakesAreRejectedInExpressions) {
    struct Case {
        Token token;
        const char* error;
    };
    // The message ends in the token's debug form, payload included, so the entries with a
    // character or text show it while Whitespace shows its bare name. Char is filled in member by
    // member because its payload is a character, not a text.
    const Case cases[] = {
        {Token{TokenKind::Char, {}, U'a', false}, "unexpected token in expression: Char('a')"},
        {Token::with_text(TokenKind::Comment, "c"), "unexpected token in expression: Comment(\"c\")"},
        {tk(TokenKind::Whitespace), "unexpected token in expression: Whitespace"},
        {Token::with_text(TokenKind::Error, "$"), "unexpected token in expression: Error(\"$\")"},
    };
    for (const auto& c : cases) {
        ParseResult r = parse_program(bind_x({c.token}));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(*r.error, c.error);
        // A failed parse must not hand back a partly built item next to the error.
        EXPECT_TRUE(r.items.empty());
    }
}

TEST(ParserTokens, NumberTextsThatDoNotReadAsNumbersGiveZero) {
    struct Case {
        const char* text;
        const char* expr;
    };
    // The whole text has to read as a number: "1.5x" gives 0.0, not 1.5. Overflow gives infinity
    // and a value too small for a double gives zero, and none of these is a parse error. The long
    // literal is one text, since adjacent string literals are joined.
    const Case cases[] = {
        {"12", "Number(12.0)"},
        {"2.5", "Number(2.5)"},
        {"abc", "Number(0.0)"},
        {"", "Number(0.0)"},
        {"1.5x", "Number(0.0)"},
        {"1e400", "Number(inf)"},
        {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000001",
         "Number(0.0)"},
    };
    for (const auto& c : cases) {
        ParseResult r = parse_program(bind_x({number(c.text)}));
        ASSERT_TRUE(r.ok()) << *r.error;
        EXPECT_EQ(items_text(r.items), std::string("[Bind(\"x\", ") + c.expr + ")]") << c.text;
    }
}

TEST(ParserTokens, HugeIntegerLiterals) {
    // 400 nines lie just below 1e400, far above the largest double of about 1.8e308, so the value
    // becomes infinity even without an exponent in the text.
    std::string digits(400, '9');
    ParseResult r = parse_program(bind_x({Token::with_text(TokenKind::Number, digits)}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(items_text(r.items), "[Bind(\"x\", Number(inf))]");
    // 300 ones are about 1.11e299 and still fit a double. The expected text also fixes how large
    // values print: rounded to 17 digits, with an exponent that has no plus sign.
    digits.assign(300, '1');
    r = parse_program(bind_x({Token::with_text(TokenKind::Number, digits)}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(items_text(r.items), "[Bind(\"x\", Number(1.1111111111111112e299))]");
}

}  // namespace
}  // namespace tovu::lang
