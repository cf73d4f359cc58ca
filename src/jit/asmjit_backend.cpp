// The asmjit back end: MIR straight to x86-64 through asmjit's Compiler,
// whose register allocator places the locals (an XMM register for proved
// numbers, a 64-bit value word otherwise). It runs no optimisation passes
// of its own, so a program compiles in well under a millisecond, where LLVM
// takes tens of milliseconds and hundreds of fresh pages before the first
// line runs. The translation follows llvm_backend.cpp statement by
// statement: same value words, helpers, call frames, release rules and
// fused branches.
//
// Compiled code carries no unwind information: helpers leave it only
// through jit_raise(), which jumps back to run_guarded() without unwinding.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <asmjit/x86.h>

#include "jit/asmjit_backend.h"
#include "jit/backend.h"
#include "jit/constant_word.h"
#include "jit/frames.h"
#include "mir/loop_utils.h"

namespace tovu::jit {

using namespace tovu::mir;

namespace {

namespace a = asmjit;
namespace x86 = asmjit::x86;

// asmjit takes at most this many arguments in a signature; functions with
// more parameters are refused (LLVM takes them under `auto`).
constexpr std::size_t kMaxArgs = a::Globals::kMaxFuncArgs;

// One executable-memory pool for the process; each program's code is
// released from it when its CompiledCode dies. Never destroyed: compiled
// code may outlive static destructors.
a::JitRuntime& code_memory() {
    static a::JitRuntime* rt = new a::JitRuntime();
    return *rt;
}

// A compiled function's shape: which parameters and whether the result
// travel as doubles.
struct FnShape {
    a::FuncNode* node = nullptr;  // in the code holder being filled
    std::vector<bool> number_params;
    bool number_result = false;
    // A closure's function: its own parameters (`number_params`, all
    // words), then the address of its captured words (jit/word.h).
    bool closure = false;
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// The functions of one program, by name, and how a call reaches them:
// straight to the label of a function of the same code holder, else
// through its slot, which holds a stub that translates the function on the
// first call and then the function's own address.
struct Callees {
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index;
    std::vector<FnShape> shapes;
    std::vector<const MirFunction*> functions;
    std::unique_ptr<void*[]> slots;
    std::vector<bool> translated;  // translation on first call: the slot holds the function
};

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

struct AsmCode {
    std::vector<void*> pieces;  // code added to the pool, released with it
    std::deque<std::string> texts;  // names the code points at
    Callees callees;
    // Per function, its early return, worked out on its first call site.
    std::unordered_map<const MirFunction*, std::optional<EarlyReturn>> early;
    // Translation on first call: what it reads, and why it failed.
    std::optional<TranslationInput> lazy;
    std::string failure;

    AsmCode() = default;
    AsmCode(const AsmCode&) = delete;
    AsmCode& operator=(const AsmCode&) = delete;
    ~AsmCode() {
        for (void* p : pieces) code_memory().release(p);
    }
};

class FirstError : public a::ErrorHandler {
public:
    std::string text;
    void handleError(a::Error err, const char* message, a::BaseEmitter*) override {
        if (text.empty()) text = message && *message ? message : a::DebugUtils::errorAsString(err);
    }
};

double remainder_of(double a, double b) { return std::fmod(a, b); }

constexpr a::TypeId kWordType = a::TypeId::kUInt64;
constexpr a::TypeId kDoubleType = a::TypeId::kFloat64;

// The blocks that run: only these are translated.
std::vector<bool> reachable_blocks(const MirFunction& f) {
    std::vector<bool> reachable(f.blocks.size(), false);
    std::vector<BlockId> work{0};
    if (!f.blocks.empty()) reachable[0] = true;
    while (!work.empty()) {
        BlockId b = work.back();
        work.pop_back();
        for (BlockId s : successors(f.blocks[b]))
            if (s < reachable.size() && !reachable[s]) {
                reachable[s] = true;
                work.push_back(s);
            }
    }
    return reachable;
}

// Translates one function into the compiler's stream.
class FnAsm {
public:
    FnAsm(const TranslationInput& in, const MirFunction& f, x86::Compiler& cc, const FnShape& shape, AsmCode& code)
        : in_(in), f_(f), cc_(cc), shape_(shape), code_(code) {}

    // Empty when translated, else why not.
    std::string translate() {
        cc_.addFunc(shape_.node);
        const LocalId n = f_.local_count();
        std::size_t max_args = 1;
        for (const auto& blk : f_.blocks)
            for (const auto& s : blk.statements)
                if (s.kind == MirStatementKind::Call || s.kind == MirStatementKind::Aggregate)
                    max_args = std::max(max_args, s.operands.size());
        args_ = cc_.newStack(static_cast<std::uint32_t>(8 * max_args), 8);
        bits_ = cc_.newStack(8, 8);
        scratch_ = cc_.newGpq();
        number_.resize(n);
        words_.resize(n);
        nums_.resize(n);
        for (LocalId l = 0; l < n; ++l) number_[l] = in_.types.is_number(f_.name, l);
        find_parameter_copies();
        for (LocalId l = 0; l < n; ++l) {
            if (alias_[l]) continue;
            if (number_[l]) nums_[l] = cc_.newXmmSd();
            else words_[l] = cc_.newGpq();
        }
        for (LocalId l = 0; l < n; ++l) {
            if (!alias_[l]) continue;
            nums_[l] = nums_[alias_[l]];
            words_[l] = words_[alias_[l]];
        }
        const FusedBranches* fused = nullptr;
        FusedBranches own;
        if (in_.fused) {
            if (auto it = in_.fused->find(f_.name); it != in_.fused->end()) fused = &it->second;
        } else if (in_.lazy) {
            own = jit_branch_fuse(f_, in_.types);
            fused = &own;
        }
        find_plain_locals();
        find_retargets(fused);
        find_unassigned(fused);
        // Every local is assigned before it is read (the checks decline
        // other programs), so only the result, which may stay unit, and the
        // words released at return need a first value.
        const LocalId own_params = shape_.number_params.size();
        x86::Gp captures;
        if (shape_.closure) {
            captures = cc_.newGpq();
            shape_.node->setArg(own_params, captures);
        }
        for (LocalId l = 0; l < n; ++l) {
            if (l > own_params && l <= f_.param_count) {
                // A captured word, borrowed from the closure's record for
                // the call, as arguments are.
                if (number_[l]) refused_ = "captured number in " + f_.name;
                else cc_.mov(words_[l], x86::qword_ptr(captures, static_cast<std::int32_t>(8 * (l - own_params - 1))));
            } else if (l >= 1 && l <= f_.param_count) {
                if (number_[l]) shape_.node->setArg(l - 1, nums_[l]);
                else shape_.node->setArg(l - 1, words_[l]);
            } else if (alias_[l]) {
                continue;
            } else if (number_[l]) {
                if (l == 0) cc_.xorpd(nums_[l], nums_[l]);
            } else if (l == 0 || !plain_[l]) {
                cc_.mov(words_[l], a::Imm(kUnitWord));
            }
        }
        tracked_ = f_.name != "__main__";
        // Only blocks reachable from the entry are emitted: the others never
        // run.
        const std::vector<bool> reachable = reachable_blocks(f_);
        find_loop_blocks(reachable);
        find_single_assignments();
        block_ = f_.blocks.size();
        push_frame();
        next_statement();
        entry_cursor_ = cc_.cursor();

        labels_.resize(f_.blocks.size());
        for (auto& l : labels_) l = cc_.newLabel();
        find_dead_stores();
        fused_ = fused;
        find_int_loops(fused, reachable);
        std::vector<BlockId> order;
        for (BlockId i = 0; i < f_.blocks.size(); ++i)
            if (reachable[i]) order.push_back(i);
        emit_blocks(order, fused);
        for (std::size_t li = 0; li < int_loops_.size() && refused_.empty(); ++li) emit_int_loop(li, fused);
        cc_.endFunc();
        return refused_;
    }

private:
    // ---- blocks ----
    // Emits the blocks in `order`, each falling through to the next where
    // it can.
    void emit_blocks(const std::vector<BlockId>& order, const FusedBranches* fused) {
        for (std::size_t j = 0; j < order.size() && refused_.empty(); ++j) {
            const BlockId i = order[j];
            next_ = j + 1 < order.size() ? order[j + 1] : f_.blocks.size();
            block_ = i;
            cc_.bind(block_label(i));
            const MirBlock& blk = f_.blocks[i];
            if (!blk.terminator) {
                cc_.ud2();
                continue;
            }
            const FusedBranch* fb = nullptr;
            if (fused)
                if (auto it = fused->find(i); it != fused->end()) fb = &it->second;
            if (!fb || blk.terminator->kind != MirTerminator::Switch) {
                for (std::size_t k = 0; k < blk.statements.size(); ++k) statement_at(blk, k);
                terminator(*blk.terminator);
            } else {
                for (std::size_t k = 0; k < blk.statements.size(); ++k)
                    if (!fb->skipped.count(k)) statement_at(blk, k);
                const MirTerminator& t = *blk.terminator;
                next_statement();
                branch_on(fb->condition, target_label(mir::switch_target(t, true)),
                          target_label(mir::switch_target(t, false)), next_label());
            }
        }
    }
    // The label a block has in the code being emitted: in an integer loop's
    // copy, its own label there.
    a::Label block_label(BlockId b) const {
        if (int_mode_ != kNoLoop) return int_loops_[int_mode_].labels[b];
        return labels_[b];
    }
    // Where a jump from the current block to `to` goes: past blocks that
    // do nothing; into an integer loop through its entry check; out of an
    // integer loop's copy through the stub that hands its numbers back.
    a::Label target_label(BlockId to) {
        to = threaded(to);
        if (int_mode_ != kNoLoop) {
            IntLoop& loop = int_loops_[int_mode_];
            if (loop.body[to]) return loop.labels[to];
            for (const auto& [b, l] : loop.exits)
                if (b == to) return l;
            loop.exits.emplace_back(to, cc_.newLabel());
            return loop.exits.back().second;
        }
        return outer_label(to);
    }
    a::Label outer_label(BlockId to) const {
        if (const std::size_t li = loop_at_header_[to]; li != kNoLoop && !int_loops_[li].body[block_])
            return int_loops_[li].entry;
        return labels_[to];
    }
    // A block with nothing to emit and a jump: its target (bounded, so a
    // cycle of such blocks still ends).
    BlockId threaded(BlockId b) const {
        for (std::size_t steps = 0; steps < f_.blocks.size() && empty_[b]; ++steps) {
            const BlockId t = f_.blocks[b].terminator->target;
            if (t >= f_.blocks.size() || t == b) break;
            b = t;
        }
        return b;
    }

