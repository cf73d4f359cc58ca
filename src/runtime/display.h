// Textual forms of runtime values: the display form (what print writes)
// and the debug form (how error messages quote a value).
#pragma once

#include <string>

#include "runtime/value.h"

namespace tovu::runtime {

void value_display(const Value& v, std::string& out);
std::string value_to_string(const Value& v);
void value_debug(const Value& v, std::string& out);
std::string value_debug(const Value& v);
std::string flow_debug(const Flow& f);

// Number display: integers below 1e15 without a point, otherwise the
// shortest round-trip digits in plain positional notation.
std::string number_display(double x);
// The same text appended to `out`.
void number_display_into(double x, std::string& out);
// Number debug notation: "3.0", "0.5", "1e16", "1.5e-5", "NaN", "inf".
std::string number_debug(double x);

}  // namespace tovu::runtime
