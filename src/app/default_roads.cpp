// The interpreter and JIT back end linked into this build.
#include "app/driver.h"

namespace tovu::app {

ProgramRunner default_program_runner() {
    return [](lang::Program, const ModuleFolder&) -> std::optional<RuntimeFailure> {
        return RuntimeFailure{"the interpreter is not available in this build", {}};
    };
}

JitBackend default_jit_backend() {
    return [](const lang::Program&, std::uint8_t, const ModuleFolder&) -> std::optional<lang::CompileError> {
        return lang::CompileError{lang::CompileError::Kind::Codegen, "the JIT is not available in this build"};
    };
}

}  // namespace tovu::app
