// The easing built-ins: tween_ease interpolates along one of the UI
// library's 21 curves, ease evaluates one of the 13 curves of the tween set.
#include "builtins/gfx/canvas_args.h"
#include "runtime/builtin_fns.h"
#include "ui/easing.h"

namespace tovu::runtime {

BuiltinResult builtin_tween_ease(Interpreter&, Args& args) {
    auto v = read_numbers<3>(args, {0, 0, 0});
    if (!v) return v.take_flow();
    const float a = f32(v.value()[0]), b = f32(v.value()[1]), t = f32(v.value()[2]);
    const ui::EaseFunction f = ui::parse_ease(arg_text(args, 3, "linear"));
    return Value::number(static_cast<double>(a + (b - a) * ui::ease_eval(f, t)));
}

BuiltinResult builtin_ease(Interpreter&, Args& args) {
    auto t = arg_number(args, 1, 0);
    if (!t) return t.take_flow();
    const ui::Easing e = ui::parse_easing(arg_text(args, 0, "ease"));
    return Value::number(static_cast<double>(ui::easing_eval(e, f32(t.value()))));
}

}  // namespace tovu::runtime