    // A constant stored into a local nothing reads (`_3 = unit` of an `if`
    // without `else`) is not emitted: no record, nothing to release. Blocks
    // left with nothing but a jump are jumped past.
    void find_dead_stores() {
        const LocalId n = f_.local_count();
        std::vector<bool> read(n, false);
        for (const auto& blk : f_.blocks) {
            for (const auto& st : blk.statements)
                for (const auto& o : st.operands)
                    if (o.reads_local() && o.local < n) read[o.local] = true;
            if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
                blk.terminator->discr.local < n)
                read[blk.terminator->discr.local] = true;
        }
        dead_.assign(f_.blocks.size(), {});
        empty_.assign(f_.blocks.size(), false);
        for (std::size_t b = 0; b < f_.blocks.size(); ++b) {
            const MirBlock& blk = f_.blocks[b];
            bool empty = blk.terminator && blk.terminator->kind == MirTerminator::Goto;
            for (std::size_t k = 0; k < blk.statements.size(); ++k) {
                const MirStatement& st = blk.statements[k];
                if (auto it = retarget_[b].find(k); it != retarget_[b].end() && it->second == kSkipped) continue;
                if (st.kind == MirStatementKind::StorageLive) continue;
                const bool dead = st.kind == MirStatementKind::Use && st.dest > f_.param_count && st.dest < n &&
                                  !read[st.dest] && !retarget_[b].count(k) && plain_[st.dest] &&
                                  !number_[st.dest] && known_plain(st.operands[0]);
                if (dead) dead_[b].insert(k);
                else empty = false;
            }
            empty_[b] = empty;
        }
    }

    // ---- loops on integers ----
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
    };

    LocalId root(LocalId l) const { return l < alias_.size() && alias_[l] ? alias_[l] : l; }

    // In an integer loop's copy, the jump back to a header that only
    // tests its condition makes the test itself: the loop then runs one
    // jump a round, not two.
    bool test_header_here(BlockId to) {
        if (int_mode_ == kNoLoop || !fused_) return false;
        const BlockId h = threaded(to);
        if (h != int_loops_[int_mode_].header) return false;
        auto fb = fused_->find(h);
        const MirBlock& blk = f_.blocks[h];
        if (fb == fused_->end() || !blk.terminator || blk.terminator->kind != MirTerminator::Switch) return false;
        for (std::size_t k = 0; k < blk.statements.size(); ++k) {
            const bool skipped = fb->second.skipped.count(k) || dead_[h].count(k) ||
                                 blk.statements[k].kind == MirStatementKind::StorageLive;
            auto rt = retarget_[h].find(k);
            if (!skipped && !(rt != retarget_[h].end() && rt->second == kSkipped)) return false;
        }
        next_statement();
        const BlockId from = block_;
        block_ = h;
        branch_on(fb->second.condition, target_label(mir::switch_target(*blk.terminator, true)),
                  target_label(mir::switch_target(*blk.terminator, false)), next_label());
        block_ = from;
        return true;
    }

    // A whole-number constant within range, scaled.
    static bool int_constant(const MirOperand& o, std::int64_t* scaled) {
        if (o.tag != MirConstant::Int && o.tag != MirConstant::Float) return false;
        const double d = constant_double(o);
        if (!(d > -static_cast<double>(kIntLimit) && d < static_cast<double>(kIntLimit)) || d != std::floor(d)) return false;
        if (std::bit_cast<std::uint64_t>(d) == std::bit_cast<std::uint64_t>(-0.0)) return false;
        if (scaled) *scaled = static_cast<std::int64_t>(d) * (std::int64_t{1} << kIntShift);
        return true;
    }
    bool int_operand_ok(const MirOperand& o, const std::vector<char>& cand) const {
        if (o.reads_local()) return o.local < cand.size() && cand[root(o.local)];
        return int_constant(o, nullptr);
    }
    // The statement as the copy would run it on integers.
    bool int_statement_ok(const MirStatement& st, const std::vector<char>& cand) const {
        if (st.kind == MirStatementKind::Use) return int_operand_ok(st.operands[0], cand);
        if (st.kind == MirStatementKind::Binary && (st.op == 0 || st.op == 1))
            return int_operand_ok(st.operands[0], cand) && int_operand_ok(st.operands[1], cand);
        return false;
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

    void find_int_loops(const FusedBranches* fused, const std::vector<bool>& reachable) {
        loop_at_header_.assign(f_.blocks.size(), kNoLoop);
        is_int_.assign(f_.local_count(), 0);
        if (acyclic_) return;
        const LocalId n = f_.local_count();
        const std::vector<mir::LoopInfo> loops = mir::find_loops(f_);
        std::vector<std::size_t> per_header(f_.blocks.size(), 0);
        for (const auto& l : loops)
            if (l.header < per_header.size()) ++per_header[l.header];
        for (const auto& info : loops) {
            const BlockId h = info.header;
            if (h == 0 || h >= f_.blocks.size() || per_header[h] != 1 || !reachable[h]) continue;
            // Innermost loops only: no other loop's header inside.
            bool inner = true;
            std::size_t statements = 0;
            for (BlockId b : info.body) {
                if (b >= f_.blocks.size() || !reachable[b]) inner = false;
                else if (b != h && per_header[b]) inner = false;
                else statements += f_.blocks[b].statements.size();
            }
            if (!inner || statements > kMaxIntLoopStatements) continue;
            std::vector<bool> body(f_.blocks.size(), false);
            for (BlockId b : info.body) body[b] = true;
            // Locals assigned in the loop, then the fixed point: each must be
            // assigned only by integer statements over integer operands.
            std::vector<char> cand(n, 0), assigned(n, 0);
            for (BlockId b : info.body)
                effective_statements(b, fused, [&](std::size_t, const MirStatement& st, LocalId d) {
                    if (is_assign(st.kind) && d < n) assigned[d] = 1;
                });
            for (LocalId l = 0; l < n; ++l) cand[l] = number_[l] && !alias_[l];
            for (bool changed = true; changed;) {
                changed = false;
                for (BlockId b : info.body)
                    effective_statements(b, fused, [&](std::size_t, const MirStatement& st, LocalId d) {
                        if (!is_assign(st.kind) || d >= n || !cand[d] || int_statement_ok(st, cand)) return;
                        cand[d] = 0;
                        changed = true;
                    });
            }
            // Kept: locals the integer statements assign or read, and only
            // where some addition or subtraction carries a value.
            std::vector<char> keep(n, 0);
            bool arithmetic = false;
            for (BlockId b : info.body)
                effective_statements(b, fused, [&](std::size_t, const MirStatement& st, LocalId d) {
                    if (!is_assign(st.kind) || d >= n || !cand[d]) return;
                    keep[d] = 1;
                    arithmetic |= st.kind == MirStatementKind::Binary;
                    for (const auto& o : st.operands)
                        if (o.reads_local() && o.local < n) keep[root(o.local)] = 1;
                });
            IntLoop loop;
            for (LocalId l = 0; l < n; ++l)
                if (keep[l] && cand[l]) loop.locals.push_back(l);
            if (!arithmetic || loop.locals.empty() || loop.locals.size() > kMaxIntLocals) continue;
            loop.header = h;
            loop.body = std::move(body);
            loop.labels.resize(f_.blocks.size());
            for (BlockId b = 0; b < f_.blocks.size(); ++b)
                if (loop.body[b]) loop.labels[b] = cc_.newLabel();
            loop.entry = cc_.newLabel();
            // Where the double code takes over from each integer addition.
            for (BlockId b : info.body)
                effective_statements(b, fused, [&](std::size_t k, const MirStatement& st, LocalId d) {
                    if (st.kind == MirStatementKind::Binary && d < n && cand[d]) resume_.emplace(std::pair{b, k}, cc_.newLabel());
                });
            loop_at_header_[h] = int_loops_.size();
            int_loops_.push_back(std::move(loop));
        }
        if (int_loops_.empty()) return;
        ints_.resize(n);
        // A local first assigned inside the loop has no value at its entry
        // check: it starts at 0 (nothing reads it before it is assigned), so
        // that the check passes and decides the same way every run.
        a::BaseNode* here = cc_.cursor();
        const bool at_entry = here == entry_cursor_;
        cc_.setCursor(entry_cursor_);
        for (const auto& loop : int_loops_)
            for (LocalId l : loop.locals) {
                if (ints_[l].isValid()) continue;
                ints_[l] = cc_.newGpq();
                if (l > f_.param_count) cc_.xorpd(nums_[l], nums_[l]);
            }
        entry_cursor_ = cc_.cursor();
        if (!at_entry) cc_.setCursor(here);
    }

    // The copy of loop `li`: its entry check, its blocks, and the stubs
    // that leave it.
    void emit_int_loop(std::size_t li, const FusedBranches* fused) {
        IntLoop& loop = int_loops_[li];
        block_ = loop.header;
        cc_.bind(loop.entry);
        for (LocalId l : loop.locals) {
            next_statement();
            to_int(l, labels_[loop.header]);
        }
        loop.entry_cursor = cc_.cursor();
        for (LocalId l : loop.locals) is_int_[l] = 1;
        int_mode_ = li;
        std::vector<BlockId> order;
        for (BlockId b = loop.header; b < f_.blocks.size(); ++b)
            if (loop.body[b]) order.push_back(b);
        for (BlockId b = 0; b < loop.header; ++b)
            if (loop.body[b]) order.push_back(b);
        next_ = order.front();
        jump_to(loop.labels[loop.header]);
        emit_blocks(order, fused);
        next_ = f_.blocks.size();
        // Stubs: the integers go back to their doubles.
        block_ = loop.header;
        for (std::size_t k = 0; k < loop.exits.size(); ++k) {
            const auto [to, label] = loop.exits[k];
            cc_.bind(label);
            hand_back(loop);
            cc_.jmp(outer_label(to));
        }
        for (const Resume& r : loop.resumes) {
            cc_.bind(r.at);
            if (r.undo == 0) cc_.emit(x86::Inst::kIdAdd, ints_[r.dest], r.by);
            else if (r.undo == 1) cc_.emit(x86::Inst::kIdSub, ints_[r.dest], r.by);
            hand_back(loop);
            cc_.jmp(r.to);
        }
        int_mode_ = kNoLoop;
        for (LocalId l : loop.locals) is_int_[l] = 0;
    }
    void hand_back(const IntLoop& loop) {
        for (LocalId l : loop.locals) {
            next_statement();
            x86::Gp t = word_reg();
            cc_.mov(t, ints_[l]);
            cc_.sar(t, kIntShift);
            cc_.cvtsi2sd(nums_[l], t);
        }
    }
    // Jumps to `fail` unless the number local holds a whole number within
    // range that is not -0; else sets its integer register.
    void to_int(LocalId l, const a::Label& fail) {
        const x86::Xmm& x = nums_[l];
        const x86::Gp& r = ints_[l];
        x86::Gp t = word_reg();
        // -0 is the one pattern whose negation overflows.
        bits_of(t, x);
        cc_.neg(t);
        cc_.jo(fail);
        whole_or(r, x, fail);
        cc_.mov(t, r);
        cc_.shl(t, kIntShift);
        cc_.sar(t, kIntShift);
        cc_.cmp(t, r);
        cc_.jne(fail);
        cc_.shl(r, kIntShift);
    }
    // The double of an integer local in the copy.
    x86::Xmm int_to_double(LocalId l) {
        x86::Gp t = word_reg();
        cc_.mov(t, ints_[l]);
        cc_.sar(t, kIntShift);
        x86::Xmm r = double_reg();
        cc_.xorpd(r, r);
        cc_.cvtsi2sd(r, t);
        return r;
    }
    // An integer operand of the copy: a local's register, a small
    // constant as an immediate, a large one in a register loaded before
    // the loop.
    a::Operand int_operand(const MirOperand& o) {
        if (o.reads_local()) return ints_[root(o.local)];
        std::int64_t v = 0;
        int_constant(o, &v);
        if (v >= INT32_MIN && v <= INT32_MAX) return a::Imm(v);
        IntLoop& loop = int_loops_[int_mode_];
        for (const auto& [c, r] : loop.constants)
            if (c == v) return r;
        x86::Gp r = cc_.newGpq();
        a::BaseNode* here = cc_.cursor();
        const bool at_entry = here == loop.entry_cursor;
        cc_.setCursor(loop.entry_cursor);
        cc_.mov(r, a::Imm(v));
        loop.entry_cursor = cc_.cursor();
        if (!at_entry) cc_.setCursor(here);
        loop.constants.emplace_back(v, r);
        return r;
    }
    x86::Gp int_register(const MirOperand& o) {
        a::Operand v = int_operand(o);
        if (v.isReg()) return v.as<x86::Gp>();
        x86::Gp r = word_reg();
        cc_.mov(r, v.as<a::Imm>());
        return r;
    }
    // An integer statement of the copy (statement `k` of the current
    // block): on overflow the destination is restored and the double code
    // runs the statement itself.
    void int_statement(const MirStatement& s, std::size_t k) {
        next_statement();
        const LocalId d = root(s.dest);
        if (s.kind == MirStatementKind::Use) {
            const MirOperand& o = s.operands[0];
            if (o.reads_local() && root(o.local) == d) return;
            cc_.emit(x86::Inst::kIdMov, ints_[d], int_operand(o));
            return;
        }
        const MirOperand& l = s.operands[0];
        const MirOperand& r = s.operands[1];
        const bool l_is_d = l.reads_local() && root(l.local) == d;
        const bool r_is_d = r.reads_local() && root(r.local) == d;
        const x86::Inst::Id inst = s.op == 0 ? x86::Inst::kIdAdd : x86::Inst::kIdSub;
        Resume resume;
        resume.at = cc_.newLabel();
        resume.dest = d;
        resume.to = resume_label(block_, k);
        if (l_is_d && !r_is_d) {
            resume.by = int_operand(r);
            cc_.emit(inst, ints_[d], resume.by);
            resume.undo = s.op == 0 ? 1 : 0;
        } else if (s.op == 0 && r_is_d && !l_is_d) {
            resume.by = int_operand(l);
            cc_.emit(inst, ints_[d], resume.by);
            resume.undo = 1;
        } else {
            x86::Gp t = word_reg();
            cc_.emit(x86::Inst::kIdMov, t, int_operand(l));
            cc_.emit(inst, t, int_operand(r));
            cc_.jo(resume.at);
            cc_.mov(ints_[d], t);
            int_loops_[int_mode_].resumes.push_back(std::move(resume));
            return;
        }
        cc_.jo(resume.at);
        int_loops_[int_mode_].resumes.push_back(std::move(resume));
    }
    a::Label resume_label(BlockId b, std::size_t k) {
        auto [it, fresh] = resume_.try_emplace({b, k});
        if (fresh) refused_ = "integer loop resumes at an emitted statement";
        return it->second;
    }
    // A comparison of two integer operands of the copy, as jumps (no
    // NaN: the orders are the signed ones; equality is exact, which is the
    // interpreter's tolerant equality on whole numbers).
    bool int_compare_jump(const FusedCondition& c, const a::Label& yes, const a::Label& no, const a::Label& fall) {
        if (int_mode_ == kNoLoop || !int_operand_ok(c.left, is_int_) || !int_operand_ok(c.right, is_int_)) return false;
        x86::Gp l = int_register(c.left);
        cc_.emit(x86::Inst::kIdCmp, l, int_operand(c.right));
        x86::Inst::Id when = x86::Inst::kIdJe, unless = x86::Inst::kIdJne;
        switch (c.op) {
            case 5: break;
            case 6: when = x86::Inst::kIdJne; unless = x86::Inst::kIdJe; break;
            case 7: when = x86::Inst::kIdJl; unless = x86::Inst::kIdJge; break;
            case 8: when = x86::Inst::kIdJle; unless = x86::Inst::kIdJg; break;
            case 9: when = x86::Inst::kIdJg; unless = x86::Inst::kIdJle; break;
            default: when = x86::Inst::kIdJge; unless = x86::Inst::kIdJl; break;
        }
        if (fall == yes) {
            cc_.emit(unless, no);
            return true;
        }
        cc_.emit(when, yes);
        if (!(fall == no)) cc_.jmp(no);
        return true;
    }

    // A temporary assigned once and read once, by a copy into another local
    // right after its assignment (the lowering's `_t = ...; x = copy _t`),
    // is not made: the statement assigns the other local itself, and the
    // copy (a retain, and a release of the temporary at return) goes.
    void find_retargets(const FusedBranches* fused) {
        const LocalId n = f_.local_count();
        std::vector<std::uint32_t> reads(n, 0), defs(n, 0);
        for (const auto& blk : f_.blocks) {
            for (const auto& st : blk.statements) {
                for (const auto& o : st.operands)
                    if (o.reads_local() && o.local < n) ++reads[o.local];
                if (is_assign(st.kind) && st.dest < n) ++defs[st.dest];
            }
            if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
                blk.terminator->discr.local < n)
                ++reads[blk.terminator->discr.local];
        }
        retarget_.assign(f_.blocks.size(), {});
        for (std::size_t b = 0; b < f_.blocks.size(); ++b) {
            const auto& sts = f_.blocks[b].statements;
            const std::unordered_set<std::size_t>* skipped = nullptr;
            if (fused)
                if (auto it = fused->find(b); it != fused->end()) skipped = &it->second.skipped;
            for (std::size_t k = 0; k + 1 < sts.size(); ++k) {
                const MirStatement& def = sts[k];
                const MirStatement& copy = sts[k + 1];
                if (!is_assign(def.kind) || copy.kind != MirStatementKind::Use || !copy.operands[0].reads_local()) continue;
                const LocalId t = def.dest, d = copy.dest;
                if (copy.operands[0].local != t || t == d || t <= f_.param_count || t >= n || d >= n) continue;
                if (defs[t] != 1 || reads[t] != 1 || alias_[t] || alias_[d]) continue;
                if (skipped && (skipped->count(k) || skipped->count(k + 1))) continue;
                // In a chain (`_t = ...; _u = copy _t; x = copy _u`) only the
                // first copy goes: the second one reads the local the first
                // one assigns.
                if (retarget_[b].count(k)) continue;
                retarget_[b].emplace(k, d);
                retarget_[b].emplace(k + 1, kSkipped);
                plain_[t] = true;  // never assigned now, so never released
            }
        }
    }
    // Word locals no emitted statement assigns (a comparison the branch
    // took over, a temporary whose statement assigns another local): never
    // given a first value nor released.
    void find_unassigned(const FusedBranches* fused) {
        const LocalId n = f_.local_count();
        std::vector<bool> assigned(n, false);
        for (std::size_t b = 0; b < f_.blocks.size(); ++b) {
            const MirBlock& blk = f_.blocks[b];
            const std::unordered_set<std::size_t>* skipped = nullptr;
            if (fused && blk.terminator && blk.terminator->kind == MirTerminator::Switch)
                if (auto it = fused->find(b); it != fused->end()) skipped = &it->second.skipped;
            for (std::size_t k = 0; k < blk.statements.size(); ++k) {
                if (skipped && skipped->count(k)) continue;
                LocalId d = blk.statements[k].dest;
                if (auto it = retarget_[b].find(k); it != retarget_[b].end()) {
                    if (it->second == kSkipped) continue;
                    d = it->second;
                } else if (!is_assign(blk.statements[k].kind)) {
                    continue;
                }
                if (d < n) assigned[d] = true;
            }
        }
        for (LocalId l = f_.param_count + 1; l < n; ++l)
            if (!assigned[l] && !number_[l] && !alias_[l]) plain_[l] = true;
    }
    void statement_at(const MirBlock& blk, std::size_t k) {
        if (dead_[block_].count(k)) return;
        const auto& where = retarget_[block_];
        auto it = where.find(k);
        if (it != where.end() && it->second == kSkipped) return;
        MirStatement copy;
        const MirStatement* s = &blk.statements[k];
        if (it != where.end()) {
            copy = blk.statements[k];
            copy.dest = it->second;
            s = &copy;
        }
        if (int_mode_ == kNoLoop) {
            // An integer loop's copy leaves here when a sum outgrows 2^53.
            if (auto l = resume_.find({block_, k}); l != resume_.end()) cc_.bind(l->second);
            statement(*s);
        } else if (is_assign(s->kind) && s->dest < number_.size() && is_int_[root(s->dest)]) {
            int_statement(*s, k);
        } else {
            statement(*s);
        }
    }
    static constexpr LocalId kSkipped = ~0ull;

