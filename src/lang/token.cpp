/*
 * Turns token kinds and tokens into text and compares tokens. Two tables, indexed by the numeric
 * value of a TokenKind, supply the kind names and the keyword spellings, so their order is tied to
 * the enum. The debug texts pass each character through one escaping helper, which is told which
 * quote surrounds the text.
 */
#include "lang/token.h"

#include <unicode/uchar.h>

#include <array>
#include <cstdio>

#include "lang/utf8.h"

namespace tovu::lang {

namespace {

// Entry i names the kind with value i, so a kind added to the enum must be added here at the same
// position. With too few entries the array still compiles and ends in empty names.
constexpr std::array<std::string_view, kTokenKindCount> kKindNames = {
    "Bind", "Do", "Fn", "Mod", "Type", "Use", "If", "Else", "While", "For",
    "In", "Match", "Return", "Own", "Lend", "Share", "Move", "Copy", "Async", "Wait",
    "Asm", "Post", "Give", "Fit", "Form", "Choose", "Can", "Change", "Stop", "Again",
    "Try", "Sure", "Maybe", "Pure", "Spawn", "Ok", "Bad", "None", "As", "Where",
    "Ident", "Number", "String", "Char", "Bool",
    "Plus", "Minus", "Star", "Slash", "Percent",
    "Eq", "EqEq", "Ne", "Lt", "Gt", "Le", "Ge", "And", "Or", "Not",
    "Arrow", "FatArrow", "Dot", "DotDot", "Ampersand", "ColonColon",
    "LParen", "RParen", "LBrace", "RBrace", "LBracket", "RBracket",
    "Comma", "Colon", "Semicolon", "Whitespace", "Comment", "Error", "Eof",
};

constexpr std::array<std::string_view, kKeywordKindCount> kEnglish = {
    "bind", "do", "fn", "mod", "type", "use", "if", "else", "while", "for",
    "in", "match", "return", "own", "lend", "share", "move", "copy", "async", "wait",
    "asm", "post", "give", "fit", "form", "choose", "can", "change", "stop", "again",
    "try", "sure", "maybe", "pure", "spawn", "ok", "bad", "none", "as", "where",
};

// The plain space is let through first because it belongs to U_SPACE_SEPARATOR, which is rejected
// below. Other members of that category, such as U+00A0, are escaped and so stay visible.
bool is_printable(char32_t c) {
    if (c == U' ') return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            return true;
    }
}

void append_escaped_char(std::string& out, char32_t c, char quote) {
    switch (c) {
        case U'\t': out += "\\t"; return;
        case U'\r': out += "\\r"; return;
        case U'\n': out += "\\n"; return;
        case U'\0': out += "\\0"; return;
        case U'\\': out += "\\\\"; return;
        default: break;
    }
    // Only the surrounding quote is escaped: a double quote inside a Char token, or a single quote
    // inside a string, stays as it is.
    if (c == static_cast<char32_t>(quote)) {
        out += '\\';
        out += quote;
        return;
    }
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) || !is_printable(c)) {
        // The longest result, with eight hex digits, takes 12 characters and the terminator, so 16
        // bytes suffice.
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
        out += buf;
        return;
    }
    utf8_append(out, c);
}

}  // namespace

std::string_view token_kind_name(TokenKind k) {
    auto i = static_cast<std::size_t>(k);
    return i < kKindNames.size() ? kKindNames[i] : std::string_view("?");
}

std::string_view keyword_english(TokenKind k) {
    auto i = static_cast<std::size_t>(k);
    return i < kEnglish.size() ? kEnglish[i] : std::string_view();
}

// Only the payload that belongs to the kind counts. Two Comma tokens are equal even if their text
// fields differ.
bool Token::operator==(const Token& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case TokenKind::Ident:
        case TokenKind::Number:
        case TokenKind::String:
        case TokenKind::Comment:
        case TokenKind::Error:
            return text == o.text;
        case TokenKind::Char:
            return ch == o.ch;
        case TokenKind::Bool:
            return flag == o.flag;
        default:
            return true;
    }
}

std::string debug_escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // The loop has no increment of its own; it relies on utf8_decode to move i past the
        // character read.
        char32_t c = utf8_decode(s, i);
        append_escaped_char(out, c, '"');
    }
    return out;
}

std::string token_debug(const Token& t) {
    std::string out(token_kind_name(t.kind));
    switch (t.kind) {
        case TokenKind::Ident:
        case TokenKind::Number:
        case TokenKind::String:
        case TokenKind::Comment:
        case TokenKind::Error:
            out += "(\"";
            out += debug_escape(t.text);
            out += "\")";
            break;
        case TokenKind::Char:
            out += "('";
            append_escaped_char(out, t.ch, '\'');
            out += "')";
            break;
        case TokenKind::Bool:
            out += t.flag ? "(true)" : "(false)";
            break;
        default:
            break;
    }
    return out;
}

}  // namespace tovu::lang
