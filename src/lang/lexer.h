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

private:
    std::string_view src_;
    std::size_t pos_ = 0;
};

// The whole text as tokens, ending with one Eof token.
std::vector<Token> tokenize(std::string_view source);

}  // namespace tovu::lang
