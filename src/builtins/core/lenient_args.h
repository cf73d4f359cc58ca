// Argument readers shared by the families that take any value where a number
// or a text is meant: a number may also come as Bool (1 or 0) or as text
// holding a decimal number, which the family trims by its own rule; anything
// else takes the default. A text argument that is not a text is displayed.
#pragma once

#include <string>
#include <vector>

#include "runtime/args.h"
#include "runtime/value.h"

namespace tovu::runtime {

template <class Trim>
double lenient_arg_number(const std::vector<Value>& args, std::size_t i, double def, Trim trim) {
    if (i >= args.size()) return def;
    const Value& v = args[i];
    if (v.is_number()) return v.as_number();
    if (v.kind() == Value::Bool) return v.as_bool() ? 1.0 : 0.0;
    if (v.is_str()) {
        double out = 0;
        if (parse_decimal(std::string(trim(v.as_str())), out)) return out;
    }
    return def;
}

std::string lenient_arg_text(const std::vector<Value>& args, std::size_t i);

}  // namespace tovu::runtime
