// The workstation family: the st_ store, the pixel canvas (px_), and the
// command frame for daw_, fs_ and dlg_ names.
#include <exception>
#include <new>
#include <string>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_crash_log.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_store.h"
#include "builtins/daw/daw_live.h"
#include "builtins/families.h"
#include "builtins/gfx/graphics_state.h"
#include "builtins/gfx/px_family.h"
#include "platform/clock.h"
#include "platform/headless_window.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

std::string tovu_stack(const Interpreter& in, std::string_view name) {
    std::string out;
    for (auto it = in.call_stack.rbegin(); it != in.call_stack.rend(); ++it) {
        out += "  at ";
        out += *it;
        out += '\n';
    }
    out += "  in ";
    out += name;
    return out;
}

// A command that fails unexpectedly is stopped here: the failure is logged,
// the program gets a runtime error, and the workstation stays usable (every
// lock a command holds is released as the failure leaves it).
FamilyAnswer command_failed(const Interpreter& in, std::string_view name, std::string_view what) {
    const std::string text = std::string(name) + ": " + std::string(what);
    append_crash_record(text, tovu_stack(in, name));
    return BuiltinResult(Flow::runtime(text));
}

// What moves a workstation without an audio device on: the window's frame
// clock when a window was opened (a headless window's frames then set the
// pace, so scripted runs play back the same every time), else the system
// clock; a headless run without a window has nothing to keep time by.
platform::Clock* null_clock_source(Interpreter& in) {
    if (!daw_live_without_stream(*in.daw)) return nullptr;
    if (in.graphics && in.graphics->system) return &in.graphics->system->clock();
    if (platform::headless_requested()) return nullptr;
    return &platform::system_clock();
}

}  // namespace

FamilyAnswer daw_builtin(Interpreter& in, std::string_view name, const std::vector<Value>& args) {
    if (name.size() <= 2) return std::nullopt;
    if (name.starts_with("st_")) return store_builtin(in, name, args);
    if (name.starts_with("px_")) return px_builtin(in, name, args);
    const bool ours = name.size() == 3 ? name == "fs_"
                                       : name.starts_with("daw_") || name.starts_with("fs_") || name.starts_with("dlg_");
    if (!ours) return std::nullopt;
    try {
        DawArgs converted = collect_display_strings(args);
        if (!in.daw) in.daw = daw_state_new();
        if (platform::Clock* clock = null_clock_source(in)) daw_live_null_clock_step(*in.daw, *clock);
        std::optional<DawReply> reply = daw_prefix_gate(*in.daw, name, converted);
        if (!reply) return std::nullopt;
        if (reply->error) return BuiltinResult(Flow::runtime(std::move(*reply->error)));
        return BuiltinResult(value_from_daw_value(std::move(reply->value)));
    } catch (const std::bad_alloc&) {
        return command_failed(in, name, "out of memory");
    } catch (const std::exception& e) {
        return command_failed(in, name, e.what());
    } catch (...) {
        return command_failed(in, name, "unknown failure");
    }
}

}  // namespace tovu::runtime
