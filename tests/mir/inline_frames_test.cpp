// Leaves copied with their frames (the JIT road's leaf inliner): table rows
// of a caller, its callees and what the copy must look like, each statement
// shown with the frame it runs in ("@1 sq" for the first frame, a copy of
// sq), and rows where the copy must not be made.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "mir/optimizations/passes.h"
#include "mir_builders.h"

namespace inline_frames_test {

using namespace mir_builders;

// The body with each statement's frame, then the frames: "@k callee <
// parent", "!" when the depth is tested.
std::string framed(const MirFunction& f) {
    std::string out;
    for (std::size_t k = 0; k < f.blocks.size(); ++k) {
        if (k) out += " | ";
        out += "bb" + std::to_string(k) + ":";
        for (const auto& st : f.blocks[k].statements) {
            out += " " + mir_text(st);
            if (st.frame) out += " @" + std::to_string(st.frame);
            out += ";";
        }
        out += " " + (f.blocks[k].terminator ? mir_text(*f.blocks[k].terminator) : std::string("(open)"));
    }
    for (std::size_t k = 0; k < f.frames.size(); ++k) {
        const auto& fr = f.frames[k];
        out += " || @" + std::to_string(k + 1) + " " + fr.callee;
        if (fr.parent) out += " < @" + std::to_string(fr.parent);
        if (fr.depth_tested) out += " !";
    }
    return out;
}

FunctionTable table_of(std::vector<MirFunction> fs) {
    FunctionTable t;
    for (auto& f : fs) t.insert_or_assign(f.name, f);
    return t;
}

// bump(g, v) = Group(list_push(g.items, v)): a new record with a list of
// the old one grown; make(g) = Group(g.n), one that grows nothing.
MirFunction bump_fn() {
    return fn(2, 1, {{{call(3, "g.items", {c(1)}), call(3, "list_push", {c(3), c(2)}), call(0, "Group", {c(3)})}}},
              "bump");
}
MirFunction make_fn() { return fn(1, 1, {{{call(2, "g.n", {c(1)}), call(0, "Group", {c(2)})}}}, "make"); }
// put(gs, i, g, v) = list_set(gs, i, Group(list_push(g.items, v))): a
// helper that does the put back itself; put_aside(gs, i, g, v) sets a
// list other than its first parameter.
MirFunction put_fn() {
    return fn(4, 3,
              {{{call(5, "g.items", {c(3)}), call(5, "list_push", {c(5), c(4)}), call(6, "Group", {c(5)}),
                 call(7, "list_set", {c(1), c(2), c(6)}), use(0, c(7))}}},
              "put");
}
MirFunction put_aside_fn() {
    return fn(4, 3,
              {{{call(5, "g.items", {c(3)}), call(5, "list_push", {c(5), c(4)}), call(6, "Group", {c(5)}),
                 call(7, "list_set", {c(5), c(2), c(6)}), use(0, c(7))}}},
              "put_aside");
}
const std::vector<std::string> kPutBack{"Group", "list_push", "list_set"};

// sq(x) = x * x, which fails for a text.
MirFunction sq_fn() { return fn(1, 0, {{{bin(0, MirBinOp::Mul, c(1), c(1))}}}, "sq"); }
// at(xs) = xs[0]
MirFunction at_fn() { return fn(1, 0, {{{get(0, c(1), i(0))}}}, "at"); }

struct FrameCase {
    std::string name;
    std::function<MirFunction()> caller;
    std::function<std::vector<MirFunction>()> others;
    std::vector<std::string> fixed;  // built-ins a leaf may call
    std::string expected;
    std::size_t inlined;
    bool part_reads = false;  // whether a leaf may read a value's parts after a point
    std::vector<std::string> put_back = {};  // built-ins a leaf that grows a list may call at a put back
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class InlineFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(InlineFrames, CopiesKeepTheCallsFrames) {
    const FrameCase& fc = GetParam();
    MirFunction f = fc.caller();
    std::vector<MirFunction> all = fc.others();
    all.push_back(f);
    const FunctionTable table = table_of(all);
    const std::unordered_set<std::string> fixed(fc.fixed.begin(), fc.fixed.end());
    const std::unordered_set<std::string> put_back(fc.put_back.begin(), fc.put_back.end());
    const InlineRules rules{true, fixed.empty() ? nullptr : &fixed, fc.part_reads,
                            put_back.empty() ? nullptr : &put_back};
    EXPECT_EQ(mir_inline(f, table, kLeafInlineLimit, call_depth_facts(table), rules), fc.inlined);
    EXPECT_EQ(framed(f), fc.expected);
}

const std::vector<FrameCase> kFrameCases = {
    // The argument is bound where the call stood; the copy reads the
    // caller's local itself and its product lands in the destination.
    {"copy_that_may_fail_runs_in_the_callees_frame",
     [] { return fn(1, 1, {{{call(2, "sq", {c(1)})}}}, "main"); }, [] { return std::vector<MirFunction>{sq_fn()}; },
     {}, "bb0: goto bb2 | bb1: return | bb2: _2 = Mul(copy _1, copy _1) @1; goto bb1 || @1 sq", 1},
    // A look-up of a top-level name may fail: it stays in the caller's
    // frame, before the copy.
    {"argument_look_up_stays_in_the_callers_frame",
     [] { return fn(0, 1, {{{call(1, "at", {name("g")})}}}, "main"); },
     [] { return std::vector<MirFunction>{at_fn()}; }, {},
     "bb0: goto bb2 | bb1: return | bb2: _3 = name g; _1 = copy _3[0i] @1; goto bb1 || @1 at", 1},
    // The call's destination is the caller's: a constant the copy hands it
    // stays there.
    {"constant_result_reaches_the_destination",
     [] { return fn(0, 1, {{{call(1, "k", {}), call(1, "print", {c(1)})}}}, "main"); },
     [] { return std::vector<MirFunction>{fn(0, 0, {{{use(0, s("seven"))}}}, "k")}; }, {},
     "bb0: goto bb2 | bb1: _1 = call fn print(copy _1); return | bb2: _1 = \"seven\" @1; goto bb1 || @1 k", 1},
    // f and g call each other: g may run deep, so its copy of sq tests the
    // depth where the call would have.
    {"caller_on_a_cycle_tests_the_depth",
     [] { return fn(1, 2, {{{call(2, "sq", {c(1)}), call(2, "f", {c(2)})}}}, "g"); },
     [] { return std::vector<MirFunction>{sq_fn(), fn(1, 1, {{{call(2, "g", {c(1)})}}}, "f")}; }, {},
     "bb0: goto bb2 | bb1: _2 = call fn f(copy _2); return | bb2: _2 = Mul(copy _1, copy _1) @1; goto bb1 "
     "|| @1 sq !",
     1},
    // A callee that holds a copy of its own: that copy's frame sits under
    // the new one.
    {"callee_copies_sit_under_the_callees_frame",
     [] { return fn(1, 1, {{{call(2, "outer", {c(1)})}}}, "main"); },
     [] {
         MirFunction outer = fn(1, 0, {{{get(0, c(1), i(0))}}}, "outer");
         outer.blocks[0].statements[0].frame = 1;
         outer.frames.push_back({"at", 0, false});
         return std::vector<MirFunction>{outer};
     },
     {}, "bb0: goto bb2 | bb1: return | bb2: _2 = copy _1[0i] @2; goto bb1 || @1 outer || @2 at < @1", 1},
    // A built-in call in a leaf: copied only where the rules name it.
    {"leaf_calling_a_fixed_built_in",
     [] { return fn(1, 1, {{{call(2, "low", {c(1)})}}}, "main"); },
     [] { return std::vector<MirFunction>{fn(1, 0, {{{call(0, "min", {c(1), i(0)})}}}, "low")}; }, {"min"},
     "bb0: goto bb2 | bb1: return | bb2: _2 = call fn min(copy _1, 0i) @1; goto bb1 || @1 low", 1},
    {"leaf_calling_another_built_in_stays",
     [] { return fn(1, 1, {{{call(2, "low", {c(1)})}}}, "main"); },
     [] { return std::vector<MirFunction>{fn(1, 0, {{{call(0, "print", {c(1)})}}}, "low")}; }, {"min"},
     "bb0: _2 = call fn low(copy _1); return", 0},
    // A leaf reading a record's field: copied where the rules let a leaf
    // read parts (the read fails in the copy's frame for a record without
    // the field); a member that builds a value, or one with an argument
    // besides the value, stays a call.
    {"leaf_reading_a_field",
     [] { return fn(1, 1, {{{call(2, "width", {c(1)})}}}, "main"); },
     [] { return std::vector<MirFunction>{fn(1, 0, {{{call(0, "b.w", {c(1)})}}}, "width")}; }, {},
     "bb0: goto bb2 | bb1: return | bb2: _2 = call fn b.w(copy _1) @1; goto bb1 || @1 width", 1, true},
    {"leaf_reading_a_field_without_the_rule_stays",
     [] { return fn(1, 1, {{{call(2, "width", {c(1)})}}}, "main"); },
     [] { return std::vector<MirFunction>{fn(1, 0, {{{call(0, "b.w", {c(1)})}}}, "width")}; }, {},
     "bb0: _2 = call fn width(copy _1); return", 0},
    {"leaf_pushing_stays",
     [] { return fn(1, 1, {{{call(2, "grow", {c(1)})}}}, "main"); },
     [] { return std::vector<MirFunction>{fn(1, 0, {{{call(0, "xs.push", {c(1)})}}}, "grow")}; }, {},
     "bb0: _2 = call fn grow(copy _1); return", 0, true},
    {"leaf_calling_a_member_with_an_argument_stays",
     [] { return fn(1, 1, {{{call(2, "has", {c(1)})}}}, "main"); },
     [] { return std::vector<MirFunction>{fn(1, 0, {{{call(0, "t.w", {c(1), i(1)})}}}, "has")}; }, {},
     "bb0: _2 = call fn has(copy _1); return", 0, true},
    // A built-in's name the program gives a function of its own.
    {"leaf_calling_a_function_named_like_a_built_in_stays",
     [] { return fn(1, 1, {{{call(2, "low", {c(1)})}}}, "main"); },
     [] {
         return std::vector<MirFunction>{fn(1, 0, {{{call(0, "min", {c(1), i(0)})}}}, "low"),
                                         fn(2, 0, {{{use(0, c(1))}}}, "min")};
     },
     {"min"}, "bb0: _2 = call fn low(copy _1); return", 0},
    // Outside a loop of a caller that is no small helper itself, a copy
    // would only cost the translation: the call before the loop stays.
    {"only_the_call_in_a_loop_is_copied",
     [] {
         return fn(1, 2, {{{call(2, "sq", {c(1)})}, go(1)}, {{call(3, "sq", {c(2)})}, br(c(1), 1, 2)}, {{}}},
                   "main");
     },
     [] { return std::vector<MirFunction>{sq_fn()}; }, {},
     "bb0: _2 = call fn sq(copy _1); goto bb1 | bb1: goto bb4 | bb2: return | bb3: switch copy _1 [1: bb1, else: bb2] "
     "| bb4: _3 = Mul(copy _2, copy _2) @1; goto bb3 || @1 sq",
     1},
    // A helper that grows a list and makes a record of it is copied where
    // its answer goes straight on into list_set (or, through a name of its
    // own, into a record): the form it is handed then stays in the list.
    // Anywhere else it stays a call, and so does a helper that grows no
    // list, at a put back or not.
    {"list_growing_helper_at_a_put_back",
     [] { return fn(3, 2, {{{call(4, "bump", {c(2), c(3)}), call(5, "list_set", {c(1), i(0), c(4)})}}}, "main"); },
     [] { return std::vector<MirFunction>{bump_fn()}; }, {},
     "bb0: goto bb2 | bb1: _5 = call fn list_set(copy _1, 0i, copy _4); return | bb2: _9 = call fn "
     "g.items(copy _2) @1; _9 = call fn list_push(copy _9, copy _3) @1; _4 = call fn Group(copy _9) @1; goto bb1 "
     "|| @1 bump",
     1, true, kPutBack},
    {"list_growing_helper_named_before_a_record",
     [] {
         return fn(2, 3, {{{call(3, "bump", {c(1), c(2)}), use(4, c(3)), call(5, "Group", {c(4)})}}}, "main");
     },
     [] { return std::vector<MirFunction>{bump_fn()}; }, {},
     "bb0: goto bb2 | bb1: _4 = copy _3; _5 = call fn Group(copy _4); return | bb2: _9 = call fn g.items(copy _1) "
     "@1; _9 = call fn list_push(copy _9, copy _2) @1; _3 = call fn Group(copy _9) @1; goto bb1 || @1 bump",
     1, true, kPutBack},
    // The item read out of the list right before the call is taken out of
    // its place by the call, which then holds it alone.
    {"list_growing_helper_of_an_item_read_in_place_stays",
     [] {
         return fn(3, 3, {{{get(4, c(1), i(0)), call(5, "bump", {c(4), c(3)}), call(6, "list_set", {c(1), i(0), c(5)})}}},
                   "main");
     },
     [] { return std::vector<MirFunction>{bump_fn()}; }, {},
     "bb0: _4 = copy _1[0i]; _5 = call fn bump(copy _4, copy _3); _6 = call fn list_set(copy _1, 0i, copy _5); return",
     0, true, kPutBack},
    // A helper that puts back itself is copied where its answer is the
    // caller's (`return put(gs, i, g, v)` in a walk): the copy is the
    // walk's own put back. Its answer used otherwise, or a helper that sets
    // another list, stays a call.
    {"put_back_helper_as_the_callers_answer",
     [] { return fn(3, 1, {{{call(4, "put", {c(1), i(0), c(2), c(3)}), use(0, c(4))}}}, "main"); },
     [] { return std::vector<MirFunction>{put_fn()}; }, {},
     "bb0: goto bb2 | bb1: _0 = copy _4; return | bb2: _10 = call fn g.items(copy _2) @1; _10 = call fn "
     "list_push(copy _10, copy _3) @1; _11 = call fn Group(copy _10) @1; _4 = call fn list_set(copy _1, 0i, copy "
     "_11) @1; goto bb1 || @1 put",
     1, true, kPutBack},
    {"put_back_helper_printed_stays",
     [] { return fn(3, 2, {{{call(4, "put", {c(1), i(0), c(2), c(3)}), call(5, "print", {c(4)})}}}, "main"); },
     [] { return std::vector<MirFunction>{put_fn()}; }, {},
     "bb0: _4 = call fn put(copy _1, 0i, copy _2, copy _3); _5 = call fn print(copy _4); return", 0, true, kPutBack},
    {"helper_setting_another_list_stays",
     [] { return fn(3, 1, {{{call(4, "put_aside", {c(1), i(0), c(2), c(3)}), use(0, c(4))}}}, "main"); },
     [] { return std::vector<MirFunction>{put_aside_fn()}; }, {},
     "bb0: _4 = call fn put_aside(copy _1, 0i, copy _2, copy _3); _0 = copy _4; return", 0, true, kPutBack},
    {"list_growing_helper_elsewhere_stays",
     [] { return fn(2, 2, {{{call(3, "bump", {c(1), c(2)}), call(4, "print", {c(3)})}}}, "main"); },
     [] { return std::vector<MirFunction>{bump_fn()}; }, {},
     "bb0: _3 = call fn bump(copy _1, copy _2); _4 = call fn print(copy _3); return", 0, true, kPutBack},
    {"record_making_helper_at_a_put_back_stays",
     [] { return fn(2, 2, {{{call(3, "make", {c(2)}), call(4, "list_set", {c(1), i(0), c(3)})}}}, "main"); },
     [] { return std::vector<MirFunction>{make_fn()}; }, {},
     "bb0: _3 = call fn make(copy _2); _4 = call fn list_set(copy _1, 0i, copy _3); return", 0, true, kPutBack},
    {"list_growing_helper_without_the_rule_stays",
     [] { return fn(3, 2, {{{call(4, "bump", {c(2), c(3)}), call(5, "list_set", {c(1), i(0), c(4)})}}}, "main"); },
     [] { return std::vector<MirFunction>{bump_fn()}; }, {},
     "bb0: _4 = call fn bump(copy _2, copy _3); _5 = call fn list_set(copy _1, 0i, copy _4); return", 0, true},
    // A loop is better compiled in a function of its own.
    {"callee_with_a_loop_stays",
     [] { return fn(1, 1, {{{call(2, "spin", {c(1)})}}}, "main"); },
     [] { return std::vector<MirFunction>{fn(1, 0, {{{}, go(1)}, {{use(0, c(1))}, br(c(1), 1, 2)}, {{}}}, "spin")}; },
     {}, "bb0: _2 = call fn spin(copy _1); return", 0},
};

INSTANTIATE_TEST_SUITE_P(Inliner, InlineFrames, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return info.param.name; });

// Over a whole program, callees are copied before their callers, so a
// helper's own copies go with it: px's copies of clampi end up in blur
// under px's frame.
TEST(InlineFrames, HelpersCopiedBeforeTheirCallers) {
    MirFunction clampi = fn(1, 0, {{{call(0, "max", {c(1), i(0)})}}}, "clampi");
    MirFunction px = fn(2, 2, {{{call(3, "clampi", {c(2)}), get(0, c(1), c(3))}}}, "px");
    MirFunction blur = fn(1, 1, {{{call(2, "px", {c(1), i(4)})}}}, "blur");
    std::vector<MirFunction> fns{blur, px, clampi};
    const std::unordered_set<std::string> fixed{"max"};
    EXPECT_EQ(mir_inline_leaves(fns, {true, &fixed}), 2u);
    const std::string text = framed(fns[0]);
    EXPECT_EQ(text.find("call fn"), text.find("call fn max")) << text;
    EXPECT_NE(text.find("call fn max(4i, 0i) @2"), std::string::npos) << text;
    EXPECT_NE(text.find("|| @1 px || @2 clampi < @1"), std::string::npos) << text;
}

}  // namespace inline_frames_test
