// The functions a program's entry code can reach. A function is reached
// when its name appears in code that runs or may run: the entry code, the
// values of the globals, the bodies of "main" and "__main__", and the body
// of every function reached, as a name read or called, a path, a method
// name or a text (a name may be looked up from a text at run time). Names
// that a local shadows count too: the scan may keep a function it need not,
// never drop one the compiled code calls directly.
#pragma once

#include <vector>

#include "lang/ast.h"

namespace tovu::mir {

// One flag per item: true for every function item reached (and for every
// item that is no function).
std::vector<bool> reached_items(const lang::Program& items);

}  // namespace tovu::mir
