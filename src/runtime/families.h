// The built-in family dispatchers that the dispatcher asks, in table order,
// before its core match. A family answers the names that are its own and
// declines every other name (nullopt). The families themselves live in
// src/builtins and reach the dispatcher through the installed library
// (runtime/builtin_library.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;

using FamilyAnswer = std::optional<BuiltinResult>;
using FamilyFn = FamilyAnswer (*)(Interpreter&, std::string_view name, const std::vector<Value>& args);

inline constexpr std::size_t kFamilyCount = 8;

// Index the family cache stores for names that go to the core match.
inline constexpr std::uint8_t kCoreFamily = kFamilyCount;

// Family `index` (0..kFamilyCount-1), in the order they are asked.
FamilyFn family_at(std::size_t index);

// Tests: replace one family (nullptr restores the installed one) on this
// thread, to exercise caching and declining.
void set_family_override_for_test(std::size_t index, FamilyFn fn);

}  // namespace tovu::runtime
