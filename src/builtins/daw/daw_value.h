// Values crossing into the workstation: numbers, texts, lists of them and
// "nothing" (the answer of commands that report nothing).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

struct DawValue {
    enum Kind : std::uint8_t { Number = 0, Text = 1, List = 2, None = 3 };
    Kind kind = Number;
    double number = 0;
    std::string text;
    std::vector<DawValue> list;

    static DawValue num(double d) { DawValue v; v.number = d; return v; }
    static DawValue str(std::string s) { DawValue v; v.kind = Text; v.text = std::move(s); return v; }
    static DawValue items(std::vector<DawValue> l) { DawValue v; v.kind = List; v.list = std::move(l); return v; }
    static DawValue none() { DawValue v; v.kind = None; return v; }
    static DawValue flag(bool b) { return num(b ? 1.0 : 0.0); }
    bool operator==(const DawValue&) const = default;
};

// Str -> text; Number -> number; Bool -> 1.0 or 0.0; List -> list, element
// by element; every other value -> its display text (Unit reads "()").
DawValue value_to_daw_value(const Value& v);
inline DawValue daw_value_from_value(const Value& v) { return value_to_daw_value(v); }
// value_to_daw_value of each element, in order.
std::vector<DawValue> collect_display_strings(const std::vector<Value>& values);

// Number -> Number, Text -> Str (moved), List -> a new list, None -> Unit.
Value value_from_daw_value(DawValue v);

// List builders for the common shapes of answers.
DawValue daw_number_list(const std::vector<double>& values);
DawValue daw_text_list(const std::vector<std::string>& values);
// Appends each value as a number (widened, never rounded again).
void numbers_of_f32(std::vector<DawValue>& out, std::span<const float> values);
inline void numbers_of_f32(std::vector<DawValue>& out, std::initializer_list<float> values) {
    numbers_of_f32(out, std::span<const float>(values.begin(), values.size()));
}

}  // namespace tovu::runtime
