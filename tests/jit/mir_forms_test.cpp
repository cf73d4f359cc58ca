// MIR forms no lowering makes, built by hand: statement kinds and an
// operator code without a compiled form still translate, and faults of
// the MIR itself are refused by the translation, past the checks.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <utility>
#include <variant>

#include "jit/engine.h"
#include "jit/word.h"
#include "mir/mir.h"
#include "unit_runtime.h"

namespace {

using namespace tovu::jit;
using namespace tovu::mir;

MirStatement forms_of_kind(MirStatementKind kind, LocalId dest, std::vector<MirOperand> operands) {
    MirStatement s;
    s.kind = kind;
    s.dest = dest;
    s.operands = std::move(operands);
    return s;
}

MirProgram forms_program(MirFunction f) {
    MirProgram p;
    p.functions.push_back(std::move(f));
    return p;
}

TEST(JitMirForms, KindsWithoutACompiledFormStillTranslate) {
    const JitRuntime rt = unit_runtime();
    const JitOptions options;
    const JitWord seven = std::bit_cast<JitWord>(7.0);
    struct Case {
        const char* name;
        MirStatement statement;
        JitWord result;  // of f(7)
    };
    const auto zero = std::bit_cast<JitWord>(0.0);
    const Case cases[] = {
        // An assigning kind without a compiled form gives the number 0.
        {"field get", forms_of_kind(MirStatementKind::FieldGet, 2, {MirOperand::copy(1)}), zero},
        {"ternary", forms_of_kind(MirStatementKind::Ternary, 2, {MirOperand::copy(1), MirOperand::copy(1),
                                                                 MirOperand::copy(1)}), zero},
        {"kind 3", forms_of_kind(static_cast<MirStatementKind>(3), 2, {MirOperand::copy(1)}), zero},
        // Kinds that assign nothing leave no code: the local keeps its value.
        {"index set", forms_of_kind(MirStatementKind::IndexSet, 2, {MirOperand::copy(1), MirOperand::integer(0),
                                                                    MirOperand::copy(1)}), seven},
        {"drop", forms_of_kind(MirStatementKind::Drop, 2, {}), seven},
        // A unary operator code past `not` passes its operand unchanged.
        {"unary 5", [] {
             MirStatement s = MirStatement::unary(2, MirUnOp::Neg, MirOperand::copy(1));
             s.op = 5;
             return s;
         }(), seven},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // f(x) { _2 = x; <statement>; _0 = _2 }
        MirFunction f("f", 1);
        f.params = {"x"};
        f.add_local(MirLocalDecl{std::nullopt, {}, true, true});
        push_statement(f, 0, MirStatement::use(2, MirOperand::copy(1)));
        push_statement(f, 0, c.statement);
        push_statement(f, 0, MirStatement::use(0, MirOperand::copy(2)));
        auto compiled = jit_compile(forms_program(std::move(f)), rt, options);
        ASSERT_TRUE(std::holds_alternative<JitProgram>(compiled)) << std::get<std::string>(compiled);
        const JitWord args[] = {seven};
        EXPECT_EQ(jit_call_function(std::get<JitProgram>(compiled), "f", args), c.result);
    }
}

TEST(JitMirForms, FaultsOfTheMirAreRefusedByTheTranslation) {
    const JitRuntime rt = unit_runtime();
    const JitOptions options;
    struct Case {
        const char* name;
        MirFunction f;
        const char* why;
    };
    MirFunction no_blocks;
    no_blocks.name = "f";
    MirFunction missing("f", 0);
    set_terminator(missing, 0, MirTerminator::go_to(4));
    MirFunction open("f", 0);
    const BlockId next = open.add_block();
    set_terminator(open, 0, MirTerminator::go_to(next));
    Case cases[] = {
        {"no blocks", std::move(no_blocks), "function without blocks: f"},
        {"missing block", std::move(missing), "branch to a missing block in f"},
        {"no terminator", std::move(open), "block without terminator in f"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MirProgram p = forms_program(std::move(c.f));
        // Nothing declines the program: its translation fails.
        auto plan = jit_check(p, rt, options);
        ASSERT_TRUE(std::holds_alternative<JitPlan>(plan)) << std::get<std::string>(plan);
        auto compiled = jit_translate(std::get<JitPlan>(plan));
        ASSERT_TRUE(std::holds_alternative<std::string>(compiled));
        EXPECT_NE(std::get<std::string>(compiled).find(c.why), std::string::npos) << std::get<std::string>(compiled);
    }
}

}  // namespace
