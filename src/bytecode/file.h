// The bytecode file: "TOVUBC", a u32 function count, then per function its
// name (u32 length, UTF-8), arity and locals (u16), code (u32 length, bytes),
// numbers (u32 count, binary64 each) and strings (u32 count, each a u32
// length and UTF-8). Little-endian, no padding, version or checksum, and
// no entry index; nothing in the system reads the file back.
#pragma once

#include <cstdint>
#include <string>
#include <optional>
#include <vector>

#include "bytecode/program.h"
#include "mir/mir.h"

namespace tovu::bytecode {

std::vector<std::uint8_t> bytecode_serialize(const BytecodeProgram& program);

// Compiles and writes the file in one replacing write; the error text names
// the path and the system's reason.
std::optional<std::string> bytecode_write_program(const mir::MirProgram& program, const std::string& path);

}  // namespace tovu::bytecode
