// Tokens produced by the lexer and read by the parser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovu::lang {

// Codes are stable: 0..39 are keyword kinds, and the parser/MIR rely on the
// arithmetic relation between operator tokens and BinaryOp codes.
enum class TokenKind : std::uint8_t {
    Bind, Do, Fn, Mod, Type, Use, If, Else, While, For,
    In, Match, Return, Own, Lend, Share, Move, Copy, Async, Wait,
    Asm, Post, Give, Fit, Form, Choose, Can, Change, Stop, Again,
    Try, Sure, Maybe, Pure, Spawn, Ok, Bad, None, As, Where,
    Ident, Number, String, Char, Bool,
    Plus, Minus, Star, Slash, Percent,
    Eq, EqEq, Ne, Lt, Gt, Le, Ge, And, Or, Not,
    Arrow, FatArrow, Dot, DotDot, Ampersand, ColonColon,
    LParen, RParen, LBrace, RBrace, LBracket, RBracket,
    Comma, Colon, Semicolon, Whitespace, Comment, Error, Eof,
};

inline constexpr int kTokenKindCount = 79;
inline constexpr int kKeywordKindCount = 40;

inline constexpr bool is_keyword(TokenKind k) {
    return static_cast<std::uint8_t>(k) < kKeywordKindCount;
}

// Debug name of a kind ("Bind", "Ident", "Eof", ...).
std::string_view token_kind_name(TokenKind k);

// English spelling of a keyword kind ("bind", "do", ...); empty for non-keywords.
std::string_view keyword_english(TokenKind k);

struct Token {
    TokenKind kind = TokenKind::Eof;
    std::string text;      // Ident, Number, String, Comment, Error
    char32_t ch = 0;       // Char
    bool flag = false;     // Bool

    static Token simple(TokenKind k) { return Token{k, {}, 0, false}; }
    static Token with_text(TokenKind k, std::string t) { return Token{k, std::move(t), 0, false}; }
    static Token boolean(bool b) { return Token{TokenKind::Bool, {}, 0, b}; }

    // Kind and payload equal (what the parser's expect step compares).
    bool operator==(const Token& o) const;
};

// Debug text: `Ident("x")`, `Number("2.5")`, `Bool(true)`, `Eof`.
std::string token_debug(const Token& t);

// Escapes a text the way token and syntax-tree debug texts quote it
// (without the surrounding quotes).
std::string debug_escape(std::string_view utf8);

}  // namespace tovu::lang
