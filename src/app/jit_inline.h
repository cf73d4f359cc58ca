// What compiled code does itself on the runtime's values: where a list
// record's items are (checked against values made for the purpose), and
// the guards of the names it calls list_set, list_push, len, sqrt and abs
// by, which
// hold the interpreter's names epoch while the name means the built-in.
#pragma once

#include <cstdint>
#include <string_view>

#include "jit/runtime.h"
#include "runtime/builtin_table.h"

namespace tovu::app {

// The layout of a list record whose value lies `value_at` bytes into the
// record, with its constant flag (a bool) and its holders (32 bits) at
// those offsets; `known` false when a check disagrees.
jit::JitListLayout checked_list_layout(std::int32_t value_at, std::int32_t constant_at, std::int32_t holders_at);

// Where a variant's name and payload lie, checked the same way.
jit::JitVariantLayout checked_variant_layout();

// The form compiled code has for a built-in, if any.
jit::InlineBuiltin inline_form(runtime::BuiltinId id);

// The form compiled code has for a method call `<receiver>.<method>` by
// that name: `xs.push(v)` pushes as list_push does when `xs` is a list
// (any other receiver, or a shared list, takes the method's own way).
jit::InlineBuiltin inline_method(std::string_view name);

// JitRuntime::inline_builtin: the form of the built-in `name` calls while
// it means one, and that name's guard (kept for the process: compiled code
// holds its address).
jit::InlineBuiltin inline_builtin_of(std::string_view name, const std::uint64_t** guard);
// JitRuntime::text_builtin: the code of a name that means a text built-in
// of app/text_calls.h (its id and one), with its guard; 0 for any other.
std::uint64_t text_builtin_of(std::string_view name, const std::uint64_t** guard);

// The guard of `name`, or null when no compiled code has asked for it.
std::uint64_t* inline_guard(std::string_view name);

// JitRuntime::constructor_guard: the guard of `name` as a form's or
// variant's constructor (kept for the process, apart from the built-ins'
// guards), and the same found at run time (null when no compiled code has
// asked for it).
const std::uint64_t* constructor_guard_of(std::string_view name);
std::uint64_t* constructor_guard(std::string_view name);

}  // namespace tovu::app
