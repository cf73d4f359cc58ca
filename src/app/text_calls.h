// The text built-ins plain programs call on every item (a payee cleaned up
// with trim, str_lower and str_strip_prefix, a word tested with
// starts_with, a date split and its parts read with to_number, a key's
// parts shown with str), worked out on texts where they lie: compiled
// code's call by name then builds no argument list and copies no text
// into one.
#pragma once

#include <cstddef>
#include <optional>

#include "runtime/builtin_table.h"
#include "runtime/value.h"

namespace tovu::app {

// What built-in `id` answers for `texts` (`n` of them, every one a text),
// as the built-in itself answers; nullopt when `id` is not one of these or
// the count of arguments is not the one it takes, for the ordinary path.
std::optional<runtime::Value> text_call_on(runtime::BuiltinId id, const runtime::Value* const* texts,
                                           std::size_t n);

// Whether what built-in `id` answers for `texts` is the first of them as
// it is (nothing to trim, no such prefix, no letter to map, nothing to
// replace), so that the caller may give that text again instead of a copy.
bool text_call_keeps(runtime::BuiltinId id, const runtime::Value* const* texts, std::size_t n);

// Whether compiled code may call `id` through the runtime's text call:
// text_call_on's built-ins, and str, to_number and split, which the bridge
// answers with its own in-place helpers.
bool text_call_taken(runtime::BuiltinId id);

}  // namespace tovu::app
