// The names a closure body reads from its surroundings: every name it uses
// that is not one of its parameters (names a body binds for itself are
// counted too, so the answer errs on the side of more names). Both roads
// use it: the lowering to decide what a closure captures, and a closure's
// debug form to decide which of the bindings it saw it lists.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lang/ast.h"

namespace tovu::lang {

// Sorted byte-wise, each once.
std::vector<std::string> free_names(const Expr& body, const std::vector<std::string>& params);
std::vector<std::string> free_names(const Block& body, const std::vector<std::string>& params);

// Whether a body uses one of `names` anywhere, its own bindings of the name
// too (more than free_names counts, never fewer), found with no list made:
// a whole program's bodies are asked at load.
bool names_one_of(const Block& body, std::span<const std::string_view> names);
bool names_one_of(const Expr& body, std::span<const std::string_view> names);

}  // namespace tovu::lang
