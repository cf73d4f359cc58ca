// Small value routines shared by built-ins and the runtime.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

Flow runtime_error_from_str(std::string_view text);
// Err holding the text as a Str.
Value value_boxed_from_record(std::string text);
Value value_str_from_bytes(std::string_view bytes);
// A new shared list with one reference, holding copies of the values.
ListRef value_list_rc_new(const std::vector<Value>& values);
// The Number elements of the list argument at `index` as floats; empty when
// the argument is missing or not a list.
std::vector<float> arg_f32_list(const std::vector<Value>& args, std::size_t index);

struct CosinePalette {
    float a[3], b[3], c[3], d[3];
    float t;
};
// clamp(a + b * cos(2pi * (c * t + d)), 0, 1) for channel 0..2, in floats.
float cosine_palette(const CosinePalette& p, int channel);

// Copy used at the compiled-code boundary; the same rules as clone_value.
Value clone_value_jit(const Value& v);

}  // namespace tovu::runtime
