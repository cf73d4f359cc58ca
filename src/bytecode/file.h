// The bytecode file: "TOVUBC", a u32 function count, then per function its
// name (u32 length, UTF-8), arity and locals (u16), code (u32 length, bytes),
// numbers (u32 count, binary64 each) and strings (u32 count, each a u32
// length and UTF-8). Little-endian, no padding, version or checksum; the
// entry is found again by name when the file is read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <optional>
#include <variant>
#include <vector>

#include "bytecode/program.h"
#include "mir/mir.h"

namespace tovu::bytecode {

std::vector<std::uint8_t> bytecode_serialize(const BytecodeProgram& program);

// Compiles and writes the file in one replacing write. The error text names
// what failed (compilation, or the write with the system's reason).
std::optional<std::string> bytecode_write_program(const mir::MirProgram& program, const std::string& path);

struct ReadFailure {
    std::string message;
};

// Reads a stored program, checking every count and length against the bytes
// that remain, the UTF-8 of names and texts, that every instruction lies
// inside its code with known opcode, that jumps land on instruction starts,
// and that pool, slot and function indexes exist.
std::variant<BytecodeProgram, ReadFailure> bytecode_read(std::span<const std::uint8_t> bytes);

}  // namespace tovu::bytecode
