#include "bytecode/compile.h"

#include <cstring>
#include <unordered_map>

namespace tovu::bytecode {

namespace {

constexpr std::size_t kU16 = 0xFFFF;

struct Failure {
    std::string message;
};

class FunctionCompiler {
public:
    FunctionCompiler(const mir::MirProgram& program, const std::unordered_map<std::string, std::size_t>& index,
                     const mir::MirFunction& f)
        : program_(program), index_(index), f_(f) {}

    BytecodeFunction compile() {
        out_.name = f_.name;
        const std::size_t n = f_.local_count();  // result slot included
        if (n > kU16) fail("more than 65535 locals");
        if (f_.param_count > kU16) fail("more than 65535 parameters");
        out_.arity = static_cast<std::uint16_t>(f_.param_count);
        out_.locals = static_cast<std::uint16_t>(n);
        std::vector<std::size_t> starts(f_.blocks.size(), 0);
        for (mir::BlockId b = 0; b < f_.blocks.size(); ++b) {
            starts[b] = out_.code.size();
            const mir::MirBlock& blk = f_.blocks[b];
            for (const auto& s : blk.statements) statement(s);
            if (!blk.terminator) fail("block " + std::to_string(b) + " has no terminator");
            terminator(*blk.terminator);
        }
        for (auto [at, block] : patches_) {
            if (block >= starts.size()) fail("jump to a missing block");
            const std::size_t target = starts[block];
            if (target > kU16) fail("jump target beyond 65535 bytes of code");
            out_.code[at] = static_cast<std::uint8_t>(target & 0xFF);
            out_.code[at + 1] = static_cast<std::uint8_t>(target >> 8);
        }
        return std::move(out_);
    }

private:
    [[noreturn]] void fail(const std::string& why) { throw Failure{f_.name + ": " + why}; }

    void byte(std::uint8_t b) { out_.code.push_back(b); }
    void u16(std::size_t v, const char* what) {
        if (v > kU16) fail(std::string("more than 65535 ") + what);
        byte(static_cast<std::uint8_t>(v & 0xFF));
        byte(static_cast<std::uint8_t>(v >> 8));
    }
    void op(Opcode o) { byte(static_cast<std::uint8_t>(o)); }

    // Parameters take slots 0..n-1, declared locals follow, the result slot
    // comes last.
    std::size_t slot(mir::LocalId l) {
        if (l >= f_.local_count()) fail("local _" + std::to_string(l) + " is not declared");
        if (l == 0) return f_.local_count() - 1;
        return l - 1;
    }

    void push_string(const std::string& s) {
        out_.strings.push_back(s);
        op(Opcode::PushString);
        u16(out_.strings.size() - 1, "strings");
    }

    void operand(const mir::MirOperand& o) {
        switch (o.tag) {
            case mir::MirConstant::Int: {
                op(Opcode::PushInt);
                std::uint64_t v = static_cast<std::uint64_t>(o.constant.i);
                for (int k = 0; k < 8; ++k) byte(static_cast<std::uint8_t>(v >> (8 * k)));
                return;
            }
            case mir::MirConstant::Float:
                out_.numbers.push_back(o.constant.f);
                op(Opcode::PushNumber);
                u16(out_.numbers.size() - 1, "numbers");
                return;
            case mir::MirConstant::Str: push_string(o.constant.text); return;
            case mir::MirConstant::Bool:
                op(Opcode::PushBool);
                byte(o.constant.b ? 1 : 0);
                return;
            case mir::MirConstant::Unit: op(Opcode::PushNil); return;
            case mir::MirConstant::FnRef:
                // A function or built-in named as a value is looked up when read.
                push_string(o.constant.text);
                builtin(kResolveName, 0);
                return;
            case mir::MirOperand::kCopy:
            case mir::MirOperand::kMove:
                op(Opcode::LoadLocal);
                u16(slot(o.local), "slots");
                return;
            default: fail("operand " + mir::mir_text(o) + " has no bytecode");
        }
    }

    void builtin(const std::string& name, std::size_t argc) {
        out_.strings.push_back(name);
        op(Opcode::CallBuiltin);
        u16(out_.strings.size() - 1, "strings");
        u16(argc, "arguments");
    }

    void store(mir::LocalId dest) {
        op(Opcode::StoreLocal);
        u16(slot(dest), "slots");
    }

