// The mid-level intermediate representation: one control-flow graph per
// function, with numbered locals, blocks of three-address statements and one
// terminator per block. The lowering (mir/lower.h) builds it, optimisation
// passes rewrite it in place and the JIT compiles it. It lives in memory
// only.
//
// Numbering rules every producer keeps and every consumer relies on:
//  * local 0 is the return slot, locals 1..param_count the incoming
//    arguments (no declaration), and local param_count + 1 + i the one
//    declared by locals[i];
//  * block 0 is the entry; a block without terminator is still being built;
//  * statement kinds, operand tags and operator codes are the numeric codes
//    below; passes and the code generator switch on them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::lang {
struct ClosureExpr;
}

namespace tovu::mir {

using LocalId = std::uint64_t;
using BlockId = std::uint64_t;

// Two numbers attached to every statement and terminator; the lowering sets
// both to 0 and nothing interprets them.
struct Span {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool operator==(const Span&) const = default;
};

// Type annotation of a local. Codes 0-4 are the scalar types, 5-8 compound
// types holding `parts`, 9 any type; the lowering annotates every local it
// makes Unknown.
struct MirType {
    enum Code : std::uint8_t {
        Int = 0, Float = 1, Bool = 2, Str = 3, Unit = 4,
        List = 5, Tuple = 6, Option = 7, Function = 8, Any = 9,
        Reserved10 = 10, Reserved11 = 11, Unknown = 12,
    };
    Code code = Unknown;
    std::vector<MirType> parts;
    bool operator==(const MirType&) const = default;
};

struct MirLocalDecl {
    std::optional<std::string> name;  // absent for temporaries
    MirType ty;
    bool mutable_ = false;  // may be assigned again (bindings, loop counters, if/match results)
    bool movable = true;
    bool operator==(const MirLocalDecl&) const = default;
};

struct MirConstant {
    enum Tag : std::uint8_t { Int = 0, Float = 1, Str = 2, Bool = 3, FnRef = 4, Name = 5, Unit = 6 };
    Tag tag = Unit;
    std::int64_t i = 0;
    double f = 0;
    bool b = false;
    std::string text;  // Str, FnRef, Name
};

// Tags 0-6 are constants (the constant's own tag), 7 Copy and 8 Move read a
// local; 255 marks an absent optional operand.
struct MirOperand {
    static constexpr std::uint8_t kCopy = 7;
    static constexpr std::uint8_t kMove = 8;
    static constexpr std::uint8_t kAbsent = 255;

    std::uint8_t tag = MirConstant::Unit;
    LocalId local = 0;
    MirConstant constant;

    bool reads_local() const { return tag == kCopy || tag == kMove; }
    bool is_constant() const { return tag <= MirConstant::Unit; }

