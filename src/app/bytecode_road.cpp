/*
 * Takes a lowered program through checks, bytecode compilation and a trip through the file form,
 * then runs it on the stack machine. The stages up to the read-back can decline with a Codegen
 * error, and they finish before the interpreter is created, so the caller can still run the
 * program another way. After that a failure is a Mir error, which ends the run.
 */
#include "app/bytecode_road.h"

#include <cstdio>
#include <set>

#include "app/bytecode_machine.h"
#include "app/closure_values.h"
#include "bytecode/compile.h"
#include "bytecode/file.h"
#include "jit/checks.h"
#include "runtime/loader.h"
#include "runtime/stack_guard.h"

namespace tovu::app {

namespace {

lang::CompileError decline(std::string why) { return lang::CompileError{lang::CompileError::Kind::Codegen, std::move(why)}; }

}  // namespace

std::optional<lang::CompileError> run_bytecode(const mir::MirProgram& program, const lang::Program& original,
                                               const ModuleFolder& module_folder, bool trace) {
    // The machine keeps the compiled code's meaning, so it declines what the
    // native code declines.
    std::set<std::string> all;
    for (const auto& f : program.functions) all.insert(f.name);
    if (!program.find("__main__")) return decline("no top-level code");
    if (auto why = jit::check_program(program, all).decline) return decline(*why);
    auto compiled = bytecode::bytecode_compile(program);
    if (auto* e = std::get_if<bytecode::CompileFailure>(&compiled)) return decline("bytecode: " + e->message);
    const std::vector<std::uint8_t> file = bytecode::bytecode_serialize(std::get<bytecode::BytecodeProgram>(compiled));
    // The machine gets the program read back here, not the one just compiled, so bytes the reader
    // refuses end in a decline.
    auto read = bytecode::bytecode_read(file);
    if (auto* e = std::get_if<bytecode::ReadFailure>(&read)) return decline(e->message);
    if (trace) std::fprintf(stderr, "jit: bytecode %zu bytes\n", file.size());

    BytecodeMachine machine;
    machine.load(std::move(std::get<bytecode::BytecodeProgram>(read)));
    std::optional<lang::CompileError> result;
    // The guard is declared after the table and so destroyed first: the current pointer never
    // outlasts the table it points to.
    const ClosureTable closures(program);
    const CurrentClosures current(&closures);
    runtime::run_with_stack(runtime::kProgramStackBytes, [&] {
        auto in = runtime::interp_new();
        if (module_folder) in->base_dir = module_folder->string();
        if (auto err = runtime::interp_load_program(*in, original)) {
            std::vector<std::string> t;
            // Without a saved trace the error carries an empty list.
            if (in->error_trace) t = *in->error_trace;
            result = lang::CompileError{lang::CompileError::Kind::Mir, *err, std::move(t)};
            return;
        }
        if (auto failed = machine.run(*in))
            result = lang::CompileError{lang::CompileError::Kind::Mir, failed->message, std::move(failed->trace)};
    });
    return result;
}

}  // namespace tovu::app
