// Lists of numbers crossing into and out of the workstation: the number
// lists that instruments and planners answer, as workstation values, and a
// stretch of command arguments read as numbers.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "builtins/daw/daw_args.h"

namespace tovu::runtime {

// Each value as a workstation number, same values in the same order.
std::vector<DawValue> floats_into_values(std::span<const double> values);

// One number per argument index from..to-1, as arg_f64 reads it: a number
// as it is, a text holding exactly a decimal number as that number, past
// the end of the arguments, a list, any other text and anything not
// finite 0.
std::vector<double> values_as_numbers(const DawArgs& args, std::size_t from, std::size_t to);

}  // namespace tovu::runtime