    static MirOperand copy(LocalId l);
    static MirOperand move(LocalId l);
    static MirOperand integer(std::int64_t v);
    static MirOperand number(double v);
    static MirOperand str(std::string s);
    static MirOperand boolean(bool b);
    static MirOperand fn_ref(std::string name);
    static MirOperand unit();
    static MirOperand absent();
};

// Constants compare by tag and payload, integers and floats by their 64-bit
// pattern; local operands by tag and local.
bool operator==(const MirOperand& a, const MirOperand& b);

enum class MirBinOp : std::uint8_t {
    Add = 0, Sub = 1, Mul = 2, Div = 3, Rem = 4, Eq = 5, Ne = 6, Lt = 7, Le = 8, Gt = 9, Ge = 10,
    And = 11, Or = 12, BitAnd = 13, Shl = 16, Shr = 17,
};
enum class MirUnOp : std::uint8_t { Neg = 0, Not = 1 };
enum class MirAggregateKind : std::uint8_t { List = 1 };

enum class MirStatementKind : std::uint8_t {
    Use = 9, Binary = 10, Unary = 11, Call = 12, Aggregate = 13, FieldGet = 14, IndexGet = 15,
    Borrow = 16, BorrowMut = 17, Splat = 18, VecLoad = 19, Ternary = 20, InlineAsm = 21,
    FieldSet = 22, IndexSet = 23, StorageLive = 24, StorageDead = 25, Drop = 26, VecStore = 27,
};

// True for the kinds that assign `dest` (0 to 21; no producer makes the
// codes below 9).
constexpr bool is_assign(MirStatementKind k) { return static_cast<std::uint8_t>(k) <= 21; }

// One statement. The payload lives in `operands`, by kind:
//   Use, Unary, Splat: [value]          Binary: [lhs, rhs]
//   Call: [callee, args...]             Aggregate: the elements
//   FieldGet: [base]                    IndexGet, VecLoad: [base, index]
//   Ternary: [a, b, c]                  FieldSet: [base, value]
//   IndexSet, VecStore: [base, index, value]
// `op` holds the MirBinOp, MirUnOp or MirAggregateKind code; `text` the
// field name or the inline-assembly text; `local` the local of Borrow,
// BorrowMut, StorageLive, StorageDead and Drop; `lanes` the vector width.
struct MirStatement {
    MirStatementKind kind = MirStatementKind::Use;
    std::uint8_t op = 0;
    std::vector<MirOperand> operands;
    std::string text;
    LocalId local = 0;
    std::uint64_t lanes = 0;
    LocalId dest = 0;  // meaningful for the assign kinds only
    Span span;
    // The copy of a callee's body this statement belongs to, 1-based in its
    // function's `frames`; 0 for the function's own statements.
    std::uint32_t frame = 0;

    MirBinOp bin_op() const { return static_cast<MirBinOp>(op); }
    MirUnOp un_op() const { return static_cast<MirUnOp>(op); }
    const MirOperand& callee() const { return operands.front(); }
    std::size_t arg_count() const { return operands.empty() ? 0 : operands.size() - 1; }
    const MirOperand& arg(std::size_t i) const { return operands[i + 1]; }

    static MirStatement use(LocalId dest, MirOperand v);
    static MirStatement binary(LocalId dest, MirBinOp op, MirOperand l, MirOperand r);
    static MirStatement unary(LocalId dest, MirUnOp op, MirOperand v);
    static MirStatement call(LocalId dest, MirOperand callee, std::vector<MirOperand> args);
    static MirStatement aggregate(LocalId dest, std::vector<MirOperand> elems);
    static MirStatement index_get(LocalId dest, MirOperand base, MirOperand index);
    static MirStatement inline_asm(LocalId dest, std::string text);
    static MirStatement storage_live(LocalId l);
};

struct MirTerminator {
    enum Kind : std::uint8_t { Goto = 0, Switch = 1, Return = 2, Unreachable = 3 };
    Kind kind = Return;
    BlockId target = 0;                                 // Goto
    std::vector<std::pair<std::int64_t, BlockId>> targets;  // Switch pairs
    MirOperand discr;                                   // Switch
    BlockId default_target = 0;                         // Switch
    Span span;

