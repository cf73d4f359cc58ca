// Evaluator throughput on small programs built as syntax trees.
#include <benchmark/benchmark.h>

#include "runtime/eval.h"
#include "runtime/interpreter.h"
#include "runtime/loader.h"
#include "runtime/scope.h"
#include "runtime/ast_builders.h"  // shared with the runtime tests

using namespace tovu::runtime;
using namespace tovu::testing_ast;
using tovu::lang::BinaryOp;

namespace {

// The tree is the plain double recursion: n below 2 returns itself, otherwise fib(n-1) + fib(n-2).
// fib(27) takes 635,621 calls, so the cost of a call dominates the figure.
void BM_RecursiveFib27(benchmark::State& st) {
    Interpreter in;
    (void)register_item(in, "", fn_item("fib", {"n"},
                                        {expr_stmt(if_expr(bin(BinaryOp::Lt, id("n"), num(2)), {ret(id("n"))})),
                                         ret(bin(BinaryOp::Add, call("fib", {bin(BinaryOp::Sub, id("n"), num(1))}),
                                                 call("fib", {bin(BinaryOp::Sub, id("n"), num(2))})))}));
    // Built once, outside the loop, so only evaluation is timed.
    Expr e = call("fib", {num(27)});
    for (auto _ : st) {
        Scope s;
        auto r = eval_expr(in, e, s);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RecursiveFib27)->Unit(benchmark::kMillisecond);

void BM_WhileSum1e6(benchmark::State& st) {
    Interpreter in;
    // Adds 0 to 999,999, which makes 499,999,500,000, exact in a double. The binds in the body
    // must update the i and s outside it, or the condition would never turn false.
    Expr loop = do_block({bind("i", num(0)), bind("s", num(0)),
                          expr_stmt(while_expr(bin(BinaryOp::Lt, id("i"), num(1e6)),
                                               {bind("s", bin(BinaryOp::Add, id("s"), id("i"))),
                                                bind("i", bin(BinaryOp::Add, id("i"), num(1)))})),
                          expr_stmt(id("s"))});
    for (auto _ : st) {
        // A new scope for each run, so no names carry over from the previous one.
        Scope s;
        auto r = eval_expr(in, loop, s);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_WhileSum1e6)->Unit(benchmark::kMillisecond);

void BM_ListPush1e5(benchmark::State& st) {
    Interpreter in;
    // Each pass rebinds xs to the result of list_push. If a push copied the whole list, 100,000
    // pushes would copy about 5 billion elements, so this figure shows at once whether appending
    // stays cheap.
    Expr loop = do_block({bind("xs", array({})), bind("i", num(0)),
                          expr_stmt(while_expr(bin(BinaryOp::Lt, id("i"), num(1e5)),
                                               {bind("xs", call("list_push", {id("xs"), id("i")})),
                                                bind("i", bin(BinaryOp::Add, id("i"), num(1)))})),
                          expr_stmt(id("xs"))});
    for (auto _ : st) {
        Scope s;
        auto r = eval_expr(in, loop, s);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ListPush1e5)->Unit(benchmark::kMillisecond);

void BM_ForOverList1e5(benchmark::State& st) {
    Interpreter in;
    // The loop goes over a range, and the tree builds no list. The body only rebinds t to the
    // current x.
    Expr loop = do_block({bind("t", num(0)), expr_stmt(for_expr("x", range(num(0), num(1e5)), {bind("t", id("x"))}))});
    for (auto _ : st) {
        Scope s;
        // Thirty extra names make the loop's own names live in a crowded scope. Filling it is
        // timed too, but is small beside 100,000 passes.
        for (int i = 0; i < 30; ++i) s.set("pad" + std::to_string(i), Value::number(i));
        auto r = eval_expr(in, loop, s);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ForOverList1e5)->Unit(benchmark::kMillisecond);

}  // namespace
