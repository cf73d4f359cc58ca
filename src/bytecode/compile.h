// MIR to bytecode. Every slot of a frame is allocated up front (parameters,
// declared locals, then the result) so each starts as unit; what the
// bytecode cannot express (an operator without an opcode, a store into a
// list or field, an operand count beyond 16 bits, a call whose argument
// count differs from the callee's arity) is an error, never silent code.
#pragma once

#include <string>
#include <variant>

#include "bytecode/program.h"
#include "mir/mir.h"

namespace tovu::bytecode {

struct CompileFailure {
    std::string message;
};

std::variant<BytecodeProgram, CompileFailure> bytecode_compile(const mir::MirProgram& program);

}  // namespace tovu::bytecode
