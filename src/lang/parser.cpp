/*
 * Holds the parser's outer loop, its failure messages, the skipping and collecting of type text,
 * and the reading of number literals. run parses items until Eof or the first failure, and either
 * the items or the message goes into the result. The two entry functions differ only in where the
 * tokens come from, a lexer or a finished list.
 */
#include "lang/parser.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "lang/parser_state.h"

namespace tovu::lang {

namespace detail {

const Token& Parser::eof_token() {
    static const Token eof = Token::simple(TokenKind::Eof);
    return eof;
}

void Parser::fail_nesting() {
    fail("nesting too deep (more than " + std::to_string(kMaxNesting) + " levels)");
}

void Parser::fail_chain() {
    fail("expression chain too long (more than " + std::to_string(kMaxChain) + " links)");
}

// Takes the offending token first so that the message can name it. The result is false on each
// call, so a caller can return it directly.
bool Parser::expect_failed(TokenKind k) {
    const Token& t = advance();
    fail("expected " + std::string(token_kind_name(k)) + ", got " + token_debug(t));
    return false;
}

std::string Parser::parse_ident_slow() {
    TokenKind k = kind();
    const Token& t = advance();
    // A keyword is accepted where a name is expected. Its token carries no text, so the name is
    // the keyword's English form, whichever language it was written in.
    if (is_keyword(k)) return std::string(keyword_english(k));
    fail_got("expected identifier, got ", t);
    return {};
}

void Parser::skip_generics() {
    if (!at(TokenKind::Lt)) return;
    int depth = 0;
    while (true) {
        TokenKind k = kind();
        if (k == TokenKind::Eof) return;
        advance();
        if (k == TokenKind::Lt) {
            ++depth;
        } else if (k == TokenKind::Gt) {
            // The first token is known to be Lt, so depth is at least 1 here. For <A<B>> it goes
            // 1, 2, 1, and the second Gt ends the skip.
            if (depth == 1) return;
            --depth;
        }
    }
}

namespace {

bool is_item_keyword(TokenKind k) {
    switch (k) {
        case TokenKind::Bind:
        case TokenKind::Fn:
        case TokenKind::Mod:
        case TokenKind::Type:
        case TokenKind::Use:
        case TokenKind::Form:
        case TokenKind::Choose:
        case TokenKind::Async:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Collects the tokens of a type up to a stop token, which is left for the caller; with a null out
// it only skips them. Stop tokens count only outside angle brackets: in Map<A, B>, the first comma
// is part of the type and the second ends it.
void Parser::type_text(std::string* out, bool stop_at_items) {
    int depth = 0;
    while (true) {
        const Token& t = peek();
        switch (t.kind) {
            case TokenKind::Eof:
                return;
            case TokenKind::Where:
            case TokenKind::Arrow:
            case TokenKind::RParen:
            case TokenKind::LBrace:
            case TokenKind::RBrace:
            case TokenKind::Comma:
            case TokenKind::Semicolon:
                if (depth == 0) return;
                break;
            case TokenKind::Lt:
                if (out) *out += '<';
                ++depth;
                advance();
                continue;
            case TokenKind::Gt:
                if (depth > 0) {
                    if (out) *out += '>';
                    --depth;
                    advance();
                    continue;
                }
                // With no open bracket a > closes nothing and is taken as ordinary type text.
                break;
            default:
                // A type item is followed directly by the next item; without
                // this stop the next item's header would be read as type text.
                if (stop_at_items && depth == 0 && is_item_keyword(t.kind)) return;
                break;
        }
        if (out) *out += token_debug(t);
        advance();
    }
}

ParseResult Parser::run() {
    ParseResult result;
    while (!failed_ && !at(TokenKind::Eof)) result.items.push_back(parse_item());
    if (failed_) {
        // Items parsed before the failure are dropped, so a caller does not get half a program.
        result.items.clear();
        result.error = std::move(error_);
    }
    return result;
}

double literal_number(std::string_view text) {
    double v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [ptr, ec] = std::from_chars(first, last, v);
    // The whole text must be a number: 12x stops at the x and gives 0.
    if (ptr != last) return 0;
    if (ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity and underflow as zero, as with any
        // decimal reader; from_chars leaves the value untouched for both.
        std::string copy(text);
        return std::strtod(copy.c_str(), nullptr);
    }
    // Empty text gets this far, because the end pointer then equals last, and gives 0.
    if (ec != std::errc()) return 0;
    return v;
}

}  // namespace detail

ParseResult tokenize_and_parse(std::string_view source) {
    // Declared before the parser, so it outlives it.
    Lexer lexer(source);
    detail::Parser p(lexer);
    return p.run();
}

ParseResult parse_program(const std::vector<Token>& tokens) {
    detail::Parser p(tokens.data(), tokens.size());
    return p.run();
}

}  // namespace tovu::lang
