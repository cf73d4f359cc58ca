// The interpreter and JIT back end linked into this build, and the devices
// its built-ins run on.
#include <cstdio>
#include <mutex>

#include "app/driver.h"
#include "app/jit_bridge.h"
#include "app/live_devices.h"
#include "app/window_devices.h"
#include "builtins/install.h"
#include "lang/parser.h"
#include "mir/pass_manager.h"
#include "platform/environment.h"
#include "platform/headless_window.h"
#include "runtime/runner.h"
#include "runtime/sandbox.h"

namespace tovu::app {

namespace {

// Items the loader resolves beyond the file itself.
bool imports_modules(const lang::Program& items) {
    for (const auto& item : items)
        if (item.kind() == lang::Item::Use || item.kind() == lang::Item::Mod) return true;
    return false;
}

}  // namespace

void install_builtins() {
    static std::once_flag once;
    std::call_once(once, [] {
        // SDL, or the headless facility when TOVU_HEADLESS asks for it.
        builtins::Devices devices;
        devices.window_system = [] { return make_window_system(); };
        devices.gamepad_library = [] { return make_gamepad_library(); };
        devices.audio_host = [] { return make_audio_host(); };
        devices.midi_host = [] { return make_midi_host(); };
        devices.headless = platform::headless_requested();
        builtins::install(std::move(devices));
    });
}

ProgramRunner default_program_runner() {
    install_builtins();
    return [](lang::Program items, const ModuleFolder& module_folder) -> std::optional<RuntimeFailure> {
        std::optional<std::string> dir;
        if (module_folder) {
            dir = module_folder->string();
            runtime::set_program_folder(*module_folder);
        }
        auto out = runtime::run_program_in_new_interpreter(std::move(items), dir);
        if (!out.error) return std::nullopt;
        return RuntimeFailure{std::move(*out.error), std::move(out.trace)};
    };
}

JitBackend default_jit_backend() {
    // Without the main file's own items the interpreter behind the compiled
    // code would load the merged list; run_compiled then treats both alike.
    return [](const lang::Program& program, std::uint8_t opt_level,
              const ModuleFolder& module_folder) -> std::optional<lang::CompileError> {
        return run_compiled(program, program, opt_level, module_folder, platform::process_environment());
    };
}

JitRoad default_jit_road(const platform::Environment& env) {
    return [&env](std::uint8_t opt_level, std::string_view source, const ModuleFolder& module_folder,
                  lang::Program* parsed) -> std::optional<lang::CompileError> {
        // TOVU_JIT=0 sends every program to the interpreter road.
        if (auto off = env.get("TOVU_JIT"); off && *off == "0")
            return lang::CompileError{lang::CompileError::Kind::Codegen, "the JIT road is turned off"};
        // TOVU_JIT_LEVEL picks the optimiser's level (0, no passes, unless set).
        if (auto level = env.get("TOVU_JIT_LEVEL")) opt_level = mir::parse_opt_level(level->c_str());
        std::optional<lang::CompileError> err;
        if (parsed && !imports_modules(*parsed)) {
            // Nothing to merge: the program is its own items (duplicates
            // are declined before anything else is done).
            err = run_compiled(*parsed, *parsed, opt_level, module_folder, env, parsed);
        } else {
            lang::ParseResult original = parsed ? lang::ParseResult{} : lang::tokenize_and_parse(source);
            const lang::Program& items = parsed ? *parsed : original.items;
            err = run_jit(opt_level, source, module_folder,
                          [&](const lang::Program& merged, std::uint8_t level, const ModuleFolder& folder) {
                              return run_compiled(merged, items, level, folder, env);
                          });
        }
        // With the trace on, say why a program went to the interpreter.
        if (err && err->kind == lang::CompileError::Kind::Codegen) {
            if (auto trace = env.get("TOVU_JIT_TRACE"); trace && *trace != "0")
                std::fprintf(stderr, "jit: declined: %s\n", err->message.c_str());
        }
        return err;
    };
}

}  // namespace tovu::app
