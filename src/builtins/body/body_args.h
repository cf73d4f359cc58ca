// Argument readers and result builders of the body family.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "body/kit.h"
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

// What the dispatcher hands the session: body_src_set with key argument 1
// (display text, empty with fewer than two arguments) and value argument 2.
bool body_src_set_args(body::BodyKit& kit, const std::vector<Value>& args, std::uint64_t index);
// Joint i of the session's joint list (rebuilt on every call), or none.
std::optional<std::string> body_joint_name_at(const body::BodyKit& kit, std::uint64_t i);
std::optional<std::array<float, 3>> body_joint_pos_at(const body::BodyKit& kit, std::uint64_t i);
// Part b of model a, or none.
std::optional<body::BodyPartSummary> body_part_entry_at(const body::BodyKit& kit, std::uint64_t a, std::uint64_t b);
// None when the session accepted the project text, else its error.
std::optional<std::string> body_project_load_text(body::BodyKit& kit, std::string text);

Value body_num_list(const std::vector<float>& xs);
Value body_num_list(std::initializer_list<double> xs);

}  // namespace tovu::runtime
