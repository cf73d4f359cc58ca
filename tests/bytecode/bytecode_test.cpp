// The bytecode back end: the compiler's encoding of every MIR construct,
// the file form, and the stack machine on hand-assembled code and on
// programs compiled from source through the lowering.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "bytecode/compile.h"
#include "bytecode/file.h"
#include "bytecode/machine.h"
#include "lang/parser.h"
#include "mir/lower.h"

namespace {

using namespace tovu::bytecode;
using namespace tovu::mir;
using Bytes = std::vector<std::uint8_t>;
using Tag = StackValue::Tag;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes push_int(std::int64_t v) {
    Bytes out{1};
    for (int k = 0; k < 8; ++k) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * k)));
    return out;
}
Bytes with_u16(std::uint8_t op, std::size_t v) {
    return {op, static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
}
Bytes push_number(std::size_t i) { return with_u16(2, i); }
Bytes push_string(std::size_t i) { return with_u16(3, i); }
Bytes load(std::size_t slot) { return with_u16(7, slot); }
Bytes store(std::size_t slot) { return with_u16(8, slot); }
Bytes call_builtin(std::size_t name, std::size_t argc) {
    return {25, static_cast<std::uint8_t>(name), static_cast<std::uint8_t>(name >> 8), static_cast<std::uint8_t>(argc),
            static_cast<std::uint8_t>(argc >> 8)};
}
const Bytes kNil{5}, kReturn{26}, kHalt{255};

MirProgram lowered(const std::string& src) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    EXPECT_TRUE(parsed.ok()) << parsed.error.value_or("");
    return lower_and_optimize(parsed.items, 0);
}

MirProgram one(MirFunction f) {
    MirProgram p;
    p.functions.push_back(std::move(f));
    return p;
}

// ---------------------------------------------------------------- compiler

