// SVG recording built-ins: a vector drawing kept beside the canvas, element
// by element, written out by svg_end; and QR codes as SVG text.
#include "builtins/gfx/canvas_args.h"
#include "builtins/gfx/graphics_state.h"
#include "gfx/svg_record.h"
#include "runtime/builtin_fns.h"

namespace tovu::runtime {
namespace {

// Holds a value only while a drawing is being recorded: svg_begin fills it and a successful
// svg_end empties it. It is returned by reference, so callers change the stored recording itself.
std::optional<gfx::SvgRecording>& svg_of(Interpreter& in) { return graphics(in).svg; }

// Without a recording the element is dropped silently, so a script may call the shape built-ins
// outside svg_begin and svg_end without getting an error.
void append(Interpreter& in, std::string element) {
    if (auto& rec = svg_of(in)) rec->elements.push_back(std::move(element));
}

}  // namespace

BuiltinResult builtin_svg_begin(Interpreter& in, Args& args) {
    std::string path = arg_text(args, 0, "output.svg");
    // Reading starts at index 1 because the path takes index 0, so width is argument 1 and height
    // argument 2.
    auto v = read_numbers<2>(args, {800, 600}, 1);
    if (!v) return v.take_flow();
    // Assignment replaces any recording still in progress, and its elements are lost unless
    // svg_end wrote them first.
    svg_of(in) = gfx::svg_begin(std::move(path), v.value()[0], v.value()[1]);
    return Value::unit();
}

BuiltinResult builtin_svg_rect(Interpreter& in, Args& args) {
    auto v = read_numbers<4>(args, {0, 0, 10, 10});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    // The numbers are converted before the recording is looked at, so a bad argument is reported
    // even when nothing is being recorded.
    append(in, gfx::svg_rect_element(a[0], a[1], a[2], a[3], arg_text(args, 4, "#ffffff")));
    return Value::unit();
}

BuiltinResult builtin_svg_circle(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {0, 0, 5});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    append(in, gfx::svg_circle_element(a[0], a[1], a[2], arg_text(args, 3, "#ffffff")));
    return Value::unit();
}

BuiltinResult builtin_svg_line(Interpreter& in, Args& args) {
    auto v = read_numbers<4>(args, {0, 0, 0, 0});
    if (!v) return v.take_flow();
    const std::string stroke = arg_text(args, 4, "#ffffff");
    // The stroke width follows the colour, so it is read on its own at index 5 instead of with the
    // four coordinates.
    auto w = arg_number(args, 5, 1);
    if (!w) return w.take_flow();
    const auto& a = v.value();
    append(in, gfx::svg_line_element(a[0], a[1], a[2], a[3], stroke, w.value()));
    return Value::unit();
}

BuiltinResult builtin_svg_polyline(Interpreter& in, Args& args) {
    // The points arrive as one text and are handed on as they stand; nothing is parsed or checked
    // here.
    const std::string points = arg_text(args, 0);
    const std::string stroke = arg_text(args, 1, "#ffffff");
    auto w = arg_number(args, 2, 1);
    if (!w) return w.take_flow();
    append(in, gfx::svg_polyline_element(points, stroke, w.value()));
    return Value::unit();
}

BuiltinResult builtin_svg_text(Interpreter& in, Args& args) {
    auto v = read_numbers<2>(args, {0, 0});
    if (!v) return v.take_flow();
    const std::string text = arg_text(args, 2);
    const std::string fill = arg_text(args, 3, "#ffffff");
    auto size = arg_number(args, 4, 12);
    if (!size) return size.take_flow();
    append(in, gfx::svg_text_element(v.value()[0], v.value()[1], text, fill, size.value()));
    return Value::unit();
}

BuiltinResult builtin_svg_end(Interpreter& in, Args&) {
    auto& rec = svg_of(in);
    if (!rec) return Value::unit();
    // An empty string means the write succeeded. On failure the function returns before the reset,
    // so the elements are kept and svg_end can be called again.
    const std::string err = gfx::svg_write(*rec);
    if (!err.empty()) return Flow::runtime("svg_end: " + err);
    rec.reset();
    return Value::unit();
}

BuiltinResult builtin_qr_svg(Interpreter&, Args& args) { return Value::str(gfx::qr_svg(arg_text(args, 0))); }

}  // namespace tovu::runtime
