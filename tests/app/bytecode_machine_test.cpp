// The bytecode machine on hand-made programs: the interpreter's meaning of
// operators and indexing, and the failures a damaged or runaway program
// gives instead of a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bytecode_machine.h"
#include "runtime/interpreter.h"

namespace {

using namespace tovu;
using bytecode::BytecodeFunction;
using bytecode::BytecodeProgram;

// Arguments after the code default to a function with no locals, numbers or parameters; add below
// gives 2 for both locals and arity.
BytecodeFunction fn(std::string name, std::vector<std::uint8_t> code, std::uint16_t locals = 0,
                    std::vector<double> numbers = {}, std::uint16_t arity = 0) {
    BytecodeFunction f;
    f.name = std::move(name);
    f.code = std::move(code);
    f.locals = locals;
    f.arity = arity;
    f.numbers = std::move(numbers);
    return f;
}

// The result means something only when failure is empty, so tests check failure first.
struct Outcome {
    std::optional<app::MachineFailure> failure;
    runtime::Value result;
};

// Each call gets a fresh machine and interpreter, so no state passes from one program to the next.
// The entry is an index into fns.
Outcome run(std::vector<BytecodeFunction> fns, std::size_t entry = 0) {
    BytecodeProgram p;
    p.functions = std::move(fns);
    p.entry = entry;
    app::BytecodeMachine m;
    m.load(std::move(p));
    auto in = runtime::interp_new();
    Outcome o;
    o.failure = m.run(*in);
    o.result = m.result();
    return o;
}

TEST(BytecodeMachine, CallsReturnAndTheInterpretersOperators) {
    // add(a, b) = a + b; main: add(1, 2) == 3.0000000000001 (equal within the tolerance)
    auto add = fn("add", {7, 0, 0, 7, 1, 0, 9, 26}, 2, {}, 2);
    auto main = fn("__main__", {2, 0, 0, 2, 1, 0, 24, 0, 0, 2, 2, 0, 14, 26}, 0, {1, 2, 3.0000000000001});
    // The entry is index 1 because main stands after add in the list.
    Outcome o = run({add, main}, 1);
    ASSERT_FALSE(o.failure) << o.failure->message;
    ASSERT_EQ(o.result.kind(), runtime::Value::Bool);
    EXPECT_TRUE(o.result.as_bool());
}

TEST(BytecodeMachine, FailuresAreReported) {
    struct Row {
        const char* name;
        std::vector<BytecodeFunction> fns;
        const char* message;
    };
    // Positions count bytes from 0: in the second row 200 is the second byte, hence ip 1. An
    // instruction whose operand is cut off is reported as an unknown opcode at its own position.
    const std::vector<Row> rows = {
        {"underflow", {fn("__main__", {9, 26})}, "bytecode stack underflow"},
        {"unknown opcode", {fn("__main__", {5, 200})}, "unknown opcode 200 at ip 1"},
        {"end of code", {fn("__main__", {5})}, "unexpected end of code"},
        {"operand cut off", {fn("__main__", {7, 0})}, "unknown opcode 7 at ip 0"},
        {"index past the end", {fn("__main__", {29, 0, 0, 2, 0, 0, 30, 26}, 0, {0})}, "index 0 out of bounds"},
        {"text minus number", {fn("__main__", {2, 0, 0, 4, 1, 10, 26}, 0, {1})}, "expected number"},
        {"runaway recursion", {fn("f", {24, 0, 0, 26}), fn("__main__", {24, 0, 0, 26})}, "call depth limit exceeded"},
    };
    for (const auto& r : rows) {
        // The entry function stands last in every row, so size minus one finds it, as index 1 in
        // the recursion row.
        Outcome o = run(r.fns, r.fns.size() - 1);
        ASSERT_TRUE(o.failure) << r.name;
        // A substring match leaves the machine free to put more words around the message.
        EXPECT_NE(o.failure->message.find(r.message), std::string::npos) << r.name << ": " << o.failure->message;
        ASSERT_FALSE(o.failure->trace.empty());
        // The trace names the entry "start", although the function is called "__main__".
        EXPECT_EQ(o.failure->trace.front(), "start");
    }
}

TEST(BytecodeMachine, HaltAndEmptyProgramSucceed) {
    // The underflow row above shows that 9 fails on an empty stack; no failure here means the run
    // ended at 255 before reaching it.
    EXPECT_FALSE(run({fn("__main__", {255, 9})}).failure);
    EXPECT_FALSE(run({}).failure);
    app::BytecodeMachine m;
    auto in = runtime::interp_new();
    // Nothing was loaded, which is a failure, unlike the loaded program without functions above.
    auto f = m.run(*in);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->message, "no program loaded");
}

}  // namespace
