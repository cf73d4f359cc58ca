// The lexer: source text to tokens. It never fails; characters that fit no
// rule become Error tokens.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "lang/token.h"

namespace tovu::lang {

class Lexer {
public:
    explicit Lexer(std::string_view source) : src_(source) {}
    // The next token, or nullopt at the end of the text.
    std::optional<Token> next_token();
    // The same into `out`, reusing its text buffer; false (and `out` as it
    // was) at the end of the text.
    bool next_into(Token& out);

    // Character at the position (advancing past it), or nullopt at the end.
    // Malformed UTF-8 reads as U+FFFD, one byte at a time.
    std::optional<char32_t> cursor_bump();
    // The character after the current one, without moving.
    std::optional<char32_t> cursor_peek() const;
    // The current character, without moving.
    std::optional<char32_t> cursor_current() const;

private:

    // Decodes the character at byte offset i; len receives its byte length.
    char32_t decode_at(std::size_t i, std::size_t& len) const;

    void skip_trivia();
    void lex_string(Token& out);
    void lex_number(Token& out);
    void lex_identifier(std::size_t first_len, Token& out);
    void lex_operator(Token& out);

    std::string_view src_;
    std::size_t pos_ = 0;
};

// The whole text as tokens, ending with one Eof token.
std::vector<Token> tokenize(std::string_view source);

}  // namespace tovu::lang
