// The st_ key-value store of an interpreter: program values kept under text
// keys, as independent copies, for the workstation's user interface.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/families.h"

namespace tovu::runtime {

struct DawStore {
    std::unordered_map<std::string, Value> entries;
};

// The st_ commands; declines (nothing) every other name, also unknown st_ ones.
FamilyAnswer store_builtin(Interpreter& in, std::string_view name, const std::vector<Value>& args);

// A copy sharing nothing with the original: nested lists are copied too.
Value deep_copy_value(const Value& v);

}  // namespace tovu::runtime
