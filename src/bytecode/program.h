// The stack bytecode: a second, small back end for MIR programs. A program
// is a list of functions, each with its code and constant pools, that the
// stack machine (bytecode/machine.h) runs and the writer (bytecode/file.h)
// stores. The start-up road uses none of them.
//
// Instructions are one opcode byte followed by little-endian operands; jump
// targets are byte offsets from the start of the function's code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovu::bytecode {

enum class Opcode : std::uint8_t {
    PushInt = 1,      // i64
    PushNumber = 2,   // u16 index into numbers
    PushString = 3,   // u16 index into strings
    PushBool = 4,     // u8, 0 false
    PushNil = 5,
    Pop = 6,
    LoadLocal = 7,    // u16 slot
    StoreLocal = 8,   // u16 slot
    Add = 9, Sub = 10, Mul = 11, Div = 12, Rem = 13,
    Eq = 14, Ne = 15, Lt = 16, Le = 17, Gt = 18, Ge = 19,
    And = 20, Or = 21,
    Not = 22, Neg = 23,
    Call = 24,         // u16 function index
    CallBuiltin = 25,  // u16 index into strings (the name), u16 argument count
    Return = 26,
    Jump = 27,         // u16 offset
    JumpIfFalse = 28,  // u16 offset
    MakeList = 29,     // u16 element count
    Index = 30,
    Halt = 255,
};

// Bytes of operands after the opcode; -1 for a byte that is no opcode.
int operand_bytes(std::uint8_t opcode);

struct BytecodeFunction {
    std::string name;
    std::vector<std::uint8_t> code;
    std::vector<double> numbers;
    std::vector<std::string> strings;
    std::uint16_t locals = 0;  // slots of a frame, parameters included
    std::uint16_t arity = 0;   // parameters: slots 0 .. arity - 1

    bool operator==(const BytecodeFunction&) const = default;
};

struct BytecodeProgram {
    std::vector<BytecodeFunction> functions;
    std::size_t entry = 0;
};

// The entry: the last function named "start", "__main__" or "เริ่ม", else 0.
std::size_t entry_index(const std::vector<BytecodeFunction>& functions);

// The built-in name of a call through a value ([args..., callee] on the
// stack); the machine knows no built-in of that name.
inline constexpr const char* kIndirectCall = "__indirect";

}  // namespace tovu::bytecode
