// Reading workstation command arguments. A missing or ill-typed argument is
// never an error: numbers read as 0, texts as "", indices as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builtins/daw/daw_value.h"

namespace tovu::runtime {

using DawArgs = std::vector<DawValue>;

// A finite Number as it is; a Text holding exactly a decimal literal (no
// blanks); anything else, and every non-finite value, 0.
double arg_f64(const DawArgs& args, std::size_t i);
// A Text as it is; a Number in its shortest plain decimal form ("2", "0.25",
// "1000000000000000000000"); anything else "".
std::string arg_str(const DawArgs& args, std::size_t i);
// arg_f64 truncated toward zero, negatives 0, saturating at the top.
std::uint64_t arg_usize(const DawArgs& args, std::size_t i);
// Whether the argument is given at all.
inline bool has_arg(const DawArgs& args, std::size_t i) { return i < args.size(); }
// A flag argument: the number above 0.5.
inline bool arg_flag(const DawArgs& args, std::size_t i) { return arg_f64(args, i) > 0.5; }

// The shortest plain decimal form of a number, as arg_str gives it.
std::string daw_number_text(double d);

// A list argument read as numbers: one per element (0 for an element that
// is not a number); a single number as a one-element list; a text, any
// other value or a missing argument as an empty list.
std::vector<double> numbers_of_value(const DawValue* value);
inline std::vector<double> arg_numbers(const DawArgs& args, std::size_t i) {
    return numbers_of_value(i < args.size() ? &args[i] : nullptr);
}

}  // namespace tovu::runtime
