// The eight built-in family dispatchers that the dispatcher asks, in this
// order, before its core match. A family answers the names that are its own
// and declines every other name (nullopt).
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

// Index the family cache stores for names that go to the core match.
inline constexpr std::uint8_t kCoreFamily = 8;

FamilyAnswer daw_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);     // 0
FamilyAnswer video_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);   // 1
FamilyAnswer sleep_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);   // 2
FamilyAnswer fs_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);      // 3
FamilyAnswer keys_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);    // 4
FamilyAnswer p2p_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);     // 5
FamilyAnswer body_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);    // 6
FamilyAnswer game3d_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);  // 7

inline constexpr std::size_t kFamilyCount = 8;

// Family `index` (0..7), in the order they are asked.
FamilyFn family_at(std::size_t index);

// Tests: replace one family (nullptr restores the built-in one) on this
// thread, to exercise caching and declining.
void set_family_override_for_test(std::size_t index, FamilyFn fn);

}  // namespace tovu::runtime
