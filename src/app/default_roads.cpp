// The interpreter and JIT back end linked into this build, and the devices
// its built-ins run on.
#include <mutex>

#include "app/driver.h"
#include "builtins/install.h"
#include "platform_sdl/select.h"
#include "runtime/runner.h"
#include "runtime/sandbox.h"

namespace tovu::app {

void install_builtins() {
    static std::once_flag once;
    std::call_once(once, [] {
        // SDL, or the headless facility when TOVU_HEADLESS asks for it.
        builtins::Devices devices;
        devices.window_system = [] { return platform::make_window_system(); };
        devices.gamepad_library = [] { return platform::make_gamepad_library(); };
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
        auto out = runtime::run_program_in_new_interpreter(items, dir);
        if (!out.error) return std::nullopt;
        return RuntimeFailure{std::move(*out.error), std::move(out.trace)};
    };
}

JitBackend default_jit_backend() {
    return [](const lang::Program&, std::uint8_t, const ModuleFolder&) -> std::optional<lang::CompileError> {
        return lang::CompileError{lang::CompileError::Kind::Codegen, "the JIT is not available in this build"};
    };
}

}  // namespace tovu::app