    static MirTerminator go_to(BlockId b);
    // The two-way branch of the lowering: to `then_block` when the operand
    // is true, else to `else_block`.
    static MirTerminator branch(MirOperand cond, BlockId then_block, BlockId else_block);
    static MirTerminator ret();
    static MirTerminator unreachable();
};

struct MirBlock {
    std::vector<MirStatement> statements;
    std::optional<MirTerminator> terminator;
};

// The runtime entry point that makes a closure value:
// `__tovu_closure(symbol, captured values...)`, the symbol a text constant
// naming the closure's function, the values in the order of its `captures`.
inline constexpr std::string_view kMakeClosure = "__tovu_closure";
// A captured name bound on some passes or branches only where the closure
// is made (past the few a closure has a function per case for): two
// captures, its value (unit when unbound) under kMaybeCapturedValue + the
// name, then whether it is bound under kMaybeCapturedFlag + the name.
// Unbound, the name means inside what it means outside. (No name the
// program writes holds a space.)
inline constexpr std::string_view kMaybeCapturedValue = "maybe bound ";
inline constexpr std::string_view kMaybeCapturedFlag = "whether bound ";

// A `match` arm's test of a value against a constructor or variant pattern
// and the read of one of its parts: `(value, kind, name, count or index)`,
// kind "c" for a constructor, "v" for a variant.
inline constexpr std::string_view kPatternTest = "__tovu_pat_test";
inline constexpr std::string_view kPatternPart = "__tovu_pat_part";

// The read of a top-level binding by its name (a text constant); unlike
// the `__tovu_global` built-in it falls back to functions and constants.
inline constexpr std::string_view kGlobalRead = "__tovu_global_read";

// A store command (`st_get`, `st_set`, `st_add`, `st_has`, or a counter of
// kStoreBumpCall) whose key is joined for it alone: `__tovu_joined_key:3:st_get(a, b, c, rest...)`
// means `st_get(a + b + c, rest...)` where every join has a text on one
// side, so the key is every part's bytes (a text) or display in order.
inline constexpr std::string_view kJoinedKeyCall = "__tovu_joined_key:";

// A counter read and written back under one key: `__tovu_store_bump:+(k, d,
// n)` means `st_set(k, st_get(k, d) + n)` (`:-` the same with `- n`), the
// sum's and the get's values read by nothing else.
inline constexpr std::string_view kStoreBumpCall = "__tovu_store_bump:";

// A `for` loop over a value: `__tovu_iter(v)` gives the list it walks (a
// number stays a number, its count of rounds), `__tovu_len(l)` its count
// of rounds and `__tovu_counts(l)` whether it counts (a number) rather
// than walks a list.
inline constexpr std::string_view kIterate = "__tovu_iter";

// `xs = list_map(list_iota(len(xs) - 1), |i| xs[i])`, the list without its
// last item: `__tovu_pop_last(xs)` gives what that gives
// (mir/optimizations/list_pops.cpp).
inline constexpr std::string_view kPopLast = "__tovu_pop_last";
// `list_map(list_iota(n), |i| 0)`, the list of n equal items (a literal
// body): `__tovu_filled_list(n, value)` gives what that gives
// (mir/optimizations/filled_lists.cpp).
inline constexpr std::string_view kFilledList = "__tovu_filled_list";
// Two items of a list swapped by a read of each and two list_sets:
// `__tovu_swap_items(xs, i, j)` gives what they give
// (mir/optimizations/list_swaps.cpp).
inline constexpr std::string_view kSwapItems = "__tovu_swap_items";
// `list_map(list_iota(n), f)` whose list of indexes nothing else reads:
// `__tovu_map_count(n, f)` gives what that gives, without the list when
// f reads its answers where they lie (mir/optimizations/list_map_counts.cpp).
inline constexpr std::string_view kMapCount = "__tovu_map_count";
inline constexpr std::string_view kIterationRounds = "__tovu_len";
inline constexpr std::string_view kIterationCounts = "__tovu_counts";

// A program function read as a value (`sort(xs, by_age)`) is called as a
// closure is: through the value, with its arguments as words. Such a
// function also has a copy of itself in that shape, by this name.
inline std::string function_value_symbol(std::string_view fn) { return "__closure_of_" + std::string(fn); }

struct MirFunction {
    std::string name;
    std::vector<MirLocalDecl> locals;
    std::vector<MirBlock> blocks;
    std::vector<std::string> params;
    std::uint64_t param_count = 0;
    // The function of a closure: its own parameters come first (`params`),
    // then one per captured name (`captures`, the values the closure was
    // made with), and `source` is the closure's syntax tree, which the
    // interpreter runs when the value reaches code that is not compiled.
    // Such a function is only ever called through a closure value.
    bool closure = false;
    std::vector<std::string> captures;
    std::shared_ptr<const lang::ClosureExpr> source;
    // Made in the entry code (or in a closure made there), where the
    // interpreter's scope holds the globals: the closure's value then shows
    // the globals its body reads beside its captures.
    bool sees_globals = false;
    // The frames of callees whose bodies were copied in (MirStatement::
    // frame): while a copy's statement runs, a runtime error's trace and the
    // call depth limit count the frames the calls would have had, the
    // callee's under those of the copies around it (`parent`, 1-based, 0 for
    // a copy in the function's own code). `depth_tested`: the call would
    // have tested the depth limit where it matters (a caller that may run
    // deep).
    struct InlinedFrame {
        std::string callee;
        std::uint32_t parent = 0;
        bool depth_tested = false;
    };
    std::vector<InlinedFrame> frames;

