// Argument reading shared by the core built-ins: arguments are read by
// position, a missing one takes the built-in's default, extra ones are
// ignored. Numbers go through value_as_number, texts through arg_text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

using Args = std::vector<Value>;

// Display text of argument i, or a copy of `def` when the call has fewer
// arguments. Never fails.
std::string arg_text(const Args& args, std::size_t i, std::string_view def = {});
// The same text, read in place when argument i is a text; any other text
// (a display, or `def`) is kept in `shown`, which must outlive the view.
std::string_view arg_text_view(const Args& args, std::size_t i, std::string& shown, std::string_view def = {});

// Argument i through value_as_number, or `def` when missing.
Result<double> arg_number(const Args& args, std::size_t i, double def);

// Argument i as a count (truncated toward zero, negatives and NaN 0,
// saturating), or `def` when missing.
Result<std::uint64_t> arg_count(const Args& args, std::size_t i, std::uint64_t def);

// The decimal literal grammar of value_as_number applied to a whole text:
// sign, digits with optional point and fraction (at least one digit),
// optional exponent; or inf/infinity/nan in any letter case. No white space.
bool parse_decimal(std::string_view text, double& out);

}  // namespace tovu::runtime