    // Locals whose one assignment copies a parameter (the lowering binds
    // every parameter to a local of its name this way): a parameter never
    // changes, so the local is the parameter's own register, borrowed like
    // it, with no copy made and none released.
    void find_parameter_copies() {
        const LocalId n = f_.local_count();
        alias_.assign(n, 0);
        std::vector<std::uint32_t> defs(n, 0);
        std::vector<LocalId> from(n, 0);
        for (const auto& blk : f_.blocks)
            for (const auto& st : blk.statements) {
                if (!is_assign(st.kind) || st.dest >= n) continue;
                ++defs[st.dest];
                if (st.kind == MirStatementKind::Use && !st.operands.empty() && st.operands[0].reads_local())
                    from[st.dest] = st.operands[0].local;
            }
        for (LocalId l = f_.param_count + 1; l < n; ++l) {
            const LocalId p = from[l];
            if (defs[l] == 1 && p >= 1 && p <= f_.param_count && number_[l] == number_[p]) alias_[l] = p;
        }
    }

    // Word locals whose every assignment is a constant that is no record
    // (unit, a boolean, a number with a word of its own): never released.
    void find_plain_locals() {
        plain_.assign(f_.local_count(), true);
        for (LocalId l = 0; l <= f_.param_count && l < plain_.size(); ++l) plain_[l] = false;
        for (const auto& blk : f_.blocks)
            for (const auto& st : blk.statements) {
                if (!is_assign(st.kind) || st.dest >= plain_.size()) continue;
                const bool constant = st.kind == MirStatementKind::Use && !st.operands.empty() &&
                                      known_plain(st.operands[0]);
                if (!constant) plain_[st.dest] = false;
            }
    }
    static bool known_plain(const MirOperand& o) {
        switch (o.tag) {
            case MirConstant::Int:
            case MirConstant::Float: return number_fits_word(constant_double(o));
            case MirConstant::Bool:
            case MirConstant::Unit: return true;
            default: return false;
        }
    }
    bool never_record(LocalId l) const { return plain_[l] || alias_[l] || in_.types.is_bool(f_.name, l); }

