// Which built-ins of numbers and of lists a program's calls by name always
// reach, so that their results (and the items of lists of numbers) may live
// as doubles in compiled code.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

#include "lang/ast.h"
#include "mir/mir.h"

namespace tovu::app {

// The names the program calls by name that mean a core built-in of
// numbers (each call gives a number or fails) whatever happens while it
// runs: none of the program's functions or top-level bindings has the
// name (a global function value would take the call). A program that may
// load scripts gets none, since a script's functions take the names they
// define, built-ins' too.
// Beside them, in `item_builtins`, those that mean list_push or list_set,
// each with the index of the argument that becomes an item.
std::set<std::string> number_builtins_of(const mir::MirProgram& program, const lang::Program& items,
                                         std::map<std::string, std::size_t>& item_builtins);

}  // namespace tovu::app
