// The names a closure body reads from its surroundings: every name it uses
// that is not one of its parameters (names a body binds for itself are
// counted too, so the answer errs on the side of more names). Both roads
// use it: the lowering to decide what a closure captures, and a closure's
// debug form to decide which of the bindings it saw it lists.
#pragma once

#include <string>
#include <vector>

#include "lang/ast.h"

namespace tovu::lang {

// Sorted byte-wise, each once.
std::vector<std::string> free_names(const Expr& body, const std::vector<std::string>& params);
std::vector<std::string> free_names(const Block& body, const std::vector<std::string>& params);

}  // namespace tovu::lang