    // ---- registers and constants ----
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
    }
    // A register holding a word known while compiling: tests of it are
    // decided here.
    x86::Gp imm_word(std::uint64_t v) {
        x86::Gp r = word_reg();
        cc_.mov(r, a::Imm(v));
        known_[r.id()] = v;
        return r;
    }
    const JitWord* known(const x86::Gp& r) const {
        auto it = known_.find(r.id());
        return it == known_.end() ? nullptr : &it->second;
    }
    x86::Xmm imm_double(double d) {
        if (in_loop_[block_]) {
            if (auto h = hoisted_double(d)) return *h;
        }
        x86::Xmm r = double_reg();
        if (std::bit_cast<std::uint64_t>(d) == 0) {
            cc_.xorpd(r, r);
        } else {
            cc_.movsd(r, cc_.newDoubleConst(a::ConstPoolScope::kGlobal, d));
        }
        return r;
    }
    // A number constant read inside a loop is loaded once, at the entry,
    // into a register of its own (the allocator spills it where registers
    // run short). A few per function: each such register lives through the
    // whole function, and the allocator's work grows with them.
    std::optional<x86::Xmm> hoisted_double(double d) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
        for (const auto& [b, r] : hoisted_)
            if (b == bits) return r;
        if (hoisted_.size() >= kMaxHoisted) return std::nullopt;
        x86::Xmm r = cc_.newXmmSd();
        a::BaseNode* here = cc_.cursor();
        const bool at_entry = here == entry_cursor_;
        cc_.setCursor(entry_cursor_);
        if (bits == 0) cc_.xorpd(r, r);
        else cc_.movsd(r, cc_.newDoubleConst(a::ConstPoolScope::kGlobal, d));
        entry_cursor_ = cc_.cursor();
        if (!at_entry) cc_.setCursor(here);
        hoisted_.emplace_back(bits, r);
        return r;
    }
    // The right operand of an arithmetic instruction: a constant is read
    // from memory (or its hoisted register), without a load of its own.
    a::Operand arith_operand(const MirOperand& o) {
        if (o.is_constant() && !in_loop_[block_]) {
            const double d = constant_double(o);
            if (std::bit_cast<std::uint64_t>(d) != 0) return cc_.newDoubleConst(a::ConstPoolScope::kGlobal, d);
        }
        return double_of(o);
    }
    // The blocks of natural loops. Only a function with a jump to a block
    // numbered no later than its source can have one (every cycle has such
    // a jump), so the others skip the dominator walk.
    void find_loop_blocks(const std::vector<bool>& reachable) {
        in_loop_.assign(f_.blocks.size() + 1, false);
        bool backward = false;
        for (std::size_t b = 0; b < f_.blocks.size() && !backward; ++b) {
            if (!reachable[b]) continue;
            for (BlockId t : successors(f_.blocks[b])) backward |= t <= b;
        }
        acyclic_ = !backward;
        if (!backward) return;
        for (BlockId b : mir::loop_blocks(f_))
            if (b < f_.blocks.size()) in_loop_[b] = true;
    }
    // In a function without cycles every statement runs at most once a
    // call, so a local assigned by one statement still holds its first
    // value, unit, when that statement overwrites it: nothing to release.
    void find_single_assignments() {
        const LocalId n = f_.local_count();
        single_.assign(n, false);
        if (!acyclic_) return;
        std::vector<std::uint32_t> defs(n, 0);
        for (std::size_t b = 0; b < f_.blocks.size(); ++b)
            for (std::size_t k = 0; k < f_.blocks[b].statements.size(); ++k) {
                const MirStatement& st = f_.blocks[b].statements[k];
                LocalId d = st.dest;
                if (auto it = retarget_[b].find(k); it != retarget_[b].end()) {
                    if (it->second == kSkipped) continue;
                    d = it->second;
                } else if (!is_assign(st.kind)) {
                    continue;
                }
                if (d < n) ++defs[d];
            }
        for (LocalId l = 0; l < n; ++l)
            single_[l] = defs[l] == 1 && (l == 0 || l > f_.param_count) && !alias_[l];
    }
    x86::Gp text_address(const std::string& s, std::uint64_t* len = nullptr) {
        code_.texts.push_back(s);
        const std::string& kept = code_.texts.back();
        if (len) *len = kept.size();
        return imm_word(reinterpret_cast<std::uint64_t>(kept.c_str()));
    }
    // The label of the block emitted next (none after the last).
    a::Label next_label() const { return next_ < labels_.size() ? block_label(next_) : a::Label(); }
    void jump_to(const a::Label& l) {
        if (!(l == next_label())) cc_.jmp(l);
    }

    // ---- helper calls ----
    template <class F>
    a::InvokeNode* invoke(F* fn, a::TypeId ret, std::initializer_list<std::pair<a::TypeId, a::BaseReg>> args) {
        a::FuncSignatureBuilder sig(a::CallConvId::kHost);
        sig.setRet(ret);
        for (const auto& arg : args) sig.addArg(arg.first);
        std::vector<a::BaseReg> copies;
        for (const auto& arg : args) copies.push_back(call_copy(arg.second));
        a::InvokeNode* node = nullptr;
        cc_.invoke(&node, a::Imm(reinterpret_cast<std::uint64_t>(fn)), sig);
        for (std::size_t i = 0; i < copies.size(); ++i) node->setArg(i, copies[i]);
        return node;
    }
    // Arguments go to calls as fresh copies: asmjit's allocator keeps a
    // register passed to a call out of the caller-saved registers (all XMM
    // registers) over its whole life, which put loop variables on the stack
    // whenever a slow path passed them on.
    a::BaseReg call_copy(const a::BaseReg& r) {
        if (r.isVec()) {
            x86::Xmm c = double_reg();
            cc_.movapd(c, r.as<x86::Xmm>());
            return c;
        }
        x86::Gp c = word_reg();
        cc_.mov(c, r.as<x86::Gp>());
        return c;
    }
    template <class F>
    x86::Gp call_word(F* fn, std::initializer_list<std::pair<a::TypeId, a::BaseReg>> args) {
        x86::Gp r = word_reg();
        invoke(fn, kWordType, args)->setRet(0, r);
        return r;
    }
    static std::pair<a::TypeId, a::BaseReg> w(const x86::Gp& r) { return {kWordType, r}; }
    static std::pair<a::TypeId, a::BaseReg> d(const x86::Xmm& r) { return {kDoubleType, r}; }

    // ---- word tests ----
    // Jumps to `no` unless the word refers to a record: tag byte 0x7F, a
    // record tag (3 and up) and a payload.
    void unless_record(const x86::Gp& word, const a::Label& no) {
        const x86::Gp& t = scratch_;
        cc_.mov(t, word);
        cc_.shr(t, 48);
        cc_.cmp(t, 0x7F03);
        cc_.jb(no);
        cc_.cmp(t, 0x7FFF);
        cc_.ja(no);
        cc_.mov(t, word);
        cc_.shl(t, 16);
        cc_.jz(no);
    }
    // Jumps to `number` when the word is a number word.
    void if_number_word(const x86::Gp& word, const a::Label& number) {
        const x86::Gp& t = scratch_;
        cc_.mov(t, word);
        cc_.shr(t, 56);
        cc_.cmp(t, 0x7F);
        cc_.jne(number);
    }

    void release_word(const x86::Gp& word) {
        if (!in_.release) return;
        if (const JitWord* k = known(word); k && !is_record_word(*k)) return;
        a::Label skip = cc_.newLabel();
        unless_record(word, skip);
        invoke(in_.runtime.release, a::TypeId::kVoid, {w(word)});
        cc_.bind(skip);
    }
    x86::Gp retain_word(const x86::Gp& word) {
        if (const JitWord* k = known(word); k && !is_record_word(*k)) return word;
        x86::Gp r = word_reg();
        cc_.mov(r, word);
        a::Label skip = cc_.newLabel();
        unless_record(word, skip);
        invoke(in_.runtime.retain, kWordType, {w(word)})->setRet(0, r);
        cc_.bind(skip);
        return r;
    }

    // ---- conversions ----
    // Bit patterns move between the register files through a stack slot:
    // asmjit's allocator mis-encodes a movq between a general register and
    // a spilled XMM register.
    void bits_of(const x86::Gp& out, const x86::Xmm& value) {
        cc_.movsd(bits_, value);
        cc_.mov(out, bits_);
    }
    void double_of_bits(const x86::Xmm& out, const x86::Gp& word) {
        cc_.mov(bits_, word);
        cc_.movsd(out, bits_);
    }
    x86::Gp double_to_word(const x86::Xmm& value) {
        x86::Gp r = word_reg();
        bits_of(r, value);
        a::Label done = cc_.newLabel();
        if_number_word(r, done);
        invoke(in_.runtime.box_number, kWordType, {d(value)})->setRet(0, r);
        cc_.bind(done);
        return r;
    }
    x86::Xmm word_to_double(const x86::Gp& word) {
        x86::Xmm r = double_reg();
        double_of_bits(r, word);
        a::Label done = cc_.newLabel();
        if_number_word(word, done);
        invoke(in_.runtime.unbox_number, kDoubleType, {w(word)})->setRet(0, r);
        cc_.bind(done);
        return r;
    }
    // The word of a 0/1 register.
    x86::Gp bool_to_word(const x86::Gp& bit) {
        x86::Gp r = word_reg();
        cc_.mov(r, bit);
        cc_.shl(r, 48);
        x86::Gp f = imm_word(kFalseWord);
        cc_.add(r, f);
        return r;
    }

    // ---- operands ----
    bool operand_number(const MirOperand& o) const { return in_.types.operand_is_number(f_.name, o); }
    bool operand_bool(const MirOperand& o) const { return in_.types.operand_is_bool(f_.name, o); }

    // Only for operands proved numbers. A number local's own register:
    // read, never written.
    x86::Xmm double_of(const MirOperand& o) {
        if (o.reads_local()) {
            if (int_mode_ != kNoLoop && is_int_[root(o.local)]) return int_to_double(root(o.local));
            if (number_[o.local]) return nums_[o.local];
            return word_to_double(words_[o.local]);
        }
        return imm_double(constant_double(o));
    }

    // A borrowed word for the operand (a word local's own register: read,
    // never written); words made here are released after the statement.
    x86::Gp word_of(const MirOperand& o) {
        if (o.reads_local()) {
            if (!number_[o.local]) return words_[o.local];
            x86::Gp r = double_to_word(double_of(o));
            temps_.push_back(r);
            return r;
        }
        if (auto word = constant_word(o, in_.runtime)) return imm_word(*word);
        std::uint64_t len = 0;
        x86::Gp p = text_address(o.constant.text, &len);
        x86::Gp r = call_word(in_.runtime.resolve, {w(p), w(imm_word(len))});
        temps_.push_back(r);
        return r;
    }

    // 0/1 in a register: the operand's truth, with the interpreter's
    // truthiness (numbers are true unless 0; NaN is true).
    x86::Gp truth(const MirOperand& o) {
        x86::Gp r = word_reg();
        if (operand_bool(o)) {
            x86::Gp t = imm_word(kTrueWord);
            cc_.cmp(word_of(o), t);
            cc_.sete(r.r8());
            cc_.movzx(r.r32(), r.r8());
            return r;
        }
        if (operand_number(o)) {
            x86::Xmm v = double_of(o);
            x86::Xmm zero = double_reg();
            cc_.xorpd(zero, zero);
            x86::Gp p = word_reg();
            cc_.ucomisd(v, zero);
            cc_.setne(r.r8());
            cc_.setp(p.r8());
            cc_.or_(r.r8(), p.r8());
            cc_.movzx(r.r32(), r.r8());
            return r;
        }
        x86::Gp word = word_of(o);
        a::Label is_true = cc_.newLabel(), done = cc_.newLabel(), other = cc_.newLabel();
        x86::Gp t = imm_word(kTrueWord);
        cc_.cmp(word, t);
        cc_.je(is_true);
        cc_.xor_(r.r32(), r.r32());
        x86::Gp f = imm_word(kFalseWord);
        cc_.cmp(word, f);
        cc_.je(done);
        x86::Gp h = call_word(in_.runtime.truthy, {w(word)});
        cc_.test(h, h);
        cc_.setne(r.r8());
        cc_.movzx(r.r32(), r.r8());
        cc_.jmp(done);
        cc_.bind(is_true);
        cc_.mov(r.r32(), 1);
        cc_.bind(done);
        (void)other;
        return r;
    }

    // ---- comparisons of two doubles ----
    // Sets the flags so that `above` means the comparison holds (`above`
    // is false on unordered operands: every ordered comparison of a NaN is
    // false). Returns true when the test is "above or equal" instead.
    enum class Holds { Above, AboveOrEqual, BelowOrEqual };
    Holds compare_flags(std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r) {
        switch (op) {
            case 5:
            case 6: {
                // Equality within 1e-12, as the interpreter compares numbers.
                x86::Xmm diff = double_reg();
                cc_.movapd(diff, l);
                cc_.subsd(diff, r);
                x86::Xmm mask = double_reg();
                cc_.movsd(mask, cc_.newUInt64Const(a::ConstPoolScope::kGlobal, 0x7FFFFFFFFFFFFFFFull));
                cc_.andpd(diff, mask);
                x86::Xmm eps = imm_double(1e-12);
                cc_.ucomisd(eps, diff);
                return op == 5 ? Holds::Above : Holds::BelowOrEqual;
            }
            case 7: cc_.ucomisd(r, l); return Holds::Above;
            case 8: cc_.ucomisd(r, l); return Holds::AboveOrEqual;
            case 9: cc_.ucomisd(l, r); return Holds::Above;
            default: cc_.ucomisd(l, r); return Holds::AboveOrEqual;
        }
    }
    x86::Gp compare_value(std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r) {
        x86::Gp out = word_reg();
        switch (compare_flags(op, l, r)) {
            case Holds::Above: cc_.seta(out.r8()); break;
            case Holds::AboveOrEqual: cc_.setae(out.r8()); break;
            case Holds::BelowOrEqual: cc_.setbe(out.r8()); break;
        }
        cc_.movzx(out.r32(), out.r8());
        return out;
    }
    // `fall` is the label bound right after: no jump to it is emitted.
    void compare_jump(std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r, const a::Label& yes, const a::Label& no,
                      const a::Label& fall) {
        const Holds holds = compare_flags(op, l, r);
        if (fall == yes) {
            // Jump to `no` on the exact complement (unordered included).
            switch (holds) {
                case Holds::Above: cc_.jbe(no); break;
                case Holds::AboveOrEqual: cc_.jb(no); break;
                case Holds::BelowOrEqual: cc_.ja(no); break;
            }
            return;
        }
        switch (holds) {
            case Holds::Above: cc_.ja(yes); break;
            case Holds::AboveOrEqual: cc_.jae(yes); break;
            case Holds::BelowOrEqual: cc_.jbe(yes); break;
        }
        if (fall != no) cc_.jmp(no);
    }

    // A fused condition as jumps; And/Or skip their right part when the
    // left decides (neither part can fail).
    void branch_on(const FusedCondition& c, const a::Label& yes, const a::Label& no, const a::Label& fall) {
        switch (c.kind) {
            case FusedCondition::Compare: {
                if (int_compare_jump(c, yes, no, fall)) return;
                x86::Xmm l = double_of(c.left), r = double_of(c.right);
                release_temps();
                compare_jump(c.op, l, r, yes, no, fall);
                return;
            }
            case FusedCondition::Operand: {
                x86::Gp t = truth(c.left);
                release_temps();
                cc_.test(t, t);
                if (fall == yes) {
                    cc_.jz(no);
                    return;
                }
                cc_.jnz(yes);
                if (fall != no) cc_.jmp(no);
                return;
            }
            case FusedCondition::And:
            case FusedCondition::Or: break;
        }
        if (!c.a || !c.b) {
            refused_ = "fused condition without its parts in " + f_.name;
            cc_.jmp(no);
            return;
        }
        a::Label rhs = cc_.newLabel();
        if (c.kind == FusedCondition::And) branch_on(*c.a, rhs, no, rhs);
        else branch_on(*c.a, yes, rhs, rhs);
        cc_.bind(rhs);
        branch_on(*c.b, yes, no, fall);
    }

    // ---- assignment ----
    // Stores an owned word (or, for number locals, its double) into the
    // local.
    void assign_word(LocalId dest, const x86::Gp& owned) {
        if (number_[dest]) {
            x86::Xmm v = word_to_double(owned);
            cc_.movapd(nums_[dest], v);
            release_word(owned);
            return;
        }
        if (never_record(dest) || single_[dest]) {
            cc_.mov(words_[dest], owned);
            return;
        }
        x86::Gp old = word_reg();
        cc_.mov(old, words_[dest]);
        cc_.mov(words_[dest], owned);
        release_word(old);
    }
    void assign_double(LocalId dest, const x86::Xmm& v) {
        if (number_[dest]) {
            cc_.movapd(nums_[dest], v);
            return;
        }
        assign_word(dest, double_to_word(v));
    }

    void release_temps() {
        for (const x86::Gp& t : temps_) release_word(t);
        temps_.clear();
    }

    // ---- statements ----
    // `%`: fmod, with the integer remainder where both operands are whole
    // numbers within the 64-bit range: fmod of two such doubles is exact,
    // so it is that remainder, and truncating division gives it the
    // dividend's sign as fmod does. Only a zero result loses the sign,
    // so the dividend's sign bit is or-ed into every result. A divisor of
    // 0 or -1 (whose quotient of -2^63 overflows) takes fmod. A constant
    // divisor needs no checks; a power of two no division.
    x86::Xmm remainder(const x86::Xmm& l, const x86::Xmm& r, const MirOperand* lo, const MirOperand* ro) {
        x86::Xmm out = double_reg();
        a::Label slow = cc_.newLabel(), done = cc_.newLabel();
        x86::Gp ia = word_reg();
        if (lo && lo->reads_local() && int_mode_ != kNoLoop && is_int_[root(lo->local)]) {
            // An integer local of a counting loop's copy: whole, never -0.
            cc_.mov(ia, ints_[root(lo->local)]);
            cc_.sar(ia, kIntShift);
        } else {
            whole_or(ia, l, slow);
        }
        std::int64_t c = 0;
        const bool constant = ro && remainder_constant(*ro, &c);
        const std::uint64_t mag = c < 0 ? 0 - static_cast<std::uint64_t>(c) : static_cast<std::uint64_t>(c);
        x86::Gp rem = word_reg();
        if (constant && std::has_single_bit(mag) && mag <= (std::uint64_t{1} << 31)) {
            // Truncating remainder by 2^k: negative dividends are biased by
            // 2^k - 1 before the mask and the bias taken off after.
            x86::Gp bias = word_reg();
            cc_.mov(bias, ia);
            cc_.sar(bias, 63);
            cc_.shr(bias, 64 - std::countr_zero(mag));
            cc_.lea(rem, x86::ptr(ia, bias));
            cc_.and_(rem, a::Imm(static_cast<std::int64_t>(mag - 1)));
            cc_.sub(rem, bias);
        } else {
            x86::Gp ib = word_reg();
            if (constant) {
                cc_.mov(ib, a::Imm(c));
            } else {
                whole_or(ib, r, slow);
                x86::Gp t = word_reg();
                cc_.lea(t, x86::ptr(ib, 1));
                cc_.cmp(t, 1);
                cc_.jbe(slow);
            }
            cc_.cqo(rem, ia);
            cc_.idiv(rem, ia, ib);
        }
        cc_.xorpd(out, out);
        cc_.cvtsi2sd(out, rem);
        x86::Xmm sign = double_reg();
        cc_.movapd(sign, imm_double(-0.0));
        cc_.andpd(sign, l);
        cc_.orpd(out, sign);
        cc_.jmp(done);
        cc_.bind(slow);
        invoke(&remainder_of, kDoubleType, {d(l), d(r)})->setRet(0, out);
        cc_.bind(done);
        return out;
    }
    // Jumps to `fail` unless `x` is a whole number within the 64-bit range
    // (-0 passes as 0); else sets `out` to it.
    void whole_or(const x86::Gp& out, const x86::Xmm& x, const a::Label& fail) {
        cc_.cvttsd2si(out, x);
        x86::Xmm back = double_reg();
        cc_.xorpd(back, back);
        cc_.cvtsi2sd(back, out);
        cc_.ucomisd(x, back);
        cc_.jne(fail);
        cc_.jp(fail);
    }
    // A constant divisor the integer remainder takes without checks.
    static bool remainder_constant(const MirOperand& o, std::int64_t* out) {
        if (o.tag != MirConstant::Int && o.tag != MirConstant::Float) return false;
        const double v = constant_double(o);
        constexpr double kBound = 4611686018427387904.0;  // 2^62
        if (!(std::fabs(v) >= 2 && std::fabs(v) <= kBound) || v != std::floor(v)) return false;
        *out = static_cast<std::int64_t>(v);
        return true;
    }
    x86::Xmm float_op(std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r, const MirOperand* lo = nullptr,
                      const MirOperand* ro = nullptr) {
        if (op == 4) return remainder(l, r, lo, ro);
        x86::Xmm out = double_reg();
        cc_.movapd(out, l);
        switch (op) {
            case 0: cc_.addsd(out, r); break;
            case 1: cc_.subsd(out, r); break;
            case 2: cc_.mulsd(out, r); break;
            default: cc_.divsd(out, r); break;
        }
        return out;
    }

    void binary(const MirStatement& s) {
        const std::uint8_t op = s.op;
        const MirOperand& l = s.operands[0];
        const MirOperand& r = s.operands[1];
        if (op == 11 || op == 12) {
            x86::Gp ta = truth(l);
            x86::Gp tb = truth(r);
            x86::Gp both = word_reg();
            cc_.mov(both, ta);
            if (op == 11) cc_.and_(both, tb);
            else cc_.or_(both, tb);
            assign_word(s.dest, bool_to_word(both));
            return;
        }
        if (operand_number(l) && operand_number(r) && op < 4) {
            // Straight into a number local unless the right operand reads
            // it (the left one is copied in first).
            const bool into_dest = number_[s.dest] && !(r.reads_local() && r.local == s.dest);
            x86::Xmm da = double_of(l);
            a::Operand db = arith_operand(r);
            x86::Xmm out = into_dest ? nums_[s.dest] : double_reg();
            if (out.id() != da.id()) cc_.movapd(out, da);
            switch (op) {
                case 0: cc_.emit(x86::Inst::kIdAddsd, out, db); break;
                case 1: cc_.emit(x86::Inst::kIdSubsd, out, db); break;
                case 2: cc_.emit(x86::Inst::kIdMulsd, out, db); break;
                default: cc_.emit(x86::Inst::kIdDivsd, out, db); break;
            }
            if (!into_dest) assign_double(s.dest, out);
            return;
        }
        if (operand_number(l) && operand_number(r)) {
            x86::Xmm da = double_of(l);
            x86::Xmm db = double_of(r);
            if (op < 5) assign_double(s.dest, float_op(op, da, db, &l, &r));
            else assign_word(s.dest, bool_to_word(compare_value(op, da, db)));
            return;
        }
        x86::Gp wa = word_of(l);
        x86::Gp wb = word_of(r);
        x86::Gp result = word_reg();
        a::Label dyn = cc_.newLabel(), first_number = cc_.newLabel(), numbers = cc_.newLabel(),
                 join = cc_.newLabel();
        if_number_word(wa, first_number);
        cc_.jmp(dyn);
        cc_.bind(first_number);
        if_number_word(wb, numbers);
        cc_.jmp(dyn);
        cc_.bind(numbers);
        {
            x86::Xmm da = double_reg(), db = double_reg();
            double_of_bits(da, wa);
            double_of_bits(db, wb);
            x86::Gp fast =
                op < 5 ? double_to_word(float_op(op, da, db, nullptr, &r)) : bool_to_word(compare_value(op, da, db));
            cc_.mov(result, fast);
            cc_.jmp(join);
        }
        cc_.bind(dyn);
        invoke(in_.runtime.binop, kWordType, {w(wa), w(wb), w(imm_word(op))})->setRet(0, result);
        cc_.bind(join);
        assign_word(s.dest, result);
    }

    // Stores the operands from `from` on into the argument array; returns
    // its address.
    x86::Gp store_args(const MirStatement& s, std::size_t from) {
        for (std::size_t i = from; i < s.operands.size(); ++i) {
            x86::Gp word = word_of(s.operands[i]);
            x86::Mem slot = args_;
            slot.addOffset(static_cast<std::int64_t>(8 * (i - from)));
            cc_.mov(slot, word);
        }
        x86::Gp p = word_reg();
        cc_.lea(p, args_);
        return p;
    }

    // A call by name whose result overwrites the one local it reads
    // (`xs = list_push(xs, v)`): the local's old value is released right
    // after the call, so the helper may hand the value itself to the
    // callee, which then holds the only reference and may change it in
    // place, as the interpreter's own binding does. The bit of that
    // argument, or 0.
    std::uint64_t taken_argument(const MirStatement& s) const {
        const LocalId d = s.dest;
        if (number_[d] || alias_[d] || d <= f_.param_count) return 0;
        return single_argument_reading(s, d);  // read twice: neither may be emptied
    }

    // A closure value: its function's slot (when compiled) and the
    // captured words, which the runtime copies.
    void make_closure(const MirStatement& s) {
        const std::string& symbol = s.arg(0).constant.text;
        const Callees& callees = code_.callees;
        std::uint64_t slot = 0, params = 0;
        if (auto it = callees.index.find(symbol); it != callees.index.end() && callees.shapes[it->second].closure) {
            slot = reinterpret_cast<std::uint64_t>(&callees.slots[it->second]);
            params = callees.shapes[it->second].number_params.size();
        }
        x86::Gp arr = store_args(s, 2);
        std::uint64_t len = 0;
        x86::Gp p = text_address(symbol, &len);
        x86::Gp r = call_word(in_.runtime.make_closure, {w(p), w(imm_word(len)), w(imm_word(slot)), w(imm_word(params)),
                                                         w(arr), w(imm_word(s.arg_count() - 1))});
        release_temps();
        assign_word(s.dest, r);
    }

    // A call through a value: a closure made by compiled code whose function
    // takes this many arguments is called straight; anything else goes to
    // the runtime.
    void call_value(const MirStatement& s) {
        const MirOperand& callee = s.callee();
        const std::uint64_t n = s.arg_count();
        std::string local_name;
        if (callee.reads_local())
            if (const MirLocalDecl* decl = f_.decl(callee.local); decl && decl->name) local_name = *decl->name;
        x86::Gp fn = word_of(callee);
        std::vector<x86::Gp> words;
        for (std::size_t i = 0; i < n; ++i) words.push_back(word_of(s.arg(i)));
        x86::Gp r = word_reg();
        a::Label slow = cc_.newLabel(), done = cc_.newLabel();
        if (n + 1 <= kMaxArgs) {
            const x86::Gp& t = scratch_;
            cc_.mov(t, fn);
            cc_.shr(t, 48);
            cc_.cmp(t, 0x7F00 | static_cast<int>(WordTag::Closure));
            cc_.jne(slow);
            x86::Gp rec = word_reg();
            cc_.mov(rec, fn);
            cc_.shl(rec, 16);
            cc_.shr(rec, 16);
            cc_.cmp(x86::qword_ptr(rec, static_cast<std::int32_t>(offsetof(JitClosure, params))), a::Imm(n));
            cc_.jne(slow);
            x86::Gp target = word_reg();
            cc_.mov(target, x86::qword_ptr(rec, static_cast<std::int32_t>(offsetof(JitClosure, entry))));
            cc_.mov(target, x86::qword_ptr(target));
            x86::Gp caps = word_reg();
            cc_.mov(caps, x86::qword_ptr(rec, static_cast<std::int32_t>(offsetof(JitClosure, captures))));
            a::FuncSignatureBuilder sig(a::CallConvId::kHost);
            sig.setRet(kWordType);
            for (std::size_t i = 0; i <= n; ++i) sig.addArg(kWordType);
            std::vector<a::BaseReg> args;
            for (std::size_t i = 0; i < n; ++i) args.push_back(call_copy(words[i]));
            args.push_back(call_copy(caps));
            set_callee_depth();
            a::InvokeNode* node = nullptr;
            cc_.invoke(&node, target, sig);
            for (std::size_t i = 0; i <= n; ++i) node->setArg(i, args[i]);
            node->setRet(0, r);
            cc_.jmp(done);
        }
        cc_.bind(slow);
        for (std::size_t i = 0; i < n; ++i) {
            x86::Mem slot = args_;
            slot.addOffset(static_cast<std::int64_t>(8 * i));
            cc_.mov(slot, words[i]);
        }
        x86::Gp arr = word_reg();
        cc_.lea(arr, args_);
        std::uint64_t len = 0;
        x86::Gp p = text_address(local_name, &len);
        // The helper may run program code: it counts this call's frame.
        set_callee_depth();
        invoke(in_.runtime.call_value, kWordType, {w(fn), w(p), w(imm_word(len)), w(arr), w(imm_word(n))})->setRet(0, r);
        cc_.bind(done);
        release_temps();
        assign_word(s.dest, r);
    }

    // The early return of compiled function `i`, when it has one and
    // every parameter and its result are numbers.
    const EarlyReturn* early_return(std::size_t i) {
        const MirFunction* g = code_.callees.functions[i];
        auto [it, fresh] = code_.early.try_emplace(g);
        if (fresh) it->second = find_early_return(*g, code_.callees.shapes[i]);
        return it->second ? &*it->second : nullptr;
    }
    std::optional<EarlyReturn> find_early_return(const MirFunction& g, const FnShape& shape) const {
        if (shape.closure || !shape.number_result || g.blocks.empty() || !g.blocks[0].terminator) return std::nullopt;
        for (bool number : shape.number_params)
            if (!number) return std::nullopt;
        // Block 0: copies of parameters (into locals of their names), then
        // a branch on a comparison of them.
        std::vector<LocalId> param_of(g.local_count(), 0);
        for (LocalId p = 1; p <= g.param_count && p < param_of.size(); ++p) param_of[p] = p;
        const FusedBranches fused = jit_branch_fuse(g, in_.types);
        auto fb = fused.find(0);
        if (fb == fused.end() || g.blocks[0].terminator->kind != MirTerminator::Switch) return std::nullopt;
        const auto& sts = g.blocks[0].statements;
        for (std::size_t k = 0; k < sts.size(); ++k) {
            if (fb->second.skipped.count(k) || sts[k].kind == MirStatementKind::StorageLive) continue;
            const MirStatement& st = sts[k];
            if (st.kind != MirStatementKind::Use || !st.operands[0].reads_local() || st.dest >= param_of.size() ||
                st.dest <= g.param_count || st.operands[0].local >= param_of.size() || !param_of[st.operands[0].local])
                return std::nullopt;
            param_of[st.dest] = param_of[st.operands[0].local];
        }
        auto parameter = [&](const MirOperand& o, MirOperand& out) {
            if (o.reads_local()) {
                if (o.local >= param_of.size() || !param_of[o.local]) return false;
                out = MirOperand::copy(param_of[o.local]);
                return true;
            }
            if (o.tag != MirConstant::Int && o.tag != MirConstant::Float) return false;
            out = o;
            return true;
        };
        const FusedCondition& c = fb->second.condition;
        EarlyReturn e;
        if (c.kind != FusedCondition::Compare || !parameter(c.left, e.left) || !parameter(c.right, e.right))
            return std::nullopt;
        e.op = c.op;
        // One target returns a parameter or a number straight away.
        for (bool when : {true, false}) {
            BlockId b = mir::switch_target(*g.blocks[0].terminator, when);
            for (std::size_t steps = 0; steps < g.blocks.size() && b < g.blocks.size(); ++steps) {
                const MirBlock& blk = g.blocks[b];
                if (!blk.statements.empty() || !blk.terminator || blk.terminator->kind != MirTerminator::Goto) break;
                b = blk.terminator->target;
            }
            if (b >= g.blocks.size() || b == 0) continue;
            const MirBlock& blk = g.blocks[b];
            if (!blk.terminator || blk.terminator->kind != MirTerminator::Return || blk.statements.size() != 1) continue;
            const MirStatement& st = blk.statements[0];
            if (st.kind != MirStatementKind::Use || st.dest != 0 || !parameter(st.operands[0], e.result)) continue;
            e.when = when;
            return e;
        }
        return std::nullopt;
    }
    // At a call site: the callee's early return, on the arguments (`args`,
    // doubles), into `result`; jumps to `called` when the callee must run
    // (its comparison says so, or its frame would pass the depth limit).
    // The callee's own code tests the comparison again: nothing else
    // happens before, and nothing on the early path can fail, so a call
    // that returns early leaves no trace.
    void inline_early_return(const EarlyReturn& e, const std::vector<a::BaseReg>& args, const x86::Xmm& result,
                             const a::Label& called) {
        cc_.cmp(depth_, a::Imm(tracked_ ? kMaxCompiledDepth - 1 : kMaxCompiledDepth));
        cc_.jae(called);
        auto value = [&](const MirOperand& o) {
            if (o.reads_local()) return args[o.local - 1].as<x86::Xmm>();
            return imm_double(constant_double(o));
        };
        a::Label early = cc_.newLabel();
        const x86::Xmm l = value(e.left), r = value(e.right);
        if (e.when) compare_jump(e.op, l, r, early, called, early);
        else compare_jump(e.op, l, r, called, early, early);
        cc_.bind(early);
        cc_.movapd(result, value(e.result));
    }

    void call(const MirStatement& s) {
        const MirOperand& callee = s.callee();
        const std::uint64_t n = s.arg_count();
        if (callee.tag == MirConstant::FnRef && callee.constant.text == kMakeClosure) {
            make_closure(s);
            return;
        }
        if (callee.tag == MirConstant::FnRef) {
            const std::string& name = callee.constant.text;
            const Callees& callees = code_.callees;
            if (auto it = callees.index.find(name); it != callees.index.end()) {
                const FnShape& target = callees.shapes[it->second];
                if (n != target.number_params.size() || n > kMaxArgs) {
                    refused_ = "call of " + name + " with " + std::to_string(n) + " arguments";
                    return;
                }
                a::FuncSignatureBuilder sig(a::CallConvId::kHost);
                sig.setRet(target.number_result ? kDoubleType : kWordType);
                for (std::size_t i = 0; i < n; ++i) sig.addArg(target.number_params[i] ? kDoubleType : kWordType);
                std::vector<a::BaseReg> values;
                for (std::size_t i = 0; i < n; ++i) {
                    if (target.number_params[i]) values.push_back(double_of(s.arg(i)));
                    else values.push_back(word_of(s.arg(i)));
                }
                const EarlyReturn* early = early_return(it->second);
                a::Label called = cc_.newLabel(), done = cc_.newLabel();
                x86::Xmm early_result;
                if (early) {
                    early_result = double_reg();
                    inline_early_return(*early, values, early_result, called);
                    cc_.jmp(done);
                    cc_.bind(called);
                }
                std::vector<a::BaseReg> args;
                for (const auto& v : values) args.push_back(call_copy(v));
                set_callee_depth();
                a::InvokeNode* node = nullptr;
                if (name == f_.name) {
                    cc_.invoke(&node, shape_.node->label(), sig);
                } else if (target.node) {
                    cc_.invoke(&node, target.node->label(), sig);
                } else {
                    x86::Gp to = word_reg();
                    cc_.mov(to, a::Imm(reinterpret_cast<std::uint64_t>(&callees.slots[it->second])));
                    cc_.mov(to, x86::qword_ptr(to));
                    cc_.invoke(&node, to, sig);
                }
                for (std::size_t i = 0; i < n; ++i) node->setArg(i, args[i]);
                if (early) {
                    node->setRet(0, early_result);
                    cc_.bind(done);
                    release_temps();
                    assign_double(s.dest, early_result);
                } else if (target.number_result) {
                    x86::Xmm r = double_reg();
                    node->setRet(0, r);
                    release_temps();
                    assign_double(s.dest, r);
                } else {
                    x86::Gp r = word_reg();
                    node->setRet(0, r);
                    release_temps();
                    assign_word(s.dest, r);
                }
                return;
            }
            x86::Gp arr = store_args(s, 1);
            std::uint64_t len = 0;
            x86::Gp p = text_address(name, &len);
            x86::Gp r;
            set_callee_depth();
            if (const std::uint64_t taken = taken_argument(s); taken && in_.runtime.call_named_taking)
                r = call_word(in_.runtime.call_named_taking,
                              {w(p), w(imm_word(len)), w(arr), w(imm_word(n)), w(imm_word(taken))});
            else
                r = call_word(in_.runtime.call_named, {w(p), w(imm_word(len)), w(arr), w(imm_word(n))});
            release_temps();
            assign_word(s.dest, r);
            return;
        }
        call_value(s);
    }

    void statement(const MirStatement& s) {
        next_statement();
        switch (s.kind) {
            case MirStatementKind::Use: {
                const MirOperand& o = s.operands[0];
                if (alias_[s.dest]) break;
                if (number_[s.dest]) {
                    cc_.movapd(nums_[s.dest], double_of(o));
                } else if (o.reads_local() && number_[o.local]) {
                    assign_double(s.dest, double_of(o));
                } else {
                    x86::Gp owned = retain_word(word_of(o));
                    release_temps();
                    assign_word(s.dest, owned);
                }
                break;
            }
            case MirStatementKind::Binary:
                if (s.op > 12) {
                    refused_ = "operator " + std::to_string(s.op) + " in " + f_.name;
                    return;
                }
                binary(s);
                break;
            case MirStatementKind::Unary: {
                const MirOperand& o = s.operands[0];
                if (s.op == 1) {
                    x86::Gp t = truth(o);
                    cc_.xor_(t, 1);
                    assign_word(s.dest, bool_to_word(t));
                } else if (s.op != 0) {
                    refused_ = "unary operator " + std::to_string(s.op) + " in " + f_.name;
                    return;
                } else if (operand_number(o)) {
                    // 0 - x, as the interpreter negates (so -(0) is +0).
                    x86::Xmm out = double_reg();
                    cc_.xorpd(out, out);
                    cc_.subsd(out, double_of(o));
                    assign_double(s.dest, out);
                } else {
                    x86::Gp word = word_of(o);
                    x86::Gp r = call_word(in_.runtime.binop,
                                          {w(imm_word(std::bit_cast<std::uint64_t>(0.0))), w(word), w(imm_word(1))});
                    assign_word(s.dest, r);
                }
                break;
            }
            case MirStatementKind::Call: call(s); break;
            case MirStatementKind::Aggregate: {
                x86::Gp arr = store_args(s, 0);
                x86::Gp r = call_word(in_.runtime.list_new, {w(arr), w(imm_word(s.operands.size()))});
                assign_word(s.dest, r);
                break;
            }
            case MirStatementKind::IndexGet: {
                x86::Gp base = word_of(s.operands[0]);
                x86::Gp index = word_of(s.operands[1]);
                assign_word(s.dest, call_word(in_.runtime.index_get, {w(base), w(index)}));
                break;
            }
            case MirStatementKind::InlineAsm:
                // The interpreter gives unit for inline assembly.
                assign_word(s.dest, imm_word(kUnitWord));
                break;
            case MirStatementKind::StorageLive: break;
            default:
                refused_ = "statement kind " + std::to_string(static_cast<int>(s.kind)) + " in " + f_.name;
                return;
        }
        release_temps();
    }

    // The call's frame: its index, read from the frames' `depth` (set by
    // the caller), and its name there. The entry code has no frame of its
    // own; its callees take the index it was started with.
    void push_frame() {
        x86::Gp base = imm_word(reinterpret_cast<std::uint64_t>(&call_frames()));
        depth_ = cc_.newGpq();
        cc_.mov(depth_, x86::qword_ptr(base, kDepthAt));
        if (!tracked_) return;
        // Closures are named as the interpreter names them in a trace.
        x86::Gp name = text_address(shape_.closure ? std::string("<closure>") : f_.name);
        cc_.mov(x86::qword_ptr(base, depth_, 3, kNamesAt), name);
        a::Label ok = cc_.newLabel();
        cc_.cmp(depth_, a::Imm(kMaxCompiledDepth));
        cc_.jb(ok);
        invoke(in_.runtime.depth_exceeded, a::TypeId::kVoid, {});
        cc_.bind(ok);
    }
    // Right before a call of a compiled function: the index its frame
    // takes.
    void set_callee_depth() {
        x86::Gp base = imm_word(reinterpret_cast<std::uint64_t>(&call_frames()));
        if (!tracked_) {
            cc_.mov(x86::qword_ptr(base, kDepthAt), depth_);
            return;
        }
        x86::Gp next = word_reg();
        cc_.lea(next, x86::ptr(depth_, 1));
        cc_.mov(x86::qword_ptr(base, kDepthAt), next);
    }
    static constexpr std::int32_t kDepthAt = static_cast<std::int32_t>(offsetof(CallFrames, depth));
    static constexpr std::int32_t kNamesAt = static_cast<std::int32_t>(offsetof(CallFrames, names));

    void terminator(const MirTerminator& t) {
        next_statement();
        switch (t.kind) {
            case MirTerminator::Goto:
                if (!test_header_here(t.target)) jump_to(target_label(t.target));
                break;
            case MirTerminator::Switch: {
                x86::Gp c = truth(t.discr);
                release_temps();
                const BlockId yes = mir::switch_target(t, true), no = mir::switch_target(t, false);
                cc_.test(c, c);
                cc_.jnz(target_label(yes));
                jump_to(target_label(no));
                break;
            }
            case MirTerminator::Return: {
                x86::Xmm dresult;
                x86::Gp wresult;
                if (!number_[0]) wresult = words_[0];
                else if (shape_.number_result) dresult = nums_[0];
                else wresult = double_to_word(nums_[0]);
                if (in_.release) {
                    for (LocalId l = f_.param_count + 1; l < f_.local_count(); ++l) {
                        if (number_[l] || never_record(l)) continue;
                        release_word(words_[l]);
                    }
                }
                if (tracked_) {
                    x86::Gp base = imm_word(reinterpret_cast<std::uint64_t>(&call_frames()));
                    cc_.mov(x86::qword_ptr(base, depth_, 3, kNamesAt), a::Imm(0));
                }
                if (shape_.number_result) cc_.ret(dresult);
                else cc_.ret(wresult);
                break;
            }
            case MirTerminator::Unreachable: cc_.ud2(); break;
        }
    }

    const TranslationInput& in_;
    const MirFunction& f_;
    x86::Compiler& cc_;
    const FnShape& shape_;
    AsmCode& code_;
    x86::Mem args_;
    x86::Mem bits_;
    // The word tests' own register, live only inside one test: the
    // allocator's work grows with the number of registers times the number
    // of blocks, so every register saved counts in long functions.
    x86::Gp scratch_;
    bool tracked_ = false;
    x86::Gp depth_;  // this call's frame index (the entry: its callees')
    std::size_t next_ = 0;  // the block emitted after the current one
    std::vector<bool> number_;
    std::vector<x86::Gp> words_;
    std::vector<x86::Xmm> nums_;
    std::vector<a::Label> labels_;
    std::vector<x86::Gp> temps_;
    std::vector<bool> plain_;
    std::vector<LocalId> alias_;  // the parameter a local is, or 0
    bool acyclic_ = false;
    std::vector<bool> single_;  // assigned by one statement that runs once
    // Per block, statement index -> the local it assigns instead, or
    // kSkipped for the copy that goes.
    std::vector<std::unordered_map<std::size_t, LocalId>> retarget_;
    std::unordered_map<std::uint32_t, JitWord> known_;
    std::vector<x86::Gp> gp_pool_;
    std::vector<x86::Xmm> xmm_pool_;
    std::size_t gp_next_ = 0, xmm_next_ = 0;
    std::string refused_;
    // Loop blocks, with one more entry (false) for the code before block 0.
    std::vector<bool> in_loop_;
    std::size_t block_ = 0;
    a::BaseNode* entry_cursor_ = nullptr;
    std::vector<std::pair<std::uint64_t, x86::Xmm>> hoisted_;
    // Per block, statements that store a constant nobody reads; blocks
    // with nothing to emit but a jump.
    std::vector<std::unordered_set<std::size_t>> dead_;
    std::vector<bool> empty_;
    std::vector<IntLoop> int_loops_;
    const FusedBranches* fused_ = nullptr;
    std::vector<std::size_t> loop_at_header_;  // per block: the integer loop it heads, or kNoLoop
    std::size_t int_mode_ = kNoLoop;  // the integer loop whose copy is being emitted
    std::vector<char> is_int_;  // per local: an integer register in that copy
    std::vector<x86::Gp> ints_;
    std::map<std::pair<BlockId, std::size_t>, a::Label> resume_;
    static constexpr std::size_t kMaxHoisted = 6;
};

