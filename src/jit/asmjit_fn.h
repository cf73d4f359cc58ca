// The asmjit back end's own parts, shared by its files: the shapes of the
// compiled functions, the code a program keeps, and FnAsm, which
// translates one MIR function into asmjit's Compiler stream. Only the
// back end's files include this header (it brings in asmjit's).
//
// FnAsm's members live by concern: asmjit_fn.cpp (the function, its blocks
// and labels), asmjit_analysis.cpp (what is worked out before emitting),
// asmjit_int_loops.cpp (counting loops' integer copies), asmjit_values.cpp
// (registers, constants, word tests, conversions, operands, comparisons,
// assignment), asmjit_statements.cpp (statements and terminators) and
// asmjit_calls.cpp (calls, closures and call frames); asmjit_backend.cpp
// assembles a program's functions and their first-call stubs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <asmjit/x86.h>

#include "jit/backend.h"
#include "jit/branch_fusion.h"
#include "jit/field_keeps.h"
#include "jit/frames.h"
#include "mir/liveness.h"

namespace tovu::mir {
struct LoopInfo;
}

// Hidden: nothing outside this library reaches these.
namespace tovu::jit {
namespace asmjit_impl __attribute__((visibility("hidden"))) {

using namespace tovu::mir;
namespace a = asmjit;
namespace x86 = asmjit::x86;

// asmjit takes at most this many arguments in a signature; a function with
// more parameters (a closure's function: with its captures' address) takes
// them packed (FnShape::packed).
constexpr std::size_t kMaxArgs = a::Globals::kMaxFuncArgs;

constexpr a::TypeId kWordType = a::TypeId::kUInt64;
constexpr a::TypeId kDoubleType = a::TypeId::kFloat64;

// One executable-memory pool for the process; each program's code is
// released from it when its CompiledCode dies. Never destroyed: compiled
// code may outlive static destructors.
a::JitRuntime& code_memory();
// Held while code is added to the pool or released from it.
std::mutex& code_memory_lock();

// A compiled function's shape: which parameters and whether the result
// travel as doubles.
struct FnShape {
    a::FuncNode* node = nullptr;  // in the code holder being filled
    std::vector<bool> number_params;
    bool number_result = false;
    // A closure's function: its own parameters (`number_params`, all
    // words), then the address of its captured words (jit/word.h).
    bool closure = false;
    // Too many parameters for the signature: the caller stores them in an
    // array of its frame, eight bytes each (a double's bits or a word, as
    // `number_params` says), and passes the array's address in their place.
    bool packed = false;
    // Per parameter: only read (asmjit_borrowed.cpp), so the caller keeps
    // its word and the callee releases nothing.
    std::vector<bool> borrowed_params;
    // A function's second form (asmjit_split.cpp), which callers that build
    // a list literal for a parameter, or read only the items of the result,
    // call instead: parameter `split_param` (1 up; 0 none) comes as its
    // `split_items` items, each a word the callee owns, after the other
    // parameters; with `split_result` > 0 the address of that many words
    // comes last, where each return writes its list's items (owned words,
    // the caller's) instead of making the list.
    bool split = false;
    std::size_t split_param = 0, split_items = 0, split_result = 0;
};

// The signature a call of the shape passes.
void add_signature(a::FuncSignatureBuilder& sig, const FnShape& shape);

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// The functions of one program, by name, and how a call reaches them:
// straight to the label of a function of the same code holder, else
// through its slot, which holds the function's address once it is
// translated (every slot is filled before any compiled code runs).
struct Callees {
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index;
    // Shapes by index: the functions' own, then their second forms.
    std::vector<FnShape> shapes;
    // Per function's own index, its second form's index, or kNoSplit.
    std::vector<std::size_t> split_forms;
    static constexpr std::size_t kNoSplit = ~std::size_t{0};
    std::vector<const MirFunction*> functions;
    std::unique_ptr<void*[]> slots;
};

// Whether a call by `name` (no function of the program) is list_set or
// list_push, which change a list handed over in place (asmjit_calls.cpp).
bool changes_list(const std::string& name, const Callees& callees, const JitRuntime& rt);

// The field a statement reads of a local by name (`b.x`: a call of that
// name with the local alone, or a field read), or empty
// (asmjit_field_take.cpp).
std::string_view field_read_name(const MirStatement& st, const Callees& callees);
// Whether `name` reads as a form's or variant's constructor: a plain name
// that starts with a capital letter and no compiled function has.
bool constructor_name(const std::string& name, const Callees& callees);

// Per local of `f`, whether it is read only as the field that list_set or
// list_push changes (`list_set(bk.stock, w, v)`): the form read from is
// then better the function's own (asmjit_field_take.cpp).
std::vector<bool> fields_changed(const MirFunction& f, const Callees& callees, const JitRuntime& rt);

// The parameters a closure's function only reads, as JitClosure::borrows
// holds them (asmjit_calls.cpp).
std::uint64_t borrow_bits(const FnShape& shape);
// The parameters a closure's function takes, as JitClosure::takes holds
// them, and both sets as the runtime is given them (asmjit_calls.cpp).
std::uint64_t take_bits(const FnShape& shape, bool release);
std::uint64_t closure_bits(const FnShape& shape, bool release);

// Sets every shape's borrowed_params (asmjit_borrowed.cpp).
void find_borrowed_parameters(Callees& callees, const JitRuntime& runtime);

// Adds the second forms some call site of the program takes
// (asmjit_split.cpp); after find_borrowed_parameters.
void find_split_forms(Callees& callees, const NumericTypes& types);
// Per local of `f` translated in `shape`: how many items it is held as,
// each a word of its own, instead of a list (0: a value as ever). A list
// literal of n items, a second form's result or its list parameter, and
// copies of such locals, when every reading of them is an item read at a
// constant index below n, a copy into another such local or that
// parameter of a second form's call.
std::vector<std::uint32_t> split_locals(const MirFunction& f, const NumericTypes& types, const Callees& callees,
                                        const FnShape& shape);
// The second form a call statement takes given `split` (split_locals of
// the calling function): its index, or Callees::kNoSplit.
std::size_t split_call_target(const MirStatement& s, const Callees& callees, const std::vector<std::uint32_t>& split);

// A function of numbers that starts by returning a parameter or a
// constant when a comparison of its parameters holds (the base case of a
// recursion): `if n < 2 { return n }`. Operands name parameters (1 up) or
// are constants.
struct EarlyReturn {
    std::uint8_t op = 0;  // the comparison's MirBinOp code
    MirOperand left, right;
    bool when = true;  // the comparison's value that returns
    MirOperand result;
};

// Functions are translated on several threads at once: what they share
// here is reached under `lock` (the callees' shapes are only read; each
// slot is written by the thread that translates its function).
struct AsmCode {
    std::mutex lock;
    std::vector<void*> pieces;  // code added to the pool, released with it
    std::deque<std::string> texts;  // names the code points at
    // Per field read `b.x`, the names of the form it found the field in
    // last and the value's offset in that record, as one word (see
    // find_field); read and written by the code.
    std::deque<std::uint64_t> field_slots;
    // Per top-level binding read, the names epoch and the word the
    // runtime's global_read left there (an epoch no run has: none yet).
    std::deque<std::array<std::uint64_t, 2>> global_cells;
    // Per field let go for a change (field_let_go), the fields read after.
    std::deque<FieldKeeps> field_keeps;
    Callees callees;
    // Per function, its early return, worked out on its first call site.
    std::unordered_map<const MirFunction*, std::optional<EarlyReturn>> early;

    AsmCode() = default;
    AsmCode(const AsmCode&) = delete;
    AsmCode& operator=(const AsmCode&) = delete;
    ~AsmCode() {
        const std::lock_guard<std::mutex> pool(code_memory_lock());
        for (void* p : pieces) code_memory().release(p);
    }
};


// The blocks that run: only these are translated.
std::vector<bool> reachable_blocks(const MirFunction& f);

// Translates one function into the compiler's stream.
class FnAsm {
public:
    FnAsm(const TranslationInput& in, const MirFunction& f, x86::Compiler& cc, const FnShape& shape, AsmCode& code)
        : in_(in), f_(f), cc_(cc), shape_(shape), code_(code), release_(in.release_in(f.name)) {}

