/*
 * Turns loosely typed command arguments into numbers and texts, with a default in place of an
 * error.
 */
#include "builtins/daw/daw_args.h"

#include <charconv>
#include <cmath>

#include "json/number_text.h"
#include "platform/number_cast.h"

namespace tovu::runtime {

double arg_f64(const DawArgs& args, std::size_t i) {
    if (i >= args.size()) return 0;
    const DawValue& v = args[i];
    if (v.kind == DawValue::Number) return std::isfinite(v.number) ? v.number : 0;
    if (v.kind == DawValue::Text) return json::parse_decimal(v.text).value_or(0);
    return 0;
}

std::string daw_number_text(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buf[400];
    // Fixed form writes out every zero: 5e-324 takes 326 characters and the largest double 309
    // digits, so 400 is enough and the result needs no check.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string arg_str(const DawArgs& args, std::size_t i) {
    if (i >= args.size()) return {};
    const DawValue& v = args[i];
    if (v.kind == DawValue::Text) return v.text;
    if (v.kind == DawValue::Number) return daw_number_text(v.number);
    return {};
}

std::uint64_t arg_usize(const DawArgs& args, std::size_t i) { return platform::saturate_u64(arg_f64(args, i)); }

std::vector<double> numbers_of_value(const DawValue* value) {
    std::vector<double> out;
    if (value == nullptr) return out;
    if (value->kind == DawValue::Number) return {value->number};
    if (value->kind != DawValue::List) return out;
    out.reserve(value->list.size());
    // A text element such as "3" counts as 0 here, although arg_f64 would parse it. It keeps its
    // slot, so positions still match the list.
    for (const DawValue& v : value->list) out.push_back(v.kind == DawValue::Number ? v.number : 0.0);
    return out;
}

}  // namespace tovu::runtime