// Why the translation would refuse a function, found without translating
// it, so that a program is refused whole before any of it runs even when
// its functions are translated on their first call.
std::string refusal(const MirFunction& f, const Callees& callees) {
    const std::vector<bool> reachable = reachable_blocks(f);
    for (std::size_t b = 0; b < f.blocks.size(); ++b) {
        if (!reachable[b]) continue;
        for (const auto& s : f.blocks[b].statements) {
            switch (s.kind) {
                case MirStatementKind::Use:
                case MirStatementKind::Aggregate:
                case MirStatementKind::IndexGet:
                case MirStatementKind::InlineAsm:
                case MirStatementKind::StorageLive: break;
                case MirStatementKind::Binary:
                    if (s.op > 12) return "operator " + std::to_string(s.op) + " in " + f.name;
                    break;
                case MirStatementKind::Unary:
                    if (s.op > 1) return "unary operator " + std::to_string(s.op) + " in " + f.name;
                    break;
                case MirStatementKind::Call: {
                    const MirOperand& callee = s.callee();
                    if (callee.tag != MirConstant::FnRef) break;
                    auto it = callees.index.find(callee.constant.text);
                    if (it == callees.index.end()) break;
                    const std::uint64_t n = s.arg_count();
                    if (n != callees.shapes[it->second].number_params.size() || n > kMaxArgs)
                        return "call of " + callee.constant.text + " with " + std::to_string(n) + " arguments";
                    break;
                }
                default:
                    return "statement kind " + std::to_string(static_cast<int>(s.kind)) + " in " + f.name;
            }
        }
    }
    return {};
}