    // Empty when translated, else why not.
    std::string translate();

    // A call of a function of numbers to itself, made where its base case
    // does not return early, runs a copy of the function's body in place
    // of the call (two levels: a copy's self-calls run copies in turn,
    // theirs are calls; more levels ran no faster), with a frame
    // of its own at the next index, written, tested against the depth limit
    // and cleared as the call's would be: no call, no spills of the
    // caller's values around it, no return.
    struct Inlined {
        const std::vector<a::BaseReg>* args = nullptr;  // the call's arguments, doubles
        x86::Gp caller_depth;                            // the caller's frame index: this register
        std::int32_t caller_at = 0;                      // plus this
        x86::Xmm result;
        a::Label done;  // where the copy's returns go
        int level = 1;  // copies around this one, itself included
    };
    std::string translate_inline(const Inlined& at);

private:
    std::string translate_body();
    bool may_inline_self() const;
    const EarlyReturn* copied_base_case(BlockId b) const;
    static constexpr std::size_t kMaxInlinedStatements = 24;
    static constexpr int kInlineLevels = 2;
    // ---- blocks (asmjit_fn.cpp) ----
    void emit_blocks(const std::vector<BlockId>& order, const FusedBranches* fused);
    bool emit_guarded_branch(const MirBlock& blk, const FusedBranch& fb);
    void emit_branch_block(const MirBlock& blk, std::size_t from, const std::unordered_set<std::size_t>* only);
    bool word_made(LocalId l) const;
    a::Label block_label(BlockId b) const;
    a::Label target_label(BlockId to);
    a::Label outer_label(BlockId to) const;
    BlockId threaded(BlockId b) const;
    void statement_at(const MirBlock& blk, std::size_t k);
    void find_assigned_at_entry(const std::vector<bool>& reachable);
    void note_assigned_before(std::size_t k);
    bool maybe_assigned(LocalId l) const;
    bool surely_assigned(LocalId l, std::size_t k) const;
    void note_release(LocalId l, std::size_t k, bool edge = false);
    static constexpr std::size_t kBlockEnd = ~std::size_t{0};
    void drop_unread_first_units();
    // Locals unit at every block's edge (see asmjit_fn.cpp).
    void find_edge_unit_locals();
    bool block_names(BlockId b, LocalId l, std::size_t before) const;
    a::BaseNode* edge_release_begin(LocalId l, std::size_t k) const;
    void edge_release_end(LocalId l, a::BaseNode* before);
    void check_edge_units();
    // ---- locals let go where they die at a block's start (asmjit_dead_on_entry.cpp) ----
    void find_dead_on_entry();
    void release_dead_on_entry(BlockId b);
    std::vector<std::vector<LocalId>> dead_on_entry_;
    bool dead_on_entry_found_ = false;
    void drop_edge_releases();
    // The label of the block emitted next (none after the last).
    a::Label next_label() const { return next_ < labels_.size() ? block_label(next_) : a::Label(); }
    void jump_to(const a::Label& l);

    // ---- what is worked out before emitting (asmjit_analysis.cpp) ----
    void find_dead_stores();
    void find_retargets(const FusedBranches* fused);
    std::size_t answer_statement(BlockId b) const;
    void find_unassigned(const FusedBranches* fused);
    void find_parameter_copies();
    void find_plain_locals();
    void find_moved_parameters();
    void find_passing_temps();
    static bool known_plain(const MirOperand& o);
    bool never_record(LocalId l) const { return plain_[l] || alias_[l] || in_.types.is_bool(f_.name, l); }
    void find_loop_blocks(const std::vector<bool>& reachable);
    bool calls_out(const MirStatement& s) const;
    void find_single_assignments();
    void find_tail_calls();
    static constexpr LocalId kSkipped = ~0ull;
    // ---- parameters only read, and views (asmjit_borrowed.cpp) ----
    bool borrowed(LocalId l) const {
        return !shape_.closure && !inlined_ && l >= 1 && l <= shape_.borrowed_params.size() &&
               shape_.borrowed_params[l - 1];
    }
    // A parameter of a closure's function that it owns (take_bits).
    bool takes_param(LocalId l) const {
        return shape_.closure && !inlined_ && l >= 1 && l <= 32 && (take_bits(shape_, release_) >> (l - 1) & 1u);
    }
    // Whether the function releases parameter or local `l` at its end:
    // a closure's function borrows its arguments and captured words but
    // for the parameters it takes.
    bool owns_at_end(LocalId l) const { return !shape_.closure || l > f_.param_count || takes_param(l); }
    void find_views();
    const MirOperand* view_source(const MirStatement& def, bool parts) const;
    bool parent_stays(LocalId parent, BlockId def_block, std::size_t def_k, BlockId use_block, std::size_t use_k,
                      const std::vector<std::uint32_t>& defs) const;
    void view_of_item(const x86::Gp& item, const x86::Gp& result, const a::Label& done, const a::Label& slow,
                      bool texts = false);
    static constexpr BlockId kAnyBlock = ~BlockId{0};
    bool view_chain(const MirOperand* from, LocalId self, BlockId only_block, std::vector<LocalId>& chain) const;
    void find_view_locals(const std::vector<std::uint32_t>& defs, const std::vector<std::uint32_t>& reads,
                          const std::vector<std::pair<BlockId, std::size_t>>& def_at);
    struct StatementSpan {
        BlockId block;
        std::size_t from, to;
    };
    std::vector<StatementSpan> view_spans(BlockId def_block, std::size_t def_k, BlockId use_block,
                                          std::size_t use_k) const;
    // Whether a view of a value read from the locals of `chain`, made at
    // (def_block, def_k) and read at (use_block, use_k), would be read
    // across (or by) a list_set or list_push of one of them: the view
    // would keep that list from being handed over, so it changes by a
    // copy of its own each time where a copy of the one item costs less.
    bool view_blocks_change(const std::vector<LocalId>& chain, BlockId def_block, std::size_t def_k,
                            BlockId use_block, std::size_t use_k) const;
    bool parent_fixed(LocalId parent, const std::vector<std::uint32_t>& defs, const std::vector<std::uint32_t>& reads,
                      const std::vector<std::pair<BlockId, std::size_t>>& def_at) const;
    bool calls_builtin(const MirStatement& s, InlineBuiltin form, std::size_t args) const;
    void find_compared_views(const std::vector<std::uint32_t>& defs, const std::vector<std::uint32_t>& reads,
                             const std::vector<std::pair<BlockId, std::size_t>>& def_at);
    void find_stored_views(const std::vector<std::uint32_t>& defs, const std::vector<std::uint32_t>& reads,
                           const std::vector<std::pair<BlockId, std::size_t>>& def_at);
    void lend_to_store(LocalId t, LocalId changed, BlockId b, std::size_t k, const std::vector<std::uint32_t>& defs,
                       const std::vector<std::uint32_t>& reads,
                       const std::vector<std::pair<BlockId, std::size_t>>& def_at);
    void keep_view_parent(LocalId parent, BlockId def_block, std::size_t def_k, BlockId use_block,
                          std::size_t use_k);
    bool view_keeps(LocalId l) const;
    bool item_taken_at(BlockId db, std::size_t dk);
    // Whether a view made at (def_block, def_k) and read at (use_block,
    // use_k) would be live at another read of an item of a local of
    // `chain` that moves the item out (item_taken_at): a view keeps its
    // lists from being taken from, so the row of `t = rows[c][j]` read
    // again for `rows = list_set(rows, c, list_set(rows[c], j, T(t.a)))`
    // would stay held by the list and be copied whole at the change.
    bool view_blocks_take(const std::vector<LocalId>& chain, BlockId def_block, std::size_t def_k,
                          BlockId use_block, std::size_t use_k);

