// A binding a closure value saw when it was made, by name.
#pragma once

#include <string_view>

#include "runtime/value.h"

namespace tovu::runtime {

// The value of `name` among what `f` captured, or null: a closure made from
// slots keeps those bindings in its capture values, others in its scope.
const Value* closure_capture(const FnValue& f, std::string_view name);

}  // namespace tovu::runtime
