// Kept apart from the parser proper so that code parsing ready-made token
// lists does not pull the lexer in.
#include "lang/lexer.h"
#include "lang/parser.h"
#include "lang/parser_state.h"

namespace tovu::lang {

ParseResult tokenize_and_parse(std::string_view source) {
    std::vector<Token> tokens = tokenize(source);
    return detail::parse_owned_tokens(tokens);
}

}  // namespace tovu::lang
