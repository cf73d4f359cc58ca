// The template formatter behind `format`: positional "{}" placeholders, with
// "{:.N}" giving a number N decimals.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

// The first value is the template, the rest fill its placeholders in order.
// Never fails: missing values leave placeholders empty, surplus values are
// ignored, and a bad decimal count falls back to 2.
std::string format_text(const std::vector<Value>& args);
// The same over `n` values held elsewhere.
std::string format_text(const Value* const* args, std::size_t n);

}  // namespace tovu::runtime
