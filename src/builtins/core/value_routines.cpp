/*
 * Wraps texts and lists as runtime values and results, reads float arguments, and evaluates one
 * channel of a clamped cosine curve.
 */
#include "builtins/core/value_routines.h"

#include <algorithm>
#include <cmath>

#include "runtime/collect.h"

namespace tovu::runtime {

Flow runtime_error_from_str(std::string_view text) { return Flow::runtime(std::string(text)); }

Value value_boxed_from_record(std::string text) { return Value::err(Value::str(std::move(text))); }

Value value_str_from_bytes(std::string_view bytes) { return value_boxed_from_record(std::string(bytes)); }

ListRef value_list_rc_new(const std::vector<Value>& values) { return ListRef(values); }

std::vector<float> arg_f32_list(const std::vector<Value>& args, std::size_t index) {
    if (index >= args.size() || !args[index].is_list()) return {};
    return collect_f32_args(args[index].as_list().items());
}

float cosine_palette(const CosinePalette& p, int i) {
    const float two_pi = 6.2831855f;
    // i must be 0 to 2, the bounds of the four arrays. With a and b 0.5, c 1, t 0.25 and d 0.25
    // the angle is pi and v is about 0.
    float v = p.a[i] + p.b[i] * std::cos(two_pi * (p.c[i] * p.t + p.d[i]));
    return std::clamp(v, 0.0f, 1.0f);
}

Value clone_value_jit(const Value& v) { return clone_value(v); }

}  // namespace tovu::runtime
