// Image built-ins: images held by handle in the interpreter's image table,
// made, loaded, inspected, changed, saved, drawn into the canvas, rasterised
// from SVG text and fetched in the background.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "builtins/gfx/canvas_args.h"
#include "builtins/gfx/graphics_state.h"
#include "builtins/core/std_output.h"
#include "gfx/image.h"
#include "gfx/image_jobs.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {
namespace {

gfx::ImageTable& images_of(Interpreter& in) { return graphics(in).images; }

// A handle argument: truncated to i64; missing counts as -1.
Result<int64_t> builtins_image_handle_arg(const Args& args, size_t i) {
    if (args.size() <= i) return int64_t{-1};
    auto v = value_as_number(args[i]);
    if (!v) return v.take_flow();
    return i64(v.value());
}

// A size: clamped to 1..4294967295, then truncated; NaN gives 1.
uint64_t size_of(double v) {
    if (std::isnan(v)) return 1;
    // Clamping first matters, because casting a negative or too large double to an unsigned type
    // is undefined.
    return static_cast<uint64_t>(std::clamp(v, 1.0, 4294967295.0));
}

// Converts a script number to a colour byte: 300 gives 255, -5 gives 0, 12.9 is cut to 12 and NaN
// counts as 0.
uint8_t channel_of(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

std::string slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

Value number(double d) { return Value::number(d); }

gfx::Image* valid_image(Interpreter& in, int64_t h) { return images_of(in).get(h); }

// Shared by the four pixel readers. An unknown handle or a position outside the image answers 0,
// so a script cannot tell that case from a channel that really is 0.
BuiltinResult pixel_channel(Interpreter& in, Args& args, int channel) {
    auto h = builtins_image_handle_arg(args, 0);
    if (!h) return h.take_flow();
    auto xy = read_numbers<2>(args, {0, 0}, 1);
    if (!xy) return xy.take_flow();
    const gfx::Image* im = valid_image(in, h.value());
    const int64_t x = i64(xy.value()[0]), y = i64(xy.value()[1]);
    if (!im || x < 0 || y < 0 || x >= int64_t{im->width} || y >= int64_t{im->height}) return number(0);
    // Four bytes per pixel, row after row: in an image 10 wide, x = 3, y = 2 and channel 1 give
    // (20 + 3) * 4 + 1 = 93. The size test below covers a buffer shorter than its dimensions
    // claim.
    const size_t at = (static_cast<size_t>(y) * im->width + static_cast<size_t>(x)) * 4 + channel;
    return number(at < im->rgba.size() ? im->rgba[at] : 0);
}

}  // namespace

BuiltinResult builtin_image_new(Interpreter& in, Args& args) {
    auto v = read_numbers<2>(args, {1, 1});
    if (!v) return v.take_flow();
    auto im = gfx::image_blank(size_of(v.value()[0]), size_of(v.value()[1]));
    if (!im) return number(-1);  // beyond the largest image
    return number(static_cast<double>(images_of(in).push(std::move(*im))));
}

BuiltinResult builtin_image_load(Interpreter& in, Args& args) {
    const std::string path = slashed(arg_text(args, 0));
    gfx::ImageResult r = gfx::load_image_file(path);
    if (!r.image && in.base_dir) {
        // Only a file that is there can do better than the first attempt;
        // otherwise its reason stands (a damaged or unreadable file must
        // not be reported as missing).
        const std::filesystem::path again = std::filesystem::path(*in.base_dir) / path;
        std::error_code ec;
        // The overload with an error code is used so that a failing lookup counts as "not there"
        // instead of throwing.
        if (std::filesystem::exists(again, ec)) r = gfx::load_image_file(again.string());
    }
    if (!r.image) {
        // The path shown is the script's own with its slashes converted, not the one joined to the
        // base directory.
        stderr_write("image_load failed (" + path + "): " + r.error + "\n");
        return number(-1);
    }
    return number(static_cast<double>(images_of(in).push(std::move(*r.image))));
}

BuiltinResult builtin_image_replace(Interpreter& in, Args& args) {
    auto h = builtins_image_handle_arg(args, 0);
    if (!h) return h.take_flow();
    const std::string path = slashed(arg_text(args, 1));
    gfx::Image* im = valid_image(in, h.value());
    if (!im) return number(-1);
    gfx::ImageResult r = gfx::load_image_file(path);
    // The old picture is overwritten only after the new one has loaded, so a failed load leaves it
    // intact. The handle keeps its number, and code holding it sees the new picture.
    if (!r.image) return number(-1);
    *im = std::move(*r.image);
    return number(1);
}

BuiltinResult builtin_image_svg(Interpreter& in, Args& args) {
    const std::string svg = arg_text(args, 0);
    auto v = read_numbers<2>(args, {0, 0}, 1);
    if (!v) return v.take_flow();
    // Unlike size_of, this lets 0 through, which is also the default for a side not given, and
    // hands it to the rasteriser. NaN becomes 0 as well.
    auto side = [](double d) { return std::isnan(d) ? uint64_t{0} : static_cast<uint64_t>(std::clamp(d, 0.0, 4294967295.0)); };
    gfx::ImageResult r = gfx::svg_rasterize(svg, side(v.value()[0]), side(v.value()[1]));
    if (!r.image) return number(-1);
    return number(static_cast<double>(images_of(in).push(std::move(*r.image))));
}

BuiltinResult builtin_image_tint(Interpreter& in, Args& args) {
    auto h = builtins_image_handle_arg(args, 0);
    if (!h) return h.take_flow();
    auto c = arg_number(args, 1, 0);
    if (!c) return c.take_flow();
    const gfx::Image* im = valid_image(in, h.value());
    if (!im || im->empty()) return number(-1);
    // The mask keeps the low 24 bits, so 0xFF112233 tints with 0x112233. The result is a new image
    // with its own handle; the source is not changed.
    gfx::Image tinted = gfx::image_tinted(*im, u32(c.value()) & 0xFFFFFF);
    return number(static_cast<double>(images_of(in).push(std::move(tinted))));
}

BuiltinResult builtin_image_resized(Interpreter& in, Args& args) {
    auto h = builtins_image_handle_arg(args, 0);
    if (!h) return h.take_flow();
    auto v = read_numbers<2>(args, {1, 1}, 1);
    if (!v) return v.take_flow();
    const gfx::Image* im = valid_image(in, h.value());
    if (!im || im->empty()) return number(-1);
    // A second limit on top of size_of: sides are at least 1 and at most kMaxResizeSide, so an
    // oversized request is reduced instead of refused.
    auto side = [](uint64_t s) { return static_cast<uint32_t>(std::min<uint64_t>(s, gfx::kMaxResizeSide)); };
    gfx::Image out = gfx::image_resized(*im, side(size_of(v.value()[0])), side(size_of(v.value()[1])));
    if (out.empty()) return number(-1);
    return number(static_cast<double>(images_of(in).push(std::move(out))));
}

BuiltinResult builtin_image_width(Interpreter& in, Args& args) {
    auto h = builtins_image_handle_arg(args, 0);
    if (!h) return h.take_flow();
    const gfx::Image* im = valid_image(in, h.value());
    // An unknown handle answers 0 here and in image_height, not the -1 used by the calls that make
    // images.
    return number(im ? im->width : 0);
}

BuiltinResult builtin_image_height(Interpreter& in, Args& args) {
    auto h = builtins_image_handle_arg(args, 0);
    if (!h) return h.take_flow();
    const gfx::Image* im = valid_image(in, h.value());
    return number(im ? im->height : 0);
}

// The channel number is the byte's offset within a pixel: red 0, green 1, blue 2, alpha 3.
BuiltinResult builtin_image_pixel_r(Interpreter& in, Args& args) { return pixel_channel(in, args, 0); }
BuiltinResult builtin_image_pixel_g(Interpreter& in, Args& args) { return pixel_channel(in, args, 1); }
BuiltinResult builtin_image_pixel_b(Interpreter& in, Args& args) { return pixel_channel(in, args, 2); }
BuiltinResult builtin_image_pixel_a(Interpreter& in, Args& args) { return pixel_channel(in, args, 3); }

BuiltinResult builtin_image_set_pixel(Interpreter& in, Args& args) {
    auto h = builtins_image_handle_arg(args, 0);
    if (!h) return h.take_flow();
    // Alpha defaults to 255, so a script that gives only red, green and blue writes an opaque
    // pixel.
    auto v = read_numbers<6>(args, {0, 0, 0, 0, 0, 255}, 1);
    if (!v) return v.take_flow();
    const auto& a = v.value();
    gfx::Image* im = valid_image(in, h.value());
    const int64_t x = i64(a[0]), y = i64(a[1]);
    if (!im || x < 0 || y < 0 || x >= int64_t{im->width} || y >= int64_t{im->height}) return Value::unit();
    const size_t at = (static_cast<size_t>(y) * im->width + static_cast<size_t>(x)) * 4;
    // Checks the last of the four bytes before the first is written, so a pixel is stored whole or
    // not at all.
    if (at + 3 >= im->rgba.size()) return Value::unit();
    for (int k = 0; k < 4; ++k) im->rgba[at + k] = channel_of(a[2 + k]);
    return Value::unit();
}

BuiltinResult builtin_image_free(Interpreter& in, Args& args) {
    auto h = builtins_image_handle_arg(args, 0);
    if (!h) return h.take_flow();
    // The slot is emptied, not removed, so the other handles keep their numbers. Freeing an
    // unknown handle does nothing.
    if (gfx::Image* im = valid_image(in, h.value())) *im = gfx::Image{};
    return Value::unit();
}

BuiltinResult builtin_image_save(Interpreter& in, Args& args) {
    auto h = builtins_image_handle_arg(args, 0);
    if (!h) return h.take_flow();
    // The path is used exactly as written: no slash conversion and no base directory, unlike
    // image_load.
    const std::string path = arg_text(args, 1);
    const gfx::Image* im = valid_image(in, h.value());
    if (!im) return number(-1);
    return number(gfx::save_image(*im, path) ? 1 : -1);
}

BuiltinResult builtin_image_draw(Interpreter& in, Args& args) {
    auto h = builtins_image_handle_arg(args, 0);
    if (!h) return h.take_flow();
    auto v = read_numbers<4>(args, {0, 0, 0, 0}, 1);
    if (!v) return v.take_flow();
    std::optional<gfx::ImageClip> clip;
    // The clip takes arguments 5 to 8 and applies only when all four are there; with fewer it is
    // ignored and no error is raised.
    if (args.size() >= 9) {
        auto c = read_numbers<4>(args, {0, 0, 0, 0}, 5);
        if (!c) return c.take_flow();
        const int64_t cx = i32(c.value()[0]), cy = i32(c.value()[1]);
        const int64_t cw = i32(c.value()[2]), ch = i32(c.value()[3]);
        auto sat = [](int64_t s) { return std::clamp<int64_t>(s, INT32_MIN, INT32_MAX); };
        // The clip is stored as edges, not as a size. The sums are made in 64 bits and then
        // limited: 2147483000 + 1000 would overflow 32 bits and becomes 2147483647 instead.
        clip = gfx::ImageClip{cx, cy, sat(cx + cw), sat(cy + ch)};
    }
    uint32_t alpha = 255;
    if (args.size() >= 10) {
        auto a = arg_number(args, 9, 1);
        if (!a) return a.take_flow();
        const double k = std::isnan(a.value()) ? 0.0 : std::clamp(a.value(), 0.0, 1.0);
        // Opacity 0..1 becomes 0..255 by rounding, so 0.5 gives 127.5 and then 128. Without a
        // tenth argument the image is drawn at the full 255.
        alpha = static_cast<uint32_t>(std::round(k * 255.0));
    }
    const auto& a = v.value();
    // Negative sizes are raised to 0, so they cannot stand for a mirrored image.
    const int32_t w = i32(std::max(a[2], 0.0)), hh = i32(std::max(a[3], 0.0));
    GraphicsState& g = graphics(in);
    const gfx::Image* im = g.images.get(h.value());
    if (!im) return Value::unit();
    gfx::draw_image(g.ctx.canvas.view(), *im, i32(a[0]), i32(a[1]), w, hh, clip, alpha);
    return Value::unit();
}

BuiltinResult builtin_image_fetch(Interpreter&, Args& args) {
    // Answers the number of the background job, which the script then passes to image_job.
    return number(static_cast<double>(gfx::image_fetch_start(arg_text(args, 0))));
}

BuiltinResult builtin_image_job(Interpreter& in, Args& args) {
    if (args.empty()) return number(-1);
    auto v = value_as_number(args[0]);
    if (!v) return v.take_flow();
    // The negated test turns away NaN as well as negative numbers, including the -1 of a failed
    // call, before the conversion to an unsigned job number.
    if (!(v.value() >= 0)) return number(-1);
    // Polling is given the calling interpreter's image table, which starting the fetch did not
    // need.
    return number(static_cast<double>(gfx::image_job_poll(u64(v.value()), images_of(in))));
}

BuiltinResult builtin_image_fetch_cancel(Interpreter&, Args&) {
    // No job number is read, so a script cannot cancel one fetch and keep the others.
    gfx::image_fetch_cancel_all();
    return Value::unit();
}

}  // namespace tovu::runtime
