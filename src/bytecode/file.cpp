/*
 * Flattens a compiled program into one byte vector and writes it to disk. bytecode_write_program
 * compiles and serializes first and only then touches the path, so the write gets the complete
 * contents at once. The put_ helpers append to the vector they are given, so the order of the
 * calls is the file's layout.
 */
#include "bytecode/file.h"

#include <bit>
#include <cerrno>
#include <cstring>

#include "bytecode/compile.h"
#include "platform/atomic_file.h"

namespace tovu::bytecode {

namespace {

constexpr char kMagic[6] = {'T', 'O', 'V', 'U', 'B', 'C'};

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Takes 64 bits so that a size can be passed directly, and keeps the low 32.
void put_u32(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
void put_text(std::vector<std::uint8_t>& out, const std::string& s) {
    put_u32(out, s.size());
    out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

std::vector<std::uint8_t> bytecode_serialize(const BytecodeProgram& program) {
    std::vector<std::uint8_t> out(kMagic, kMagic + 6);
    put_u32(out, program.functions.size());
    for (const auto& f : program.functions) {
        put_text(out, f.name);
        put_u16(out, f.arity);
        put_u16(out, f.locals);
        put_u32(out, f.code.size());
        out.insert(out.end(), f.code.begin(), f.code.end());
        put_u32(out, f.numbers.size());
        for (double d : f.numbers) {
            // The bits are copied unchanged, so -0 and NaN survive. 1.0 becomes six zero bytes,
            // then 0xF0, 0x3F.
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
            for (int k = 0; k < 8; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
        }
        put_u32(out, f.strings.size());
        for (const auto& s : f.strings) put_text(out, s);
    }
    return out;
}

std::optional<std::string> bytecode_write_program(const mir::MirProgram& program, const std::string& path) {
    const std::vector<std::uint8_t> bytes = bytecode_serialize(bytecode_compile(program));
    // The result is 0 on success and otherwise an error number that strerror puts into words.
    if (int err = platform::write_file_atomic(path, bytes); err != 0)
        return "cannot write " + path + ": " + std::strerror(err);
    return std::nullopt;
}

}  // namespace tovu::bytecode
