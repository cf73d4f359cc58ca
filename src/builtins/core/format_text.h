// The template formatter behind `format`: positional "{}" placeholders, with
// "{:.N}" giving a number N decimals; and the text `join` and `format::join`
// make of a list's items.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

// The first value is the template, the rest fill its placeholders in order.
// Never fails: missing values leave placeholders empty, surplus values are
// ignored, and a bad decimal count falls back to 2.
std::string format_text(const std::vector<Value>& args);
// The same over `n` values held elsewhere.
std::string format_text(const Value* const* args, std::size_t n);

// The items' display forms with `sep` between them.
std::string join_display(const std::vector<Value>& items, std::string_view sep);

}  // namespace tovu::runtime