    MirFunction() = default;
    // An empty function: no locals, no params, block 0 ending in Return.
    MirFunction(std::string name, std::uint64_t param_count);

    // Appends a declaration and returns its local number.
    LocalId add_local(MirLocalDecl decl);
    // One past the highest local number the declarations allow.
    LocalId local_count() const { return param_count + 1 + locals.size(); }
    // The declaration of a declared local; nullptr for the return slot and
    // the arguments.
    const MirLocalDecl* decl(LocalId l) const;
    BlockId add_block();
    std::size_t statement_count() const;
};

struct MirProgram {
    std::vector<MirFunction> functions;
    // Why compiled code of this program could not mean what the interpreter
    // runs, found while lowering it: the program then runs on the
    // interpreter as a whole.
    std::optional<std::string> left_to_interpreter;
    // Program functions left out of `functions` for the same reason, found
    // in their own code (or a closure made there), with the reason: the
    // interpreter runs them, and the rest of the program stays compiled.
    std::vector<std::pair<std::string, std::string>> functions_left_to_interpreter;
    const MirFunction* find(std::string_view name) const;
};

// Appends to an existing block, with span 0.
void push_statement(MirFunction& f, BlockId b, MirStatement s);
// Replaces the block's terminator, with span 0.
void set_terminator(MirFunction& f, BlockId b, MirTerminator t);

// The one reading of a Switch, shared by the optimiser, the JIT and the
// bytecode compiler: the operand's truth (the interpreter's truthiness) is
// the key 1 (true) or 0 (false); the first pair with that key wins, and
// without one the default is taken. Pairs with other keys are never taken.
BlockId switch_target(const MirTerminator& t, bool truth);
// The truth of a constant operand as the interpreter sees it (numbers are
// true unless 0, NaN included; texts unless empty; unit is false); nothing
// for locals and for names and function references, whose value is only
// known at run time.
std::optional<bool> constant_truth(const MirOperand& o);

// Successors: none for an unterminated block or Return/Unreachable; the Goto
// target; a Switch's pair targets in order, then its default.
std::vector<BlockId> successors(const MirBlock& b);

// The locals a statement reads (operands reading a local; the named local of
// Borrow and BorrowMut), in operand order.
void statement_uses(const MirStatement& s, std::vector<LocalId>& out);

// The bit of the one argument of a call that reads local `l`, or 0 when
// none does, more than one does, or it is past the 64th.
std::uint64_t single_argument_reading(const MirStatement& s, LocalId l);
// The local a statement defines: dest for the assign kinds, the named local
// for StorageDead and Drop, nothing otherwise.
std::optional<LocalId> statement_def(const MirStatement& s);

// Readable dumps for tests and debugging ("_3 = Add(copy _1, 1.0)").
std::string mir_text(const MirOperand& o);
std::string mir_text(const MirStatement& s);
std::string mir_text(const MirTerminator& t);
std::string mir_text(const MirFunction& f);
std::string mir_text(const MirProgram& p);

}  // namespace tovu::mir