// The function node of a shape in the compiler's stream.
bool add_node(x86::Compiler& cc, FnShape& shape) {
    a::FuncSignatureBuilder sig(a::CallConvId::kHost);
    for (bool number : shape.number_params) sig.addArg(number ? kDoubleType : kWordType);
    if (shape.closure) sig.addArg(kWordType);
    sig.setRet(shape.number_result ? kDoubleType : kWordType);
    return cc.newFuncNode(&shape.node, sig) == a::kErrorOk && shape.node;
}

// The shapes of the functions to translate, in program order; why not when
// one cannot be translated.
std::string collect_callees(const TranslationInput& in, Callees& callees) {
    for (const auto& f : in.program.functions) {
        if (!in.compiled.count(f.name) || callees.index.count(f.name)) continue;
        if (f.param_count > kMaxArgs) return "function " + f.name + " with more than 16 parameters";
        FnShape shape;
        if (f.closure) {
            if (f.params.size() + 1 > kMaxArgs || f.params.size() + f.captures.size() != f.param_count)
                return "closure " + f.name + " with more than 15 parameters";
            shape.closure = true;
            shape.number_params.assign(f.params.size(), false);
        } else {
            // Parameters and results proved numbers travel as doubles
            // between compiled functions; "__main__" always returns a word.
            for (LocalId p = 1; p <= f.param_count; ++p) shape.number_params.push_back(in.types.is_number(f.name, p));
            shape.number_result = f.name != "__main__" && in.types.is_number(f.name, 0);
        }
        callees.index.emplace(f.name, callees.shapes.size());
        callees.shapes.push_back(std::move(shape));
        callees.functions.push_back(&f);
    }
    callees.slots = std::make_unique<void*[]>(callees.shapes.size());
    callees.translated.assign(callees.shapes.size(), false);
    return {};
}

