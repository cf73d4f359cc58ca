// re_compile, re_exec, re_names, re_error: the program's face of the
// per-thread regular-expression tables.
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "builtins/core/jsre.h"

namespace tovu::runtime {

// Converts script arguments for the jsre functions and wraps their answers as values. A pattern is
// compiled first, and the number returned is the id that matching and group names take. A negative
// or omitted id gives an empty list, not a failure, and an absent match looks the same.
BuiltinResult builtin_re_compile(Interpreter&, Args& args) {
    return Value::number(jsre_translate(arg_text(args, 0), arg_text(args, 1)));
}

BuiltinResult builtin_re_exec(Interpreter&, Args& args) {
    auto id = arg_number(args, 0, -1);
    if (!id) return id.take_flow();
    std::string text = arg_text(args, 1);
    auto start = arg_number(args, 2, 0);
    if (!start) return start.take_flow();
    // Tested only after both numbers were converted, so a start that is not a number fails the
    // call even with a negative id.
    if (id.value() < 0) return Value::list(std::vector<Value>{});
    // A negative start means the beginning: -3 searches from 0.
    const double from = start.value() < 0 ? 0 : start.value();
    auto match = jsre_exec(number_to_index(id.value()), text, number_to_index(from));
    if (!match) return Value::list(std::vector<Value>{});
    return Value::list(std::move(*match));
}

BuiltinResult builtin_re_names(Interpreter&, Args& args) {
    auto id = arg_number(args, 0, -1);
    if (!id) return id.take_flow();
    if (id.value() < 0) return Value::list(std::vector<Value>{});
    auto names = jsre_group_names(number_to_index(id.value()));
    std::vector<Value> out;
    if (names) {
        out.reserve(names->size());
        for (std::string& n : *names) out.push_back(Value::str(std::move(n)));
    }
    return Value::list(std::move(out));
}

BuiltinResult builtin_re_error(Interpreter&, Args&) { return Value::str(jsre_last_error()); }

}  // namespace tovu::runtime
