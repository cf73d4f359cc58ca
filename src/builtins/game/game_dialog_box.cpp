// The typewriter dialog box built-ins: the box of the interpreter (kept in
// its game state), its palette, and drawing through the UI's dialog panel
// on the pixel canvas.
#include <array>
#include <cmath>

#include "builtins/gfx/graphics_state.h"
#include "game/game_state.h"
#include "platform/number_cast.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"
#include "ui/dialog_box.h"

namespace tovu::runtime {

game::GameState& game_state_of(Interpreter& in);

namespace {

// Every number argument read up front, so a wrong type fails before any change.
template <std::size_t N>
Result<std::array<double, N>> dialog_numbers(const Args& args, std::size_t from, const double (&defs)[N]) {
    // Fills the slots in order and returns at the first argument that fails; a missing one takes
    // its entry in `defs`.
    std::array<double, N> out{};
    for (std::size_t k = 0; k < N; ++k) {
        auto n = arg_number(args, from + k, defs[k]);
        if (!n) return n.take_flow();
        out[k] = n.value();
    }
    return out;
}

// Gives null when there is no game state or no box, so callers must test it. A finished box is
// still returned, and callers that care look at `done` themselves. The pointer aims into the
// stored box: do not keep it across dialog_show or dialog_close.
game::DialogBox* live_box(Interpreter& in) {
    if (!in.game || !in.game->dialog) return nullptr;
    return &*in.game->dialog;
}

}  // namespace

// The number in slot 1 is read before the text in slot 0, so a wrong type leaves the current box
// in place. Otherwise the new box replaces it, finished or not.
BuiltinResult builtin_dialog_show(Interpreter& in, Args& args) {
    auto n = dialog_numbers(args, 1, {32.0});
    if (!n) return n.take_flow();
    game_state_of(in).dialog = game::dialog_show(arg_text(args, 0), static_cast<float>(n.value()[0]));
    return Value::unit();
}

// The argument is checked even when there is no box, in which case the step itself does nothing.
BuiltinResult builtin_dialog_step(Interpreter& in, Args& args) {
    auto n = dialog_numbers(args, 0, {0.016});
    if (!n) return n.take_flow();
    if (game::DialogBox* b = live_box(in)) b->step(static_cast<float>(n.value()[0]));
    return Value::unit();
}

BuiltinResult builtin_dialog_advance(Interpreter& in, Args&) {
    if (game::DialogBox* b = live_box(in)) b->advance();
    return Value::unit();
}

// A finished box stays stored until it is closed or replaced, so its presence alone does not make
// it active.
BuiltinResult builtin_dialog_active(Interpreter& in, Args&) {
    const game::DialogBox* b = live_box(in);
    return Value::boolean(b != nullptr && !b->done);
}

BuiltinResult builtin_dialog_typing(Interpreter& in, Args&) {
    const game::DialogBox* b = live_box(in);
    return Value::boolean(b != nullptr && !b->done && b->typing());
}

BuiltinResult builtin_dialog_close(Interpreter& in, Args&) {
    if (in.game) in.game->dialog.reset();
    return Value::unit();
}

// The palette belongs to the interpreter rather than to the box, so colours outlive dialog_close
// and may be set before dialog_show.
BuiltinResult builtin_dialog_color(Interpreter& in, Args& args) {
    auto n = dialog_numbers(args, 0, {0.0, 255.0, 255.0, 255.0});
    if (!n) return n.take_flow();
    const auto& v = n.value();
    // The style is clamped while the channels below are masked: style 7 becomes 3, but a channel
    // of 300 wraps to 44.
    const std::uint32_t style = std::min<std::uint32_t>(platform::saturate_u32(v[0]), 3);
    const std::uint32_t r = platform::saturate_u32(v[1]) & 0xFF, g = platform::saturate_u32(v[2]) & 0xFF,
                        b = platform::saturate_u32(v[3]) & 0xFF;
    in.dialog_colors[style] = r << 16 | g << 8 | b;
    return Value::unit();
}

BuiltinResult builtin_dialog_draw(Interpreter& in, Args& args) {
    auto n = dialog_numbers(args, 0, {40.0, 0.0, 720.0, 150.0, -1.0});
    if (!n) return n.take_flow();
    const game::DialogBox* box = live_box(in);
    if (box == nullptr || box->done) return Value::unit();
    const auto& v = n.value();
    const bool typing = box->typing();
    std::vector<ui::DialogSegment> segments;
    for (game::DialogRun& r : box->visible_runs()) segments.push_back({std::move(r.text), r.style, r.new_line});
    GraphicsState& gs = graphics(in);
    // NaN is turned into font 0 before the integer conversion. A number the font set rejects
    // leaves `loaded` empty, and the stroke painter is used.
    const std::int64_t font = std::isnan(v[4]) ? 0 : platform::saturate_i64(v[4]);
    ui::StrokeDialogPainter stroke;
    // Declared at function level so that the painter reference below stays valid through the draw
    // call.
    std::optional<ui::FontDialogPainter> loaded;
    if (gs.fonts.valid(font)) loaded.emplace(gs.fonts, static_cast<std::size_t>(font), gs.ctx.anti_alias);
    ui::DialogTextPainter& painter = loaded ? static_cast<ui::DialogTextPainter&>(*loaded) : stroke;
    ui::draw_dialog_box(gs.ctx.canvas.view(), static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                        static_cast<float>(v[3]), segments, typing, in.dialog_colors, now_unix_secs() - in.start_time,
                        painter);
    return Value::unit();
}

}  // namespace tovu::runtime