// Starts a code holder on the pool (with the listing when asked for).
struct Holder {
    a::CodeHolder holder;
    FirstError errors;
    a::FileLogger logger{stderr};
    Holder() {
        holder.init(code_memory().environment());
        holder.setErrorHandler(&errors);
        if (std::getenv("TOVU_JIT_DUMP_IR")) holder.setLogger(&logger);
    }
    // Adds the finished code to the pool; null (and errors.text) on failure.
    void* add(AsmCode& code) {
        void* base = nullptr;
        if (a::Error err = code_memory().add(&base, &holder); err != a::kErrorOk) {
            errors.text = std::string("executable memory: ") + a::DebugUtils::errorAsString(err);
            return nullptr;
        }
        code.pieces.push_back(base);
        return base;
    }
};

// Translates function `i` alone; its address, or null with the reason in
// `why`.
void* translate_one(AsmCode& code, std::size_t i, std::string& why) {
    const TranslationInput& in = *code.lazy;
    const MirFunction& f = *code.callees.functions[i];
    Holder h;
    x86::Compiler cc(&h.holder);
    FnShape shape = code.callees.shapes[i];
    if (!add_node(cc, shape)) {
        why = "function " + f.name + ": " + h.errors.text;
        return nullptr;
    }
    why = FnAsm(in, f, cc, shape, code).translate();
    if (why.empty() && !h.errors.text.empty()) why = "function " + f.name + ": " + h.errors.text;
    if (why.empty() && (cc.finalize() != a::kErrorOk || !h.errors.text.empty())) why = "finalize: " + h.errors.text;
    if (!why.empty()) return nullptr;
    void* base = h.add(code);
    if (!base) {
        why = h.errors.text;
        return nullptr;
    }
    return static_cast<char*>(base) + h.holder.labelOffsetFromBase(shape.node->label());
}

