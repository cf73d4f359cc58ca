// Argument readers of the game family: numbers may also come as Bool or as
// text holding a decimal number; anything unreadable takes the default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

double game_arg_f64(const std::vector<Value>& args, std::size_t i, double def);
float game_arg_f32(const std::vector<Value>& args, std::size_t i, float def);
// A Str's text, any other value as displayed, missing: empty.
std::string game_arg_text(const std::vector<Value>& args, std::size_t i);
// An index: truncated toward zero, negatives and NaN 0, saturating.
std::uint64_t game_index(double v);
std::uint64_t game_arg_index(const std::vector<Value>& args, std::size_t i, double def = -1);
// The Number elements of a List argument as f32, in order; others skipped.
std::vector<float> game_arg_floats(const std::vector<Value>& args, std::size_t i);
Value game_number_list(const std::vector<float>& xs);

}  // namespace tovu::runtime
