/*
 * Checks the debug text, kind names, keyword spellings and equality of tokens. One table lists a
 * sample token for each kind at the position equal to its code, and the first test walks it to tie
 * code, name and debug text together. The later tests look closer at what the table only samples:
 * which characters are escaped inside quoted texts and character payloads, and which parts of a
 * token count when two are compared. Tokens are built by hand, so no lexer is involved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/token.h"

namespace tovu::lang {
namespace {

Token text_token(TokenKind k, std::string t) { return Token::with_text(k, std::move(t)); }

// The character payload lives in its own member, apart from the text, so it is set after the plain
// token is made.
Token char_token(char32_t c) {
    Token t = Token::simple(TokenKind::Char);
    t.ch = c;
    return t;
}

// The entry's position in the table is part of the check too: it must equal the code of the
// token's kind.
struct DebugCase {
    Token token;
    const char* expected;
};

// One entry per kind, in code order, so a reordered or renamed kind shows up.
std::vector<DebugCase> every_kind() {
    using K = TokenKind;
    // Insert a new kind at the place its code has, not at the end of the list. Ident is the
    // forty-first entry, for example, so its code must be 40.
    return {
        {Token::simple(K::Bind), "Bind"},          {Token::simple(K::Do), "Do"},
        {Token::simple(K::Fn), "Fn"},              {Token::simple(K::Mod), "Mod"},
        {Token::simple(K::Type), "Type"},          {Token::simple(K::Use), "Use"},
        {Token::simple(K::If), "If"},              {Token::simple(K::Else), "Else"},
        {Token::simple(K::While), "While"},        {Token::simple(K::For), "For"},
        {Token::simple(K::In), "In"},              {Token::simple(K::Match), "Match"},
        {Token::simple(K::Return), "Return"},      {Token::simple(K::Own), "Own"},
        {Token::simple(K::Lend), "Lend"},          {Token::simple(K::Share), "Share"},
        {Token::simple(K::Move), "Move"},          {Token::simple(K::Copy), "Copy"},
        {Token::simple(K::Async), "Async"},        {Token::simple(K::Wait), "Wait"},
        {Token::simple(K::Asm), "Asm"},            {Token::simple(K::Post), "Post"},
        {Token::simple(K::Give), "Give"},          {Token::simple(K::Fit), "Fit"},
        {Token::simple(K::Form), "Form"},          {Token::simple(K::Choose), "Choose"},
        {Token::simple(K::Can), "Can"},            {Token::simple(K::Change), "Change"},
        {Token::simple(K::Stop), "Stop"},          {Token::simple(K::Again), "Again"},
        {Token::simple(K::Try), "Try"},            {Token::simple(K::Sure), "Sure"},
        {Token::simple(K::Maybe), "Maybe"},        {Token::simple(K::Pure), "Pure"},
        {Token::simple(K::Spawn), "Spawn"},        {Token::simple(K::Ok), "Ok"},
        {Token::simple(K::Bad), "Bad"},            {Token::simple(K::None), "None"},
        {Token::simple(K::As), "As"},              {Token::simple(K::Where), "Where"},
        {text_token(K::Ident, "x"), "Ident(\"x\")"},
        {text_token(K::Number, "2.5"), "Number(\"2.5\")"},
        {text_token(K::String, "hi"), "String(\"hi\")"},
        {char_token(U'a'), "Char('a')"},
        {Token::boolean(true), "Bool(true)"},
        {Token::simple(K::Plus), "Plus"},          {Token::simple(K::Minus), "Minus"},
        {Token::simple(K::Star), "Star"},          {Token::simple(K::Slash), "Slash"},
        {Token::simple(K::Percent), "Percent"},    {Token::simple(K::Eq), "Eq"},
        {Token::simple(K::EqEq), "EqEq"},          {Token::simple(K::Ne), "Ne"},
        {Token::simple(K::Lt), "Lt"},              {Token::simple(K::Gt), "Gt"},
        {Token::simple(K::Le), "Le"},              {Token::simple(K::Ge), "Ge"},
        {Token::simple(K::And), "And"},            {Token::simple(K::Or), "Or"},
        {Token::simple(K::Not), "Not"},            {Token::simple(K::Arrow), "Arrow"},
        {Token::simple(K::FatArrow), "FatArrow"},  {Token::simple(K::Dot), "Dot"},
        {Token::simple(K::DotDot), "DotDot"},      {Token::simple(K::Ampersand), "Ampersand"},
        {Token::simple(K::ColonColon), "ColonColon"},
        {Token::simple(K::LParen), "LParen"},      {Token::simple(K::RParen), "RParen"},
        {Token::simple(K::LBrace), "LBrace"},      {Token::simple(K::RBrace), "RBrace"},
        {Token::simple(K::LBracket), "LBracket"},  {Token::simple(K::RBracket), "RBracket"},
        {Token::simple(K::Comma), "Comma"},        {Token::simple(K::Colon), "Colon"},
        {Token::simple(K::Semicolon), "Semicolon"},
        {Token::simple(K::Whitespace), "Whitespace"},
        {text_token(K::Comment, "note"), "Comment(\"note\")"},
        {text_token(K::Error, "?"), "Error(\"?\")"},
        {Token::simple(K::Eof), "Eof"},
    };
}

TEST(TokenDebug, EveryKindInCodeOrder) {
    auto cases = every_kind();
    // Stops the test when a kind was added without an entry here, before the loop reports a
    // mismatch for every entry after the gap.
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(kTokenKindCount));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(cases[i].token.kind), i) << cases[i].expected;
        EXPECT_EQ(token_debug(cases[i].token), cases[i].expected);
        // The kind name must be the start of the debug text, so the payload is cut off before
        // comparing: for Ident("x") the name has five characters and is compared with "Ident". A
        // name longer than the debug text gives a mismatch, not an exception, because substr stops
        // at the end.
        EXPECT_EQ(token_kind_name(cases[i].token.kind),
                  std::string(cases[i].expected).substr(0, token_kind_name(cases[i].token.kind).size()));
    }
    // The table has room for one Bool only and uses true, so false is checked here.
    EXPECT_EQ(token_debug(Token::boolean(false)), "Bool(false)");
}

TEST(TokenDebug, KeywordEnglishNames) {
    EXPECT_EQ(keyword_english(TokenKind::Bind), "bind");
    EXPECT_EQ(keyword_english(TokenKind::Asm), "asm");
    EXPECT_EQ(keyword_english(TokenKind::Where), "where");
    // Kinds that are not keywords give an empty string, which lets a caller tell them apart
    // without a separate failure value.
    EXPECT_EQ(keyword_english(TokenKind::Ident), "");
    EXPECT_EQ(keyword_english(TokenKind::Bool), "");
    // Ties the two functions to the count: each code below kKeywordKindCount must be a keyword and
    // have a spelling. Ident, checked after the loop, must fall outside.
    for (int k = 0; k < kKeywordKindCount; ++k) {
        auto kind = static_cast<TokenKind>(k);
        EXPECT_TRUE(is_keyword(kind));
        EXPECT_FALSE(keyword_english(kind).empty()) << k;
    }
    EXPECT_FALSE(is_keyword(TokenKind::Ident));
}

// The input is a C string and so ends at its first zero byte; texts that contain one are checked
// in NulCharacter.
struct EscapeCase {
    const char* text;
    const char* expected;  // debug text of a String token holding `text`
};

TEST(TokenDebug, EscapesInsideQuotedTexts) {
    const EscapeCase cases[] = {
        {"plain", "String(\"plain\")"},
        {"a\"b", "String(\"a\\\"b\")"},
        {"back\\slash", "String(\"back\\\\slash\")"},
        {"\t\r\n", "String(\"\\t\\r\\n\")"},
        {"'single'", "String(\"'single'\")"},
        {"\x01\x7f", "String(\"\\u{1}\\u{7f}\")"},
        // Thai vowel and tone marks extend the grapheme: escaped.
        {"เปลี่ยนแปลง", "String(\"เปล\\u{e35}\\u{e48}ยนแปลง\")"},
        {"ใช้", "String(\"ใช\\u{e49}\")"},
        // Latin combining acute, Hebrew point.
        {"e\xcc\x81", "String(\"e\\u{301}\")"},
        {"\xd7\xa9\xd7\x81", "String(\"ש\\u{5c1}\")"},
        // Spaces other than the blank are not printable.
        {"a b", "String(\"a b\")"},
        {"a\xc2\xa0" "b", "String(\"a\\u{a0}b\")"},
        {"\xe3\x80\x80", "String(\"\\u{3000}\")"},
        {"\v\f", "String(\"\\u{b}\\u{c}\")"},
        // Letters of other scripts stand as themselves.
        {"связать 束縛 묶 ربط", "String(\"связать 束縛 묶 ربط\")"},
        {"€", "String(\"€\")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(token_debug(Token::with_text(TokenKind::String, c.text)), c.expected) << c.text;
}

TEST(TokenDebug, NulCharacter) {
    // The explicit length of 3 keeps the zero byte and the b; without it the string would end
    // after the a.
    std::string text("a\0b", 3);
    EXPECT_EQ(token_debug(Token::with_text(TokenKind::String, text)), "String(\"a\\0b\")");
    EXPECT_EQ(token_debug(char_token(U'\0')), "Char('\\0')");
}

TEST(TokenDebug, CharPayload) {
    // Here the single quote is the delimiter and must be escaped, while inside a String text it
    // stands as itself.
    EXPECT_EQ(token_debug(char_token(U'\'')), "Char('\\'')");
    EXPECT_EQ(token_debug(char_token(U'\\')), "Char('\\\\')");
    EXPECT_EQ(token_debug(char_token(U'\n')), "Char('\\n')");
    EXPECT_EQ(token_debug(char_token(U'ก')), "Char('ก')");
    // A combining mark is escaped even when it is the whole payload with no base letter before it,
    // whereas the Thai consonant above prints as itself.
    EXPECT_EQ(token_debug(char_token(U'\u0e48')), "Char('\\u{e48}')");
}

TEST(TokenEquality, ComparesKindAndPayload) {
    EXPECT_EQ(Token::with_text(TokenKind::Ident, "a"), Token::with_text(TokenKind::Ident, "a"));
    // Each unequal pair differs in one respect only, so a comparison that skipped that part would
    // fail here: first the text, then the kind with equal texts, then the boolean value, and last
    // the character. The checks use == inside EXPECT_FALSE, so they need no separate inequality
    // operator.
    EXPECT_FALSE(Token::with_text(TokenKind::Ident, "a") == Token::with_text(TokenKind::Ident, "b"));
    EXPECT_FALSE(Token::with_text(TokenKind::Ident, "a") == Token::with_text(TokenKind::String, "a"));
    EXPECT_FALSE(Token::boolean(true) == Token::boolean(false));
    EXPECT_EQ(Token::simple(TokenKind::Plus), Token::simple(TokenKind::Plus));
    // Both tokens start from the same plain Char token and differ only in ch, so comparing kind
    // and text alone would call them equal.
    EXPECT_FALSE(char_token(U'a') == char_token(U'b'));
}

}  // namespace
}  // namespace tovu::lang