// Called by a function's stub on its first call: translates it and
// returns its address, which the stub then jumps to with the caller's
// arguments. A failure ends the run as an internal error.
void* first_call(AsmCode* code, std::uint64_t i) {
    const std::size_t at = static_cast<std::size_t>(i);
    if (code->callees.translated[at]) return code->callees.slots[at];
    void* fn = nullptr;
    try {
        std::string why;
        fn = translate_one(*code, at, why);
        if (!fn) code->failure = why;
    } catch (const std::exception& e) {
        code->failure = e.what();
    } catch (...) {
        code->failure = "translation failed";
    }
    if (!fn) {
        if (auto fail = code->lazy->runtime.compile_failed) fail(code->failure.data(), code->failure.size());
        std::fprintf(stderr, "jit: %s\n", code->failure.c_str());
        std::abort();
    }
    code->callees.slots[at] = fn;
    code->callees.translated[at] = true;
    return fn;
}

// One small stub per function, each loading the function's number and
// jumping to a shared tail that keeps the argument registers, translates
// through first_call and jumps to the result. Arguments on the stack stay
// where the caller put them.
std::string add_stubs(AsmCode& code) {
    Holder h;
    x86::Assembler as(&h.holder);
    const std::size_t n = code.callees.shapes.size();
    a::Label tail = as.newLabel();
    std::vector<a::Label> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        entries[i] = as.newLabel();
        as.bind(entries[i]);
        as.mov(x86::r11d, a::Imm(static_cast<std::uint32_t>(i)));
        as.jmp(tail);
    }
    const x86::Gp gp[] = {x86::rdi, x86::rsi, x86::rdx, x86::rcx, x86::r8, x86::r9};
    constexpr int kGp = 6, kXmm = 8;
    // Six words and eight doubles, a multiple of 16 bytes: the call below
    // keeps the stack aligned.
    constexpr int kFrame = 8 * (kGp + kXmm);
    static_assert(kFrame % 16 == 0);
    as.bind(tail);
    as.push(x86::rbp);
    as.mov(x86::rbp, x86::rsp);
    as.sub(x86::rsp, kFrame);
    for (int k = 0; k < kGp; ++k) as.mov(x86::qword_ptr(x86::rsp, 8 * k), gp[k]);
    for (int k = 0; k < kXmm; ++k) as.movsd(x86::qword_ptr(x86::rsp, 8 * (kGp + k)), x86::xmm(k));
    as.mov(x86::rdi, a::Imm(reinterpret_cast<std::uint64_t>(&code)));
    as.mov(x86::rsi, x86::r11);
    as.mov(x86::rax, a::Imm(reinterpret_cast<std::uint64_t>(&first_call)));
    as.call(x86::rax);
    as.mov(x86::r11, x86::rax);
    for (int k = 0; k < kGp; ++k) as.mov(gp[k], x86::qword_ptr(x86::rsp, 8 * k));
    for (int k = 0; k < kXmm; ++k) as.movsd(x86::xmm(k), x86::qword_ptr(x86::rsp, 8 * (kGp + k)));
    as.mov(x86::rsp, x86::rbp);
    as.pop(x86::rbp);
    as.jmp(x86::r11);
    if (!h.errors.text.empty()) return "stubs: " + h.errors.text;
    void* base = h.add(code);
    if (!base) return h.errors.text;
    for (std::size_t i = 0; i < n; ++i)
        code.callees.slots[i] = static_cast<char*>(base) + h.holder.labelOffsetFromBase(entries[i]);
    return {};
}

std::unique_ptr<CompiledCode> wrap(std::unique_ptr<AsmCode> code) {
    return std::make_unique<CompiledCode>(
        code.release(),
        [](const void* impl, std::string_view fn) -> void* {
            const Callees& c = static_cast<const AsmCode*>(impl)->callees;
            auto it = c.index.find(fn);
            return it == c.index.end() ? nullptr : c.slots[it->second];
        },
        [](void* impl) { delete static_cast<AsmCode*>(impl); });
}

// The entry now, every other function on its first call.
CompileResult compile_lazily(const TranslationInput& in, std::unique_ptr<AsmCode> code) {
    code->lazy.emplace(in);
    if (std::string why = add_stubs(*code); !why.empty()) return why;
    auto main = code->callees.index.find(std::string_view("__main__"));
    if (main != code->callees.index.end()) {
        std::string why;
        void* fn = translate_one(*code, main->second, why);
        if (!fn) return why;
        code->callees.slots[main->second] = fn;
        code->callees.translated[main->second] = true;
    }
    return wrap(std::move(code));
}

CompileResult compile_asmjit(const TranslationInput& in, int /*opt_level*/) {
    auto code = std::make_unique<AsmCode>();
    Callees& callees = code->callees;
    if (std::string why = collect_callees(in, callees); !why.empty()) return why;
    for (const MirFunction* f : callees.functions)
        if (std::string why = refusal(*f, callees); !why.empty()) return why;
    if (in.lazy) return compile_lazily(in, std::move(code));

    Holder h;
    x86::Compiler cc(&h.holder);
    for (std::size_t i = 0; i < callees.shapes.size(); ++i)
        if (!add_node(cc, callees.shapes[i]))
            return "function " + callees.functions[i]->name + ": " + h.errors.text;
    for (std::size_t i = 0; i < callees.shapes.size(); ++i) {
        const MirFunction& f = *callees.functions[i];
        std::string why = FnAsm(in, f, cc, callees.shapes[i], *code).translate();
        if (!why.empty()) return why;
        if (!h.errors.text.empty()) return "function " + f.name + ": " + h.errors.text;
    }
    if (cc.finalize() != a::kErrorOk || !h.errors.text.empty()) return "finalize: " + h.errors.text;
    void* base = h.add(*code);
    if (!base) return h.errors.text;
    for (std::size_t i = 0; i < callees.shapes.size(); ++i)
        callees.slots[i] = static_cast<char*>(base) + h.holder.labelOffsetFromBase(callees.shapes[i].node->label());
    return wrap(std::move(code));
}
}  // namespace

Backend asmjit_backend() { return Backend{"asmjit", compile_asmjit}; }

std::size_t asmjit_code_bytes_in_use() { return code_memory().allocator()->statistics().usedSize(); }

}  // namespace tovu::jit
