// The functions that script_load added to an interpreter, each with the
// script (its sanitised file name) that added it, in byte order of name.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace tovu::runtime {

struct FnDef;

struct ScriptFunction {
    std::shared_ptr<const FnDef> def;
    std::string script;
};

struct ScriptRegistry {
    std::map<std::string, ScriptFunction> functions;
};

}  // namespace tovu::runtime
