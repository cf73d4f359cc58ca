/*
 * Draws text on the canvas and shortens a text to a given width. Drawing lays the glyphs out,
 * finds their pixel box and takes one of two routes: plain text wholly inside the clip is filled
 * straight on the canvas, while clipped or crisp text is filled on a scratch copy of the box and
 * brought back pixel by pixel. Fitting only measures and leaves the canvas alone. Both use the
 * font table of the shared graphics state.
 */
#include "builtins/gfx/px_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "builtins/gfx/graphics_state.h"
#include "font/font_table.h"
#include "gfx/contour.h"
#include "gfx/px_draw.h"
#include "runtime/args.h"
#include "runtime/display.h"
#include "runtime/interpreter.h"
#include "text/utf8.h"

namespace tovu::runtime {
namespace {

double px_text_num(const std::vector<Value>& a, std::size_t i, double def = 0) {
    if (i >= a.size()) return def;
    const Value& v = a[i];
    if (v.is_number()) return v.as_number();
    if (v.kind() == Value::Bool) return v.as_bool() ? 1.0 : 0.0;
    double d = 0;
    if (v.is_str() && parse_decimal(v.as_str(), d)) return d;
    return def;
}

std::string text_of(const std::vector<Value>& a, std::size_t i) { return i < a.size() ? value_to_string(a[i]) : ""; }

// The font of an index argument (truncated, NaN 0), or -1 when none.
int64_t font_index(GraphicsState& g, double v) {
    // The clamp keeps the cast within int64 range, and NaN is tested first because clamp would
    // pass it on. Truncation makes -0.5 name font 0.
    const int64_t h = std::isnan(v) ? 0 : static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18));
    return g.fonts.valid(h) ? h : -1;
}

