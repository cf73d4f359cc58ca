/*
 * Turns MIR functions into flat runs of bytes, laying out each function's blocks in index order.
 * bytecode_compile maps names to function indexes first, then hands each function to a
 * FunctionCompiler, whose helpers append to one shared FunctionUnderConstruction. A statement
 * pushes its operands, then emits the instruction that consumes them and a store into the
 * destination's slot. Jumps are written with a zero target and filled in once the start of each
 * block is known.
 */
#include "bytecode/compile.h"

#include <string>
#include <utility>
#include <vector>

namespace tovu::bytecode {

namespace {

void byte(FunctionUnderConstruction& f, std::uint8_t b) { f.out.code.push_back(b); }
void op(FunctionUnderConstruction& f, Opcode o) { byte(f, static_cast<std::uint8_t>(o)); }
// Low byte first, the order in which the jump patching and the machine's own u16 also work: 300
// becomes 0x2C, 0x01.
void u16(FunctionUnderConstruction& f, std::size_t v) {
    byte(f, static_cast<std::uint8_t>(v & 0xFF));
    byte(f, static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

std::size_t read_slot(const FunctionUnderConstruction& f, mir::LocalId l) {
    auto it = f.slots.find(l);
    return it == f.slots.end() ? 0 : it->second;
}

// Gives a local its slot on the first store and finds the same one on later stores. try_emplace
// leaves an existing entry alone, so next_slot moves only for a fresh local.
std::size_t store_slot(FunctionUnderConstruction& f, mir::LocalId l) {
    auto [it, fresh] = f.slots.try_emplace(l, static_cast<std::uint16_t>(f.next_slot));
    if (fresh) ++f.next_slot;
    return it->second;
}

std::size_t add_string(FunctionUnderConstruction& f, std::string s) {
    f.out.strings.push_back(std::move(s));
    return f.out.strings.size() - 1;
}

void call_builtin(FunctionUnderConstruction& f, std::string name, std::size_t argc) {
    const std::size_t index = add_string(f, std::move(name));
    op(f, Opcode::CallBuiltin);
    u16(f, index);
    u16(f, argc);
}

// Compiles one function and can be used only once, since compile() moves the record out. It keeps
// references to the name index and the MIR function, so both must outlive it.
class FunctionCompiler {
public:
    FunctionCompiler(const std::unordered_map<std::string, std::size_t>& index, const mir::MirFunction& mf)
        : index_(index), mf_(mf) {
        // Parameters and declared locals, MIR locals 1 .. n + m, keep their
        // order in slots 0 .. n + m - 1.
        const std::size_t numbered = mf.param_count + mf.locals.size();
        // With two parameters and one declared local, MIR locals 1, 2 and 3 get slots 0, 1 and 2,
        // and local 0 gets slot 3 at its first store. Calls rely on this order, since the
        // arguments left on the stack become the callee's first slots.
        for (std::size_t l = 1; l <= numbered; ++l) store_slot(f_, l);
    }

    BytecodeFunction compile() {
        f_.out.name = mf_.name;
        std::unordered_map<mir::BlockId, std::size_t> starts;
        for (mir::BlockId b = 0; b < mf_.blocks.size(); ++b) {
            // Taken before the block's first byte is emitted. A block without a terminator runs on
            // into the code of the next one.
            starts[b] = f_.out.code.size();
            const mir::MirBlock& blk = mf_.blocks[b];
            for (const auto& s : blk.statements) statement(s);
            if (blk.terminator) terminator(*blk.terminator);
        }
        // Waits until all blocks are emitted, because a forward jump names a block whose start was
        // not yet known. A target that is no block of this function becomes 0, the function's
        // first byte.
        for (auto [at, block] : patches_) {
            auto it = starts.find(block);
            const std::size_t target = it == starts.end() ? 0 : it->second;
            f_.out.code[at] = static_cast<std::uint8_t>(target & 0xFF);
            f_.out.code[at + 1] = static_cast<std::uint8_t>((target >> 8) & 0xFF);
        }
        f_.out.arity = static_cast<std::uint16_t>(mf_.param_count);
        f_.out.locals = static_cast<std::uint16_t>(f_.next_slot);
        return std::move(f_.out);
    }

private:
    void operand(const mir::MirOperand& o) { bytecode_emit_operand(o, f_); }

    void statement(const mir::MirStatement& s) {
        const auto kind = static_cast<std::uint8_t>(s.kind);
        if (kind > 21) return;
        switch (s.kind) {
            case mir::MirStatementKind::Use: operand(s.operands.at(0)); break;
            case mir::MirStatementKind::Binary:
                operand(s.operands.at(0));
                operand(s.operands.at(1));
                // Operators 0 to 12 map in order onto the bytes 9 to 21, so the Opcode values must
                // keep that order. Operator 3, for example, gives byte 12.
                byte(f_, s.op <= 12 ? static_cast<std::uint8_t>(9 + s.op) : 0);
                break;
            case mir::MirStatementKind::Unary:
                operand(s.operands.at(0));
                if (s.op == 0) op(f_, Opcode::Neg);
                else if (s.op == 1) op(f_, Opcode::Not);
                else byte(f_, 0);
                break;
            case mir::MirStatementKind::Call: call(s); break;
            case mir::MirStatementKind::Aggregate:
                for (const auto& o : s.operands) operand(o);
                op(f_, Opcode::MakeList);
                u16(f_, s.operands.size());
                break;
            case mir::MirStatementKind::IndexGet:
                operand(s.operands.at(0));
                operand(s.operands.at(1));
                op(f_, Opcode::Index);
                break;
            default: op(f_, Opcode::PushNil); break;
        }
        op(f_, Opcode::StoreLocal);
        u16(f_, store_slot(f_, s.dest));
    }

    void call(const mir::MirStatement& s) {
        for (std::size_t i = 0; i < s.arg_count(); ++i) operand(s.arg(i));
        const mir::MirOperand callee = s.operands.empty() ? mir::MirOperand::unit() : s.callee();
        if (callee.tag == mir::MirConstant::FnRef) {
            // A function of the program wins over a builtin of the same name. Call carries no
            // argument count, because the machine takes the arity from the callee's record.
            if (auto it = index_.find(callee.constant.text); it != index_.end()) {
                op(f_, Opcode::Call);
                u16(f_, it->second);
                return;
            }
            call_builtin(f_, callee.constant.text, s.arg_count());
            return;
        }
        operand(callee);
        call_builtin(f_, std::string(kIndirectCall), s.arg_count());
    }

    void jump(Opcode o, mir::BlockId target) {
        op(f_, o);
        patches_.emplace_back(f_.out.code.size(), target);
        u16(f_, 0);
    }

    void terminator(const mir::MirTerminator& t) {
        switch (t.kind) {
            case mir::MirTerminator::Goto: jump(Opcode::Jump, t.target); return;
            case mir::MirTerminator::Switch:
                // As compiled code reads it: the operand's truth picks the
                // pair keyed 1 or 0, the default standing in for a missing one.
                operand(t.discr);
                // JumpIfFalse pops the condition and falls through when it is true, into the Jump
                // that follows.
                jump(Opcode::JumpIfFalse, mir::switch_target(t, false));
                jump(Opcode::Jump, mir::switch_target(t, true));
                return;
            case mir::MirTerminator::Return:
                op(f_, Opcode::LoadLocal);
                u16(f_, read_slot(f_, 0));
                op(f_, Opcode::Return);
                return;
            case mir::MirTerminator::Unreachable: op(f_, Opcode::Halt); return;
        }
    }

    const std::unordered_map<std::string, std::size_t>& index_;
    const mir::MirFunction& mf_;
    FunctionUnderConstruction f_;
    std::vector<std::pair<std::size_t, mir::BlockId>> patches_;
};

}  // namespace

void bytecode_emit_operand(const mir::MirOperand& o, FunctionUnderConstruction& f) {
    switch (o.tag) {
        case mir::MirConstant::Int: {
            op(f, Opcode::PushInt);
            const auto v = static_cast<std::uint64_t>(o.constant.i);
            // The unsigned copy keeps the two's complement bits, low byte first: -1 becomes eight
            // 0xFF bytes.
            for (int k = 0; k < 8; ++k) byte(f, static_cast<std::uint8_t>(v >> (8 * k)));
            return;
        }
        case mir::MirConstant::Float:
            f.out.numbers.push_back(o.constant.f);
            op(f, Opcode::PushNumber);
            u16(f, f.out.numbers.size() - 1);
            return;
        case mir::MirConstant::Str: {
            const std::size_t index = add_string(f, o.constant.text);
            op(f, Opcode::PushString);
            u16(f, index);
            return;
        }
        case mir::MirConstant::Bool:
            op(f, Opcode::PushBool);
            byte(f, o.constant.b ? 1 : 0);
            return;
        default:
            // The tag holds either a constant's kind or, from kCopy up, a use of a local. All of
            // the latter load the slot in the same way.
            if (o.tag >= mir::MirOperand::kCopy) {
                op(f, Opcode::LoadLocal);
                u16(f, read_slot(f, o.local));
                return;
            }
            // A function name, a global's name and unit have no value here.
            op(f, Opcode::PushNil);
            return;
    }
}

BytecodeProgram bytecode_compile(const mir::MirProgram& program) {
    BytecodeProgram out;
    if (program.functions.empty()) {
        BytecodeFunction f;
        f.name = "__main__";
        f.code = {static_cast<std::uint8_t>(Opcode::PushNil), static_cast<std::uint8_t>(Opcode::Return)};
        out.functions.push_back(std::move(f));
        return out;
    }
    // A call by name reaches the last function of that name.
    std::unordered_map<std::string, std::size_t> index;
    // Filled before any function is compiled, so calls to later functions and to the function
    // itself resolve. The indexes also hold in the output, because the functions are pushed in the
    // same order.
    for (std::size_t i = 0; i < program.functions.size(); ++i) index[program.functions[i].name] = i;
    for (const auto& f : program.functions) out.functions.push_back(FunctionCompiler(index, f).compile());
    out.entry = entry_index(out.functions);
    return out;
}

}  // namespace tovu::bytecode
