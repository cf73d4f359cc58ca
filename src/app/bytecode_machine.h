// The bytecode stack machine. It runs a BytecodeProgram with the
// interpreter's values and meaning: operators through the interpreter's own
// (equality with tolerance, text ordering, numbers read from texts),
// indexing with its errors, and every built-in, global and call by name
// through the interpreter that loaded the program's items. Failures carry
// the trace the interpreter road would show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bytecode/program.h"
#include "runtime/interpreter.h"

namespace tovu::app {

struct MachineFailure {
    std::string message;
    std::vector<std::string> trace;
};

// Deepest nesting of bytecode calls, as in the interpreter.
inline constexpr std::size_t kMaxMachineDepth = 100000;

class BytecodeMachine {
public:
    // Installs a program, replacing one loaded before.
    void load(bytecode::BytecodeProgram program) { program_ = std::move(program); }
    // Runs the entry function with no arguments; nothing on success.
    std::optional<MachineFailure> run(runtime::Interpreter& in);
    // The entry's result after a successful run (unit when none).
    const runtime::Value& result() const { return result_; }

private:
    std::optional<bytecode::BytecodeProgram> program_;
    runtime::Value result_;
};

}  // namespace tovu::app