std::vector<gfx::Contour> contours_of(const font::LaidOutGlyph& g, float dx, float dy) {
    std::vector<gfx::Contour> out;
    for (const auto& l : g) {
        gfx::Contour c;
        c.reserve(l.size());
        for (const font::Point& p : l) c.push_back({p.x + dx, p.y + dy});
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace

void px_text(Interpreter& in, const std::vector<Value>& args) {
    GraphicsState& g = graphics(in);
    const int64_t f = font_index(g, px_text_num(args, 0));
    const float x = static_cast<float>(px_text_num(args, 1)), y = static_cast<float>(px_text_num(args, 2));
    const float size = static_cast<float>(px_text_num(args, 3));
    const uint32_t colour = gfx::px_colour(px_text_num(args, 4), g.px_theme);
    const std::string text = text_of(args, 5);
    const bool crisp = px_text_num(args, 6, 0) > 0;
    // Written as !(size > 0) so that a NaN size is turned away too.
    if (f < 0 || !(size > 0) || text.empty()) return;
    gfx::Canvas& canvas = g.ctx.canvas;
    const gfx::ClipRect clip = gfx::px_effective_clip(canvas, g.px_clip);
    // Skips the layout for text outside the clip, taking 1.3 sizes below y as its reach: y 10 and
    // size 20 end at 36, so a clip starting at row 37 rejects it.
    if (y > static_cast<float>(clip.y1) || x > static_cast<float>(clip.x1) ||
        static_cast<float>(clip.y0) > y + 1.3f * size)
        return;
    const auto glyphs = font::font_draw_text(g.fonts, static_cast<std::size_t>(f), x, y, size, text);
    float lx = std::numeric_limits<float>::infinity(), ly = lx, hx = -lx, hy = -lx;
    bool any = false;
    for (const auto& gl : glyphs)
        for (const auto& l : gl)
            for (const font::Point& p : l) {
                any = true;
                lx = std::min(lx, p.x);
                ly = std::min(ly, p.y);
                hx = std::max(hx, p.x);
                hy = std::max(hy, p.y);
            }
    if (!any) return;
    // The box gets 2 spare pixels on each side and is cut to the canvas: an lx of 10.4 gives 8.
    // The sums are 64-bit, so a saturated coordinate cannot overflow.
    const int64_t bx0 = std::max<int64_t>(0, gfx::sat_i32(std::floor(lx)) - int64_t{2});
    const int64_t by0 = std::max<int64_t>(0, gfx::sat_i32(std::floor(ly)) - int64_t{2});
    const int64_t bx1 = std::min<int64_t>(static_cast<int64_t>(canvas.width), gfx::sat_i32(std::ceil(hx)) + int64_t{2});
    const int64_t by1 = std::min<int64_t>(static_cast<int64_t>(canvas.height), gfx::sat_i32(std::ceil(hy)) + int64_t{2});
    if (bx0 >= bx1 || by0 >= by1 || bx0 >= clip.x1 || bx1 <= clip.x0 || by0 >= clip.y1 || by1 <= clip.y0) return;
    const bool inside = bx0 >= clip.x0 && by0 >= clip.y0 && bx1 <= clip.x1 && by1 <= clip.y1;
    if (inside && !crisp) {
        const gfx::PixelWindow w = canvas.view();
        for (const auto& gl : glyphs) gfx::fill_contours(w, colour, false, contours_of(gl, 0, 0));
        return;
    }
    const std::size_t bw = static_cast<std::size_t>(bx1 - bx0), bh = static_cast<std::size_t>(by1 - by0);
    // The scratch copy starts from the canvas pixels so that glyph edges blend with the real
    // background.
    std::vector<uint32_t> tmp(bw * bh);
    for (std::size_t r = 0; r < bh; ++r)
        std::copy_n(canvas.pixels.begin() + static_cast<std::ptrdiff_t>((by0 + r) * canvas.width + bx0), bw,
                    tmp.begin() + static_cast<std::ptrdiff_t>(r * bw));
    const gfx::PixelWindow tw{tmp.data(), tmp.size(), bw, bh};
    for (const auto& gl : glyphs)
        gfx::fill_contours(tw, colour, false, contours_of(gl, -static_cast<float>(bx0), -static_cast<float>(by0)));
    const int64_t cx0 = std::max<int64_t>(bx0, clip.x0), cx1 = std::min<int64_t>(bx1, clip.x1);
    const int64_t cy0 = std::max<int64_t>(by0, clip.y0), cy1 = std::min<int64_t>(by1, clip.y1);
    for (int64_t py = cy0; py < cy1; ++py)
        for (int64_t px = cx0; px < cx1; ++px) {
            uint32_t& o = canvas.pixels[static_cast<std::size_t>(py) * canvas.width + static_cast<std::size_t>(px)];
            const uint32_t t = tmp[static_cast<std::size_t>(py - by0) * bw + static_cast<std::size_t>(px - bx0)];
            if (!crisp) {
                o = t;
                continue;
            }
            // Coverage is recovered from how far the fill moved each channel from the old value
            // towards the text colour: 0 to 100 with a target of 200 is 0.5. Channels closer than
            // 24 are skipped, as rounding would weigh too much in the quotient; the largest of the
            // rest counts.
            float a = 0;
            for (int s : {16, 8, 0}) {
                const float C = static_cast<float>((colour >> s) & 0xFF), O = static_cast<float>((o >> s) & 0xFF),
                            T = static_cast<float>((t >> s) & 0xFF);
                if (std::fabs(C - O) < 24) continue;
                a = std::max(a, std::clamp((T - O) / (C - O), 0.0f, 1.0f));
            }
            // Steepens the edge: coverage up to 0.25 vanishes, 0.75 and above is solid, and 0.5
            // stays 0.5, which gives k = 128.
            const float a2 = std::clamp((a - 0.25f) * 2.0f, 0.0f, 1.0f);
            const uint32_t k = static_cast<uint32_t>(256.0f * a2);
            if (k == 0) continue;
            if (k >= 256) {
                o = colour;
                continue;
            }
            // The two weights add up to 256, so after the shift by 8 a channel stays within 0 to
            // 255 and cannot spill into its neighbour.
            auto mix = [&](int s) { return ((((colour >> s) & 0xFF) * k + ((o >> s) & 0xFF) * (256 - k)) >> 8) << s; };
            o = mix(16) | mix(8) | mix(0);
        }
}

std::string px_fit(Interpreter& in, const std::vector<Value>& args) {
    GraphicsState& g = graphics(in);
    const int64_t f = font_index(g, px_text_num(args, 0));
    const float size = static_cast<float>(px_text_num(args, 1));
    const float max_w = static_cast<float>(px_text_num(args, 2));
    std::string text = text_of(args, 3);
    // Without a valid font nothing can be measured, so the text comes back whole.
    if (f < 0) return text;
    const std::size_t font = static_cast<std::size_t>(f);
    if (font::font_text_width(g.fonts, font, text, size) <= max_w) return text;
    std::vector<std::size_t> ends;  // byte offset after each character
    for (std::size_t i = 0; i < text.size();) {
        // Decoding moves i past one character, so a cut at a recorded offset never splits a
        // multi-byte one.
        text::utf8_decode(text, i);
        ends.push_back(i);
    }
    // Goes from the longest cut to the shortest, so the first that fits keeps the most text. At
    // least one character stays before the dots; when even that is too wide, the result is empty.
    for (std::size_t n = ends.size(); n >= 1; --n) {
        std::string cand = text.substr(0, ends[n - 1]) + "..";
        if (font::font_text_width(g.fonts, font, cand, size) <= max_w) return cand;
    }
    return "";
}

}  // namespace tovu::runtime
