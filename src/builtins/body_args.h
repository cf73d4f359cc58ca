// Argument readers and result builders of the body family.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

// Number, Bool as 1/0, Str trimmed of Unicode white space and read as a
// decimal (inf and nan included); anything else or missing: def.
double body_arg_num(const std::vector<Value>& args, std::size_t i, double def);
// Missing: empty; any value: its display text.
std::string body_arg_text(const std::vector<Value>& args, std::size_t i);
// Negative or NaN (or missing): none; otherwise truncated, saturating.
std::optional<std::uint64_t> body_arg_index(const std::vector<Value>& args, std::size_t i);
std::uint64_t body_arg_count(const std::vector<Value>& args, std::size_t i, double def);
std::int64_t body_arg_int(const std::vector<Value>& args, std::size_t i, double def);
bool body_arg_flag(const std::vector<Value>& args, std::size_t i, double def);

Value body_num_list(const std::vector<float>& xs);
Value body_num_list(std::initializer_list<double> xs);

}  // namespace tovu::runtime
