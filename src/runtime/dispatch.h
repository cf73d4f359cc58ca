// The named-call entry of the evaluator: a call by name that is not a call
// of a function value. User functions shadow built-ins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "runtime/builtin_table.h"
#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;

// Resolves and runs a named call: a user function, a built-in family, a
// core built-in or a constructor; "unknown function '<name>'" otherwise.
// The arguments belong to the callee, which may move them out.
BuiltinResult call_builtin(Interpreter& interp, std::string_view name, std::vector<Value>& args);

// A named call that went to the core table, as a call site may remember it
// while the interpreter's names stay as they are (Interpreter::names_epoch):
// no user function and no global function value has the name (the site has
// checked both), no family takes it, and the interpreter is no isolate
// (an isolate checks its capabilities at every call).
struct CoreCall {
    BuiltinId id;
    bool checks_paths;  // some of its calls name files: the NUL refusal runs at every call
};
// After a call of `name` through call_builtin: the core call a site may
// remember from now on, or nothing.
std::optional<CoreCall> core_call_to_remember(const Interpreter& interp, std::string_view name);
// A remembered core call with call_builtin's meaning (the caller checks the
// names epoch and the profiler).
BuiltinResult call_core(Interpreter& interp, CoreCall call, std::string_view name, std::vector<Value>& args);

// A named call that a built-in family took, remembered on the same terms
// as a core call, for a name none of whose calls name files (those keep the
// NUL refusal at every call): the family's index (families.h). The family
// may still decline a later call, which then takes the general path.
std::optional<std::uint8_t> family_call_to_remember(const Interpreter& interp, std::string_view name);

// A named call that reached a constructor of the program's forms or
// variants, remembered on the same terms as a core call: the form's fields
// or the variant's (enum, payload count), as the interpreter holds them.
struct ConstructorCall {
    const std::vector<std::string>* fields = nullptr;
    const std::pair<std::string, std::uint64_t>* variant = nullptr;
    // A form's: the names its records get (those of `fields` under the
    // constructor's name); null, found by the call.
    const FormNames* names = nullptr;
};
// After a call of `name` through call_builtin: the constructor a site may
// remember from now on, or nothing.
std::optional<ConstructorCall> constructor_call_to_remember(const Interpreter& interp, std::string_view name);
// The record or variant a remembered constructor makes, with call_builtin's
// meaning (the caller checks the names epoch and the profiler).
BuiltinResult call_constructor(const ConstructorCall& call, std::string_view name, std::vector<Value>& args);
// The variant a constructor's name makes: the name after its last `::`
// (`Shape::Dot` makes `Dot`).
std::string_view variant_name_of(std::string_view name);

}  // namespace tovu::runtime
