// The call-depth limit where compiled code hands a
// call to the evaluator (a closure a built-in calls back, a function value,
// a closure the code generator leaves to the runtime): the frames below
// count as on the interpreter road, so the same recursion stops at the same
// frame on every road. Almost all of the frames here are compiled frames
// and only a few the evaluator's, so the cases run in the
// sanitizer build too, whose evaluator runs out of native stack long before
// the limit (the reason the differential suite cannot hold them).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/jit_bridge.h"
#include "lang/parser.h"
#include "mir/lower.h"
#include "platform/fakes.h"
#include "runtime/eval.h"

namespace {

using namespace tovu;

struct Shape {
    const char* name;
    const char* tail;  // what the deepest `climb` returns
    // The frames besides climb's n + 1 on the interpreter road: the
    // closure's or function value's, apply's, rest's four.
    int frames;
    const char* above_climb;  // the first call on the trace above climb's
};

// On the interpreter road (release build) `climb(n)` finishes while
// n + 1 + frames <= 100000 and fails one call later, with the deepest `rest`
// on top of a trace of "start" and 100001 calls.
const Shape kShapes[] = {
    {"closure_called_back_by_a_builtin", "list_map([3], |k| rest(k))", 5, "<closure>"},
    {"function_value_through_apply", "apply(rest, 3)", 5, "apply"},
    {"closure_through_apply", "apply(|k| rest(k), 3)", 6, "apply"},
    // A short list's search is walked in climb itself, the closure's body
    // copied there with its frame; eight items go to the built-in, which
    // calls the closure back.
    {"closure_searched_in_its_caller", "list_find([3], |k| rest(k) == 0)", 5, "<closure>"},
    {"closure_of_a_long_list_called_back", "list_map([3, 3, 3, 3, 3, 3, 3, 3], |k| rest(k))", 5, "<closure>"},
};

std::string program(const Shape& s, int n) {
    return std::string("fn apply(f, x) { f(x) }\n"
                       "fn rest(k) { if k < 1 { return 0 }\n rest(k - 1) }\n"
                       "fn climb(n) { if n < 1 { return ") +
           s.tail + " }\n climb(n - 1) }\nbind start = do { climb(" + std::to_string(n) + ") }\n";
}

struct Road {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
};

const Road kRoads[] = {
    {"jit", {}},
};

std::optional<lang::CompileError> run_on(const Road& road, const std::string& source) {
    lang::ParseResult parsed = lang::tokenize_and_parse(source);
    EXPECT_TRUE(parsed.ok()) << *parsed.error;
    platform::FakeEnvironment env;
    for (const auto& [k, v] : road.env) env.set(k, v);
    return app::run_compiled(parsed.items, parsed.items, 0, std::nullopt, env);
}

TEST(DepthLimitOnEveryRoad, CallsHandedToTheEvaluatorCountTheFramesBelow) {
    for (const Road& road : kRoads) {
        for (const Shape& s : kShapes) {
            const int deepest = 100000 - 1 - s.frames;
            const std::string where = std::string(road.name) + " " + s.name;
            auto fits = run_on(road, program(s, deepest));
            EXPECT_FALSE(fits) << where << ": " << fits->message;

            auto fails = run_on(road, program(s, deepest + 1));
            ASSERT_TRUE(fails) << where;
            EXPECT_EQ(fails->message, runtime::kDepthLimitMessage) << where;
            ASSERT_TRUE(fails->runtime_trace) << where;
            const auto& trace = *fails->runtime_trace;
            ASSERT_EQ(trace.size(), 100002u) << where;
            EXPECT_EQ(trace.front(), "start") << where;
            EXPECT_EQ(trace[1], "climb") << where;
            EXPECT_EQ(trace[trace.size() - static_cast<std::size_t>(s.frames) - 1], "climb") << where;
            EXPECT_EQ(trace[trace.size() - static_cast<std::size_t>(s.frames)], s.above_climb) << where;
            EXPECT_EQ(trace.back(), "rest") << where;
        }
    }
}

}  // namespace
