// The pixel-canvas family: the drawing primitives of the workstation's
// screens. No member raises an error: missing or unreadable numbers are 0
// (or the member's default), and everything is clipped to the family's clip
// rectangle and the canvas.
#include "builtins/gfx/px_family.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "builtins/families.h"
#include "builtins/gfx/graphics_state.h"
#include "builtins/gfx/px_text.h"
#include "gfx/pixel_canvas.h"
#include "gfx/px_draw.h"
#include "runtime/args.h"
#include "runtime/display.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {
namespace {

// A number of a list or argument: Number as it is, Bool 0 or 1, Str parsed
// as a decimal number; nullopt for anything else.
std::optional<double> as_f64(const Value& v) {
    if (v.is_number()) return v.as_number();
    if (v.kind() == Value::Bool) return v.as_bool() ? 1.0 : 0.0;
    if (v.is_str()) {
        double d = 0;
        // Text that does not parse falls through to nullopt, so the caller's default applies
        // instead of 0.
        if (parse_decimal(v.as_str(), d)) return d;
    }
    return std::nullopt;
}

// Reads arguments without raising an error. It keeps a reference to the argument vector, so it
// must not outlive the call that made it.
struct PxArgs {
    const std::vector<Value>& a;
    // A missing index and an unreadable value both give `def`: with a default of 1, true reads as
    // 1, "2.5" as 2.5 and a list as 1.
    double num(std::size_t i, double def = 0) const {
        if (i >= a.size()) return def;
        return as_f64(a[i]).value_or(def);
    }
    // Number elements of a list argument; other elements read as 0.
    std::vector<double> numbers(std::size_t i) const {
        std::vector<double> out;
        if (i >= a.size() || !a[i].is_list()) return out;
        // Unlike num(), this neither parses strings nor converts Bool. The 0 put in for such an
        // element keeps the later ones at their index, which matters when several lists are read
        // side by side.
        for (const Value& v : a[i].as_list().items()) out.push_back(v.is_number() ? v.as_number() : 0.0);
        return out;
    }
};

// The drawing state for one call. Clip and colour are worked out from the shared state when asked
// for, so they follow the latest px_clip and px_theme.
struct Px {
    GraphicsState& g;
    gfx::Canvas& canvas() { return g.ctx.canvas; }
    gfx::ClipRect clip() { return gfx::px_effective_clip(g.ctx.canvas, g.px_clip); }
    uint32_t colour(double n) { return gfx::px_colour(n, g.px_theme); }
};

BuiltinResult unit() { return Value::unit(); }

// Every member of the family: the one list of its names, which the dispatch
// below answers one by one.
constexpr std::string_view kPxNames[] = {
    "px_bars",  "px_clip",  "px_color",         "px_disc",      "px_dots",      "px_fit",  "px_flat",
    "px_hatch", "px_hline", "px_line",          "px_lines",     "px_notes",     "px_outline", "px_rect",
    "px_ring",  "px_rrect", "px_rrect_outline", "px_snap_load", "px_snap_save", "px_text", "px_theme",
    "px_unclip", "px_vline",
};

bool is_px_name(std::string_view name) {
    return std::find(std::begin(kPxNames), std::end(kPxNames), name) != std::end(kPxNames);
}

}  // namespace

std::vector<std::string_view> px_family_names() { return {std::begin(kPxNames), std::end(kPxNames)}; }

