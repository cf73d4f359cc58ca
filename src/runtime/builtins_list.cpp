// List built-ins.
#include "runtime/args.h"
#include "runtime/builtin_fns.h"

namespace tovu::runtime {

// Appends to a private copy: holders of the argument list keep seeing the
// old contents. A missing or non-list first argument starts a new list.
BuiltinResult builtin_list_push(Interpreter&, Args& args) {
    Value item = args.size() > 1 ? std::move(args[1]) : Value::unit();
    if (args.empty() || !args[0].is_list()) return Value::list(std::vector<Value>{std::move(item)});
    ListRef list = std::move(args[0].as_list());
    list_make_mut(list).push_back(std::move(item));
    return Value::list(std::move(list));
}

}  // namespace tovu::runtime
