// The recursive-descent parser: one token of lookahead, no recovery; the
// first error ends the parse with one message text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/ast.h"
#include "lang/token.h"

namespace tovu::lang {

struct ParseResult {
    Program items;
    std::optional<std::string> error;  // set on failure; items then empty
    bool ok() const { return !error.has_value(); }
};

// The front end's one entry: tokenise the whole text, then parse it.
ParseResult tokenize_and_parse(std::string_view source);

// Parses an already tokenised program (the list ends with Eof).
ParseResult parse_program(const std::vector<Token>& tokens);

}  // namespace tovu::lang