FamilyAnswer px_builtin(Interpreter& in, std::string_view name, const std::vector<Value>& args) {
    // The bounds are the lengths of the shortest and longest member, px_fit (6) and
    // px_rrect_outline (16); a new name outside them needs them widened. A declined name returns
    // here, before graphics() would build the state.
    if (name.size() < 6 || name.size() > 16 || !name.starts_with("px_") || !is_px_name(name)) return std::nullopt;
    const std::string_view n = name.substr(3);
    const PxArgs a{args};
    Px px{graphics(in)};
    if (n == "clip") {
        // The rectangle stays in the interpreter's state for later calls until px_unclip drops it.
        px.g.px_clip = gfx::px_clip_from(a.num(0), a.num(1), a.num(2), a.num(3));
        return unit();
    }
    if (n == "unclip") {
        px.g.px_clip.reset();
        return unit();
    }
    if (n == "theme") {
        // NaN and 0.5 itself count as off.
        px.g.px_theme = a.num(0) > 0.5;
        return unit();
    }
    if (n == "color") {
        // The colour is resolved with the present theme and stored as the result, so a later
        // px_theme does not change it.
        px.g.ctx.colour = px.colour(a.num(0));
        return unit();
    }
    if (n == "flat") {
        // These settings belong to the shared context, so they stay cleared after this call until
        // something sets them again.
        gfx::PostPassSettings& post = px.g.ctx.post;
        post.bands.clear();
        post.outline_thickness = 0;
        post.occlusion_strength = 0;
        post.bloom_strength = 0;
        post.smoothing = 0;
        return unit();
    }
    if (n == "rect" || n == "hline" || n == "vline") {
        const double x = a.num(0), y = a.num(1);
        double w = 0, h = 0;
        // Index of the colour argument: 4 for a rect, after x, y, w and h, but 3 for hline and
        // vline, which take one length and have the other side fixed at 1. The number after the
        // colour defaults to 1.
        std::size_t ci = 4;
        if (n == "rect") {
            w = a.num(2);
            h = a.num(3);
        } else {
            (n == "hline" ? w : h) = a.num(2);
            (n == "hline" ? h : w) = 1;
            ci = 3;
        }
        gfx::px_rect(px.canvas(), px.clip(), x, y, w, h, px.colour(a.num(ci)), static_cast<float>(a.num(ci + 1, 1)));
        return unit();
    }
    if (n == "outline") {
        gfx::px_outline(px.canvas(), px.clip(), a.num(0), a.num(1), a.num(2), a.num(3), px.colour(a.num(4)),
                        static_cast<float>(a.num(5, 1)));
        return unit();
    }
    if (n == "line") {
        gfx::px_line(px.canvas(), px.clip(), a.num(0), a.num(1), a.num(2), a.num(3), px.colour(a.num(4)),
                     static_cast<float>(a.num(5, 1)));
        return unit();
    }
    if (n == "disc" || n == "ring") {
        gfx::px_disc(px.canvas(), px.clip(), a.num(0), a.num(1), a.num(2), px.colour(a.num(3)),
                     static_cast<float>(a.num(4, 1)), n == "ring");
        return unit();
    }
    if (n == "rrect" || n == "rrect_outline") {
        gfx::px_rrect(px.canvas(), px.clip(), a.num(0), a.num(1), a.num(2), a.num(3), a.num(4), px.colour(a.num(5)),
                      static_cast<float>(a.num(6, 1)), n == "rrect_outline");
        return unit();
    }
    if (n == "hatch") {
        gfx::px_hatch(px.canvas(), px.clip(), a.num(0), a.num(1), a.num(2), a.num(3), px.colour(a.num(4)), a.num(5),
                      a.num(6), a.num(7, 1));
        return unit();
    }
    if (n == "text") {
        px_text(in, args);
        return unit();
    }
    if (n == "fit") return BuiltinResult(Value::str(px_fit(in, args)));
    if (n == "dots") {
        gfx::PxDotsStyle st{a.num(4), px.colour(a.num(5)), px.colour(a.num(6)), px.colour(a.num(7))};
        gfx::px_dots(px.canvas(), px.clip(), a.numbers(0), a.numbers(1), a.numbers(2), a.numbers(3), st);
        return unit();
    }
    if (n == "lines") {
        // Style arguments are interleaved with the lists: 0 to 4 and 7 are lists, 5 and 8 colours,
        // 6 a plain number.
        gfx::PxLinesStyle st{px.colour(a.num(5)), px.colour(a.num(8)), static_cast<float>(a.num(6))};
        gfx::px_lines(px.canvas(), px.clip(), a.numbers(0), a.numbers(1), a.numbers(2), a.numbers(3), a.numbers(4),
                      a.numbers(7), st);
        return unit();
    }
    if (n == "bars") {
        if (args.size() > 4 && args[4].is_list()) {
            std::vector<std::optional<double>> values;
            // A non-number becomes nullopt and not 0, so px_bars can tell a gap from a zero value.
            for (const Value& v : args[4].as_list().items())
                values.push_back(v.is_number() ? std::optional<double>(v.as_number()) : std::nullopt);
            gfx::px_bars(px.canvas(), px.clip(), a.num(0), a.num(1), a.num(2), a.num(3), values, px.colour(a.num(5)),
                         a.num(6, 1));
        }
        return unit();
    }
    if (n == "notes") {
        if (!args.empty() && args[0].is_list()) {
            const std::vector<Value>& items = args[0].as_list().items();
            const uint64_t max_count = static_cast<uint64_t>(gfx::sat_usize(a.num(1)));
            // Seven list items make one note and an incomplete tail is dropped: 20 items with a
            // limit of 5 give min(2, 5) = 2 notes. Taking the smaller number also keeps the
            // reserve below within what the list can fill.
            const uint64_t count = std::min<uint64_t>(items.size() / 7, max_count);
            std::vector<gfx::PxNote> notes;
            notes.reserve(static_cast<std::size_t>(count));
            auto item = [&](std::size_t i) { return items[i].is_number() ? items[i].as_number() : 0.0; };
            for (std::size_t j = 0; j < count; ++j) {
                gfx::PxNote note{item(j * 7), item(j * 7 + 1), item(j * 7 + 2), std::nullopt};
                // Only the first four of the seven items are read. A velocity that is no number
                // stays unset, while the other three fall back to 0.
                if (items[j * 7 + 3].is_number()) note.velocity = items[j * 7 + 3].as_number();
                notes.push_back(note);
            }
            gfx::PxRollView v{a.num(2),  a.num(3),  a.num(4),  a.num(5),  a.num(6),
                              a.num(7),  a.num(8),  a.num(9),  a.num(10), a.num(11),
                              px.colour(a.num(12)), px.colour(a.num(13))};
            gfx::px_notes(px.canvas(), px.clip(), notes, v);
        }
        return unit();
    }
    if (n == "snap_save") {
        gfx::snapshot_save(px.canvas());
        return unit();
    }
    if (n == "snap_load") return BuiltinResult(Value::number(gfx::snapshot_load(px.canvas()) ? 1 : 0));
    // Reached only if a name is in kPxNames but has no branch above, so the two must be extended
    // together.
    return std::nullopt;
}

}  // namespace tovu::runtime