    // ---- loops on integers (asmjit_int_loops.cpp) ----
    // A loop whose numbers only ever add and subtract whole numbers (a
    // counter, a sum of counters) runs a second copy of itself on integer
    // registers: a double addition takes three cycles, so a loop-carried
    // sum of doubles can go no faster, where an integer addition takes one.
    // Every whole number up to 2^53 in magnitude is a double, and adding or
    // subtracting such numbers gives a double result exactly when the
    // result is in that range too (and never -0), so the copy computes what
    // the double code computes as long as every value stays there. A value
    // is held scaled by 2^10 (kIntShift), so that leaving the range is the
    // processor's own overflow flag. The loop's header is entered through a
    // check that every such local holds a whole number in range (not -0);
    // otherwise the double code runs. When a sum would leave the range, the
    // copy hands its values back as doubles and the double code goes on at
    // that very statement; so does every exit of the loop.
    static constexpr int kIntShift = 10;
    static constexpr std::int64_t kIntLimit = std::int64_t{1} << 53;
    static constexpr std::size_t kNoLoop = ~std::size_t{0};
    // Bounds on what is copied: a loop's statements and integer locals.
    static constexpr std::size_t kMaxIntLoopStatements = 400;
    static constexpr std::size_t kMaxIntLocals = 12;

    struct Resume {
        a::Label at;
        std::uint8_t undo = 0xFF;  // MirBinOp code applied back to the destination, or none
        LocalId dest = 0;
        a::Operand by;  // what the undo adds or subtracts
        a::Label to;    // the statement in the double code
    };
    struct IntLoop {
        BlockId header = 0;
        std::vector<bool> body;      // per block
        std::vector<LocalId> locals;  // held as integers in the copy
        std::vector<a::Label> labels;  // per block, in the copy
        a::Label entry;                // the check before the copy
        a::BaseNode* entry_cursor = nullptr;  // where constants of the copy are loaded
        std::vector<std::pair<std::int64_t, x86::Gp>> constants;
        std::vector<std::pair<BlockId, a::Label>> exits;
        std::vector<Resume> resumes;
        // A loop of one block besides its header, which steps a counter by
        // a constant and tests it against a bound the loop never changes,
        // runs kUnrollRounds rounds to one test while that many remain
        // (find_unrolling).
        bool unrolled = false;
        BlockId round_block = 0;
        LocalId counter = 0;
        std::size_t counter_step = 0;  // the statement of round_block that steps it
        std::int64_t ahead = 0;        // the counter's change over kUnrollRounds rounds, scaled
        bool up = true;                // counting up to the bound (or down)
        MirOperand bound;
    };

    LocalId root(LocalId l) const { return l < alias_.size() && alias_[l] ? alias_[l] : l; }
    const FusedBranch* header_test(BlockId h) const;
    bool test_header_here(BlockId to);
    static constexpr int kUnrollRounds = 4;
    static constexpr std::size_t kMaxUnrolledStatements = 16;
    static constexpr std::size_t kNoStatement = ~std::size_t{0};
    void find_unrolling(IntLoop& loop, const FusedBranches* fused);
    bool loop_makes_calls(const std::set<BlockId>& blocks, const FusedBranches* fused) const;
    void emit_unrolled_rounds(const IntLoop& loop);
    void rounds_ahead_test(const IntLoop& loop, const a::Label& rounds, const a::Label& singles);
    a::Operand int_immediate(std::int64_t v);
    static bool int_constant(const MirOperand& o, std::int64_t* scaled);
    bool int_operand_ok(const MirOperand& o, const std::vector<char>& cand) const;
    bool int_statement_ok(const MirStatement& st, const std::vector<char>& cand) const;
    // The local statement k of block b assigns, after retargeting: none for
    // a copy that goes or a statement that assigns nothing.
    std::optional<LocalId> assigned_local(BlockId b, std::size_t k) const {
        const MirStatement& st = f_.blocks[b].statements[k];
        if (auto it = retarget_[b].find(k); it != retarget_[b].end()) {
            if (it->second == kSkipped) return std::nullopt;
            return it->second;
        }
        if (!is_assign(st.kind)) return std::nullopt;
        return st.dest;
    }
    // The statements a block emits, with the local each assigns.
    template <class Visit>
    void effective_statements(BlockId b, const FusedBranches* fused, Visit&& visit) const {
        const MirBlock& blk = f_.blocks[b];
        const std::unordered_set<std::size_t>* skipped = nullptr;
        if (fused && blk.terminator && blk.terminator->kind == MirTerminator::Switch)
            if (auto it = fused->find(b); it != fused->end()) skipped = &it->second.skipped;
        for (std::size_t k = 0; k < blk.statements.size(); ++k) {
            if ((skipped && skipped->count(k)) || dead_[b].count(k)) continue;
            LocalId d = blk.statements[k].dest;
            if (auto it = retarget_[b].find(k); it != retarget_[b].end()) {
                if (it->second == kSkipped) continue;
                d = it->second;
            }
            visit(k, blk.statements[k], d);
        }
    }
    bool ended_by_flag(const mir::LoopInfo& loop, const std::vector<mir::LoopInfo>& loops) const;
    void find_int_loops(const FusedBranches* fused, const std::vector<bool>& reachable);
    void emit_int_loop(std::size_t li, const FusedBranches* fused);
    void hand_back(const IntLoop& loop);
    void to_int(LocalId l, const a::Label& fail);
    x86::Xmm int_to_double(LocalId l);
    a::Operand int_operand(const MirOperand& o);
    x86::Gp int_register(const MirOperand& o);
    void int_statement(const MirStatement& s, std::size_t k);
    a::Label resume_label(BlockId b, std::size_t k);
    bool int_compare_jump(const FusedCondition& c, const a::Label& yes, const a::Label& no, const a::Label& fall);

    // ---- registers and constants (asmjit_values.cpp) ----
    // Registers for the values of one statement. Nothing a statement
    // computes outlives it (locals take copies), so the next statement
    // reuses them: the allocator's work grows with the number of registers
    // times the number of blocks, which made long functions quadratic.
    x86::Gp word_reg() {
        if (gp_next_ == gp_pool_.size()) gp_pool_.push_back(cc_.newGpq());
        return gp_pool_[gp_next_++];
    }
    x86::Xmm double_reg() {
        if (xmm_next_ == xmm_pool_.size()) xmm_pool_.push_back(cc_.newXmmSd());
        return xmm_pool_[xmm_next_++];
    }
    void next_statement() {
        gp_next_ = 0;
        xmm_next_ = 0;
        known_.clear();
        kept_span_.reset();
    }
    x86::Gp imm_word(std::uint64_t v);
    const JitWord* known(const x86::Gp& r) const {
        auto it = known_.find(r.id());
        return it == known_.end() ? nullptr : &it->second;
    }
    x86::Xmm imm_double(double d);
    std::optional<x86::Xmm> hoisted_double(double d);
    a::Operand arith_operand(const MirOperand& o);
    x86::Gp text_address(const std::string& s, std::uint64_t* len = nullptr);

    // ---- helper calls (asmjit_values.cpp) ----
    template <class F>
    a::InvokeNode* invoke(F* fn, a::TypeId ret, std::initializer_list<std::pair<a::TypeId, a::BaseReg>> args) {
        a::FuncSignatureBuilder sig(a::CallConvId::kHost);
        sig.setRet(ret);
        for (const auto& arg : args) sig.addArg(arg.first);
        std::vector<a::BaseReg> copies;
        for (const auto& arg : args) copies.push_back(call_copy(arg.second));
        a::InvokeNode* node = nullptr;
        // A helper may fail: a copied callee's frames stand in the trace
        // while it runs.
        if (frame_) write_copied_frames(true);
        cc_.invoke(&node, a::Imm(reinterpret_cast<std::uint64_t>(fn)), sig);
        for (std::size_t i = 0; i < copies.size(); ++i) node->setArg(i, copies[i]);
        if (frame_) write_copied_frames(false);
        return node;
    }
    a::BaseReg call_copy(const a::BaseReg& r);
    template <class F>
    x86::Gp call_word(F* fn, std::initializer_list<std::pair<a::TypeId, a::BaseReg>> args) {
        x86::Gp r = word_reg();
        invoke(fn, kWordType, args)->setRet(0, r);
        return r;
    }
    static std::pair<a::TypeId, a::BaseReg> w(const x86::Gp& r) { return {kWordType, r}; }
    static std::pair<a::TypeId, a::BaseReg> d(const x86::Xmm& r) { return {kDoubleType, r}; }

