/*
 * Finds a built-in's function by using its id as an index into a table expanded from the name
 * rows, so ids and rows must keep the same order.
 */
#include "runtime/builtin_fns.h"

namespace tovu::runtime {

BuiltinFn builtin_fn(BuiltinId id) {
    static constexpr BuiltinFn kFns[] = {
#define TOVU_BUILTIN(id, cap, ...) &builtin_##id,
#include "runtime/builtin_names.inc"
#undef TOVU_BUILTIN
    };
    return kFns[static_cast<std::size_t>(id)];
}

}  // namespace tovu::runtime
