// The bytecode compiler, the file form and its reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bytecode/compile.h"
#include "bytecode/file.h"
#include "lang/parser.h"
#include "mir/lower.h"

namespace {

using namespace tovu::bytecode;
using namespace tovu::mir;

BytecodeProgram compiled(const MirProgram& p) {
    auto r = bytecode_compile(p);
    if (auto* e = std::get_if<CompileFailure>(&r)) ADD_FAILURE() << e->message;
    return std::get<BytecodeProgram>(r);
}

std::string compile_error(const MirProgram& p) {
    auto r = bytecode_compile(p);
    if (auto* e = std::get_if<CompileFailure>(&r)) return e->message;
    return "";
}

MirProgram one(MirFunction f) {
    MirProgram p;
    p.functions.push_back(std::move(f));
    return p;
}

MirProgram lowered(const std::string& src) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    EXPECT_TRUE(parsed.ok()) << parsed.error.value_or("");
    return lower_and_optimize(parsed.items, 0);
}

TEST(BytecodeFile, EmptyProgramIsFortyBytes) {
    const std::vector<std::uint8_t> bytes = bytecode_serialize(compiled(MirProgram{}));
    const std::uint8_t want[] = {'T', 'O', 'V', 'U', 'B', 'C', 1, 0, 0, 0, 8, 0, 0, 0, '_', '_', 'm', 'a', 'i', 'n',
                                 '_', '_', 0, 0, 0, 0, 2, 0, 0, 0, 5, 26, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(std::memcmp(bytes.data(), want, 40), 0);
}

TEST(BytecodeCompile, PoolsCallsAndEntry) {
    MirFunction f("__main__", 0);
    LocalId t = f.add_local(MirLocalDecl{});
    f.blocks[0].statements.push_back(MirStatement::binary(t, MirBinOp::Add, MirOperand::number(1.5), MirOperand::number(1.5)));
    f.blocks[0].statements.push_back(MirStatement::call(t, MirOperand::fn_ref("print"), {MirOperand::copy(t)}));
    f.blocks[0].statements.push_back(MirStatement::call(t, MirOperand::copy(t), {}));
    MirFunction start("start", 0);
    MirProgram p;
    p.functions.push_back(std::move(f));
    p.functions.push_back(std::move(start));
    BytecodeProgram b = compiled(p);
    EXPECT_EQ(b.functions[0].numbers, (std::vector<double>{1.5, 1.5}));  // not shared
    const auto& strings = b.functions[0].strings;
    EXPECT_NE(std::find(strings.begin(), strings.end(), "print"), strings.end());
    EXPECT_NE(std::find(strings.begin(), strings.end(), kIndirectCall), strings.end());
    EXPECT_EQ(b.entry, 1u);  // the later of "start" and "__main__"
    // Every slot exists up front: one declared local and the result.
    EXPECT_EQ(b.functions[0].locals, 2);
}

TEST(BytecodeCompile, RefusesWhatItCannotExpress) {
    struct Row {
        const char* name;
        MirProgram program;
        const char* message_part;
    };
    std::vector<Row> rows;
    {
        MirFunction f("f", 0);
        LocalId t = f.add_local(MirLocalDecl{});
        f.blocks[0].statements.push_back(MirStatement::binary(t, MirBinOp::Shl, MirOperand::copy(t), MirOperand::integer(1)));
        rows.push_back({"operator without opcode", one(std::move(f)), "has no opcode"});
    }
    {
        MirFunction f("f", 0);
        MirStatement set;
        set.kind = MirStatementKind::IndexSet;
        set.operands = {MirOperand::copy(0), MirOperand::number(0), MirOperand::number(1)};
        f.blocks[0].statements.push_back(set);
        rows.push_back({"store into a list", one(std::move(f)), "has no bytecode"});
    }
    {
        MirFunction f("f", 0);
        f.blocks[0].terminator.reset();
        rows.push_back({"unterminated block", one(std::move(f)), "no terminator"});
    }
    {
        MirFunction g("g", 2);
        MirFunction f("f", 0);
        f.blocks[0].statements.push_back(MirStatement::call(0, MirOperand::fn_ref("g"), {MirOperand::number(1)}));
        MirProgram p;
        p.functions.push_back(std::move(g));
        p.functions.push_back(std::move(f));
        rows.push_back({"argument count", std::move(p), "with 1 arguments, it takes 2"});
    }
    {
        MirFunction f("f", 0);
        for (int k = 0; k < 70000; ++k)
            f.blocks[0].statements.push_back(MirStatement::use(0, MirOperand::number(k)));
        rows.push_back({"number pool beyond 16 bits", one(std::move(f)), "more than 65535"});
    }
    {
        MirFunction f("f", 0);
        f.blocks[0].statements.push_back(MirStatement::use(7, MirOperand::number(1)));
        rows.push_back({"undeclared local", one(std::move(f)), "not declared"});
    }
    for (auto& r : rows) {
        std::string msg = compile_error(r.program);
        EXPECT_NE(msg.find(r.message_part), std::string::npos) << r.name << ": " << msg;
    }
}

std::vector<std::uint8_t> sample_file() {
    MirProgram p = lowered(
        "fn add(a, b) {\n    return a + b\n}\nbind start = do {\n    bind x = add(1, 2)\n    if x > 2 { print(\"big\") } else { print([x, \"ü\"]) }\n}\n");
    return bytecode_serialize(compiled(p));
}

TEST(BytecodeFile, RoundTrip) {
    const auto bytes = sample_file();
    auto r = bytecode_read(bytes);
    ASSERT_TRUE(std::holds_alternative<BytecodeProgram>(r)) << std::get<ReadFailure>(r).message;
    EXPECT_EQ(bytecode_serialize(std::get<BytecodeProgram>(r)), bytes);
    EXPECT_EQ(std::get<BytecodeProgram>(r).functions[std::get<BytecodeProgram>(r).entry].name, "__main__");
}

TEST(BytecodeFile, EveryTruncationIsAClearError) {
    const auto bytes = sample_file();
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        auto r = bytecode_read(std::span(bytes.data(), n));
        ASSERT_TRUE(std::holds_alternative<ReadFailure>(r)) << "accepted " << n << " bytes";
        EXPECT_EQ(std::get<ReadFailure>(r).message.rfind("bad bytecode file: ", 0), 0u);
    }
}

