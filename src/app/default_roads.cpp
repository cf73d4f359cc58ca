// The interpreter and JIT back end linked into this build.
#include "app/driver.h"
#include "runtime/runner.h"

namespace tovu::app {

ProgramRunner default_program_runner() {
    return [](lang::Program items, const ModuleFolder& module_folder) -> std::optional<RuntimeFailure> {
        std::optional<std::string> dir;
        if (module_folder) dir = module_folder->string();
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
