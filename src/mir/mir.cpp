/*
 * Builds, queries and prints the control-flow graph of a function. Static factories make operands,
 * which are moved into statements and terminators; push_statement and set_terminator then place
 * those in blocks that the constructor or add_block made earlier, so a block must exist before
 * anything is put in it. Passes read the graph back through successors, statement_uses,
 * statement_def and switch_target, which only look at the object they are given. The mir_text
 * overloads nest from program to function to statement or terminator to operand. Nothing here
 * keeps state between calls.
 */
#include "mir/mir.h"

#include <bit>
#include <string_view>

#include "lang/ast.h"

namespace tovu::mir {

MirOperand MirOperand::copy(LocalId l) { MirOperand o; o.tag = kCopy; o.local = l; return o; }
MirOperand MirOperand::move(LocalId l) { MirOperand o; o.tag = kMove; o.local = l; return o; }
// The tag is stored twice: the operand's own tag is what equality, truth and printing switch on,
// and the constant inside carries the same one. A factory for a constant has to set both, or the
// two would disagree.
MirOperand MirOperand::integer(std::int64_t v) {
    MirOperand o; o.tag = MirConstant::Int; o.constant.tag = MirConstant::Int; o.constant.i = v; return o;
}
MirOperand MirOperand::number(double v) {
    MirOperand o; o.tag = MirConstant::Float; o.constant.tag = MirConstant::Float; o.constant.f = v; return o;
}
MirOperand MirOperand::str(std::string s) {
    MirOperand o; o.tag = MirConstant::Str; o.constant.tag = MirConstant::Str; o.constant.text = std::move(s); return o;
}
MirOperand MirOperand::boolean(bool b) {
    MirOperand o; o.tag = MirConstant::Bool; o.constant.tag = MirConstant::Bool; o.constant.b = b; return o;
}
MirOperand MirOperand::fn_ref(std::string name) {
    MirOperand o; o.tag = MirConstant::FnRef; o.constant.tag = MirConstant::FnRef; o.constant.text = std::move(name);
    return o;
}
// The default member values already spell unit in both tags, so there is nothing to set.
MirOperand MirOperand::unit() { return MirOperand{}; }
MirOperand MirOperand::absent() { MirOperand o; o.tag = kAbsent; return o; }

// The tag is compared first, so integer 1 and float 1.0 differ, and so do a copy and a move of the
// same local.
bool operator==(const MirOperand& a, const MirOperand& b) {
    if (a.tag != b.tag) return false;
    if (a.reads_local()) return a.local == b.local;
    switch (a.tag) {
        case MirConstant::Int: return a.constant.i == b.constant.i;
        // Comparing bits keeps 0.0 and -0.0 apart, which a numeric == would merge, and lets a NaN
        // equal another NaN with the same bits, which a numeric == would refuse.
        case MirConstant::Float: return std::bit_cast<std::uint64_t>(a.constant.f) == std::bit_cast<std::uint64_t>(b.constant.f);
        case MirConstant::Bool: return a.constant.b == b.constant.b;
        case MirConstant::Str:
        case MirConstant::FnRef:
        case MirConstant::Name: return a.constant.text == b.constant.text;
        // Unit and absent have no payload, so equal tags are enough.
        default: return true;
    }
}

MirStatement MirStatement::use(LocalId dest, MirOperand v) {
    MirStatement s; s.kind = MirStatementKind::Use; s.dest = dest; s.operands.push_back(std::move(v)); return s;
}
// Operand order matters: the left side is operands[0] and the right side operands[1]. The operator
// is kept as its raw code, which bin_op() casts back.
MirStatement MirStatement::binary(LocalId dest, MirBinOp op, MirOperand l, MirOperand r) {
    MirStatement s; s.kind = MirStatementKind::Binary; s.dest = dest; s.op = static_cast<std::uint8_t>(op);
    s.operands.push_back(std::move(l)); s.operands.push_back(std::move(r)); return s;
}
MirStatement MirStatement::unary(LocalId dest, MirUnOp op, MirOperand v) {
    MirStatement s; s.kind = MirStatementKind::Unary; s.dest = dest; s.op = static_cast<std::uint8_t>(op);
    s.operands.push_back(std::move(v)); return s;
}
// Puts the callee at operands[0] and the arguments after it, which is why arg(i) reads operands[i
// + 1]. A call with two arguments has three operands and an arg_count() of 2.
MirStatement MirStatement::call(LocalId dest, MirOperand callee, std::vector<MirOperand> args) {
    MirStatement s; s.kind = MirStatementKind::Call; s.dest = dest;
    s.operands.reserve(args.size() + 1);
    s.operands.push_back(std::move(callee));
    for (auto& a : args) s.operands.push_back(std::move(a));
    return s;
}
MirStatement MirStatement::aggregate(LocalId dest, std::vector<MirOperand> elems) {
    MirStatement s; s.kind = MirStatementKind::Aggregate; s.dest = dest;
    s.op = static_cast<std::uint8_t>(MirAggregateKind::List); s.operands = std::move(elems); return s;
}
MirStatement MirStatement::index_get(LocalId dest, MirOperand base, MirOperand index) {
    MirStatement s; s.kind = MirStatementKind::IndexGet; s.dest = dest;
    s.operands.push_back(std::move(base)); s.operands.push_back(std::move(index)); return s;
}
// The text is the whole payload. With no operands, statement_uses reports no reads for it, yet
// statement_def still reports dest.
MirStatement MirStatement::inline_asm(LocalId dest, std::string text) {
    MirStatement s; s.kind = MirStatementKind::InlineAsm; s.dest = dest; s.text = std::move(text); return s;
}
// Names its local in `local`, not `dest`; dest stays 0, which must not be read here as a write of
// the return slot.
MirStatement MirStatement::storage_live(LocalId l) {
    MirStatement s; s.kind = MirStatementKind::StorageLive; s.local = l; return s;
}

MirTerminator MirTerminator::go_to(BlockId b) { MirTerminator t; t.kind = Goto; t.target = b; return t; }
// Stores a single pair, key 1 to then_block, and leaves the false case to the default. With then 2
// and else 3, switch_target gives 2 for true, and for false finds no key 0 and falls back to 3.
MirTerminator MirTerminator::branch(MirOperand cond, BlockId then_block, BlockId else_block) {
    MirTerminator t; t.kind = Switch; t.discr = std::move(cond);
    t.targets.emplace_back(1, then_block); t.default_target = else_block; return t;
}
MirTerminator MirTerminator::ret() { MirTerminator t; t.kind = Return; return t; }
MirTerminator MirTerminator::unreachable() { MirTerminator t; t.kind = Unreachable; return t; }

// Only the count of parameters is set; their names in `params` stay empty until a caller fills
// them in.
MirFunction::MirFunction(std::string n, std::uint64_t pc) : name(std::move(n)), param_count(pc) {
    blocks.emplace_back();
    blocks[0].terminator = MirTerminator::ret();
}

// The size is taken after the push, so it is the new index plus one: with param_count 2 the first
// declaration gets local 3, leaving 0 for the return slot and 1 and 2 for the arguments. Growing
// the vector can invalidate pointers obtained from decl().
LocalId MirFunction::add_local(MirLocalDecl d) {
    locals.push_back(std::move(d));
    return param_count + locals.size();
}

const MirLocalDecl* MirFunction::decl(LocalId l) const {
    // The first test must come first: the numbers are unsigned, so for a small l the subtraction
    // would wrap. With param_count 2 and three declarations, local 3 maps to index 0 and local 5
    // to index 2, while local 6 gives index 3 and so nullptr.
    if (l <= param_count || l - param_count - 1 >= locals.size()) return nullptr;
    return &locals[l - param_count - 1];
}

// The new block has no terminator yet, so successors() reports none for it until set_terminator
// runs. Growth can move the blocks, so references into `blocks` should not be held across this
// call; block numbers stay valid.
BlockId MirFunction::add_block() {
    blocks.emplace_back();
    return blocks.size() - 1;
}

std::size_t MirFunction::statement_count() const {
    std::size_t n = 0;
    for (const auto& b : blocks) n += b.statements.size();
    return n;
}

// Linear search in which the first function of that name wins. The pointer goes into `functions`
// and lasts only until that vector reallocates or is changed around it.
const MirFunction* MirProgram::find(std::string_view n) const {
    for (const auto& f : functions)
        if (f.name == n) return &f;
    return nullptr;
}

void push_statement(MirFunction& f, BlockId b, MirStatement s) {
    // Any span the caller set is dropped here, while `frame` is kept. Code that wants to preserve
    // a span has to write the statement in place instead.
    s.span = {};
    // at() throws std::out_of_range for a block number that does not exist. Appending also works
    // on a block that already has a terminator, since that is held apart from the statements.
    f.blocks.at(b).statements.push_back(std::move(s));
}

void set_terminator(MirFunction& f, BlockId b, MirTerminator t) {
    t.span = {};
    f.blocks.at(b).terminator = std::move(t);
}

BlockId switch_target(const MirTerminator& t, bool truth) {
    const std::int64_t key = truth ? 1 : 0;
    for (const auto& [v, target] : t.targets)
        if (v == key) return target;
    return t.default_target;
}

// The result has three states, so callers must test has_value() apart from the value: an optional
// holding false is itself true in a condition.
std::optional<bool> constant_truth(const MirOperand& o) {
    switch (o.tag) {
        case MirConstant::Int: return o.constant.i != 0;
        case MirConstant::Float: return o.constant.f != 0.0;  // NaN is true
        case MirConstant::Bool: return o.constant.b;
        case MirConstant::Str: return !o.constant.text.empty();
        case MirConstant::Unit: return false;
        default: return std::nullopt;
    }
}

std::vector<BlockId> successors(const MirBlock& b) {
    std::vector<BlockId> out;
    if (!b.terminator) return out;
    const MirTerminator& t = *b.terminator;
    switch (t.kind) {
        case MirTerminator::Goto: out.push_back(t.target); break;
        case MirTerminator::Switch:
            // Targets are not deduplicated: a switch whose pair and default both lead to block 4
            // yields 4 twice, so code counting predecessors sees two edges.
            for (const auto& [v, target] : t.targets) out.push_back(target);
            out.push_back(t.default_target);
            break;
        default: break;
    }
    return out;
}

// Positions count arguments, not operands, so the callee is left out. For a call with arguments
// copy _3 and copy _5, asking about local 5 gives bit 1, the value 2; if both arguments read _5
// the answer is 0.
std::uint64_t single_argument_reading(const MirStatement& s, LocalId l) {
    std::uint64_t bit = 0;
    for (std::size_t i = 0; i < s.arg_count(); ++i) {
        if (!s.arg(i).reads_local() || s.arg(i).local != l) continue;
        // A bit already set means a second reader. The limit of 64 also keeps the shift below the
        // width of the type, beyond which it would be undefined.
        if (bit || i >= 64) return 0;
        bit = 1ull << i;
    }
    return bit;
}

// Appends without clearing `out`, so callers can gather several statements or must clear it
// themselves. Repeats are kept: Add(copy _1, copy _1) appends 1 twice.
void statement_uses(const MirStatement& s, std::vector<LocalId>& out) {
    switch (s.kind) {
        case MirStatementKind::Borrow:
        case MirStatementKind::BorrowMut: out.push_back(s.local); return;
        case MirStatementKind::InlineAsm:
        case MirStatementKind::StorageLive:
        case MirStatementKind::StorageDead:
        case MirStatementKind::Drop: return;
        default: break;
    }
    for (const auto& o : s.operands)
        if (o.reads_local()) out.push_back(o.local);
}

std::optional<LocalId> statement_def(const MirStatement& s) {
    if (is_assign(s.kind)) return s.dest;
    // Ending or dropping a local counts as defining it, so a value known before that point does
    // not carry past it. FieldSet, IndexSet, VecStore and StorageLive report nothing.
    if (s.kind == MirStatementKind::StorageDead || s.kind == MirStatementKind::Drop) return s.local;
    return std::nullopt;
}

namespace {

// The codes are those of MirBinOp, which leaves 14 and 15 unassigned; these print as the fallback.
// A new operator needs its name added here too.
std::string_view bin_name(std::uint8_t op) {
    switch (op) {
        case 0: return "Add"; case 1: return "Sub"; case 2: return "Mul"; case 3: return "Div";
        case 4: return "Rem"; case 5: return "Eq"; case 6: return "Ne"; case 7: return "Lt";
        case 8: return "Le"; case 9: return "Gt"; case 10: return "Ge"; case 11: return "And";
        case 12: return "Or"; case 13: return "BitAnd"; case 16: return "Shl"; case 17: return "Shr";
        default: return "Op?";
    }
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Starting at `from` lets a call skip its callee. When `from` is at or past the end the text is
// empty, so a call without arguments prints "()".
std::string operands_text(const std::vector<MirOperand>& ops, std::size_t from) {
    std::string s;
    for (std::size_t i = from; i < ops.size(); ++i) {
        if (i > from) s += ", ";
        s += mir_text(ops[i]);
    }
    return s;
}

std::string local_text(LocalId l) { return "_" + std::to_string(l); }

}  // namespace

std::string mir_text(const MirOperand& o) {
    // One switch can cover constants and locals because constant tags end at 6 and the operand's
    // own tags start at 7.
    switch (o.tag) {
        case MirOperand::kCopy: return "copy " + local_text(o.local);
        case MirOperand::kMove: return "move " + local_text(o.local);
        case MirOperand::kAbsent: return "absent";
        // The suffix marks the integer tag, so integer 1 prints as "1i" and can be told from a
        // float of the same value.
        case MirConstant::Int: return std::to_string(o.constant.i) + "i";
        case MirConstant::Float: return lang::debug_number(o.constant.f);
        case MirConstant::Str: return quoted(o.constant.text);
        case MirConstant::Bool: return o.constant.b ? "true" : "false";
        case MirConstant::FnRef: return "fn " + o.constant.text;
        case MirConstant::Name: return "name " + o.constant.text;
        case MirConstant::Unit: return "unit";
        default: return "?";
    }
}

std::string mir_text(const MirStatement& s) {
    // Built up front for the assigning kinds; the kinds that print without it have no meaningful
    // dest.
    const std::string d = local_text(s.dest) + " = ";
    switch (s.kind) {
        case MirStatementKind::Use: return d + mir_text(s.operands[0]);
        case MirStatementKind::Binary:
            return d + std::string(bin_name(s.op)) + "(" + operands_text(s.operands, 0) + ")";
        case MirStatementKind::Unary: return d + (s.op == 0 ? "Neg(" : "Not(") + mir_text(s.operands[0]) + ")";
        case MirStatementKind::Call:
            return d + "call " + mir_text(s.operands[0]) + "(" + operands_text(s.operands, 1) + ")";
        case MirStatementKind::Aggregate: return d + "list[" + operands_text(s.operands, 0) + "]";
        case MirStatementKind::FieldGet: return d + mir_text(s.operands[0]) + "." + s.text;
        case MirStatementKind::IndexGet:
            return d + mir_text(s.operands[0]) + "[" + mir_text(s.operands[1]) + "]";
        case MirStatementKind::Borrow: return d + "&" + local_text(s.local);
        case MirStatementKind::BorrowMut: return d + "&mut " + local_text(s.local);
        case MirStatementKind::Splat: return d + "splat(" + mir_text(s.operands[0]) + ")";
        case MirStatementKind::VecLoad: return d + "vload(" + operands_text(s.operands, 0) + ")";
        case MirStatementKind::Ternary: return d + "fma(" + operands_text(s.operands, 0) + ")";
        case MirStatementKind::InlineAsm: return d + "asm " + quoted(s.text);
        case MirStatementKind::FieldSet: return "fieldset(" + operands_text(s.operands, 0) + ") ." + s.text;
        case MirStatementKind::IndexSet: return "indexset(" + operands_text(s.operands, 0) + ")";
        case MirStatementKind::StorageLive: return "live " + local_text(s.local);
        case MirStatementKind::StorageDead: return "dead " + local_text(s.local);
        case MirStatementKind::Drop: return "drop " + local_text(s.local);
        case MirStatementKind::VecStore: return "vstore(" + operands_text(s.operands, 0) + ")";
    }
    return "?";
}

std::string mir_text(const MirTerminator& t) {
    switch (t.kind) {
        case MirTerminator::Goto: return "goto bb" + std::to_string(t.target);
        case MirTerminator::Switch: {
            std::string s = "switch " + mir_text(t.discr) + " [";
            // Each pair brings its own trailing comma, so the default can follow directly: "switch
            // copy _3 [1: bb2, else: bb3]".
            for (const auto& [v, b] : t.targets) s += std::to_string(v) + ": bb" + std::to_string(b) + ", ";
            return s + "else: bb" + std::to_string(t.default_target) + "]";
        }
        case MirTerminator::Return: return "return";
        case MirTerminator::Unreachable: return "unreachable";
    }
    return "?";
}

std::string mir_text(const MirFunction& f) {
    std::string s = "fn " + f.name + "(";
    for (std::size_t i = 0; i < f.params.size(); ++i) s += (i ? ", " : "") + f.params[i];
    s += ") params=" + std::to_string(f.param_count) + "\n";
    for (std::size_t i = 0; i < f.locals.size(); ++i) {
        const auto& d = f.locals[i];
        // Same numbering as add_local, so a name in this list matches the operands printed below
        // it.
        s += "  let " + local_text(f.param_count + 1 + i);
        if (d.name) s += " " + *d.name;
        if (d.mutable_) s += " mut";
        s += "\n";
    }
    for (std::size_t b = 0; b < f.blocks.size(); ++b) {
        s += " bb" + std::to_string(b) + ":\n";
        for (const auto& st : f.blocks[b].statements) {
            s += "  " + mir_text(st);
            // Frames are 1-based, hence the minus one; 0 marks the function's own statement, and a
            // number beyond the list is left unprinted rather than read out of bounds.
            if (st.frame != 0 && st.frame <= f.frames.size()) s += "  [in " + f.frames[st.frame - 1].callee + "]";
            s += "\n";
        }
        // A block still under construction can be dumped as well, since the missing terminator is
        // checked before it is dereferenced.
        s += "  " + (f.blocks[b].terminator ? mir_text(*f.blocks[b].terminator) : std::string("(open)")) + "\n";
    }
    return s;
}

std::string mir_text(const MirProgram& p) {
    std::string s;
    for (const auto& f : p.functions) s += mir_text(f);
    return s;
}

}  // namespace tovu::mir
