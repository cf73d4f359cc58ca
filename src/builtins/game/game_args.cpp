/*
 * Turns loosely typed call arguments into numbers, text and lists without reporting errors. The
 * f32 and index readers both go through game_arg_f64, and game_index does the range handling.
 */
#include "builtins/game/game_args.h"

#include "builtins/core/lenient_args.h"
#include "text/text_case.h"

namespace tovu::runtime {

double game_arg_f64(const std::vector<Value>& args, std::size_t i, double def) {
    return lenient_arg_number(args, i, def, text::utf8_trim);
}

float game_arg_f32(const std::vector<Value>& args, std::size_t i, float def) {
    return static_cast<float>(game_arg_f64(args, i, def));
}

std::string game_arg_text(const std::vector<Value>& args, std::size_t i) { return lenient_arg_text(args, i); }

std::uint64_t game_index(double v) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(v > 0)) return 0;
    // The bound is 2^64; casting a double that large is undefined, so it saturates, infinity
    // included.
    if (v >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(v);
}

// The declared default of -1 passes through game_index too, so a missing argument reads as index
// 0.
std::uint64_t game_arg_index(const std::vector<Value>& args, std::size_t i, double def) {
    return game_index(game_arg_f64(args, i, def));
}

std::vector<float> game_arg_floats(const std::vector<Value>& args, std::size_t i) {
    std::vector<float> out;
    if (i >= args.size() || !args[i].is_list()) return out;
    for (const Value& e : args[i].as_list().items())
        if (e.is_number()) out.push_back(static_cast<float>(e.as_number()));
    return out;
}

Value game_number_list(const std::vector<float>& xs) {
    std::vector<Value> items;
    items.reserve(xs.size());
    for (float x : xs) items.push_back(Value::number(x));
    return Value::list(std::move(items));
}

}  // namespace tovu::runtime
