// The driver: runs one program's source text, choosing between the JIT road
// (compile to native code and run) and the interpreter road (tree-walking
// evaluator), and turns every failure into one report text.
//
// Both roads are reached through hooks (`Roads`) so that tests can inject
// outcomes and so that the JIT and the interpreter plug in without the
// driver knowing their types:
//
//  * `ProgramRunner` is the interpreter: it receives the parsed items of the
//    main file (its `use` items unresolved: the runner loads modules itself)
//    and the module folder that `use` paths resolve against. It returns
//    nullopt when the program ran to its end, or a `RuntimeFailure`: the
//    English message and the call-name stack saved at the first runtime
//    error (outermost call first; empty when none was saved).
//  * `JitBackend` compiles a merged program (imports resolved, duplicates
//    removed) from the entry symbol "__main__" and runs it. It returns
//    nullopt on success or a CompileError: `Mir` for failures that end the
//    run (also a runtime error inside compiled code), `Codegen` (and the
//    other kinds) to decline, which sends the program to the interpreter.
//  * `JitRoad` is the whole JIT road (parse with imports, then the back
//    end); `run_jit` with a back end is the normal one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/ast.h"
#include "lang/compile_error.h"

namespace tovu::platform {
class Environment;
class Terminal;
}  // namespace tovu::platform

namespace tovu::app {

using ModuleFolder = std::optional<std::filesystem::path>;
using FileName = std::optional<std::string>;

// Success, or the failure text the process logs before it exits with 1.
struct DriverResult {
    std::optional<std::string> failure;
    bool ok() const { return !failure.has_value(); }
    static DriverResult success() { return {}; }
    static DriverResult fail(std::string text) { return DriverResult{std::move(text)}; }
};

struct RuntimeFailure {
    std::string message;
    std::vector<std::string> trace;
};

using ProgramRunner = std::function<std::optional<RuntimeFailure>(lang::Program items, const ModuleFolder& module_folder)>;

using JitBackend = std::function<std::optional<lang::CompileError>(
    const lang::Program& program, std::uint8_t opt_level, const ModuleFolder& module_folder)>;

// `parsed` is the source's own items when the driver has parsed it (else
// null); the road may take them only once it no longer declines, since a
// declined program runs on the interpreter from these same items.
using JitRoad = std::function<std::optional<lang::CompileError>(
    std::uint8_t opt_level, std::string_view source, const ModuleFolder& module_folder, lang::Program* parsed)>;

struct Roads {
    JitRoad jit;
    ProgramRunner run_program;
    const platform::Environment* env = nullptr;    // nullptr: the process environment
    const platform::Terminal* terminal = nullptr;  // nullptr: the process terminal
};

// The interpreter and JIT back end linked into this build. Until they
// exist, the back end declines (Codegen) and the runner fails with
// "the interpreter is not available in this build".
ProgramRunner default_program_runner();
JitBackend default_jit_backend();
// The JIT road of this build over the given environment (TOVU_JIT,
// TOVU_JIT_MAXSTMTS, TOVU_JIT_FREE, TOVU_JIT_TRACE).
JitRoad default_jit_road(const platform::Environment& env);
// Chooses the window facility and gamepad library (SDL, or the headless ones
// under TOVU_HEADLESS) and installs the built-in library with them; the
// first call does it, later calls do nothing. default_program_runner calls it.
void install_builtins();
// The JIT road over default_jit_backend(), the default runner, the process
// environment and terminal.
Roads default_roads();

// Parses once to find an entry binding. With one, the JIT road runs first:
// a Parse error becomes a parse report, a Mir error the bare message, any
// other kind falls back to the interpreter road. Without one, the
// interpreter road runs directly.
DriverResult run_source(std::string_view source, const ModuleFolder& module_folder, const FileName& file_name,
                        const Roads& roads);
DriverResult run_source(std::string_view source, const ModuleFolder& module_folder, const FileName& file_name);

// The JIT road: parses `source` with its imports (relative to the module
// folder, or "." without one) and hands the merged program to `backend`.
std::optional<lang::CompileError> run_jit(std::uint8_t opt_level, std::string_view source,
                                          const ModuleFolder& module_folder, const JitBackend& backend);

// The interpreter road: parse report on a parse error, runtime report when
// the runner fails.
DriverResult run_interpreted(std::string_view source, const ModuleFolder& module_folder, const FileName& file_name,
                             const Roads& roads);
DriverResult run_interpreted(std::string_view source, const ModuleFolder& module_folder, const FileName& file_name);
DriverResult run_interpreted_plain(std::string_view source);
// The interpreter road for a source already parsed without error.
DriverResult run_parsed(lang::Program items, const ModuleFolder& module_folder, const FileName& file_name,
                        const Roads& roads);
DriverResult run_interpreted_with_dir(std::string_view source, const ModuleFolder& module_folder);

}  // namespace tovu::app
