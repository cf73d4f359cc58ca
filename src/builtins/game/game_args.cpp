#include "builtins/game/game_args.h"

#include "builtins/core/lenient_args.h"

namespace tovu::runtime {

namespace {

std::string_view game_trim(std::string_view s) {
    // ASCII white space and the no-break space, the ones a number is
    // written next to in practice.
    auto space_len = [](std::string_view t, bool front) -> std::size_t {
        if (t.empty()) return 0;
        const char c = front ? t.front() : t.back();
        if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
        if (front ? t.starts_with("\xC2\xA0") : t.ends_with("\xC2\xA0")) return 2;
        return 0;
    };
    for (std::size_t n; (n = space_len(s, true)) != 0;) s.remove_prefix(n);
    for (std::size_t n; (n = space_len(s, false)) != 0;) s.remove_suffix(n);
    return s;
}

}  // namespace

double game_arg_f64(const std::vector<Value>& args, std::size_t i, double def) {
    return lenient_arg_number(args, i, def, game_trim);
}

float game_arg_f32(const std::vector<Value>& args, std::size_t i, float def) {
    return static_cast<float>(game_arg_f64(args, i, def));
}

std::string game_arg_text(const std::vector<Value>& args, std::size_t i) { return lenient_arg_text(args, i); }

std::uint64_t game_index(double v) {
    if (!(v > 0)) return 0;
    if (v >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(v);
}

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
