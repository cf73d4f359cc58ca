// Minimal named-call resolution: user functions only. The full dispatcher
// with the built-in families replaces this file.
#include <string>

#include "runtime/dispatch.h"
#include "runtime/eval.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

BuiltinResult call_builtin(Interpreter& interp, std::string_view name, std::vector<Value>& args) {
    auto it = interp.functions.find(name);
    if (it != interp.functions.end()) {
        auto def = it->second;
        return call_user_function(interp, def, name, args);
    }
    return Flow::runtime("unknown function '" + std::string(name) + "'");
}

}  // namespace tovu::runtime
