// The compact form of a plain function body: its expressions flattened
// into a short list of operations on the frame's slots, with their operands
// decoded once (a slot, a temporary after the named slots, or a constant)
// and their call sites carrying what they last called. The evaluator runs
// it instead of the syntax tree, and runs the calls from one compact body
// to another without a native frame per call. A body is compiled at its
// first call, not at start: most functions of a large program are never
// called. A body with any construct the form does not cover has none and
// runs on the tree walker.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "lang/ast.h"
#include "runtime/leaf_inline.h"
#include "runtime/logic_chain.h"
#include "runtime/name_words.h"
#include "runtime/ops.h"
#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;
struct FnDef;
struct CompactFn;

namespace compact {

enum Code : std::uint8_t {
    kMove,        // a <- operand b
    kName,        // a <- the name names[b], looked up as the tree walker reads a name
    kAdd,         // a <- operand b + operand c (and so on; bop says which)
    kSub,
    kMul,
    kBin,         // a <- operand b (bop) operand c, any other operator
    kJumpLt,      // unless operand a < operand b: jump to c (and so on)
    kJumpLe,
    kJumpGt,
    kJumpGe,
    kJumpCmp,     // unless operand a (bop) operand b holds: jump to c, any other comparison
    kJumpUnless,  // unless operand a is true: jump to c
    kJump,        // jump to c
    kCall,        // a <- call b
    kRet,         // the call's value is operand a
    kCancelled,   // stops with "cancelled" when the run was cancelled (a loop's round)
    kAddRet,      // the call's value is operand b + operand c
    kSubRet,      // the call's value is operand b - operand c
    kMatch,       // unless operand a fits arm b's pattern: jump to c; else the arm's slots saved and bound
    kUnmatch,     // arm b's saved slots put back (its body has run)
    kIndex,       // a <- index b (a named slot's item or character)
    kArray,       // a <- the list of the c operands from args[b]
    kListCheck,   // unless list statement b may change its slot in place: jump to c
    kListOp,      // list statement b in place, then jump to a; jump to c when its slot holds no list now
    kMethod,      // a <- method call b
    // The same as kAdd, kSub and kJumpLt .. kJumpGe where the right operand
    // is a number constant (`i + 1`, `n < 2`): only the left one's kind is
    // tested.
    kAddK,
    kSubK,
    kJumpLtK,
    kJumpLeK,
    kJumpGtK,
    kJumpGeK,
    kLoop,        // a loop's next round: stops as kCancelled does, else jumps to c
    kListFitsOp,  // kListCheck and kListOp in one, where no operation works out an operand
    kClosure,     // a <- the closure closures[b] made in this frame
    // The same as kBin for a comparison (`q == c`) and for `&&` / `||`,
    // whose value on two numbers, or two truth values, is a truth value.
    kCmp,
    kLogic,
    // A loop's next round whose condition is one comparison of two
    // operands (the op just before c): stops as kCancelled does, then
    // jumps to c while operand a < operand b holds (and so on), else goes
    // on past the loop; any operand but two numbers goes to the condition
    // itself (c - 1).
    kLoopLt,
    kLoopLe,
    kLoopGt,
    kLoopGe,
    // `rows[i][k]`: the two item reads just after it (indexes b and c, the
    // row's into a temporary, then the item's) in one, when the row is a
    // list and both indexes are whole numbers within their lists: a <- the
    // item, and the two reads are skipped; anything else goes on to them.
    kIndexPair,
    // kJumpCmp for `==` or `!=` against a text constant (operand b): a
    // text operand a is compared here, anything else as kJumpCmp has it.
    kJumpText,
    // A `for` loop over For b, whose four temporaries start at slot a (see
    // For): kForInit works out what it walks and saves the slots its body
    // binds; kForNext, each round, stops as kCancelled does, jumps to c once
    // the rounds are done, else binds the loop's name to the next item;
    // kForRound puts the saved slots but the loop's name back (a copy) and
    // jumps to c, the next round; kForEnd puts the loop's name back and
    // lets go of the saved values and of what was walked.
    kForInit,
    kForNext,
    kForRound,
    kForEnd,
    // `xs[i] == v`, `rows[i][k] != v`, `v == xs[i]` as a branch's
    // condition: the item read (the kIndex, or kIndexPair and its two
    // reads; for `v == xs[i]` after the kMove that copies a named `v`) and
    // the kJumpCmp or kJumpText after them that tests it against operand a,
    // in one, with the item compared where it lies instead of copied into
    // the read's temporary, and `v` where it is bound. b: the ops of the
    // group, this one included; c: the read's place, from this op; the last
    // one's c is where a failed test jumps. Anything else (no list, an
    // index that is no whole number within it, operand a holding nothing)
    // goes on to the ops themselves.
    kJumpItem,
    // `str_find(letters, c)`, `len(names)`: a call of one or two arguments
    // some of which are names of top-level bindings (Call::global_args).
    // kNameCheck stands where such a name is read in order: it reads it
    // into temporary a (as kName) only when the binding is not known, so
    // that a name bound nowhere fails in its place; kCallGlobal then gives
    // a known binding's value to the built-ins the machine works out in
    // place (`len`, `min`, `max`, `str_find`) where it lies, and copies it
    // into its temporary for any other call.
    kNameCheck,
    kCallGlobal,
    // Jump to c when named slot a holds nothing (it is then read by name).
    kJumpAbsent,
    // kMove of named slot b that nothing reads again before binding it anew
    // (lang::BindStmt::take): its value moves to a, b is left unit.
    kTake,
    // `xs[i] == ys[k]`, `xs[j] > xs[j + 1]` as a branch's condition: the
    // two item reads just after it (kIndex each, into the test's two
    // temporaries) and the test after them, in one, with both items
    // compared where they lie instead of copied out first. b: the ops of
    // the group, this one included; the last one's c is where a failed
    // test jumps. Two numbers are compared by any comparison, anything
    // else by `==` and `!=` only; the rest (no list, an index that is no
    // whole number within it, an order of two texts) goes on to the ops.
    kJumpItems,
    // `len(xs)` of a named slot: a kCall (its Call in b and c) whose
    // list's or text's length is worked out here while the site says the
    // name reaches the core `len`; anything else runs as the kCall.
    kLen,
    // `board[line[k]]`: the four ops just after it (kJumpAbsent of the
    // board's slot, the read of `line[k]` into a temporary, the board's
    // read at it, the jump past the read by name) in one, when both are
    // lists and the inner item is a whole number within the board: a <- the
    // board's item (b, c: the inner and outer reads), and it jumps where the
    // fourth does; anything else goes on to them.
    kIndexVia,
    // `p && x == k`, `p || x < k`: the kCmp just after it and the kLogic
    // after that (whose right operand is the comparison's value) in one,
    // when the comparison's operands are two numbers (or any two values
    // for `==` and `!=`) and the left one of the kLogic is a truth value;
    // the two are skipped. With a set, the
    // kJumpUnless of the kLogic's value after them is made here too.
    // Anything else goes on to the ops.
    kCmpLogic,
    // `i < len(xs)` as a branch's condition, `i` and `xs` named slots: the
    // kMove of `i` into a temporary, the kLen and the test after them in
    // one, while the site says the name reaches the core `len`, `i` holds
    // a number and `xs` a list or a text; anything else goes on to the ops.
    kJumpLen,
    // `bind xs = list_map(list_iota(len(xs) - 1), |i| xs[i])`, the list
    // without its last item: while PopLast b's names mean their built-ins
    // and slot a holds a list, the item goes (in place when the slot holds
    // the list alone) and the statement's ops after it are skipped (jump
    // to c); anything else goes on to them.
    kPopLast,
    // `total + xs[i]`, `xs[i] - mean`, `2 * up[c]`: an arithmetic operator
    // (+ - * / %) one of whose operands is an item of a named slot at a
    // plain index: the kIndex just after it (a = 0: the left operand's read,
    // the right one an operand read in place; 1: the right one's) and the
    // operator after that in one; a = 2: the right one's read after a kMove
    // of a named slot for the left one, all three in one; a = 3 and 4: the
    // same as 0 and 1 for a kIndexPair and its two reads (`rows[i][k]`)
    // instead of the kIndex, the five ops in one. The item is read
    // where it lies while both operands are numbers, the list a list and
    // the index a whole number within it, and the read's temporary owns
    // nothing; anything else goes on to the ops.
    kItemArith,
    // `xs = list_set(xs, k, ys[i])` (k a named slot or a constant, possibly
    // copied into a temporary first, or a named slot plus or minus a number
    // constant; ys[i] a plain read of a named slot):
    // the kListCheck of the statement, which writes the item of ys over the
    // list's item where it lies (a list only the slot holds, a number index
    // within it) and jumps past the statement (the op at a is its kListOp);
    // anything else is the kListCheck.
    kListSetItem,
    // `groups[i].key == key`, `g.name != "none"` as a branch's condition:
    // a field read (kMethod, no arguments) of a named slot or of an item
    // read just before it (a plain kIndex), and the kJumpCmp or kJumpText
    // after that tests it against operand a, in one, with the field
    // compared where the record holds it: no count of the record raised
    // and dropped, no text copied per round of a walk. b: the ops of the
    // group, this one included; c: 1 with the item's read, 0 without; the
    // last one's c is where a failed test jumps. Anything else (no record,
    // no such field, operand a holding nothing) goes on to the ops.
    kJumpField,
    // `b[0] == p && b[1] == p || ...`: Chain b (runtime/logic_chain.h),
    // the tree's value tested to where it is known, written to a, then a
    // jump to c (past the expression's ops, which follow: they run when
    // the chain cannot tell that no leaf fails). A chain that jumps goes on
    // as the kJumpUnless at c would.
    kChain,
    // A kName into a temporary that the kIndex after it reads alone and
    // lets go of (`DIRS[k]`, `DIRS[k][0]`): while the name is a top-level
    // binding's list and the index a number within it, the item is read
    // where the binding's value lies and both ops are skipped, no holder
    // count of the list raised and dropped; anything else is the kName.
    // With c 1 the op after the kIndex is the read of an item of the row
    // it read into a temporary (`DIRS[k][0]`), which is read where it
    // lies too, the three ops skipped.
    kNameIndex,
    // `ps[j].rating`, `ranked[t].id`: a field read (kMethod, no arguments)
    // of the temporary a plain kIndex of a named slot has just read into,
    // the two ops just after it, in one: the field is read where the
    // record lies in its list, with no count of the record raised for the
    // temporary and dropped again by the field read. While the list is a
    // list, the index a whole number within it, the item a record with
    // that field and the temporary owns nothing, the field goes to the
    // kMethod's slot, the temporary is left unit (as the field read leaves
    // it) and both ops are skipped; anything else goes on to them.
    kItemField,
    // `list_get(xs, i)` (a kCall of two arguments): while the site says
    // the name reaches the core `list_get`, a list and a whole number index
    // within it give the item as `xs[i]` reads it, written to a; anything
    // else (past the end, no list, another meaning of the name) runs as the
    // kCall, which answers as ever.
    kListGet,
    // A loop's next round whose condition is `p && q` of two comparisons
    // (`while i < mid && j < hi`): the kCmp, kCmpLogic, kCmp, kLogic and
    // kJumpUnless from c. It stops as kCancelled does; while the four
    // operands are numbers it tests both comparisons itself and goes on to
    // the body past them, or past the loop; anything else goes to the
    // condition's ops.
    kLoopBoth,
    // A loop's next round whose condition is `i < len(xs)` (a kJumpLen at
    // c): it stops as kCancelled does, then is that kJumpLen.
    kLoopLen,
    // `bind t = xs[i]; bind xs = list_set(xs, i, xs[j]); bind xs =
    // list_set(xs, j, t)` (the last one may be the call's value instead,
    // `list_set(xs, j, t)`): Swap b, the three statements in one, with the
    // two items exchanged where they lie and `t` bound to the one it read.
    // While both names mean the built-in, the slot holds a list the frame
    // owns alone and both places are whole numbers within it, the
    // statements' ops after it are skipped (jump to a); anything else goes
    // on to them.
    kSwapItems,
    // `list_set(gs, i, Group(g.key, ..., list_push(g.members, v)))`, `gs` a
    // named slot nothing reads again and `i` a named slot or a number,
    // before the value's ops (which read no `gs` and bind nothing): the
    // record at a's place b leaves the list when the slot holds the list
    // alone, the name means the built-in (the Call at c) and the record has
    // another holder (runtime/eval.cpp, drop_put_back_row); c below 0, a
    // call that takes its row itself, does nothing. With bop Mul the place
    // is a field of the record in slot b, the call's index read where it
    // lies (`list_set(months, o.month, ...)`). A c of -2 - k stands for the
    // list statement k (ListStmt), whose check has passed, b then the
    // place's operand, worked out before the drop.
    kDropRow,
    // A call of a small helper whose body is written in place after it
    // (runtime/leaf_inline.h): while the Call (its address in b and c)
    // reaches the helper it was written from, as kCall's own test has it,
    // and the call could go ahead (no cancel, room for a frame), it goes on
    // to the body's ops, which end in a jump past the call; anything else
    // jumps to a, the kCall itself.
    kInlineGuard,
    // `bind xs = list_map(list_iota(n), |i| v)` of a literal v and n a
    // number or a named slot, the guide's list of n equal items: while
    // FilledList b's names mean their built-ins and n is a whole number
    // list_iota takes as it is, slot a gets n copies of v and the
    // statement's ops after it are skipped (jump to c); anything else goes
    // on to them.
    kFilledList,
    // `a..b` as a value (`list_map(0..n, f)`, `len(0..n)`): the list of
    // the whole numbers from operand b up to operand c, into slot a, as
    // the tree walker makes it (both ends read, then both made numbers).
    kRange,
    // `do { ... }` in any place but the last: the c slots the block binds
    // (their numbers at args[b...]) copied into the temporaries from a
    // (kDoSave) before it, and put back from them after it (kDoRestore),
    // as the tree walker runs the block on a copy of the scope.
    kDoSave,
    kDoRestore,
    // a <- the value of operand args[b + c] called with the c operands
    // from args[b]: a call whose callee is no name (`f(1)(2)`, a line
    // `(x)` after a loop, which calls the loop's value).
    kCallValue,
    // a <- the function at path paths[args[b + c]] (`m::f`, its parts
    // joined as the tree walker joins them) called with the c operands
    // from args[b].
    kCallPath,
};

// Operands: a slot of the frame (named slots first, then temporaries), or
// ~index into the constants. A call op holds its Call's address in b and c
// (set once the body is compiled), which saves the indexing on every call.
struct Op {
    Code code;
    lang::BinaryOp bop = lang::BinaryOp::Add;
    std::int32_t a = 0, b = 0, c = 0;
};

// A call of a name. The arguments are evaluated before the call op, in
// order, as the tree walker does before it looks the name up.
struct Call {
    const lang::CallExpr* expr;
    const lang::IdentExpr* callee;
    std::string_view name;     // the called name, as the trace shows it
    std::int32_t callee_slot;  // the name's slot in the frame, or -1
    std::uint32_t first_arg;   // into CompactFn::args
    std::uint32_t argc;
    bool named_args;           // some argument is read from a named slot by the call
    // The arguments placed in the parameters of the closure last called
    // (closure_body): fewer than argc when it has fewer parameters, the
    // rest worked out and dropped.
    mutable std::uint32_t closure_argc = 0;
    // Arguments (below 64) read from a named slot that nothing of the frame
    // reads again before it is written: by a call in the last place of the
    // frame, or the slot the call's value is bound to. An owned value (not
    // one the frame was lent) is moved to a callee the machine runs instead
    // of copied. A slot named by two arguments, or holding the called
    // function, is not moved.
    std::uint64_t moves = 0;
    // Arguments (below 64) that are temporaries holding what a named slot
    // held, read before a later argument ran something: lent to the body
    // the call runs, they are let go of when it returns.
    std::uint64_t copied_args = 0;
    // A named slot that nothing of the frame reads again before it is
    // written, as above, whose value an argument's temporary (drop_arg)
    // copied because a later argument runs something: a list or form the
    // frame owns that the temporary still shares is let go of by the slot at
    // the call, so that the callee holds it alone. -1: none.
    std::int32_t drops = -1;
    std::uint32_t drop_arg = 0;
    // Named slots (below 64) no argument reads that nothing of the frame
    // reads again before it is written, at a call of a function of the
    // program: a list or form they still hold is let go of before the
    // callee runs (`bind doc = ed.lines` ... `bind ed = step(ed, e)`), so
    // that the callee's change of it is made in place, not on a copy.
    std::uint64_t dead = 0;
    // The first argument, a field read of `field_slot` marked to be let go
    // of by its form once the arguments are read (runtime/field_take.h);
    // null otherwise.
    const lang::MethodCallExpr* field_take = nullptr;
    std::int32_t field_slot = -1;
    // The one argument `slot + k` or `slot - k` (the common recursive step),
    // worked out by the call itself instead of an operation and a temporary:
    // kArgNone, or the operator.
    std::uint8_t arg_op = 0;
    std::int32_t arg_slot = -1;
    double arg_k = 0;
    // What the name meant while the names epoch stays the same: a user
    // function with a compact body, or null (the general call).
    mutable std::uint64_t epoch = 0;
    mutable const CompactFn* user = nullptr;
    // The helper whose body a kInlineGuard before the call runs in its
    // place, or null.
    const FnDef* inlined = nullptr;
    // The last closure body called through a local, and its compact form.
    mutable const lang::Block* closure_body = nullptr;
    mutable const lang::FrameLayout* closure_layout = nullptr;
    mutable const CompactFn* closure = nullptr;
    // The run in which the first frame's scope was found not to bind the
    // name (that scope does not change while the run lasts).
    mutable std::uint64_t scope_run = 0;
    // kCallGlobal: the arguments (bits 0 and 1) that are top-level names
    // read by a kNameCheck, and those reads' places in CompactFn::names.
    std::uint8_t global_args = 0;
    std::int32_t global_read[2] = {-1, -1};
    // Arguments (bits, below 8) that are field reads `slot.name` of named
    // slots, read by the call itself rather than by a kMethod before it:
    // a field the callee lends its parameter is shown where it lies, in the
    // form the caller's slot holds, and any other is read into the
    // argument's temporary first, in order. Their reads are
    // CompactFn::methods from `first_field`, in the arguments' order.
    std::uint8_t field_args = 0;
    std::uint32_t first_field = 0;
    // The same for arguments that are item reads `slot[i]`, `slot[i - k]`
    // of named slots (cmp(p, ps[j - 1])): an item the callee lends its
    // parameter is shown where the caller's list holds it, with no count
    // raised and dropped around the call. Their reads are CompactFn::indexes
    // from `first_item`, in the arguments' order.
    std::uint8_t item_args = 0;
    std::uint32_t first_item = 0;
    // field_args | item_args: the call's one test for either.
    std::uint8_t deferred_args = 0;
    // A helper written in place (kInlineGuard) handed items of named slots
    // (`fits(trucks[j], p)`), which its body reads where the lists hold
    // them: CompactFn::inline_items from first_inline_item, each checked to
    // be there before the body runs.
    std::uint32_t first_inline_item = 0;
    std::uint8_t inline_items = 0;
    // named_args or some inline_items: the guard's one test for either.
    bool inline_checks = false;
    // `st_get(k, d)` whose value the next op adds a number to (or takes one
    // from) and the op after that stores back under `k` (`st_set(k,
    // st_get(k, d) + n)`, a counter read and written back): the machine may
    // do the three on the value where the store keeps it.
    bool store_bump = false;
};

// An item `list[index]` handed to a helper written in place: the list's
// named slot and the index's operand (a named slot or a constant).
struct InlineItem {
    std::int32_t list;
    std::int32_t index;
};

enum ArgOp : std::uint8_t { kArgNone, kArgAdd, kArgSub };

// A `for` loop. Its four temporaries, from `state`: the value walked (a
// list; anything counted leaves unit; a range's start before kForInit),
// the next round, the rounds (a range's end before kForInit) and the number
// counted from (0, or a range's start), all numbers but the first. Each
// item counted is that number plus the round, as compiled code counts.
struct For {
    const lang::ForExpr* loop;
    std::int32_t state;
    bool range;              // `for i in a..b`
    std::int32_t first_save;  // the temporaries `loop->writes` are saved in, in order
    std::uint32_t saves;
    // The loop's own name among `loop->writes` (-1: not there). The next
    // round binds it anew, so a round's end leaves it as it is, and only
    // kForEnd puts it back; round_saves counts the other saved slots.
    std::int32_t loop_save = -1;
    std::uint32_t round_saves = 0;
};

// A resolved closure the body makes, and whether it reads the frame in its
// capture slots only (closure_reads_frame_in_slots_only, worked out once).
struct Closure {
    const lang::ClosureExpr* expr;  // into the body's nodes
    bool slots_only;
    // Not slots_only but read-only: the frame's slots its scope binds again
    // (frame_slots_read_by_name); otherwise every bound slot is.
    bool some_slots = false;
    std::vector<std::int32_t> by_name{};
};

// One arm of a match. The arm runs on a copy of the frame, as in the tree
// walker: the slots it binds (`arm->writes`) are saved in temporaries when
// its pattern fits and put back when its body has run; an arm in the last
// place of a call saves nothing, since the frame ends with it.
struct Arm {
    const lang::MatchArm* arm;
    // A variant whose parts are `_` or names, tested and bound by the
    // machine itself; null: the general pattern test.
    const lang::VariantPat* variant;
    // The subject is a named slot read in place: when it holds nothing the
    // first arm reads the name into this temporary, which the later arms
    // test; -1 when the subject is a temporary or a constant.
    std::int32_t alt;
    bool first;
    std::uint32_t first_part;  // into CompactFn::arm_parts: the variant's named parts
    std::uint32_t parts;
    std::int32_t first_save;   // the temporaries `arm->writes` are saved in, in order
    std::uint32_t saves;       // 0: nothing saved
    // Its slots are arm-local (runtime/arm_locals.h): nothing is saved, and
    // kUnmatch leaves them empty again.
    bool drops = false;
    // The named parts are lent, not counted: the slots show the subject's
    // parts with no reference of their own (see CompactFn::lent_parts).
    // Only ever set on an arm with `variant`.
    bool lend = false;
    // A pattern that fits every value: `_` (bind_slot -1) or a name, bound
    // to its slot (bind_slot); -2: any other pattern.
    std::int32_t bind_slot = -2;
    // A text pattern (`"IV" => ...`): its text is variant_name, compared
    // with a text subject a word at a time, with no bindings list made.
    bool text = false;
    // The variant's name (a text pattern's text) and the bytes of its
    // payload's items, read once (the test compares them with no look into
    // the pattern).
    std::string_view variant_name{};
    NameWords variant_words{};
    std::size_t payload_bytes = 0;
};

// `xs[i]`, `xs[o + 3]`: a named slot indexed by an operand, or by
// `left (op) right` of two operands worked out by the operation itself (so
// no temporary holds a second reference to the list). The target is read
// first, as the tree walker reads a target that holds nothing by name.
struct Index {
    std::int32_t target;
    std::int32_t left;
    std::int32_t right;
    lang::BinaryOp op;
    bool arith;
    // `x = xs[k]` (k a number) where no path of the call reads `xs` again
    // but for other constant items, before it is bound anew: the item is
    // moved out of a list only this slot holds (and the frame owns).
    bool take = false;
    // `x = xs[i]` (i a named slot) taken the same way where every path
    // puts an item back at `i` before `xs` is read (see PutBackGuard):
    // the calls whose names must mean their built-ins, in
    // CompactFn::put_back_guards; none for a take at a constant.
    std::uint32_t first_guard = 0;
    std::uint32_t guards = 0;
    // The read's one reader is the call just after it, `len(xs[i])`: while
    // that name means the core `len`, the item's length is its answer,
    // counted where the item lies (no copy of it), and the call is skipped.
    bool for_len = false;
    // The target is a temporary worked out for this read alone
    // (`bk.stock[w]`): it lets go of its value once the item is read, so
    // that it does not stay a holder of the list (which a later change of
    // the list in place would then copy).
    bool drop_target = false;
};

// A call by name on the way from a row taken out of its list to the
// `xs = list_set(xs, i, v)` that puts it back (that one included): the
// take is made only while the name means the built-in (no local, no
// binding of the scope, no user function), which runs nothing of the
// program, so nothing can see the list with the row out of it.
struct PutBackGuard {
    const lang::CallExpr* call;
    const lang::IdentExpr* callee;
    // Whether a user function has the name, while the names epoch stays.
    mutable std::uint64_t epoch = 0;
    mutable bool user = false;
    // A name no core built-in has (`P(p.name, list_push(p.hist, x))`): it
    // holds only while its site says it made a record or a variant in the
    // names epoch, which runs nothing of the program either.
    bool constructor = false;
    // Whether a call of the name is handed the list itself (the put back's
    // own): a function of the program there would see the list with the
    // row out of it. Any other call is handed only the row and values that
    // read no part of the list, so a function of the program may run
    // there while nothing can give the built-ins' names another meaning
    // (Interpreter::may_load_scripts).
    bool sees_list = false;
};

// A kPopLast's calls, which must mean list_map, list_iota and len: in
// CompactFn::put_back_guards (each handed the list, as far as a function
// of the program of that name would see it).
struct PopLast {
    std::uint32_t first_guard = 0;
    std::uint32_t guards = 0;
};

// A kFilledList's calls, list_map and list_iota (in
// CompactFn::put_back_guards), its count (a named slot or ~constant) and
// its value (~constant).
struct FilledList {
    std::uint32_t first_guard = 0;
    std::uint32_t guards = 0;
    std::int32_t count = 0;
    std::int32_t value = 0;
};

// `xs = list_set(xs, i, v)` / `xs = list_push(xs, v)` / `xs = xs.push(v)` of a named slot,
// changed where the slot holds the list while the name means the built-in
// (the tree walker's conditions); else the statement runs as a call.
struct ListStmt {
    const lang::CallExpr* call;      // null for the list method's push
    const lang::IdentExpr* callee;   // null for the list method's push
    std::int32_t slot;
    bool push;
    std::int32_t index;  // an operand (not read for a push)
    std::int32_t item;   // an operand
    // kListSetItem: the index as an operand read where it is (the named slot
    // a temporary copied, or the constant), and the place of the item's
    // kIndex from the kListSetItem.
    std::int32_t index_in_place = 0;
    std::int32_t item_read = 0;
    // `xs = list_set(xs, j + 1, ys[j])`: the number added to the index read
    // in place (a kAddK or kSubK of a named slot and a constant, worked out
    // by the kListSetItem itself as the op works it out for a number); 0
    // otherwise.
    double index_add = 0;
    // The item is a named slot (below 64) that nothing reads after the
    // change (the call's value, compiled as the change in place): a value
    // the frame owns moves into the list instead of being copied.
    bool moves_item = false;
    // Whether a user function has the name, while the names epoch stays.
    mutable std::uint64_t epoch = 0;
    mutable bool user = false;
};

// `recv.name(args)`. A named receiver with arguments that are constants or
// named slots is read where it is bound, after the arguments, and asked
// for the method itself (as the tree walker does); otherwise the receiver
// and then the arguments are worked out in order and the receiver is
// taken as a value. The operands are in CompactFn::args.
struct Method {
    std::string_view name;
    MethodId id;  // the name looked up once (texts, lists and variants have methods by name)
    std::int32_t receiver;
    std::uint32_t first_arg;
    std::uint32_t argc;
    bool in_place;
    // The name's words: a field read compares a record's names with them.
    NameWords words{};
    // A field read's last find: the names of the record it was found in
    // (low 48 bits) and its index (top 16), as one word that threads
    // sharing the body read and write whole (field_named).
    mutable std::uint64_t seen = 0;
    // `xs.push(v)` in the last place of a call, `xs` a named slot: nothing
    // of the frame reads the slot again, so a list the frame owns is pushed
    // onto where it lies rather than copied.
    bool takes = false;
    // `bind xs = t.f` marked to be let go of by its form once read
    // (runtime/field_take.h): the form then leaves the field unit, so that
    // `xs` holds the list or record alone and changes it in place.
    const lang::MethodCallExpr* lets_go = nullptr;
};

// A kSwapItems: the list's slot, `t`'s slot, the two places (an operand,
// plus a number), and the two list_set calls' ListStmts (from `first`),
// which test their names.
struct Swap {
    std::int32_t list;
    std::int32_t item;
    std::int32_t at[2];
    double add[2];
    std::uint32_t first;
    // The call's value: `t` is not read again, and is left unbound.
    bool returned;
};

// A named part of a variant pattern: its place in the payload and its slot.
struct ArmPart {
    std::uint32_t index;
    std::int32_t slot;
};

}  // namespace compact

