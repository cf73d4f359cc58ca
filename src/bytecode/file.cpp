#include "bytecode/file.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <set>

#include "bytecode/compile.h"
#include "platform/atomic_file.h"
#include "text/utf8.h"

namespace tovu::bytecode {

namespace {

constexpr char kMagic[6] = {'T', 'O', 'V', 'U', 'B', 'C'};

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
void put_text(std::vector<std::uint8_t>& out, const std::string& s) {
    put_u32(out, s.size());
    out.insert(out.end(), s.begin(), s.end());
}

// A cursor that refuses to read past the end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
    std::size_t remaining() const { return b_.size() - pos_; }
    bool take(std::size_t n, const std::uint8_t*& p) {
        if (n > remaining()) return false;
        p = b_.data() + pos_;
        pos_ += n;
        return true;
    }
    bool u16(std::uint16_t& v) {
        const std::uint8_t* p;
        if (!take(2, p)) return false;
        v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        return true;
    }
    bool u32(std::uint32_t& v) {
        const std::uint8_t* p;
        if (!take(4, p)) return false;
        v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(p[k]) << (8 * k);
        return true;
    }

private:
    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
};

std::uint16_t code_u16(const std::vector<std::uint8_t>& code, std::size_t at) {
    return static_cast<std::uint16_t>(code[at] | (code[at + 1] << 8));
}

// Instruction bounds, operand indexes and jump targets of one function.
std::optional<std::string> check_code(const BytecodeFunction& f, std::size_t function_count) {
    const auto& code = f.code;
    std::set<std::size_t> starts;
    std::vector<std::size_t> jumps;
    std::size_t at = 0;
    while (at < code.size()) {
        starts.insert(at);
        const std::uint8_t op = code[at];
        const int n = operand_bytes(op);
        if (n < 0) return "unknown opcode " + std::to_string(op) + " at " + std::to_string(at);
        if (static_cast<std::size_t>(n) > code.size() - at - 1)
            return "instruction at " + std::to_string(at) + " runs past the end of the code";
        const std::size_t a = at + 1;
        switch (static_cast<Opcode>(op)) {
            case Opcode::PushNumber:
                if (code_u16(code, a) >= f.numbers.size()) return "number index out of range at " + std::to_string(at);
                break;
            case Opcode::PushString:
            case Opcode::CallBuiltin:
                if (code_u16(code, a) >= f.strings.size()) return "string index out of range at " + std::to_string(at);
                break;
            case Opcode::LoadLocal:
            case Opcode::StoreLocal:
                if (code_u16(code, a) >= f.locals) return "slot out of range at " + std::to_string(at);
                break;
            case Opcode::Call:
                if (code_u16(code, a) >= function_count) return "function index out of range at " + std::to_string(at);
                break;
            case Opcode::Jump:
            case Opcode::JumpIfFalse: jumps.push_back(code_u16(code, a)); break;
            default: break;
        }
        at = a + static_cast<std::size_t>(n);
    }
    for (std::size_t j : jumps)
        if (!starts.count(j)) return "jump to " + std::to_string(j) + " is not an instruction start";
    return std::nullopt;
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
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
            for (int k = 0; k < 8; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
        }
        put_u32(out, f.strings.size());
        for (const auto& s : f.strings) put_text(out, s);
    }
    return out;
}

std::optional<std::string> bytecode_write_program(const mir::MirProgram& program, const std::string& path) {
    auto compiled = bytecode_compile(program);
    if (auto* e = std::get_if<CompileFailure>(&compiled)) return "cannot compile to bytecode: " + e->message;
    const std::vector<std::uint8_t> bytes = bytecode_serialize(std::get<BytecodeProgram>(compiled));
    if (int err = platform::write_file_atomic(path, bytes); err != 0)
        return "cannot write " + path + ": " + std::strerror(err);
    return std::nullopt;
}

std::variant<BytecodeProgram, ReadFailure> bytecode_read(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    auto fail = [](std::string why) { return ReadFailure{"bad bytecode file: " + std::move(why)}; };
    const std::uint8_t* p = nullptr;
    if (!r.take(6, p) || std::memcmp(p, kMagic, 6) != 0) return fail("it does not start with TOVUBC");
    std::uint32_t count = 0;
    if (!r.u32(count)) return fail("the function count is cut off");
    // Each function takes at least 20 bytes, so a count larger than the
    // bytes allow is refused before anything is reserved.
    if (count > r.remaining() / 20) return fail("function count " + std::to_string(count) + " exceeds the file");
    if (count > 65536) return fail("more than 65536 functions");
    BytecodeProgram out;
    out.functions.reserve(count);
    auto text = [&](std::string& s, const char* what) -> std::optional<ReadFailure> {
        std::uint32_t n = 0;
        if (!r.u32(n)) return fail(std::string(what) + " length is cut off");
        if (!r.take(n, p)) return fail(std::string(what) + " length " + std::to_string(n) + " exceeds the file");
        s.assign(reinterpret_cast<const char*>(p), n);
        if (!text::utf8_valid(s)) return fail(std::string(what) + " is not UTF-8");
        return std::nullopt;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        BytecodeFunction f;
        const std::string where = "function " + std::to_string(i);
        if (auto e = text(f.name, "name")) return *e;
        if (!r.u16(f.arity) || !r.u16(f.locals)) return fail(where + ": arity or locals cut off");
        if (f.arity > f.locals && !(f.locals == 0 && f.arity == 0))
            return fail(where + ": " + std::to_string(f.arity) + " parameters but " + std::to_string(f.locals) + " slots");
        std::uint32_t n = 0;
        if (!r.u32(n)) return fail(where + ": code length cut off");
        if (!r.take(n, p)) return fail(where + ": code length " + std::to_string(n) + " exceeds the file");
        f.code.assign(p, p + n);
        if (!r.u32(n)) return fail(where + ": number count cut off");
        if (n > r.remaining() / 8) return fail(where + ": number count " + std::to_string(n) + " exceeds the file");
        f.numbers.reserve(n);
        for (std::uint32_t k = 0; k < n; ++k) {
            r.take(8, p);
            std::uint64_t bits = 0;
            for (int b = 0; b < 8; ++b) bits |= static_cast<std::uint64_t>(p[b]) << (8 * b);
            f.numbers.push_back(std::bit_cast<double>(bits));
        }
        if (!r.u32(n)) return fail(where + ": string count cut off");
        if (n > r.remaining() / 4) return fail(where + ": string count " + std::to_string(n) + " exceeds the file");
        f.strings.resize(n);
        for (std::uint32_t k = 0; k < n; ++k)
            if (auto e = text(f.strings[k], "string")) return *e;
        out.functions.push_back(std::move(f));
    }
    if (r.remaining() != 0) return fail(std::to_string(r.remaining()) + " bytes after the last function");
    for (std::size_t i = 0; i < out.functions.size(); ++i)
        if (auto why = check_code(out.functions[i], out.functions.size()))
            return fail(out.functions[i].name + ": " + *why);
    out.entry = entry_index(out.functions);
    return out;
}

}  // namespace tovu::bytecode