    void statement(const mir::MirStatement& s) {
        switch (s.kind) {
            case mir::MirStatementKind::Use: operand(s.operands.at(0)); break;
            case mir::MirStatementKind::Binary:
                if (s.op > 12) fail("operator " + std::to_string(s.op) + " has no opcode");
                operand(s.operands.at(0));
                operand(s.operands.at(1));
                byte(static_cast<std::uint8_t>(9 + s.op));
                break;
            case mir::MirStatementKind::Unary:
                if (s.op > 1) fail("unary operator " + std::to_string(s.op) + " has no opcode");
                operand(s.operands.at(0));
                op(s.op == 0 ? Opcode::Neg : Opcode::Not);
                break;
            case mir::MirStatementKind::Call: call(s); break;
            case mir::MirStatementKind::Aggregate:
                for (const auto& o : s.operands) operand(o);
                op(Opcode::MakeList);
                u16(s.operands.size(), "list elements");
                break;
            case mir::MirStatementKind::IndexGet:
                operand(s.operands.at(0));
                operand(s.operands.at(1));
                op(Opcode::Index);
                break;
            // The interpreter gives unit for inline assembly.
            case mir::MirStatementKind::InlineAsm: op(Opcode::PushNil); break;
            case mir::MirStatementKind::StorageLive:
            case mir::MirStatementKind::StorageDead:
            case mir::MirStatementKind::Drop: return;
            default: fail("statement kind " + std::to_string(static_cast<int>(s.kind)) + " has no bytecode");
        }
        store(s.dest);
    }

    void call(const mir::MirStatement& s) {
        if (s.operands.empty()) fail("call without callee");
        const mir::MirOperand& callee = s.callee();
        for (std::size_t i = 0; i < s.arg_count(); ++i) operand(s.arg(i));
        if (callee.tag == mir::MirConstant::FnRef) {
            const std::string& name = callee.constant.text;
            if (auto it = index_.find(name); it != index_.end()) {
                const mir::MirFunction& target = program_.functions[it->second];
                if (target.param_count != s.arg_count())
                    fail("call of " + name + " with " + std::to_string(s.arg_count()) + " arguments, it takes " +
                         std::to_string(target.param_count));
                op(Opcode::Call);
                u16(it->second, "functions");
                return;
            }
            builtin(name, s.arg_count());
            return;
        }
        // A call through a value: the callee, then the name of the local that
        // held it (a value that is no function is called by that name).
        operand(callee);
        std::string local_name;
        if (callee.reads_local())
            if (const mir::MirLocalDecl* d = f_.decl(callee.local); d && d->name) local_name = *d->name;
        push_string(local_name);
        builtin(kIndirectCall, s.arg_count());
    }

    void jump(Opcode o, mir::BlockId target) {
        op(o);
        patches_.emplace_back(out_.code.size(), target);
        byte(0);
        byte(0);
    }

    void terminator(const mir::MirTerminator& t) {
        switch (t.kind) {
            case mir::MirTerminator::Goto: jump(Opcode::Jump, t.target); return;
            case mir::MirTerminator::Switch:
                // The operand's truth picks the target, as everywhere.
                operand(t.discr);
                jump(Opcode::JumpIfFalse, mir::switch_target(t, false));
                jump(Opcode::Jump, mir::switch_target(t, true));
                return;
            case mir::MirTerminator::Return:
                op(Opcode::LoadLocal);
                u16(slot(0), "slots");
                op(Opcode::Return);
                return;
            case mir::MirTerminator::Unreachable: op(Opcode::Halt); return;
        }
    }

    const mir::MirProgram& program_;
    const std::unordered_map<std::string, std::size_t>& index_;
    const mir::MirFunction& f_;
    BytecodeFunction out_;
    std::vector<std::pair<std::size_t, mir::BlockId>> patches_;
};

}  // namespace

std::variant<BytecodeProgram, CompileFailure> bytecode_compile(const mir::MirProgram& program) {
    BytecodeProgram out;
    if (program.functions.empty()) {
        BytecodeFunction f;
        f.name = "__main__";
        f.code = {static_cast<std::uint8_t>(Opcode::PushNil), static_cast<std::uint8_t>(Opcode::Return)};
        out.functions.push_back(std::move(f));
        return out;
    }
    if (program.functions.size() > kU16 + 1) return CompileFailure{"more than 65536 functions"};
    // A call by name reaches the last function of that name.
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < program.functions.size(); ++i) index[program.functions[i].name] = i;
    try {
        for (const auto& f : program.functions) out.functions.push_back(FunctionCompiler(program, index, f).compile());
    } catch (const Failure& e) {
        return CompileFailure{e.message};
    }
    out.entry = entry_index(out.functions);
    return out;
}

}  // namespace tovu::bytecode