struct CompactFn;
namespace compact {
inline const Call* call_at(const Op& op) {
    const Call* c;
    std::memcpy(&c, &op.b, sizeof c);
    return c;
}
// A variant pattern whose parts are each `_` or a name: both forms of the
// walk test and bind it in place, without building a list of bindings.
inline const lang::VariantPat* plain_variant_pattern(const lang::Pattern& p) {
    if (p.kind() != lang::Pattern::Variant) return nullptr;
    const auto& vp = std::get<lang::VariantPat>(p.node);
    for (const lang::Pattern& sub : vp.subs)
        if (sub.kind() != lang::Pattern::Wildcard && sub.kind() != lang::Pattern::Ident) return nullptr;
    return &vp;
}
}  // namespace compact

struct CompactFn {
    const lang::FrameLayout* layout = nullptr;
    const std::int32_t* params = nullptr;  // the layout's parameter slots, read by every call
    const FnDef* def = nullptr;    // the named function it was made for; null for a closure
    std::int32_t named = 0;        // the layout's slots; temporaries come after
    std::int32_t slots = 0;        // named slots and temporaries
    // Parameter slots (below 64) the body never binds: a call from another
    // compact body lends them an argument that owns something (the caller's
    // slot, temporary or constant, none of which changes while the callee
    // runs) instead of copying it, and the callee ends without dropping it.
    std::uint64_t lent_params = 0;
    // Named slots (below 64) bound only by one arm each that lends its
    // variant's parts: an arm in the last place of the call (it runs at most
    // once per frame, and the frame ends with it) whose subject does not
    // change for the rest of the frame (a slot nothing binds, or one bound
    // only by such arms) and whose part slots start empty (no parameter or
    // capture, nothing but such arms binds them: arms of one match may
    // share a name's slot). The frame ends without dropping them.
    std::uint64_t lent_parts = 0;
    std::vector<compact::Op> ops;
    std::vector<Value> consts;
    std::vector<std::int32_t> args;
    std::vector<compact::Call> calls;
    std::vector<compact::Arm> arms;
    std::vector<compact::ArmPart> arm_parts;
    std::vector<compact::Index> indexes;
    std::vector<compact::PutBackGuard> put_back_guards;
    std::vector<compact::ListStmt> list_stmts;
    std::vector<compact::PopLast> pops;
    std::vector<compact::FilledList> fills;
    std::vector<compact::Method> methods;
    std::vector<compact::Closure> closures;
    std::vector<compact::For> fors;
    std::vector<compact::Chain> chains;
    std::vector<compact::Swap> swaps;
    std::vector<compact::InlineItem> inline_items;
    std::vector<std::string_view> names;  // into the body's nodes, which it keeps alive
    std::vector<std::string> paths;       // kCallPath's callees, joined
    // Per name read (kName), the top-level binding it last found while the
    // names epoch was `epoch` (0: none yet): with no scope bindings in the
    // way it stays that binding's value until the names change.
    struct GlobalRead {
        std::uint64_t epoch = 0;
        Value value;
    };
    mutable std::vector<GlobalRead> global_reads;
    // Helpers' bodies written in place of their calls (kInlineGuard), kept
    // for the ops and tables that point into them; and the ops of each,
    // [first, end), with the helper's name, which a failure there adds to
    // the trace as the call would have.
    std::vector<std::unique_ptr<const LeafBody>> inline_bodies;
    struct InlineSpan {
        std::int32_t first = 0, end = 0;
        std::string_view name;
    };
    std::vector<InlineSpan> inline_spans;
};

// The compact form of a user function's body, or null when it has none.
const CompactFn* compact_of(Interpreter& in, const FnDef& def);
// The same for a closure's body (made with its own layout).
const CompactFn* compact_of_closure(Interpreter& in, const std::shared_ptr<const lang::Block>& body,
                                    const std::shared_ptr<const lang::FrameLayout>& layout);
// Compiles a `do` block run as a program's entry into `out`, in the frame
// of `layout` (not a call: a `return` in it is not covered); false when it
// is not covered.
// With `in`, calls of small helpers may be written in place.
bool compact_compile_entry(CompactFn& out, const lang::Block& body, const lang::FrameLayout& layout,
                           Interpreter* in = nullptr);

// An index made of numbers, names, items of named lists, fields of named
// forms and arithmetic on them (at most a few levels deep): the tree walker
// works it out first and then reads a named target where it is bound.
bool index_is_pure(const lang::Expr& e, int depth = 0);
// Drops what was compiled for `in` (when it goes away).
void compact_forget(const Interpreter* in);

}  // namespace tovu::runtime
