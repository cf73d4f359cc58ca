/*
 * Turns plain numbers into workstation values, and a range of command arguments into plain
 * numbers.
 */
#include "builtins/daw/daw_value_lists.h"

namespace tovu::runtime {

std::vector<DawValue> floats_into_values(std::span<const double> values) {
    std::vector<DawValue> out;
    out.reserve(values.size());
    for (double d : values) out.push_back(DawValue::num(d));
    return out;
}

std::vector<double> values_as_numbers(const DawArgs& args, std::size_t from, std::size_t to) {
    std::vector<double> out;
    // An empty or reversed range gives no numbers; the unsigned subtraction below would otherwise
    // wrap.
    if (to <= from) return out;
    out.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) out.push_back(arg_f64(args, i));
    return out;
}

}  // namespace tovu::runtime
