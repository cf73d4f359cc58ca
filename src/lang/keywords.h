// Keyword forms of the fifteen keyword languages.
#pragma once

#include <string_view>

#include "lang/token.h"

namespace tovu::lang {

// A keyword kind, a Bool literal, or an Ident owning a copy of the word.
Token keyword_kind(std::string_view word);

// The same into `out`, whose text buffer is reused (the lexer's path).
void keyword_kind_into(std::string_view word, Token& out);

}  // namespace tovu::lang