// The empty program's file with one byte changed, or with its code replaced.
std::vector<std::uint8_t> empty_with(std::size_t at, std::uint8_t v) {
    auto b = bytecode_serialize(compiled(MirProgram{}));
    b[at] = v;
    return b;
}

std::vector<std::uint8_t> one_function(std::vector<std::uint8_t> code, std::uint16_t locals = 1,
                                       std::vector<std::string> strings = {}) {
    BytecodeProgram p;
    BytecodeFunction f;
    f.name = "__main__";
    f.code = std::move(code);
    f.locals = locals;
    f.strings = std::move(strings);
    p.functions.push_back(f);
    return bytecode_serialize(p);
}

TEST(BytecodeFile, HostileFilesAreRefused) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message_part;
    };
    std::vector<std::uint8_t> trailing = bytecode_serialize(compiled(MirProgram{}));
    trailing.push_back(0);
    const std::vector<Row> rows = {
        {"magic", empty_with(0, 'X'), "TOVUBC"},
        {"huge function count", empty_with(9, 0xFF), "exceeds the file"},
        {"huge name length", empty_with(13, 0x7F), "exceeds the file"},
        {"name not UTF-8", empty_with(14, 0xFF), "not UTF-8"},
        {"code length too long", empty_with(29, 0x10), "exceeds the file"},
        {"trailing bytes", trailing, "after the last function"},
        {"unknown opcode", one_function({31}), "unknown opcode 31"},
        {"operand cut off", one_function({7, 0}), "past the end"},
        {"slot out of range", one_function({7, 1, 0, 26}), "slot out of range"},
        {"string index", one_function({3, 0, 0, 26}), "string index"},
        {"jump into an instruction", one_function({1, 0, 0, 0, 0, 0, 0, 0, 0, 27, 3, 0}), "not an instruction start"},
        {"jump past the end", one_function({27, 9, 0}), "not an instruction start"},
        {"function index", one_function({24, 1, 0}), "function index"},
        {"string not UTF-8", one_function({5, 26}, 1, {std::string("\xC3", 1)}), "not UTF-8"},
        {"more parameters than slots", empty_with(22, 1), "parameters but"},
    };
    for (const auto& r : rows) {
        auto got = bytecode_read(r.bytes);
        ASSERT_TRUE(std::holds_alternative<ReadFailure>(got)) << r.name;
        EXPECT_NE(std::get<ReadFailure>(got).message.find(r.message_part), std::string::npos)
            << r.name << ": " << std::get<ReadFailure>(got).message;
    }
}

}  // namespace