    // ---- word tests and conversions (asmjit_values.cpp) ----
    void unless_record_tag(const x86::Gp& word, const a::Label& no);
    void compare_word_tag(const x86::Gp& word, WordTag tag);
    x86::Gp record_address(const x86::Gp& word);
    x86::Gp record_of_kind(const x86::Gp& word, WordTag tag, std::uint8_t kind, const a::Label& slow);
    x86::Gp record_at_kind(const x86::Gp& word, std::uint8_t kind, const a::Label& slow);
    void if_number_word(const x86::Gp& word, const a::Label& number);
    void count_holders(const x86::Gp& word, bool release, const a::Label& runtime, const a::Label& skip);
    void release_word(const x86::Gp& word);
    // A local's word set to unit on every path through the statement being
    // emitted (its reference moved on): until a later statement of the
    // block names the local again, releasing it does nothing.
    void set_unit(const x86::Gp& word, bool entry_move = false);
    bool known_unit(const x86::Gp& word) const;
    bool unit_before(const x86::Gp& word);
    void forget_units(const MirStatement& s);
    std::vector<bool> units_at_return() const;
    void release_box(const x86::Gp& word);
    x86::Gp retain_word(const x86::Gp& word);
    void bits_of(const x86::Gp& out, const x86::Xmm& value);
    void double_of_bits(const x86::Xmm& out, const x86::Gp& word);
    x86::Gp double_to_word(const x86::Xmm& value);
    x86::Xmm word_to_double(const x86::Gp& word);
    x86::Gp bool_to_word(const x86::Gp& bit);

    // ---- operands (asmjit_values.cpp) ----
    bool operand_number(const MirOperand& o) const { return in_.types.operand_is_number(f_.name, o); }
    bool operand_bool(const MirOperand& o) const { return in_.types.operand_is_bool(f_.name, o); }
    x86::Xmm double_of(const MirOperand& o);
    // A number operand's double, or a word local's when it holds a number
    // word; any other word jumps to `other`.
    x86::Xmm double_or_jump(const MirOperand& o, const a::Label& other);
    x86::Xmm guarded_double(const MirOperand& o);
    x86::Gp word_of(const MirOperand& o);
    x86::Gp truth(const MirOperand& o);

    // ---- comparisons of two doubles (asmjit_values.cpp) ----
    // Sets the flags so that `above` means the comparison holds (`above`
    // is false on unordered operands: every ordered comparison of a NaN is
    // false). Returns true when the test is "above or equal" instead.
    enum class Holds { Above, AboveOrEqual, BelowOrEqual };
    Holds compare_flags(std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r);
    x86::Gp compare_value(std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r);
    void compare_jump(std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r, const a::Label& yes, const a::Label& no,
                      const a::Label& fall);
    void branch_on(const FusedCondition& c, const a::Label& yes, const a::Label& no, const a::Label& fall);
    // The comparison being emitted is its block's branch (answer_): with
    // no temporaries to release after it, it jumps to the block's targets
    // instead of making a truth value that the branch then tests.
    bool answer_jumps() const { return answer_.has_value() && temps_.empty(); }
    void answer_compare(bool jumps, std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r, const x86::Gp& result,
                        const a::Label& done);
    void answer_word(bool jumps, LocalId dest, const x86::Gp& result);

    // ---- assignment (asmjit_values.cpp) ----
    void assign_word(LocalId dest, const x86::Gp& owned, bool taken = false);
    void assign_double(LocalId dest, const x86::Xmm& v);
    void release_temps();
    x86::Gp owned_argument(const MirOperand& o);

    // ---- statements (asmjit_statements.cpp) ----
    void number_from_words(const MirStatement& s);
    x86::Xmm remainder(const x86::Xmm& l, const x86::Xmm& r, const MirOperand* lo, const MirOperand* ro);
    void whole_or(const x86::Gp& out, const x86::Xmm& x, const a::Label& fail);
    static bool remainder_constant(const MirOperand& o, std::int64_t* out);
    x86::Xmm float_op(std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r, const MirOperand* lo = nullptr,
                      const MirOperand* ro = nullptr);
    void binary(const MirStatement& s);
    bool join_gives(const MirStatement& s, std::size_t side);
    // The text_join bits of `s` (a local given up on either side) and the
    // locals left unit when the result is their own word.
    std::uint64_t join_given(const MirStatement& s, bool left_may, bool right_may);
    void join_taken(const MirStatement& s, std::uint64_t given, const x86::Gp& result);
    struct PlainLabels {
        a::Label a_other, b_other, helper, join;
    };
    void form_against_plain(const x86::Gp& wa, const x86::Gp& wb, const x86::Gp& tb, std::uint8_t op,
                            const x86::Gp& result, const PlainLabels& at, bool with_constant);
    void statement(const MirStatement& s);
    void terminator(const MirTerminator& t);

