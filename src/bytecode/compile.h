// MIR to bytecode. Compilation never fails: every MIR construct has a
// fixed translation, and what the instruction set has no form for becomes
// a push of nil (or, for an operator without an opcode, the byte 0, which
// the machine reports as an unknown opcode when it reaches it).
//
// Slots: parameters take 0 .. n - 1 and the declared locals follow; any
// other local, the result local 0 among them, gets the next free slot when
// a statement first stores into it. A local read before it has a slot is
// read from slot 0.
//
// Every operand is 16 bits wide; a pool index, slot, function index,
// count or jump target beyond 65535 keeps its low 16 bits.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "bytecode/program.h"
#include "mir/mir.h"

namespace tovu::bytecode {

// A function being compiled: its record, the slot of every MIR local that
// has one so far, and the next free slot.
struct FunctionUnderConstruction {
    BytecodeFunction out;
    std::unordered_map<mir::LocalId, std::uint16_t> slots;
    std::size_t next_slot = 0;
};

BytecodeProgram bytecode_compile(const mir::MirProgram& program);

// Appends the instructions that push one operand: constants of the kinds
// the machine has (integer, float, text, bool) as pushes, other constants
// as nil, a local as a load of its slot.
void bytecode_emit_operand(const mir::MirOperand& operand, FunctionUnderConstruction& f);

}  // namespace tovu::bytecode
