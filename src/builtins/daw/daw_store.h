// The st_ key-value store of an interpreter: program values kept under text
// keys, as independent copies, for the workstation's user interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/families.h"

namespace tovu::runtime {

// The st_ commands; declines (nothing) every other name, also unknown st_ ones.
FamilyAnswer store_builtin(Interpreter& in, std::string_view name, const std::vector<Value>& args);

// The commands a caller holding a text key may do on the store itself
// (runtime::store_call_of tells them), with the same answers as
// store_builtin's.
// The value kept under `key`, or null.
const Value* store_find(Interpreter& in, std::string_view key);
// The value kept under `key`, made (unit) when there is none.
Value& store_slot(Interpreter& in, std::string_view key);
// st_add's sum on the value kept in `slot` (anything but a number counts 0).
double store_add_to(Value& slot, double by);

// What the store keeps of a value and gives back of what it keeps: the
// value, its lists, records and variants shared by count (a change of any
// of them copies one held elsewhere first).
Value store_copy_value(const Value& v);

}  // namespace tovu::runtime
