// Values crossing into the workstation: numbers, texts and lists of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

struct DawValue {
    enum Kind : std::uint8_t { Number = 0, Text = 1, List = 2 };
    Kind kind = Number;
    double number = 0;
    std::string text;
    std::vector<DawValue> list;
};

// Str -> text; Number -> number; Bool -> 1.0 or 0.0; List -> list, element
// by element; every other value -> its display text.
DawValue value_to_daw_value(const Value& v);
// value_to_daw_value of each element, in order.
std::vector<DawValue> collect_display_strings(const std::vector<Value>& values);

}  // namespace tovu::runtime