    // ---- list items in compiled code (asmjit_lists.cpp) ----
    void list_object(const x86::Gp& word, const x86::Gp& object, const a::Label& slow, bool only_holder);
    void whole_index(const MirOperand& o, const x86::Gp& out, const a::Label& slow);
    void item_address(const x86::Gp& object, const x86::Gp& index, const x86::Gp& item, const a::Label& slow);
    void unless_plain_item(const x86::Gp& item, const a::Label& slow);
    bool plain_storable(const MirOperand& o) const;
    void store_plain(const x86::Gp& item, const MirOperand& o, const a::Label& slow);
    void store_item(const MirStatement& s, std::size_t at, const x86::Gp& item, bool live, const a::Label& slow);
    void index_get(const MirStatement& s);
    x86::Gp ascii_text_record(const x86::Gp& word, const a::Label& other);
    // A text value at `value` whose bytes nobody has looked at yet has
    // them found out where it lies (JitRuntime::text_bytes). Only where a
    // view is made: a call inside every text test (ascii_text_record, a
    // character compared) costs the loops around it more in spilled
    // registers than the runtime's reads it saves.
    void find_text_bytes(const x86::Gp& value);
    // Where `needle` is a text of one ASCII character and `text` an
    // all-ASCII text: the index of its first byte in the text, or -1, into
    // `r`, then to `found`; anything else falls through.
    void byte_in_text(const x86::Gp& text, const x86::Gp& needle, const x86::Xmm& r, const a::Label& found);
    void text_item(const x86::Gp& word, const MirOperand& index, const x86::Gp& result, const a::Label& done);
    void text_length(const x86::Gp& word, const x86::Gp& count, const a::Label& done);
    // `len` of the word's value into `count`: an all-ASCII text's bytes, or
    // a list's items (its byte count divided exactly by the item size);
    // anything else jumps to `slow`.
    void value_length(const x86::Gp& word, const x86::Gp& count, const a::Label& slow);
    // The item count of a list object (JitListLayout's object).
    void list_item_count(const x86::Gp& object, const x86::Gp& count);
    void list_literal(const MirStatement& s);
    std::optional<LocalId> dying_list(const MirStatement& s);
    std::optional<JitWord> literal_constant(const MirStatement& s);
    bool literal_item_given(const MirStatement& s, std::size_t i);
    void give_literal_item(const x86::Gp& item, LocalId l, bool live);
    void literal_in_place(const MirStatement& s, LocalId local, const x86::Gp& list, const a::Label& made);
    // Literals of up to this many items may take over a dying local's list.
    static constexpr std::size_t kSpareListItems = 8;
    // Within a run of statements of one block, the first item read of a
    // word local's list keeps where the items lie (the first item's
    // address and the byte count, 0 when the word held no list), so the
    // next reads test only the index against them.
    struct ListSpan {
        x86::Gp begin, bytes;
        bool valid = false;
    };
    void forget_lists() {
        for (auto& [id, span] : list_spans_) span.valid = fixed_spans_.count(id) > 0;
        for (auto& [id, owned] : owned_lists_) owned.valid = false;
        for (auto& [key, span] : row_spans_) span.valid = false;
    }
    // The same for a row of a list of rows, `g[y]` (by the grid's word
    // register and the row index's local), found by the first read of an
    // item of it in the run (find_row_span): a byte count of 0 when the
    // grid held no list row at that index.
    std::map<std::pair<std::uint32_t, LocalId>, ListSpan> row_spans_;
    // The row reads of row_reads_ and rows_in_place_ another of which in
    // their block reads the same row (the same grid and index locals):
    // only those keep the row's span (find_shared_rows).
    std::set<std::pair<BlockId, std::size_t>> shared_rows_;
    void find_shared_rows();
    ListSpan find_row_span(const x86::Gp& grid, const MirOperand& at);
    // After an inline list_set of a word local's list, until a statement
    // that may count another holder of it or run a program's code: a
    // register holding the list's object when the list that list_set left
    // is the local's alone and the name the built-in, else 0, so the next
    // list_set of the run tests only that.
    struct OwnedList {
        x86::Gp object;
        bool valid = false;
    };
    void lists_after(const MirStatement& s);
    void item_in_span(const ListSpan& span, const x86::Gp& index, const x86::Gp& item, const a::Label& slow);
    void find_span(const x86::Gp& word, const x86::Gp& object, ListSpan& span);
    void span_or_none(const x86::Gp& object, const ListSpan& span, const a::Label& none);
    // Lists kept for the whole call (asmjit_fixed_lists.cpp): per local,
    // whether its span is kept valid from the entry to every return; the
    // word registers of those; the register whose span the inline
    // list_set or list_push just emitted kept on every path.
    bool reads_leave_fixed(const MirStatement& st, LocalId l) const;
    void find_fixed_lists();
    void enter_kept_lists();
    void keep_list_span(const MirStatement& s);
    void statement_keeping_lists(const MirStatement& s);
    void fixed_length(const x86::Gp& word, const x86::Gp& count, const a::Label& counted);
    std::vector<bool> kept_lists_;
    std::unordered_set<std::uint32_t> fixed_spans_;
    std::optional<std::uint32_t> span_kept_;
    // Of those, the ones a loop sets items of in place, whose OwnedList
    // register holds what the last list_set found as the code runs, and the
    // register of the list whose list_set just kept it.
    bool leaves_owned(const MirStatement& s, LocalId l) const;
    bool owned_kept_list(const x86::Gp& list) const;
    bool stores_itself(const MirStatement& s, const x86::Gp& list) const;
    void keep_owned_lists(const MirStatement& s);
    std::vector<LocalId> owned_kept_lists_;
    std::optional<std::uint32_t> owned_kept_;
    bool item_never_read_again(const MirStatement& s);
    bool item_put_back(const MirStatement& s, std::vector<const std::uint64_t*>& guards);
    // A call of a compiled function that runs nothing of the program's by
    // name, the guards of the names it counts on added to `guards`
    // (asmjit_quiet_calls.cpp).
    bool quiet_call(const MirStatement& st, std::vector<const std::uint64_t*>& guards) const;
    // Another item of the list read between an item's read and its put
    // back, at places item_put_back leaves in put_back_apart_ for the read
    // to test against its own (asmjit_items_apart.cpp).
    std::vector<MirOperand> put_back_apart_;
    bool index_fixed_since_read(const MirOperand& o) const;
    void unless_items_apart(const MirOperand& index, const std::vector<MirOperand>& others, const a::Label& same);
    bool changes_list(const std::string& name) const;
    bool joins_lists(const std::string& name) const;
    // Before a list_set or list_push of a form's field read for the change
    // alone: the form lets go of it (asmjit_field_take.cpp).
    void field_let_go(const MirStatement& s);
    // A form read through a view of a list's place that a list_set writes
    // next: the form at the place lets go of its field, asked of the list,
    // the index and the built-ins' guards (asmjit_place_field.cpp).
    struct SlotLetGo {
        LocalId list = 0;
        MirOperand index;
        std::vector<const std::uint64_t*> guards;
    };
    std::optional<SlotLetGo> slot_let_go_here(LocalId form, std::string_view field);
    bool view_of_form_field(LocalId v, std::pair<BlockId, std::size_t> at, LocalId form, std::string_view field) const;
    struct LetGo {
        LocalId form = 0, list = 0;
        std::string field;
        std::vector<std::string> keeps;
        // Set for a form that is a view of the list's place.
        std::optional<SlotLetGo> through;
    };
    void emit_item_field_let_go(LetGo& go, const FieldKeeps* kept);
    std::optional<LetGo> let_go_here(bool views_known);
    bool view_on_form(LocalId v, std::pair<BlockId, std::size_t> at, LocalId root, std::vector<LocalId>& chain) const;
    // A field read whose answer goes on to a change: the form lets go of
    // the field there (asmjit_field_take.cpp).
    std::optional<LetGo> let_go_after_read(bool views_known);
    // How many forms deep a field read's answer may lie above the list that
    // changes for the read to let go of it (asmjit_field_take.cpp).
    static constexpr int kNestedFieldDepth = 2;
    bool goes_to_change(LocalId t, int depth) const;
    bool field_taken_at(BlockId db, std::size_t dk) const;
    bool field_taken_at_read(const x86::Gp& value_at, const x86::Gp& result);
    void emit_let_go(LetGo& go);
    bool field_let_go_keeps(LocalId form, std::string_view field, std::vector<std::string>& keeps) const;
    void find_let_go_forms();
    // Whether a view of a value read from the locals of `chain`, made at
    // (def_block, def_k) and read at (use_block, use_k), would be read
    // across a change before which a form of the chain lets go of a field:
    // the view is left out there, so the list may change in place.
    bool view_blocks_let_go(const std::vector<LocalId>& chain, BlockId def_block, std::size_t def_k,
                            BlockId use_block, std::size_t use_k) const;
    // Whether the view made at (def_block, def_k) from `chain` is another
    // field than `field`, read straight from the form `form` stands for:
    // letting go of one field leaves every other where it lies.
    bool view_of_other_field(const std::vector<LocalId>& chain, BlockId def_block, std::size_t def_k,
                             LocalId form, std::string_view field) const;
    // The changes a field is let go before (find_let_go_forms), with the
    // form's local (the parameter it shares a register with) and the field.
    struct LetGoAt {
        LocalId form = 0;
        std::string field;
    };
    std::map<std::pair<BlockId, std::size_t>, LetGoAt> let_go_forms_;
    bool makes_value_of(const std::string& name) const;
    std::uint64_t made_records(const MirStatement& s, std::uint64_t bits) const;
    std::uint64_t closures_made(const MirStatement& s, std::uint64_t bits) const;
    std::uint64_t items_of_changed_lists(const MirStatement& s, std::uint64_t bits) const;
    template <class Made>
    std::uint64_t made_by_calls(const MirStatement& s, std::uint64_t bits, Made&& made) const;
    // Per local of the function, the statements that assign it (after
    // retargeting) and the readings of it, a borrow, another use or a
    // branch on it counting two: the one assignment and one reading the
    // chains below ask of a temporary.
    struct LocalCounts {
        std::vector<std::uint32_t> defs, reads;
    };
    LocalCounts local_counts() const;
    // Which statements of a block run where they stand: `emitted`, none
    // that goes (dead), is retargeted or is fused into the block's branch;
    // `compares`, the same but for a retargeted one that still runs (it
    // assigns its copy after it would have).
    struct BlockStatements {
        const FnAsm& fn;
        BlockId b;
        const std::unordered_set<std::size_t>* fused_out;
        bool emitted(std::size_t k) const {
            return !fn.dead_[b].count(k) && !fn.retarget_[b].count(k) && !(fused_out && fused_out->count(k));
        }
        bool compares(std::size_t k) const {
            auto it = fn.retarget_[b].find(k);
            return !fn.dead_[b].count(k) && !(it != fn.retarget_[b].end() && it->second == kSkipped) &&
                   !(fused_out && fused_out->count(k));
        }
    };
    BlockStatements block_statements(BlockId b) const;
    // Item reads an operator after them takes as numbers
    // (find_number_items): emitted by that operator, not at their place.
    void find_number_items();
    void early_item_reads(const std::vector<std::size_t>& reads);
    bool min_max_of_numbers(const MirStatement& st) const;
    bool clamp_of_numbers(const MirStatement& st) const;
    void find_rows_in_place(const LocalCounts& counts);
    bool compared_or_counted(BlockId b, LocalId l) const;
    x86::Gp item_of_row(std::size_t row_k, const MirOperand& at, const a::Label& slow);
    void row_item_by_helpers(std::size_t row_k, const MirOperand& at, const x86::Gp& result);
    // ---- both reads of `grid[y][x]` in one call (asmjit_text_rows.cpp) ----
    bool row_item_in_one_call(std::size_t row_k, const MirOperand& at, const x86::Gp& result);
    void row_item_get(const MirStatement& s, std::size_t row_k);
    InlineBuiltin number_call(const MirStatement& st, const std::uint64_t** guard = nullptr) const;
    static bool number_form(InlineBuiltin form);
    void number_builtin(InlineBuiltin form, const x86::Xmm& x, const x86::Xmm& r);
    bool later_list_set(const x86::Gp& list) const;
    bool number_items_binary(const MirStatement& s);
    bool number_item_get(const MirStatement& s);
    x86::Gp item_of_list(const x86::Gp& base, const MirOperand& at, const a::Label& slow);
    // Item reads `==` or `!=` after them compares where they lie
    // (find_compared_items, asmjit_compared_items.cpp).
    void find_compared_items();
    bool compared_items_binary(const MirStatement& s);
    bool reads_only_between(const MirStatement& mid, const MirStatement& call) const;
    void text_character(const x86::Gp& value, const MirOperand& index, const x86::Gp& c, const a::Label& other);
    void text_character_compared(const x86::Gp& c, const std::string* constant, const x86::Gp& wo, bool equal_op,
                                 const x86::Gp& result, const a::Label& done, const a::Label& other);
    // `jumps`: a comparison of two numbers jumps to the branch's targets.
    void words_binary(const MirStatement& s, const x86::Gp& wa, const x86::Gp& wb, const x86::Gp& result,
                      bool jumps = false);
    void number_against_word(const MirStatement& s);
    // The comparison `op` of the double `dn` with `word` (`number_left`:
    // the double is the left operand): compared as doubles, jumping to
    // `join`, when the word holds a number; else by the runtime's binop
    // into `result`, falling through.
    void compare_number_with_word(bool jumps, std::uint8_t op, const x86::Xmm& dn, const x86::Gp& word,
                                  bool number_left, const x86::Gp& result, const a::Label& join);
    // `len(xs)` the comparison after it alone reads (find_compared_lengths,
    // asmjit_compared_lengths.cpp): emitted by that comparison.
    void find_compared_lengths();
    bool compared_length_binary(const MirStatement& s);
    bool compared_length_pair(const MirStatement& s, const MirStatement& call, const MirStatement& first,
                              bool count_left, const std::uint64_t* guard);
    void slow_item(const MirOperand& at, const x86::Gp& base, const x86::Gp& index, const x86::Gp& got);
    void guard_test(const std::uint64_t* guard, const a::Label& slow);
    bool inline_builtin_call(const MirStatement& s, const std::string& name);
    bool variant_layout_texts() const;
    bool number_else_call(const MirStatement& s, const std::string& name, const x86::Xmm& r, const a::Label& slow,
                          const a::Label& done);
    bool min_max_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard, bool max);
    // `clamp(x, lo, hi)` of numbers (asmjit_clamp.cpp).
    bool clamp_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard);
    // `xs = __tovu_swap_items(xs, i, j)` (asmjit_swaps.cpp).
    // `__tovu_filled_list(n, v)` (mir::kFilledList) through the runtime's
    // own entry, the call by name its slow path (asmjit_filled_lists.cpp).
    bool filled_list_call(const MirStatement& s, const std::string& name);
    bool swap_in_place(const MirStatement& s, const std::string& name);
    bool find_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard);
    bool text_char_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard);
    bool text_call_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard,
                            std::uint64_t code);
    // `x = list_get(xs, i)` read where the item lies (asmjit_list_get.cpp).
    bool list_get_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard);
    bool hash_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard);
    // ---- match arms on variants in compiled code (asmjit_variants.cpp) ----
    void unless_variant_named(const x86::Gp& variant, const std::string& text, const a::Label& no);
    bool inline_pattern(const MirStatement& s, const std::string& name);
    void read_plain(const x86::Gp& base, std::int32_t at, const x86::Gp& result, const a::Label& done,
                    const a::Label& slow);
    bool inline_field(const MirStatement& s, const std::string& name);
    std::string field_read(const MirStatement& s, const std::string& name) const;
    void find_field(const x86::Gp& word, const std::string& field, const x86::Gp& at, const a::Label& slow);
    void find_field_in_form(const x86::Gp& form, const std::string& field, const x86::Gp& at, const a::Label& slow);
    // A field read between a compared item read and its operator
    // (`rows[i].key == key`, asmjit_compared_fields.cpp).
    bool compared_field_read(BlockId b, std::size_t k, LocalId t) const;
    void find_item_field(const x86::Gp& item, const std::string& field, const x86::Gp& at, const a::Label& slow);
    x86::Gp compared_field_called(std::size_t field_k, const x86::Gp& form);
    bool text_equality(const MirStatement& s);
    void texts_compared(const x86::Gp& wa, const x86::Gp& wb, bool equal_op, const x86::Gp& result,
                        const a::Label& join, const a::Label& other);
    x86::Gp item_of_list_item(const x86::Gp& item, const MirOperand& index, const a::Label& slow);
    std::vector<x86::Gp> items_read(const std::vector<std::size_t>& reads, const x86::Gp& base,
                                    const std::vector<x86::Gp>& index);
    void twin_items_compared(const MirStatement& s, const std::vector<std::size_t>& twin, const x86::Gp& twin_base,
                             const x86::Gp& item, bool item_left, const x86::Gp& result, const a::Label& done,
                             const a::Label& slow, const MirStatement* twin_field);
    void values_compared(const MirStatement& s, const x86::Gp& item, const x86::Gp& other, bool item_left,
                         const x86::Gp& result, const a::Label& done, const a::Label& slow);
    void ascii_character(const x86::Gp& word, const MirOperand& index, const x86::Gp& c, const a::Label& other);
    void text_records_compared(const x86::Gp& ra, const x86::Gp& rb, bool equal_op, const x86::Gp& result,
                               const a::Label& join);
    bool inline_text_contains(const MirStatement& s, const std::string& name);
    bool global_read_call(const MirStatement& s, const std::string& name);
    bool iteration_call(const MirStatement& s, const std::string& name);
    void find_text_constants();

    // ---- locals held as their list's items (asmjit_split.cpp) ----
    std::uint32_t split_of(LocalId l) const { return l < split_.size() ? split_[l] : 0; }
    void find_split_locals();
    bool split_statement(const MirStatement& s);
    void split_assign(LocalId dest, const std::vector<x86::Gp>& owned);
    bool dies_here(LocalId l) const;
    bool movable_word(const MirStatement& s, const MirOperand& o) const;
    void split_call(const MirStatement& s, std::size_t target);
    void split_return();
    void release_split_words(const std::vector<bool>& assigned);
    bool same_form(std::size_t target) const;

    // ---- calls and frames (asmjit_calls.cpp) ----
    void named_call(const MirStatement& s, const std::string& name);
    void named_call_into(const MirStatement& s, const std::string& name, const x86::Gp& result);
    x86::Gp store_args(const MirStatement& s, std::size_t from);
    x86::Gp store_packed(const std::vector<a::BaseReg>& values);
    std::uint64_t taken_argument(const MirStatement& s) const;
    // The local whose form a constructor call may be built over, and the
    // test of one (asmjit_form_over.cpp).
    std::optional<LocalId> form_given_over(const MirStatement& s);
    bool form_may_go(const MirStatement& s, LocalId l, const LocalSet& after) const;
    std::uint64_t last_readings(const MirStatement& s);
    bool copy_is_last_reading(const MirStatement& s);
    bool parameter_copy_is_last(const MirStatement& s, LocalId l);
    const std::vector<LocalSet>& statement_live(BlockId b);
    void make_closure(const MirStatement& s);
    void call_value(const MirStatement& s);
    std::string callee_name(const MirOperand& callee) const;
    const EarlyReturn* early_return(std::size_t i);
    std::optional<EarlyReturn> find_early_return(const MirFunction& g, const FnShape& shape) const;
    void inline_early_return(const EarlyReturn& e, const std::vector<a::BaseReg>& args, const x86::Xmm& result,
                             const a::Label& called);
    void call(const MirStatement& s);
    bool tail_loop(const MirStatement& s, const FnShape& target);
    void init_locals(const std::vector<bool>* only = nullptr);
    std::vector<bool> assigned_before(BlockId b, std::size_t k) const;
    void clear_loop_frames();
    void push_frame();
    void set_callee_depth();
    void invoke_through_slot(a::InvokeNode** node, const void* slot, const a::FuncSignature& sig);
    void unit_after_call(const std::vector<LocalId>& emptied, const std::vector<LocalId>& dropped);
    x86::Mem frame_name(const x86::Gp& base) const;
    // ---- frames of copied callees (asmjit_copied_frames.cpp) ----
    void write_copied_frames(bool names);
    std::int32_t copied_levels() const;
    void enter_copied_frame(std::uint32_t frame);
    std::uint32_t last_frame(BlockId b) const;
    // frame_ while some code is emitted, as it was afterwards.
    struct FrameScope {
        std::uint32_t& at;
        std::uint32_t was;
        FrameScope(std::uint32_t& frame, std::uint32_t now) : at(frame), was(frame) { at = now; }
        ~FrameScope() { at = was; }
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;
    };
    static constexpr std::int32_t kDepthAt = static_cast<std::int32_t>(offsetof(CallFrames, depth));
    static constexpr std::int32_t kNamesAt = static_cast<std::int32_t>(offsetof(CallFrames, names));

    const TranslationInput& in_;
    const MirFunction& f_;
    x86::Compiler& cc_;
    const FnShape& shape_;
    AsmCode& code_;
    const bool release_;  // this function frees the words it drops
    x86::Mem args_;
    // The word tests' own register, live only inside one test: the
    // allocator's work grows with the number of registers times the number
    // of blocks, so every register saved counts in long functions.
    x86::Gp scratch_;
    bool tracked_ = false;
    const Inlined* inlined_ = nullptr;  // this body is a copy at a call site
    // The copied callee's frame (MirFunction::frames, 1-based) of what is
    // being emitted, 0 for the function's own code; and the frame whose
    // depth was last tested in this block.
    std::uint32_t frame_ = 0;
    std::uint32_t tested_frame_ = 0;
    // The epilogues emitted, by the locals they release and the locals'
    // words known to hold unit there (see terminator()).
    std::vector<std::pair<std::vector<bool>, a::Label>> epilogues_;
    // The ids of locals' word registers set_unit holds unit now, and of
    // parameters' words moved out at the entry, unit from there on.
    std::unordered_set<std::uint32_t> unit_now_, unit_always_;
    // The words of the destination of the statement being emitted that
    // were known unit before it (see forget_units).
    std::unordered_set<std::uint32_t> unit_before_;
    std::vector<bool> param_assigned_;  // per parameter: some statement assigns it
    static constexpr std::size_t kMaxEpilogues = 12;
    // Past kMaxEpilogues: at most this many epilogues of a function.
    static constexpr std::size_t kMaxEpiloguesInBudget = 64;
    std::size_t epilogue_words_ = 0;  // the words the epilogues emitted release
    std::size_t released_words(const std::vector<bool>& assigned) const;
    bool epilogue_within_budget(const std::vector<bool>& assigned) const;
    x86::Gp depth_;  // this call's frame index (the entry: its callees'), plus depth_at_
    std::int32_t depth_at_ = 0;
    std::size_t next_ = 0;  // the block emitted after the current one
    std::vector<bool> number_;
    std::vector<x86::Gp> words_;
    std::vector<x86::Xmm> nums_;
    std::vector<a::Label> labels_;
    // Words made for one statement, released after it; `true` for a
    // number's word (double_to_word).
    std::vector<std::pair<x86::Gp, bool>> temps_;
    std::vector<bool> plain_;
    std::vector<LocalId> alias_;  // the parameter a local is, or 0
    bool acyclic_ = false;
    std::vector<bool> single_;  // assigned by one statement that runs once
    // Per block, statement index -> the local it assigns instead, or
    // kSkipped for the copy that goes.
    std::vector<std::unordered_map<std::size_t, LocalId>> retarget_;
    // Locals one statement assigns and only a block's branch reads.
    std::vector<bool> branch_only_;
    struct AnswerBranch {
        a::Label yes, no;
        bool taken = false;  // the statement jumped: the branch is emitted
    };
    std::optional<AnswerBranch> answer_;
    std::unordered_map<std::uint32_t, JitWord> known_;
    std::vector<x86::Gp> gp_pool_;
    std::vector<x86::Xmm> xmm_pool_;
    std::size_t gp_next_ = 0, xmm_next_ = 0;
    std::string refused_;
    // Loop blocks, with one more entry (false) for the code before block 0.
    std::vector<bool> in_loop_;
    // Per block (and the code before block 0): whether number constants
    // read there are kept in registers loaded at the entry, as in a loop
    // that calls out nowhere (see find_loop_blocks).
    std::vector<bool> hoists_;
    std::size_t block_ = 0;
    a::BaseNode* entry_cursor_ = nullptr;
    std::vector<std::pair<std::uint64_t, x86::Xmm>> hoisted_;
    // Per block, statements that store a constant nobody reads; blocks
    // with nothing to emit but a jump.
    std::vector<std::unordered_set<std::size_t>> dead_;
    std::vector<bool> empty_;
    // Entry-block statements that move a parameter's reference into a
    // local (find_moved_parameters); whether the one being emitted does.
    std::unordered_set<std::size_t> moved_at_;
    bool moves_parameter_ = false;
    // Temporaries handed on (find_passing_temps): each is assigned once and
    // read once, by a copy later in the same block, which takes its
    // reference. It holds unit wherever it is assigned or the function
    // returns, so nothing releases it. Per block, the copies that take one.
    std::vector<bool> passing_;
    // Per local but the parameters, the statement of the entry block that
    // assigns it first (none when the entry block is in a loop): the old
    // value it overwrites there is the unit every round starts with.
    std::vector<std::size_t> entry_first_def_;
    std::vector<std::unordered_set<std::size_t>> passing_reads_;
    // Per local, the text constant it only ever holds (find_text_constants).
    std::vector<const std::string*> text_constants_;
    // Per local, the constant list a literal of constants gave it (literal_constant).
    std::unordered_map<LocalId, std::pair<std::size_t, JitWord>> constant_lists_;  // block, list
    std::vector<std::uint32_t> literal_uses_;
    // The statement being emitted: its index in block_.
    std::size_t statement_k_ = 0;
    // Parameters some local shares its register with (alias_).
    std::vector<bool> aliased_;
    // Part, item and field reads whose record value a view in this frame
    // stands for (find_views), and per statement that may run while a view is
    // live, the locals views read from, which it must not hand to a
    // callee.
    std::set<std::pair<BlockId, std::size_t>> views_;
    // The views of those whose one reader is `==` or `!=`, which may be
    // texts.
    std::set<std::pair<BlockId, std::size_t>> text_views_;
    // The views handed to a call through a value (the local holding it, and
    // the argument's place): made only where that value is a compiled
    // closure that only reads that parameter, a copy elsewhere.
    std::map<std::pair<BlockId, std::size_t>, std::pair<LocalId, std::size_t>> lent_to_values_;
    // Jumps to `no` unless the word of local `fn` is a closure whose
    // function only reads parameter `i`.
    void unless_closure_borrows(LocalId fn, std::size_t i, const a::Label& no);
    std::optional<std::pair<BlockId, std::size_t>> lend_to_call(
        LocalId t, LocalId callee, BlockId b, std::size_t k, const std::vector<std::uint32_t>& defs,
        const std::vector<std::uint32_t>& reads, const std::vector<std::pair<BlockId, std::size_t>>& def_at);
    LocalId grid_of_row(LocalId row, BlockId b, std::size_t k, const std::vector<std::uint32_t>& defs,
                        const std::vector<std::uint32_t>& reads,
                        const std::vector<std::pair<BlockId, std::size_t>>& def_at) const;
    std::map<std::pair<BlockId, std::size_t>, std::vector<LocalId>> view_kept_;
    std::optional<MirLiveness> liveness_;
    std::unordered_map<BlockId, std::vector<LocalSet>> live_at_;
    std::vector<IntLoop> int_loops_;
    const FusedBranches* fused_ = nullptr;
    const FusedBranches* guarded_ = nullptr;  // jit_guarded_branch_fuse's, for the blocks fused_ leaves out
    std::vector<LocalId> guard_numbers_;  // the word locals a guarded fusion being emitted found numbers
    std::vector<std::size_t> loop_at_header_;  // per block: the integer loop it heads, or kNoLoop
    std::size_t int_mode_ = kNoLoop;  // the integer loop whose copy is being emitted
    std::vector<char> is_int_;  // per local: an integer register in that copy
    std::vector<x86::Gp> ints_;
    std::map<std::pair<BlockId, std::size_t>, a::Label> resume_;
    // In an unrolled round: the counter's step, which needs no overflow test.
    std::size_t unchecked_step_ = kNoStatement;
    static constexpr std::size_t kMaxHoisted = 6;
    // Item reads, and calls of `sqrt` and `abs` by name, whose temporary
    // one `+ - * /` after them alone reads (find_number_items); per such
    // operator, those statements in order.
    std::set<std::pair<BlockId, std::size_t>> number_items_;
    std::map<std::pair<BlockId, std::size_t>, std::vector<std::size_t>> number_item_reads_;
    // Of those, the row reads `r = g[y]` whose row one item read of them
    // alone reads (`g[y][x]`): the operator finds the row where it lies.
    std::set<std::pair<BlockId, std::size_t>> row_reads_;
    // Item reads `v = r[x]` of a row read `r = g[y]` in their block with
    // only arithmetic on numbers between, the row read once
    // (find_rows_in_place): per item read, its row read, which
    // the item read makes where the row lies.
    std::map<std::pair<BlockId, std::size_t>, std::size_t> rows_in_place_;
    // Per comparison of find_compared_items, the item reads (in order,
    // each reading the one before) whose last it compares.
    std::map<std::pair<BlockId, std::size_t>, std::vector<std::size_t>> compared_item_reads_;
    // Of those, the ones whose other operand is an item read as well
    // (`a[i] == b[j]`): its reads, in order, made at the operator too.
    std::map<std::pair<BlockId, std::size_t>, std::vector<std::size_t>> compared_item_twins_;
    // Of those, the ones that compare a field of the last item read
    // (`rows[i].key == key`): the field read's statement.
    std::map<std::pair<BlockId, std::size_t>, std::size_t> compared_item_fields_;
    // Of those, the ones whose other operand is a field read too: of the
    // twin's last item (`ps[j - 1].rating < ps[j].rating`) or, with no
    // twin, of a local read just before the operator (`xs[j].rating <
    // m.rating`): that field read's statement.
    std::map<std::pair<BlockId, std::size_t>, std::size_t> compared_item_other_fields_;
    // Per comparison of find_compared_lengths, the `len` call it makes and
    // the guard of that name.
    std::map<std::pair<BlockId, std::size_t>, std::pair<std::size_t, const std::uint64_t*>> compared_lengths_;
    // Of those, the ones whose other operand is the count of a `len` of the
    // same name right before (`len(w) != len(p)`): that call's statement,
    // counted by the comparison too.
    std::map<std::pair<BlockId, std::size_t>, std::size_t> compared_length_pairs_;
    // Per call of a number built-in such an item read was moved past, the
    // reads (in order) its call by name makes first.
    std::map<std::pair<BlockId, std::size_t>, std::vector<std::size_t>> early_reads_;
    // By the id of the word register a list local lives in.
    std::unordered_map<std::uint32_t, ListSpan> list_spans_;
    // The word register whose span the statement just emitted kept valid
    // (an inline list_set or list_push of that local's list).
    std::optional<std::uint32_t> kept_span_;
    std::unordered_map<std::uint32_t, OwnedList> owned_lists_;
    std::optional<std::uint32_t> kept_owned_;
    // Calls of the function to itself in return position (find_tail_calls),
    // which may run as a jump back to `tail_head_`: the frame's name is
    // written and the depth limit tested there at each round, as a call
    // would; `depth_base_` is the index the call started with, so that the
    // return clears every round's name.
    std::set<std::pair<BlockId, std::size_t>> tail_calls_;
    a::Label tail_head_;
    x86::Gp depth_base_;
    // Per view local, the part or item read that makes it; per such read,
    // the frame's record it copies the value into.
    std::unordered_map<LocalId, std::pair<BlockId, std::size_t>> view_locals_;
    std::map<std::pair<BlockId, std::size_t>, x86::Mem> view_slots_;
    // Per parameter a round's view argument is copied into (made on first use).
    std::map<std::size_t, x86::Mem> param_views_;
    std::uint32_t view_record_bytes() const;
    // Per local, the items it is held as (split_locals), their words, and
    // in a second form with a split result, the address its returns write
    // the items to; a split call's frame array the callee writes them to.
    // Per block, the locals a path from the entry may have assigned before
    // it; the same before the statement being emitted.
    std::vector<std::vector<bool>> entry_assigned_;
    // Per block, the locals every path from the entry assigns before it
    // (by statements that are emitted); per local, whether some release
    // may find it not yet assigned, and its first unit's stores at the
    // entry (dropped when none may).
    std::vector<std::vector<bool>> entry_surely_;
    std::vector<bool> first_read_;
    std::vector<std::vector<a::BaseNode*>> first_stores_;
    // Per local: whether it may be unit at every block's edge (a word local
    // of this function's own, no integer loop's copy names it), whether a
    // block that names it was found to end with it not known unit, and the
    // code of its releases that read the value it had at its block's start
    // (taken out after the body when it is unit at every edge).
    std::vector<bool> edge_candidate_, edge_bad_, edge_first_read_;
    std::vector<std::vector<a::BaseNode*>> edge_releases_;
    std::vector<bool> assigned_now_;
    std::size_t assigned_block_ = ~std::size_t{0}, assigned_k_ = 0;
    std::vector<std::uint32_t> split_;
    std::vector<std::vector<x86::Gp>> split_words_;
    x86::Gp split_out_;
    x86::Mem split_results_;
};

}  // namespace asmjit_impl
}  // namespace tovu::jit
