// Pieces of the named-call dispatcher that tests reach directly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;

// Why an isolate may not call a built-in that needs `cap`: nothing on the
// main interpreter, for a name that needs no capability, or when the isolate
// holds it; "gui" built-ins are refused in every isolate.
std::optional<std::string> capability_denial(const Interpreter& interp, std::string_view name,
                                             std::optional<std::string_view> cap);
// The same for every need of one call, in order (runtime/call_capabilities.h).
struct CallNeeds;
std::optional<std::string> capability_denial(const Interpreter& interp, std::string_view name, const CallNeeds& needs);

// Arguments of a call of a shape name: up to 13 numbers giving the
// transform (position, scale, rotation), the colour and three parameters.
struct ShapeCall {
    std::array<float, 9> transform{0, 0, 0, 1, 1, 1, 0, 0, 0};
    std::int32_t colour = 0;
    std::array<float, 3> params{0, 0, 0};
};
Result<ShapeCall> read_shape_args(const std::vector<Value>& args);

// Number -> 32-bit signed integer: toward zero, saturating, NaN 0.
std::int32_t number_to_i32(double d);

}  // namespace tovu::runtime