TEST(BytecodeFile, EmptyProgramIsFortyBytesOnDisk) {
    const std::uint8_t want[] = {'T', 'O', 'V', 'U', 'B', 'C', 1, 0, 0, 0, 8, 0, 0, 0, '_', '_', 'm', 'a', 'i', 'n',
                                 '_', '_', 0, 0, 0, 0, 2, 0, 0, 0, 5, 26, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes bytes = bytecode_serialize(bytecode_compile(MirProgram{}));
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(std::memcmp(bytes.data(), want, 40), 0);

    const auto dir = std::filesystem::temp_directory_path() / ("tovu_bc_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "p.tovubc").string();
    {
        std::ofstream(path) << "an older, longer file that the write replaces";
    }
    ASSERT_EQ(bytecode_write_program(MirProgram{}, path), std::nullopt);
    std::ifstream in(path, std::ios::binary);
    const Bytes on_disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(on_disk, bytes);
    // The I/O error of a write that cannot happen comes back with the path.
    const std::string missing = (dir / "no" / "such" / "folder.tovubc").string();
    auto err = bytecode_write_program(MirProgram{}, missing);
    ASSERT_TRUE(err);
    EXPECT_NE(err->find(missing), std::string::npos) << *err;
    EXPECT_NE(err->find(std::strerror(ENOENT)), std::string::npos) << *err;
    std::filesystem::remove_all(dir);
}

TEST(BytecodeFile, FieldsInOrderLittleEndian) {
    BytecodeProgram p;
    BytecodeFunction f;
    f.name = "ü";
    f.arity = 0x0102;
    f.locals = 0x0304;
    f.code = {5, 26};
    f.numbers = {1.0};
    f.strings = {"ab", ""};
    p.functions = {f};
    const Bytes want = cat({{'T', 'O', 'V', 'U', 'B', 'C', 1, 0, 0, 0},
                            {2, 0, 0, 0, 0xC3, 0xBC},
                            {0x02, 0x01, 0x04, 0x03},
                            {2, 0, 0, 0, 5, 26},
                            {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
                            {2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0}});
    EXPECT_EQ(bytecode_serialize(p), want);
}

TEST(BytecodeCompile, OperandEncoding) {
    struct Row {
        const char* name;
        MirOperand operand;
        Bytes code;
    };
    MirOperand name;
    name.tag = MirConstant::Name;
    name.constant.text = "g";
    const Row rows[] = {
        {"integer", MirOperand::integer(-2), {1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"float", MirOperand::number(2.5), {2, 1, 0}},
        {"text", MirOperand::str("t"), {3, 1, 0}},
        {"true", MirOperand::boolean(true), {4, 1}},
        {"false", MirOperand::boolean(false), {4, 0}},
        {"function name", MirOperand::fn_ref("f"), {5}},
        {"global name", name, {5}},
        {"unit", MirOperand::unit(), {5}},
        {"copy of a local with a slot", MirOperand::copy(9), {7, 0x34, 0x12}},
        {"move of a local with a slot", MirOperand::move(9), {7, 0x34, 0x12}},
        {"local without a slot", MirOperand::copy(10), {7, 0, 0}},
    };
    for (const Row& r : rows) {
        FunctionUnderConstruction f;
        f.out.numbers = {0.0};
        f.out.strings = {"s"};
        f.slots[9] = 0x1234;
        bytecode_emit_operand(r.operand, f);
        EXPECT_EQ(f.out.code, r.code) << r.name;
    }
}

// One statement in a function of no parameters whose one declared local
// (MIR local 1) holds slot 0 and whose block has no terminator, so the code
// is the statement's alone.
Bytes statement_code(MirStatement s, MirProgram extra = {}) {
    MirFunction f("f", 0);
    f.add_local(MirLocalDecl{});
    f.blocks[0].terminator.reset();
    f.blocks[0].statements.push_back(std::move(s));
    MirProgram p = std::move(extra);
    p.functions.insert(p.functions.begin(), std::move(f));
    return bytecode_compile(p).functions[0].code;
}

MirStatement of_kind(MirStatementKind k, std::vector<MirOperand> ops = {}) {
    MirStatement s;
    s.kind = k;
    s.dest = 1;
    s.operands = std::move(ops);
    return s;
}

TEST(BytecodeCompile, StatementEncoding) {
    struct Row {
        std::string name;
        MirStatement statement;
        Bytes code;
    };
    const Bytes one = push_int(1), two = push_int(2), into = store(0);
    std::vector<Row> rows;
    for (std::uint8_t op = 0; op <= 12; ++op)
        rows.push_back({"binary " + std::to_string(op),
                        MirStatement::binary(1, static_cast<MirBinOp>(op), MirOperand::integer(1), MirOperand::integer(2)),
                        cat({one, two, {static_cast<std::uint8_t>(9 + op)}, into})});
    rows.push_back({"operator without opcode", MirStatement::binary(1, MirBinOp::Shl, MirOperand::integer(1), MirOperand::integer(2)),
                    cat({one, two, {0}, into})});
    rows.push_back({"negate", MirStatement::unary(1, MirUnOp::Neg, MirOperand::integer(1)), cat({one, {23}, into})});
    rows.push_back({"not", MirStatement::unary(1, MirUnOp::Not, MirOperand::integer(1)), cat({one, {22}, into})});
    MirStatement odd_unary = MirStatement::unary(1, MirUnOp::Not, MirOperand::integer(1));
    odd_unary.op = 2;
    rows.push_back({"unary operator without opcode", odd_unary, cat({one, {0}, into})});
    rows.push_back({"copy", MirStatement::use(1, MirOperand::integer(1)), cat({one, into})});
    rows.push_back({"list", MirStatement::aggregate(1, {MirOperand::integer(1), MirOperand::integer(2)}),
                    cat({one, two, with_u16(29, 2), into})});
    rows.push_back({"empty list", MirStatement::aggregate(1, {}), cat({with_u16(29, 0), into})});
    rows.push_back({"index", MirStatement::index_get(1, MirOperand::copy(1), MirOperand::integer(2)),
                    cat({load(0), two, {30}, into})});
    rows.push_back({"call of a name that is no function", MirStatement::call(1, MirOperand::fn_ref("print"), {MirOperand::integer(1)}),
                    cat({one, call_builtin(0, 1), into})});
    rows.push_back({"call through a local", MirStatement::call(1, MirOperand::copy(1), {MirOperand::integer(1), MirOperand::integer(2)}),
                    cat({one, two, load(0), call_builtin(0, 2), into})});
    rows.push_back({"inline assembly", MirStatement::inline_asm(1, "nop"), cat({kNil, into})});
    for (auto k : {MirStatementKind::FieldGet, MirStatementKind::Borrow, MirStatementKind::BorrowMut,
                   MirStatementKind::Splat, MirStatementKind::VecLoad, MirStatementKind::Ternary})
        rows.push_back({"kind " + std::to_string(static_cast<int>(k)), of_kind(k, {MirOperand::integer(1)}), cat({kNil, into})});
    MirStatement low;
    low.kind = static_cast<MirStatementKind>(3);
    low.dest = 1;
    rows.push_back({"kind 3", low, cat({kNil, into})});
    // Kinds above 21 leave no trace, not even a store.
    for (auto k : {MirStatementKind::FieldSet, MirStatementKind::IndexSet, MirStatementKind::StorageLive,
                   MirStatementKind::StorageDead, MirStatementKind::Drop, MirStatementKind::VecStore})
        rows.push_back({"kind " + std::to_string(static_cast<int>(k)),
                        of_kind(k, {MirOperand::copy(1), MirOperand::integer(1), MirOperand::integer(2)}), {}});
    for (const Row& r : rows) EXPECT_EQ(statement_code(r.statement), r.code) << r.name;

    // The strings of a call: the callee's name, or "__indirect".
    MirFunction f("f", 0);
    f.add_local(MirLocalDecl{});
    f.blocks[0].statements.push_back(MirStatement::call(1, MirOperand::fn_ref("nosuch"), {MirOperand::integer(1)}));
    f.blocks[0].statements.push_back(MirStatement::call(1, MirOperand::copy(1), {}));
    EXPECT_EQ(bytecode_compile(::one(std::move(f))).functions[0].strings, (std::vector<std::string>{"nosuch", "__indirect"}));

    // A call of a program function by name, whatever the argument count.
    MirProgram g;
    g.functions.push_back(MirFunction("g", 2));
    EXPECT_EQ(statement_code(MirStatement::call(1, MirOperand::fn_ref("g"), {MirOperand::integer(1)}), std::move(g)),
              cat({one, with_u16(24, 1), into}));
}

TEST(BytecodeCompile, PoolsAreNotShared) {
    MirFunction f("f", 0);
    LocalId t = f.add_local(MirLocalDecl{});
    f.blocks[0].statements.push_back(MirStatement::binary(t, MirBinOp::Add, MirOperand::number(1.5), MirOperand::number(1.5)));
    f.blocks[0].statements.push_back(MirStatement::binary(t, MirBinOp::Add, MirOperand::str("x"), MirOperand::str("x")));
    const BytecodeFunction b = bytecode_compile(one(std::move(f))).functions[0];
    EXPECT_EQ(b.numbers, (std::vector<double>{1.5, 1.5}));
    EXPECT_EQ(b.strings, (std::vector<std::string>{"x", "x"}));
}

TEST(BytecodeCompile, SlotsAndLocalsCount) {
    // Parameters, then declared locals; the result local and an undeclared
    // one take the next free slots in the order they are first stored.
    MirFunction f("f", 2);
    f.add_local(MirLocalDecl{});  // local 3, slot 2
    f.blocks[0].statements.push_back(MirStatement::use(3, MirOperand::copy(1)));
    f.blocks[0].statements.push_back(MirStatement::use(7, MirOperand::copy(0)));  // local 0 read before it has a slot
    f.blocks[0].statements.push_back(MirStatement::use(0, MirOperand::copy(2)));
    f.blocks[0].statements.push_back(MirStatement::use(7, MirOperand::copy(7)));
    const BytecodeFunction b = bytecode_compile(one(std::move(f))).functions[0];
    EXPECT_EQ(b.code, cat({load(0), store(2), load(0), store(3), load(1), store(4), load(3), store(3), load(4), kReturn}));
    EXPECT_EQ(b.arity, 2);
    EXPECT_EQ(b.locals, 5);

    // Lowered from source: the result local holds the sum, not a.
    const BytecodeProgram p = bytecode_compile(lowered("fn add(a, b) { return a + b }\nbind start = do { add(1, 2) }\n"));
    ASSERT_EQ(p.functions[0].name, "add");
    EXPECT_EQ(p.functions[0].arity, 2);
    EXPECT_EQ(p.functions[0].locals, 6);  // a, b, three declared locals, the result
    BytecodeMachine m;
    BytecodeProgram only_add = p;
    // add(2, 3) called from a one-call entry.
    BytecodeFunction entry;
    entry.name = "__main__";
    entry.code = cat({push_int(2), push_int(3), with_u16(24, 0), kReturn});
    only_add.functions.push_back(entry);
    only_add.entry = only_add.functions.size() - 1;
    bytecode_load_program(m, only_add);
    ASSERT_EQ(bytecode_run_loaded(m), std::nullopt);
    EXPECT_TRUE(bytecode_values_equal(m.stack.back(), StackValue::number(5)));
}

TEST(BytecodeCompile, TerminatorsAndJumps) {
    MirFunction f("f", 0);
    const BlockId b1 = f.add_block(), b2 = f.add_block(), b3 = f.add_block();
    f.blocks[0].terminator = MirTerminator::go_to(b2);
    f.blocks[b1].terminator = MirTerminator::unreachable();
    f.blocks[b2].terminator = MirTerminator::branch(MirOperand::boolean(true), b1, b3);
    f.blocks[b3].terminator.reset();
    const BlockId b4 = f.add_block();
    f.blocks[b4].terminator = MirTerminator::go_to(99);  // no such block: offset 0
    const Bytes code = bytecode_compile(one(std::move(f))).functions[0].code;
    // bb0 at 0: Jump bb2 (4); bb1 at 3: Halt; bb2 at 4: the operand, JumpIfFalse
    // bb3 (12), Jump bb1 (3); bb3 at 12: nothing; bb4 at 12: Jump 0.
    EXPECT_EQ(code, cat({with_u16(27, 4), kHalt, {4, 1}, with_u16(28, 12), with_u16(27, 3), with_u16(27, 0)}));
}

TEST(BytecodeCompile, EntryAndTheEmptyProgram) {
    struct Row {
        std::vector<std::string> names;
        std::size_t entry;
    };
    const Row rows[] = {
        {{"f", "start", "g", "__main__", "h"}, 3},
        {{"__main__", "start"}, 1},
        {{"f", "เริ่ม"}, 1},
        {{"f", "g"}, 0},
    };
    for (const Row& r : rows) {
        MirProgram p;
        for (const auto& n : r.names) p.functions.push_back(MirFunction(n, 0));
        EXPECT_EQ(bytecode_compile(p).entry, r.entry) << r.names[1];
    }
    const BytecodeProgram empty = bytecode_compile(MirProgram{});
    ASSERT_EQ(empty.functions.size(), 1u);
    EXPECT_EQ(empty.functions[0].name, "__main__");
    EXPECT_EQ(empty.functions[0].code, (Bytes{5, 26}));
    EXPECT_EQ(empty.functions[0].locals, 0);
    EXPECT_EQ(empty.entry, 0u);
}

// ---------------------------------------------------------------- machine

struct Outcome {
    std::optional<std::string> error;
    std::string out;  // standard output
    BytecodeMachine machine;
};

Outcome run_program(BytecodeProgram p) {
    Outcome o;
    bytecode_load_program(o.machine, std::move(p));
    testing::internal::CaptureStdout();
    o.error = bytecode_run_loaded(o.machine);
    o.out = testing::internal::GetCapturedStdout();
    return o;
}

BytecodeFunction function(std::string name, Bytes code, std::uint16_t locals = 0, std::vector<double> numbers = {},
                          std::vector<std::string> strings = {}, std::uint16_t arity = 0) {
    BytecodeFunction f;
    f.name = std::move(name);
    f.code = std::move(code);
    f.locals = locals;
    f.arity = arity;
    f.numbers = std::move(numbers);
    f.strings = std::move(strings);
    return f;
}

Outcome run_code(Bytes code, std::vector<double> numbers = {}, std::vector<std::string> strings = {}, std::uint16_t locals = 0) {
    BytecodeProgram p;
    p.functions.push_back(function("__main__", std::move(code), locals, std::move(numbers), std::move(strings)));
    return run_program(std::move(p));
}

const char* tag_name(Tag t) {
    switch (t) {
        case Tag::Number: return "Number";
        case Tag::Bool: return "Bool";
        case Tag::Str: return "Str";
        case Tag::Nil: return "Nil";
        case Tag::List: return "List";
    }
    return "?";
}

// The top of the stack as "Tag text", or "!" and the error.
std::string top_of(const Outcome& o) {
    if (o.error) return "!" + *o.error;
    if (o.machine.stack.empty()) return "empty";
    const StackValue& v = o.machine.stack.back();
    return std::string(tag_name(v.tag())) + " " + bytecode_value_text(v);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(BytecodeMachine, EveryInstruction) {
    struct Row {
        const char* name;
        Bytes code;
        std::string top;
        std::vector<double> numbers = {};
        std::vector<std::string> strings = {};
        std::uint16_t locals = 0;
    };
    const Bytes i1 = push_int(1), i2 = push_int(2), i7 = push_int(7), a = push_string(0), x = push_string(1);
    const Bytes list12 = cat({i1, i2, with_u16(29, 2)});
    const Bytes list712 = cat({i7, i1, i2, with_u16(29, 3)});
    const std::vector<std::string> ax{"a", "x", "", "!"};
    const Row rows[] = {
        {"PushInt", cat({push_int(-12), kReturn}), "Number -12"},
        {"PushNumber", cat({push_number(1), kReturn}), "Number 0.5", {0.25, 0.5}},
        {"PushString", cat({push_string(1), kReturn}), "Str x", {}, ax},
        {"PushBool any nonzero byte", {4, 7, 26}, "Bool true"},
        {"PushBool 0", {4, 0, 26}, "Bool false"},
        {"PushNil", {5, 26}, "Nil ()"},
        {"Pop", cat({i1, i2, {6}, kReturn}), "Number 1"},
        {"Pop on an empty stack", cat({{6, 6}, i7, kReturn}), "Number 7"},
        {"StoreLocal and LoadLocal", cat({i7, store(1), i2, store(0), load(1), kReturn}), "Number 7", {}, {}, 2},
        {"Add numbers", cat({i1, i2, {9}, kReturn}), "Number 3"},
        {"Add text and number", cat({a, i1, {9}, kReturn}), "Str a1", {}, ax},
        {"Add number and text", cat({i1, a, {9}, kReturn}), "Str 1a", {}, ax},
        {"Add fraction and text", cat({push_number(0), x, {9}, kReturn}), "Str 1.5x", {1.5}, ax},
        {"Add nil and text", cat({kNil, x, {9}, kReturn}), "Str ()x", {}, ax},
        {"Add list and text", cat({list12, push_string(3), {9}, kReturn}), "Str [1, 2]!", {}, ax},
        {"Add bool and number", cat({{4, 1}, i1, {9}, kReturn}), "!type error in arithmetic"},
        {"Add lists", cat({list12, list12, {9}, kReturn}), "!type error in arithmetic"},
        {"Sub", cat({i1, i7, {10}, kReturn}), "Number -6"},
        {"Mul", cat({i7, i2, {11}, kReturn}), "Number 14"},
        {"Div", cat({i7, i2, {12}, kReturn}), "Number 3.5"},
        {"Div by zero", cat({i7, push_int(0), {12}, kReturn}), "Number inf"},
        {"Div zero by zero", cat({push_int(0), push_int(0), {12}, kReturn}), "Number NaN"},
        {"Rem", cat({i7, i2, {13}, kReturn}), "Number 1"},
        {"Rem keeps the sign of a", cat({push_int(-7), i2, {13}, kReturn}), "Number -1"},
        {"Sub of texts", cat({a, a, {10}, kReturn}), "!type error in arithmetic", {}, ax},
        {"Mul of text", cat({a, i2, {11}, kReturn}), "!type error in arithmetic", {}, ax},
        {"Div of nil", cat({kNil, i2, {12}, kReturn}), "!type error in arithmetic"},
        {"Rem of bool", cat({i2, {4, 1}, {13}, kReturn}), "!type error in arithmetic"},
        {"Eq 0 and -0", cat({push_number(0), push_number(1), {14}, kReturn}), "Bool false", {0.0, -0.0}},
        {"Eq 1 and true", cat({i1, {4, 1}, {14}, kReturn}), "Bool false"},
        {"Eq of lists", cat({i1, a, with_u16(29, 2), i1, a, with_u16(29, 2), {14}, kReturn}), "Bool true", {}, ax},
        {"Eq NaN and itself", cat({push_number(0), push_number(0), {14}, kReturn}), "Bool true", {kNaN}},
        {"Eq nils", cat({kNil, kNil, {14}, kReturn}), "Bool true"},
        {"Ne", cat({a, x, {15}, kReturn}), "Bool true", {}, ax},
        {"Ne equal texts", cat({a, a, {15}, kReturn}), "Bool false", {}, ax},
        {"Lt", cat({i1, i2, {16}, kReturn}), "Bool true"},
        {"Lt of texts", cat({a, x, {16}, kReturn}), "Bool false", {}, ax},
        {"Lt number and text", cat({i1, x, {16}, kReturn}), "Bool false", {}, ax},
        {"Le equal", cat({i2, i2, {17}, kReturn}), "Bool true"},
        {"Le NaN", cat({push_number(0), i2, {17}, kReturn}), "Bool false", {kNaN}},
        {"Gt", cat({i7, i2, {18}, kReturn}), "Bool true"},
        {"Ge", cat({i1, i2, {19}, kReturn}), "Bool false"},
        {"Ge NaN", cat({i2, push_number(0), {19}, kReturn}), "Bool false", {kNaN}},
        {"And", cat({i1, a, {20}, kReturn}), "Bool true", {}, ax},
        {"And with empty text", cat({i1, push_string(2), {20}, kReturn}), "Bool false", {}, ax},
        {"Or", cat({kNil, push_int(0), {21}, kReturn}), "Bool false"},
        {"Or with NaN", cat({kNil, push_number(0), {21}, kReturn}), "Bool true", {kNaN}},
        {"Not", cat({i1, {22}, kReturn}), "Bool false"},
        {"Neg", cat({i7, {23}, kReturn}), "Number -7"},
        {"Neg of 0", cat({push_int(0), {23}, kReturn}), "Number -0"},
        {"Neg of text", cat({a, {23}, kReturn}), "!type error: negate non-number", {}, ax},
        {"Return on an empty stack", kReturn, "Nil ()"},
        {"Jump", cat({with_u16(27, 13), i1, kReturn, i2, kReturn}), "Number 2"},
        {"JumpIfFalse taken", cat({push_int(0), with_u16(28, 22), i1, kReturn, i2, kReturn}), "Number 2"},
        {"JumpIfFalse not taken", cat({i7, with_u16(28, 22), i1, kReturn, i2, kReturn}), "Number 1"},
        {"MakeList in push order", cat({i1, a, with_u16(29, 2), kReturn}), "List [1, a]", {}, ax},
        {"MakeList of none", cat({with_u16(29, 0), kReturn}), "List []"},
        {"MakeList nested", cat({i1, i2, with_u16(29, 1), with_u16(29, 2), kReturn}), "List [1, [2]]"},
        {"Index", cat({list12, i1, {30}, kReturn}), "Number 2"},
        {"Index by -1", cat({list712, push_int(-1), {30}, kReturn}), "Number 7"},
        {"Index by 1.9", cat({list712, push_number(0), {30}, kReturn}), "Number 1", {1.9}},
        {"Index by NaN", cat({list12, push_number(0), {30}, kReturn}), "Number 1", {kNaN}},
        {"Index past the end", cat({list712, push_int(3), {30}, kReturn}), "Nil ()"},
        {"Index of a text", cat({a, push_int(0), {30}, kReturn}), "Nil ()", {}, ax},
        {"Index by a text", cat({list12, a, {30}, kReturn}), "Nil ()", {}, ax},
        {"Halt leaves the stack", cat({i7, kHalt, i1, kReturn}), "Number 7"},
        {"opcode 0 at offset 12", cat({i1, {6, 6, 6}, {0}}), "!unknown opcode 0 at ip 12"},
        {"opcode 31", {31}, "!unknown opcode 31 at ip 0"},
        {"opcode 254", {5, 254}, "!unknown opcode 254 at ip 1"},
        {"end of code", cat({i1}), "!unexpected end of code"},
    };
    for (const Row& r : rows) {
        Outcome o = run_code(r.code, r.numbers, r.strings, r.locals);
        EXPECT_EQ(top_of(o), r.top) << r.name;
    }
}

TEST(BytecodeMachine, TruthinessThroughNot) {
    struct Row {
        const char* name;
        Bytes push;
        bool truth;
    };
    const Row rows[] = {
        {"1", push_int(1), true},
        {"0", push_int(0), false},
        {"-0", push_number(0), false},
        {"NaN", push_number(1), true},
        {"true", {4, 1}, true},
        {"false", {4, 0}, false},
        {"text", push_string(0), true},
        {"empty text", push_string(1), false},
        {"list", cat({kNil, with_u16(29, 1)}), true},
        {"empty list", with_u16(29, 0), false},
        {"nil", kNil, false},
    };
    for (const Row& r : rows) {
        Outcome o = run_code(cat({r.push, {22}, kReturn}), {-0.0, kNaN}, {"a", ""});
        EXPECT_EQ(top_of(o), r.truth ? "Bool false" : "Bool true") << r.name;
        // JumpIfFalse jumps exactly when Not gives true.
        const std::size_t to = r.push.size() + 3 + 10;
        Outcome j = run_code(cat({r.push, with_u16(28, to), push_int(1), kReturn, push_int(0), kReturn}), {-0.0, kNaN}, {"a", ""});
        EXPECT_EQ(top_of(j), r.truth ? "Number 1" : "Number 0") << r.name;
    }
}

TEST(BytecodeMachine, CallsFramesAndReturn) {
    // twice(v) = v + v, with one local beyond its parameter; the entry
    // prints twice(4), then prints after the call.
    BytecodeProgram p;
    p.functions.push_back(function("twice", cat({load(0), load(0), {9}, store(1), load(1), kReturn}), 2, {}, {}, 1));
    p.functions.push_back(function("__main__",
                                   cat({push_int(4), with_u16(24, 0), call_builtin(0, 1), {6}, push_string(1),
                                        call_builtin(0, 1), {6}, push_int(9), kReturn}),
                                   1, {}, {"print", "after"}));
    p.entry = 1;
    Outcome o = run_program(p);
    ASSERT_EQ(o.error, std::nullopt) << *o.error;
    EXPECT_EQ(o.out, "8\nafter\n");
    // The entry's slot, then its result; no frame is left.
    ASSERT_EQ(o.machine.stack.size(), 2u);
    EXPECT_EQ(top_of(o), "Number 9");
    EXPECT_TRUE(o.machine.frames.empty());

    // Inside the callee: a Halt shows the frames and the callee's slots.
    BytecodeProgram h;
    h.functions.push_back(function("g", cat({kHalt}), 3, {}, {}, 1));
    h.functions.push_back(function("__main__", cat({push_int(5), with_u16(24, 0), kReturn}), 1));
    h.entry = 1;
    Outcome in = run_program(h);
    ASSERT_EQ(in.error, std::nullopt);
    ASSERT_EQ(in.machine.frames.size(), 2u);
    const CallFrame& callee = in.machine.frames.back();
    EXPECT_EQ(callee.function, 0u);
    EXPECT_EQ(callee.position, 1u);
    EXPECT_EQ(callee.base, 1u);  // above the entry's slot: the argument, then two nils
    EXPECT_EQ(callee.locals, 3u);
    EXPECT_EQ(in.machine.frames.front().position, 12u);  // after the Call's operand
    ASSERT_EQ(in.machine.stack.size(), 4u);
    EXPECT_EQ(bytecode_value_text(in.machine.stack[1]), "5");
    EXPECT_EQ(in.machine.stack[3].tag(), Tag::Nil);
}

TEST(BytecodeMachine, BuiltinsInSeveralLanguages) {
    struct Row {
        std::string name;
        Bytes args;
        std::size_t argc;
        std::string top;
        std::string out = "";
    };
    const Bytes word = push_string(1);  // "héllo": five letters, six bytes
    const Bytes list = cat({push_int(1), push_int(2), push_int(3), with_u16(29, 3)});
    std::vector<Row> rows;
    for (const char* n : {"print", "println", "印", "打印", "印刷", "พิมพ์"}) {
        rows.push_back({n, push_number(0), 1, "Nil ()", "3\n"});
    }
    rows.push_back({"print", kNil, 1, "Nil ()", "()\n"});
    rows.push_back({"print", push_number(1), 1, "Nil ()", "0.1\n"});
    rows.push_back({"print", push_number(2), 1, "Nil ()", "1000000000000000\n"});
    rows.push_back({"print", cat({push_int(1), push_int(2), with_u16(29, 1), with_u16(29, 2)}), 1, "Nil ()", "[1, [2]]\n"});
    rows.push_back({"print", {}, 1, "Nil ()", ""});
    rows.push_back({"print", cat({push_int(1), push_int(2)}), 2, "Nil ()", "2\n"});  // the top value only
    for (const char* n : {"len", "str_len", "长度", "長さ", "길이", "ความยาว"}) rows.push_back({n, word, 1, "Number 6"});
    rows.push_back({"len", list, 1, "Number 3"});
    rows.push_back({"len", push_int(7), 1, "Number 0"});
    rows.push_back({"len", {}, 0, "Number 0"});
    rows.push_back({"sin", push_int(0), 1, "Number 0"});
    rows.push_back({"cos", push_int(0), 1, "Number 1"});
    rows.push_back({"sin", word, 1, "Number 0"});
    rows.push_back({"cos", {}, 0, "Number 0"});
    const Bytes three = cat({push_string(2), push_int(1), push_int(2), push_int(3)});
    for (const char* n : {"format", "格式", "서식", "รูปแบบ", "フォーマット"}) rows.push_back({n, three, 4, "Str 1, 2 and 3"});
    rows.push_back({"format", cat({push_string(3), push_string(4), push_string(5)}), 3, "Str x {}"});
    rows.push_back({"format", {}, 0, "Str "});
    rows.push_back({"format", cat({push_string(5)}), 3, "Str x"});  // fewer values than asked for
    for (const char* n : {"to_str", "str", "แปลงสตริง"}) rows.push_back({n, list, 1, "Str [1, 2, 3]"});
    rows.push_back({"to_str", {}, 1, "Str ()"});
    rows.push_back({"__indirect", {}, 0, "!unknown builtin: __indirect in __indirect"});
    rows.push_back({"Print", push_int(1), 1, "!unknown builtin: Print in Print"});
    for (const Row& r : rows) {
        Outcome o = run_code(cat({r.args, call_builtin(0, r.argc), kReturn}), {3.0, 0.1, 1e15},
                             {r.name, "héllo", "{}, {} and {}", "{} {}", "{}", "x"});
        EXPECT_EQ(top_of(o), r.top) << r.name;
        EXPECT_EQ(o.out, r.out) << r.name;
    }
}

TEST(BytecodeMachine, ValueTextAndEquality) {
    struct TextRow {
        StackValue v;
        const char* text;
    };
    const TextRow texts[] = {
        {StackValue::number(3.0), "3"},
        {StackValue::number(-12), "-12"},
        {StackValue::number(-0.0), "-0"},
        {StackValue::number(0.1), "0.1"},
        {StackValue::number(123.456), "123.456"},
        {StackValue::number(1e-7), "0.0000001"},
        {StackValue::number(1e15), "1000000000000000"},
        {StackValue::number(1e21), "1000000000000000000000"},
        {StackValue::number(0x1p80), "1208925819614629200000000"},
        {StackValue::number(kNaN), "NaN"},
        {StackValue::number(kInf), "inf"},
        {StackValue::number(-kInf), "-inf"},
        {StackValue::boolean(true), "true"},
        {StackValue::boolean(false), "false"},
        {StackValue::str("ü"), "ü"},
        {StackValue::nil(), "()"},
        {StackValue::list({StackValue::number(1), StackValue::list({StackValue::str("a")})}), "[1, [a]]"},
    };
    for (const auto& r : texts) EXPECT_EQ(bytecode_value_text(r.v), r.text);

    struct EqRow {
        StackValue a, b;
        bool equal;
    };
    const auto l1a = StackValue::list({StackValue::number(1), StackValue::str("a")});
    const EqRow eqs[] = {
        {StackValue::number(0.0), StackValue::number(-0.0), false},
        {StackValue::number(kNaN), StackValue::number(kNaN), true},
        {StackValue::number(kNaN), StackValue::number(-kNaN), false},
        {StackValue::number(1), StackValue::boolean(true), false},
        {StackValue::str(""), StackValue::nil(), false},
        {StackValue::nil(), StackValue::nil(), true},
        {l1a, l1a, true},
        {l1a, StackValue::list({StackValue::number(1)}), false},
        {l1a, StackValue::list({StackValue::number(1), StackValue::str("b")}), false},
    };
    for (const auto& r : eqs)
        EXPECT_EQ(bytecode_values_equal(r.a, r.b), r.equal) << bytecode_value_text(r.a) << " " << bytecode_value_text(r.b);
}

TEST(BytecodeMachine, ListsAreCopiedDeeply) {
    StackValue inner = StackValue::list({StackValue::number(1)});
    StackValue outer = StackValue::list({inner});
    StackValue copy = outer;
    std::get<4>(std::get<4>(copy.v)[0].v).push_back(StackValue::number(2));
    EXPECT_EQ(bytecode_value_text(outer), "[[1]]");
    EXPECT_EQ(bytecode_value_text(copy), "[[1, 2]]");

    // LoadLocal and Index push copies: changing them leaves the slot's list.
    // Slot 0 gets a list holding a list; then two loads and an index.
    BytecodeMachine run;
    bytecode_load_program(run, BytecodeProgram{{function("__main__",
                                                          cat({push_int(1), with_u16(29, 1), with_u16(29, 1), store(0), load(0),
                                                               load(0), push_int(0), {30}, kHalt}),
                                                          1)},
                                                0});
    ASSERT_EQ(bytecode_run_loaded(run), std::nullopt);
    ASSERT_EQ(run.stack.size(), 3u);
    std::get<4>(run.stack[2].v).push_back(StackValue::nil());            // the element Index gave
    std::get<4>(run.stack[1].v).push_back(StackValue::nil());            // the list LoadLocal gave
    EXPECT_EQ(bytecode_value_text(run.stack[0]), "[[1]]");
    EXPECT_EQ(bytecode_value_text(run.stack[1]), "[[1], ()]");
    EXPECT_EQ(bytecode_value_text(run.stack[2]), "[1, ()]");
}

TEST(BytecodeMachine, LoadingRunningAndErrors) {
    BytecodeMachine m;
    EXPECT_EQ(bytecode_run_loaded(m), "no program loaded");
    EXPECT_TRUE(m.stack.empty());

    // A program of no functions succeeds at once.
    bytecode_load_program(m, BytecodeProgram{});
    EXPECT_EQ(bytecode_run_loaded(m), std::nullopt);
    EXPECT_TRUE(m.stack.empty());

    // Loading replaces the program and keeps the stacks.
    bytecode_push_value(m, StackValue::str("kept"));
    bytecode_load_program(m, BytecodeProgram{{function("__main__", cat({push_int(1), kReturn}))}, 0});
    EXPECT_EQ(m.stack.size(), 1u);
    EXPECT_EQ(bytecode_run_loaded(m), std::nullopt);
    ASSERT_EQ(m.stack.size(), 2u);
    EXPECT_EQ(bytecode_value_text(m.stack.back()), "1");

    // Running off the end removes the frame that did; an error keeps the
    // stacks as they are, the failed instruction's operands popped.
    Outcome end = run_code(cat({push_int(1)}), {}, {}, 2);
    EXPECT_EQ(end.error, "unexpected end of code");
    EXPECT_TRUE(end.machine.frames.empty());
    EXPECT_EQ(end.machine.stack.size(), 3u);
    Outcome bad = run_code(cat({push_int(1), push_int(2), {4, 1}, {9}}), {}, {}, 1);
    EXPECT_EQ(bad.error, "type error in arithmetic");
    EXPECT_EQ(bad.machine.frames.size(), 1u);
    ASSERT_EQ(bad.machine.stack.size(), 2u);  // the slot and the 1 below the operands
    EXPECT_EQ(bytecode_value_text(bad.machine.stack.back()), "1");

    // Code the compiler never makes stops with an error, not a stray read.
    const Bytes cut_operand{7, 0};
    const Bytes beyond_stack = load(5);
    const Bytes pool = push_number(3);
    const Bytes missing_function = with_u16(24, 4);
    const Bytes empty_add{9};
    for (const Bytes& code : {cut_operand, beyond_stack, pool, missing_function, empty_add}) {
        Outcome o = run_code(code);
        EXPECT_TRUE(o.error) << static_cast<int>(code[0]);
    }
    Outcome entry = run_program(BytecodeProgram{{function("__main__", kReturn)}, 3});
    EXPECT_TRUE(entry.error);
}

// Programs written in the language, lowered and compiled, then run.
TEST(BytecodeMachine, RunsProgramsCompiledFromSource) {
    struct Row {
        const char* name;
        const char* source;
        std::string out;
        std::optional<std::string> error = std::nullopt;
    };
    const Row rows[] = {
        {"call and return", "fn add(a, b) { return a + b }\nbind start = do { print(add(1, 2)) }\n", "3\n"},
        {"recursion",
         "fn fact(n) {\n    if n < 2 { return 1 }\n    n * fact(n - 1)\n}\nbind start = do { print(fact(10)) }\n",
         "3628800\n"},
        {"loop, lists, operators and built-ins",
         "bind start = do {\n"
         "    bind i = 0\n    bind s = 0\n"
         "    while i < 4 {\n        bind s = s + i\n        bind i = i + 1\n    }\n"
         "    print(s)\n    print([1, \"a\"][1])\n    print(format(\"{} and {}\", 1, \"x\"))\n"
         "    print(-i)\n    print(!true)\n    print(i % 3)\n    print(len(\"héllo\"))\n"
         "    print(\"n=\" + 2.5)\n    print(i == 4 && s >= 6)\n    print([1, [2, \"b\"]])\n}\n",
         "6\na\n1 and x\n-4\nfalse\n1\n6\nn=2.5\ntrue\n[1, [2, b]]\n"},
        {"names in other languages",
         "bind start = do {\n    打印(长度([1, 2]))\n    พิมพ์(格式(\"{}!\", ความยาว(\"ab\")))\n    印刷(str(0.5))\n}\n",
         "2\n2!\n0.5\n"},
        {"type error", "bind start = do {\n    print(\"before\")\n    print(true - 1)\n}\n", "before\n",
         "type error in arithmetic"},
        {"a built-in the machine lacks", "bind start = do { print(sqrt(4)) }\n", "",
         "unknown builtin: sqrt in sqrt"},
        {"a call through a value", "fn f(x) { x }\nbind start = do {\n    bind g = f\n    print(g(1))\n}\n", "",
         "unknown builtin: __indirect in __indirect"},
    };
    for (const Row& r : rows) {
        Outcome o = run_program(bytecode_compile(lowered(r.source)));
        EXPECT_EQ(o.error, r.error) << r.name;
        EXPECT_EQ(o.out, r.out) << r.name;
    }
}

}  // namespace
