// The interface of an optimisation pass and the table of functions the
// inliner reads.
#pragma once

#include <string>
#include <unordered_map>

#include "mir/mir.h"

namespace tovu::mir {

// One pass: rewrites the function in place and says whether it changed
// anything. Passes hold no state; one object serves every function.
class MirPass {
public:
    virtual ~MirPass() = default;
    virtual bool run(MirFunction& f) const = 0;
};

// Every function of a program by name (the last of a name wins), copied
// before any pass ran.
using FunctionTable = std::unordered_map<std::string, MirFunction>;

}  // namespace tovu::mir
