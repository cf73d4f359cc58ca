// The LLVM back end: MIR to LLVM IR, then native code through ORC's LLJIT.
// Every local is a stack slot (a double for proved numbers, an i64 value
// word otherwise) that mem2reg turns into registers.
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "jit/backend.h"
#include "jit/constant_word.h"
#include "jit/branch_fusion.h"
#include "jit/frames.h"

#include <llvm/ExecutionEngine/Orc/ExecutionUtils.h>
#include <llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/Intrinsics.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/LegacyPassManager.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Transforms/InstCombine/InstCombine.h>
#include <llvm/Transforms/Scalar.h>
#include <llvm/Transforms/Scalar/GVN.h>
#include <llvm/Transforms/Utils.h>

namespace tovu::jit {

using namespace tovu::mir;

namespace {

class LlvmCode {
public:
    // Declared first, so it is destroyed last, after the texts. The machine code lives inside it,
    // and no address handed out may be used once this object is gone.
    std::unique_ptr<llvm::orc::LLJIT> jit;
    // The transparent comparator lets address() search with a string_view without building a
    // std::string.
    std::map<std::string, std::string, std::less<>> symbols;  // function name -> symbol
    // A deque because push_back leaves existing elements where they are. The code holds raw
    // c_str() addresses, and a vector that grew would move short strings, whose characters sit
    // inside the string object.
    std::deque<std::string> texts;                             // names the code points at

    // Null means either that the function was not compiled or that its symbol could not be found;
    // the caller can't tell the two apart.
    void* address(std::string_view function) const {
        auto it = symbols.find(function);
        if (it == symbols.end()) return nullptr;
        auto sym = jit->lookup(it->second);
        if (!sym) {
            // An llvm::Expected that failed must have its error taken and consumed, or LLVM builds
            // with error checking abort when it is destroyed.
            llvm::consumeError(sym.takeError());
            return nullptr;
        }
        return reinterpret_cast<void*>(sym->getAddress());
    }
};

std::string error_text(llvm::Error e) {
    std::string s;
    llvm::raw_string_ostream os(s);
    os << e;
    return os.str();
}

// Translates one function into the module.
class FnTranslator {
public:
    // Only stores references and caches the types. The module, the function map and the code
    // object must outlive the translator, and `fn` must already have its final signature, because
    // translate() reads the parameter and return types from it.
    FnTranslator(const TranslationInput& in, const MirFunction& f, llvm::Function* fn, llvm::Module& m,
                 const std::map<std::string, llvm::Function*>& functions, LlvmCode& code)
        : in_(in), f_(f), fn_(fn), m_(m), ctx_(m.getContext()), b_(ctx_), functions_(functions), code_(code),
          release_(in.release_in(f.name)) {
        i64_ = llvm::Type::getInt64Ty(ctx_);
        f64_ = llvm::Type::getDoubleTy(ctx_);
        i1_ = llvm::Type::getInt1Ty(ctx_);
        ptr_ = llvm::Type::getInt8PtrTy(ctx_);
    }

    // Emits the entry block first (slots, parameters, frame), then one LLVM block per MIR block.
    // Meant to run once per translator, since slots, blocks and use counts belong to this one
    // function.
    void translate() {
        llvm::BasicBlock* entry = llvm::BasicBlock::Create(ctx_, "entry", fn_);
        b_.SetInsertPoint(entry);
        const LocalId n = f_.local_count();
        // Starts at 1 so the array is never empty. Operands of a call include the callee: a call
        // with three arguments has four operands, so four words are reserved and store_args fills
        // three.
        std::size_t max_args = 1;
        for (const auto& blk : f_.blocks)
            for (const auto& s : blk.statements)
                if (s.kind == MirStatementKind::Call || s.kind == MirStatementKind::Aggregate)
                    max_args = std::max(max_args, s.operands.size());
        // One argument array serves the whole function. It is allocated in the entry block, so
        // calls inside loops don't grow the stack.
        args_ = b_.CreateAlloca(i64_, c64(max_args), "args");
        slots_.resize(n);
        number_.resize(n);
        for (LocalId l = 0; l < n; ++l) {
            // This flag fixes the slot's type for the whole function. Each later load or store of
            // the slot has to choose f64 or i64 by it.
            number_[l] = in_.types.is_number(f_.name, l);
            slots_[l] = b_.CreateAlloca(number_[l] ? f64_ : i64_, nullptr);
        }
        for (LocalId l = 0; l < n; ++l) {
            // Local 0 is the result, 1 to param_count are the parameters, the rest are ordinary
            // locals. With two parameters, locals 1 and 2 take LLVM arguments 0 and 1.
            if (l >= 1 && l <= f_.param_count) {
                llvm::Value* a = fn_->getArg(static_cast<unsigned>(l - 1));
                if (number_[l] && a->getType() != f64_) a = word_to_double(a);
                b_.CreateStore(a, slots_[l]);
            } else if (number_[l]) {
                b_.CreateStore(llvm::ConstantFP::get(f64_, 0.0), slots_[l]);
            } else if (l == 0 || release_) {
                // Words released when overwritten or at return start as
                // unit; with the switch off only the result needs a value.
                b_.CreateStore(c64(kUnitWord), slots_[l]);
            }
        }
        // Decides both the push here and the pop in Return; the two must agree or the depth
        // counter drifts.
        tracked_ = f_.name != "__main__";
        if (tracked_) push_frame();

        blocks_.resize(f_.blocks.size());
        // All blocks exist before one is filled, because a branch may name a later block. The
        // entry block stays separate since LLVM forbids branches to it, while MIR may jump back to
        // block 0.
        for (std::size_t i = 0; i < f_.blocks.size(); ++i) blocks_[i] = llvm::BasicBlock::Create(ctx_, "bb", fn_);
        b_.CreateBr(blocks_[0]);
        const FusedBranches* fused = nullptr;
        if (in_.fused)
            if (auto it = in_.fused->find(f_.name); it != in_.fused->end()) fused = &it->second;
        for (std::size_t i = 0; i < f_.blocks.size(); ++i) {
            b_.SetInsertPoint(blocks_[i]);
            const MirBlock& blk = f_.blocks[i];
            if (!blk.terminator) {
                // LLVM requires a terminator in each block. The statements of such a block are not
                // translated at all.
                b_.CreateUnreachable();
                continue;
            }
            const FusedBranch* fb = nullptr;
            if (fused)
                if (auto it = fused->find(i); it != fused->end()) fb = &it->second;
            if (!fb || blk.terminator->kind != MirTerminator::Switch) {
                // statement_at returns the index of the last statement it took, so the loop's ++k
                // continues after a pair merged into one call.
                for (std::size_t k = 0; k < blk.statements.size(); ++k) k = statement_at(i, k, nullptr);
                terminator(*blk.terminator);
                continue;
            }
            for (std::size_t k = 0; k < blk.statements.size(); ++k)
                if (!fb->skipped.count(k)) k = statement_at(i, k, &fb->skipped);
            llvm::Value* c = fused_condition(fb->condition);
            // Has to come before the branch, since nothing may follow a terminator in a block.
            release_temps();
            const MirTerminator& t = *blk.terminator;
            b_.CreateCondBr(c, blocks_[mir::switch_target(t, true)], blocks_[mir::switch_target(t, false)]);
        }
    }

private:
    // ---- constants and helper calls ----
    llvm::Constant* c64(std::uint64_t v) { return llvm::ConstantInt::get(i64_, v); }

    // Calls through the absolute address written into the IR as a constant, so the generated code
    // is valid only in the process that built it. The function type must match the runtime
    // function's real signature; nothing checks it.
    llvm::Value* helper(void* address, llvm::FunctionType* ty, llvm::ArrayRef<llvm::Value*> args) {
        llvm::Value* callee = b_.CreateIntToPtr(c64(reinterpret_cast<std::uint64_t>(address)), ty->getPointerTo());
        return b_.CreateCall(ty, callee, args);
    }
    llvm::FunctionType* fty(llvm::Type* ret, std::vector<llvm::Type*> params) {
        return llvm::FunctionType::get(ret, params, false);
    }
    template <class F>
    void* addr(F f) {
        return reinterpret_cast<void*>(f);
    }

    // Copies the string into the code object and returns its address and length as i64 constants,
    // so the text lives as long as the code that points at it, not merely as long as the MIR.
    std::pair<llvm::Value*, llvm::Value*> text_constant(const std::string& s) {
        code_.texts.push_back(s);
        const std::string& kept = code_.texts.back();
        return {c64(reinterpret_cast<std::uint64_t>(kept.c_str())), c64(kept.size())};
    }

    // Words whose top byte is 0x7F are tagged; all others are the bits of a double. 1.0 is
    // 0x3FF0000000000000, top byte 0x3F, so it counts as a number.
    llvm::Value* is_number_word(llvm::Value* w) {
        return b_.CreateICmpNE(b_.CreateLShr(w, c64(56)), c64(0x7F));
    }
    // True for words that take part in reference counting here: top byte 0x7F, a tag in bits 48 to
    // 55 of at least 3, and a payload that isn't zero. A word starting 0x7F02 fails the tag test
    // and is neither retained nor released.
    llvm::Value* is_record_word(llvm::Value* w) {
        llvm::Value* tagged = b_.CreateICmpEQ(b_.CreateLShr(w, c64(56)), c64(0x7F));
        llvm::Value* tag = b_.CreateAnd(b_.CreateLShr(w, c64(48)), c64(0xFF));
        llvm::Value* has_tag = b_.CreateICmpUGE(tag, c64(3));
        llvm::Value* payload = b_.CreateICmpNE(b_.CreateAnd(w, c64(kPayloadMask)), c64(0));
        return b_.CreateAnd(tagged, b_.CreateAnd(has_tag, payload));
    }

    // if (cond) { result = slow() } else { result = fast }, as a diamond.
    template <class Slow>
    llvm::Value* when(llvm::Value* cond, llvm::Value* fast, Slow slow) {
        // `fast` must already be computed at this point, because it reaches the join along the
        // edge that bypasses the slow block.
        llvm::BasicBlock* from = b_.GetInsertBlock();
        llvm::BasicBlock* sb = llvm::BasicBlock::Create(ctx_, "slow", fn_);
        llvm::BasicBlock* jb = llvm::BasicBlock::Create(ctx_, "join", fn_);
        b_.CreateCondBr(cond, sb, jb);
        b_.SetInsertPoint(sb);
        llvm::Value* s = slow();
        // Asked for again after slow(), which may have opened blocks of its own. The phi must name
        // the block that really branches to the join, not the one the slow path began in.
        llvm::BasicBlock* sb_end = b_.GetInsertBlock();
        b_.CreateBr(jb);
        b_.SetInsertPoint(jb);
        llvm::PHINode* phi = b_.CreatePHI(fast->getType(), 2);
        phi->addIncoming(fast, from);
        phi->addIncoming(s, sb_end);
        return phi;
    }
    // Like when() but without a value. The body may open further blocks; the closing branch is
    // added wherever the builder then stands.
    void when_do(llvm::Value* cond, const std::function<void()>& body) {
        llvm::BasicBlock* sb = llvm::BasicBlock::Create(ctx_, "do", fn_);
        llvm::BasicBlock* jb = llvm::BasicBlock::Create(ctx_, "done", fn_);
        b_.CreateCondBr(cond, sb, jb);
        b_.SetInsertPoint(sb);
        body();
        b_.CreateBr(jb);
        b_.SetInsertPoint(jb);
    }

    // The tag test is emitted inline, so plain numbers and other uncounted words cost no call. The
    // return value is always null and carries no meaning.
    llvm::Value* release_word(llvm::Value* w) {
        if (!release_) return nullptr;
        when_do(is_record_word(w), [&] {
            helper(addr(in_.runtime.release), fty(llvm::Type::getVoidTy(ctx_), {i64_}), {w});
        });
        return nullptr;
    }
    // With the switch off no copy is counted either: a word never freed
    // needs no second holder.
    llvm::Value* retain_word(llvm::Value* w) {
        if (!release_) return w;
        // The result is the word the helper returns, which callers must use in place of `w`.
        return when(is_record_word(w), w, [&] { return helper(addr(in_.runtime.retain), fty(i64_, {i64_}), {w}); });
    }

    // ---- conversions ----
    llvm::Value* double_to_word(llvm::Value* d) {
        llvm::Value* bits = b_.CreateBitCast(d, i64_);
        // Positive doubles from 2^1009 up, positive infinity and NaNs with a clear sign bit have
        // the top byte 0x7F and would read as tagged words, so they are boxed. 1.5 is
        // 0x3FF8000000000000 and passes as its own bits; infinity, 0x7FF0000000000000, goes to the
        // helper.
        llvm::Value* collides = b_.CreateICmpEQ(b_.CreateLShr(bits, c64(56)), c64(0x7F));
        return when(collides, bits, [&] { return helper(addr(in_.runtime.box_number), fty(i64_, {f64_}), {d}); });
    }
    // The reverse of double_to_word. It does not use up the word: whoever owns `w` must still
    // release it afterwards.
    llvm::Value* word_to_double(llvm::Value* w) {
        llvm::Value* fast = b_.CreateBitCast(w, f64_);
        return when(b_.CreateNot(is_number_word(w)), fast,
                    [&] { return helper(addr(in_.runtime.unbox_number), fty(f64_, {i64_}), {w}); });
    }

    // ---- operands ----
    bool operand_number(const MirOperand& o) const { return in_.types.operand_is_number(f_.name, o); }
    bool operand_bool(const MirOperand& o) const { return in_.types.operand_is_bool(f_.name, o); }

    // Only for operands proved numbers.
    llvm::Value* double_of(const MirOperand& o) {
        if (o.reads_local()) {
            // A number local needs no conversion; a word local proved a number may still hold a
            // boxed double, hence the check in word_to_double.
            if (number_[o.local]) return b_.CreateLoad(f64_, slots_[o.local]);
            return word_to_double(b_.CreateLoad(i64_, slots_[o.local]));
        }
        return llvm::ConstantFP::get(f64_, constant_double(o));
    }

    // A borrowed word for the operand; words made here are released after
    // the statement.
    llvm::Value* word_of(const MirOperand& o) {
        if (o.reads_local()) {
            // Loaded without counting it, so it is valid only until the slot is overwritten.
            // Statements therefore finish using their operands before they assign.
            if (!number_[o.local]) return b_.CreateLoad(i64_, slots_[o.local]);
            llvm::Value* w = double_to_word(b_.CreateLoad(f64_, slots_[o.local]));
            // The conversion may have produced a box that no local owns. For an ordinary double
            // the later release does nothing, because the tag test fails.
            temps_.push_back(w);
            return w;
        }
        // A constant with a ready word becomes a literal in the code and needs no release. What
        // remains is looked up by its text through the runtime each time the statement runs.
        if (auto word = constant_word(o, in_.runtime)) return c64(*word);
        auto [p, len] = text_constant(o.constant.text);
        llvm::Value* w = helper(addr(in_.runtime.resolve), fty(i64_, {i64_, i64_}), {p, len});
        temps_.push_back(w);
        return w;
    }

    // i1 truth of an operand, with the interpreter's truthiness.
    llvm::Value* truth(const MirOperand& o) {
        if (operand_bool(o)) return b_.CreateICmpEQ(word_of(o), c64(kTrueWord));
        // The unordered comparison makes NaN true; 0.0 and -0.0 are both false.
        if (operand_number(o)) return b_.CreateFCmpUNE(double_of(o), llvm::ConstantFP::get(f64_, 0.0));
        llvm::Value* w = word_of(o);
        llvm::Value* is_true = b_.CreateICmpEQ(w, c64(kTrueWord));
        llvm::Value* is_bool = b_.CreateOr(is_true, b_.CreateICmpEQ(w, c64(kFalseWord)));
        // The two boolean words are decided inline and the rest go to the helper. The bit is
        // widened to i64 because the helper returns an i64 and both inputs of the phi must have
        // one type.
        llvm::Value* t = when(b_.CreateNot(is_bool), b_.CreateZExt(is_true, i64_), [&] {
            return helper(addr(in_.runtime.truthy), fty(i64_, {i64_}), {w});
        });
        return b_.CreateICmpNE(t, c64(0));
    }

    // i1 value of a fused branch condition; And/Or branch around their
    // right part.
    llvm::Value* fused_condition(const FusedCondition& c) {
        switch (c.kind) {
            case FusedCondition::Compare: return float_compare(c.op, double_of(c.left), double_of(c.right));
            case FusedCondition::Operand: return truth(c.left);
            case FusedCondition::And:
            case FusedCondition::Or: break;
        }
        const bool is_and = c.kind == FusedCondition::And;
        llvm::Value* l = fused_condition(*c.a);
        // Released before the branch, so the left part's words are freed on both paths.
        release_temps();
        // Read after release_temps(), which may have moved the builder into a new block; the phi
        // below needs the block that ends in the branch.
        llvm::BasicBlock* from = b_.GetInsertBlock();
        llvm::BasicBlock* rhs = llvm::BasicBlock::Create(ctx_, "rhs", fn_);
        llvm::BasicBlock* merge = llvm::BasicBlock::Create(ctx_, "merge", fn_);
        if (is_and) b_.CreateCondBr(l, rhs, merge);
        else b_.CreateCondBr(l, merge, rhs);
        b_.SetInsertPoint(rhs);
        llvm::Value* r = fused_condition(*c.b);
        // These words exist only on the path through `rhs`. Releasing them after the merge would
        // use values not defined when the right part was bypassed.
        release_temps();
        llvm::BasicBlock* rhs_end = b_.GetInsertBlock();
        b_.CreateBr(merge);
        b_.SetInsertPoint(merge);
        llvm::PHINode* phi = b_.CreatePHI(i1_, 2);
        // The value when the right part is bypassed: a false left side makes And 0, a true one
        // makes Or 1.
        phi->addIncoming(llvm::ConstantInt::get(i1_, is_and ? 0 : 1), from);
        phi->addIncoming(r, rhs_end);
        return phi;
    }

    llvm::Value* bool_to_word(llvm::Value* bit) { return b_.CreateSelect(bit, c64(kTrueWord), c64(kFalseWord)); }

    // ---- assignment ----
    // Stores an owned word (or, for number locals, a double) into the local.
    void assign_word(LocalId dest, llvm::Value* owned) {
        if (number_[dest]) {
            llvm::Value* d = word_to_double(owned);
            b_.CreateStore(d, slots_[dest]);
            // After the conversion, since a boxed number is read through this word.
            release_word(owned);
            return;
        }
        // The new word is stored before the old one is released, so the slot doesn't hold a freed
        // word while the release runs. For `x = x` the caller has retained the word first, so the
        // count ends where it began.
        llvm::Value* old = b_.CreateLoad(i64_, slots_[dest]);
        b_.CreateStore(owned, slots_[dest]);
        if (!in_.types.is_bool(f_.name, dest)) release_word(old);
    }
    // The result of a call handed the old value of `dest` (taken_argument):
    // the helper may have changed that value in place and returned its own
    // word, which stays.
    void assign_taken(LocalId dest, llvm::Value* owned) {
        // Loads an i64 without looking at number_, which holds because taken_argument gives 0 for
        // number locals.
        llvm::Value* old = b_.CreateLoad(i64_, slots_[dest]);
        b_.CreateStore(owned, slots_[dest]);
        if (!release_) return;
        // If the helper returned the word it was given, the slot still needs it, and releasing it
        // would free the value just stored.
        when_do(b_.CreateAnd(is_record_word(old), b_.CreateICmpNE(old, owned)), [&] {
            helper(addr(in_.runtime.release), fty(llvm::Type::getVoidTy(ctx_), {i64_}), {old});
        });
    }
    void assign_double(LocalId dest, llvm::Value* d) {
        if (number_[dest]) {
            b_.CreateStore(d, slots_[dest]);
            return;
        }
        // For a word local any box made here becomes the local's own and is released when it is
        // overwritten or at return.
        assign_word(dest, double_to_word(d));
    }

    // An argument of a compiled function's call, as a word the callee
    // owns (it releases its parameters at return): a word local's word is
    // copied, a word made for the call goes to the callee instead of being
    // released.
    llvm::Value* owned_argument(const MirOperand& o) {
        if (o.reads_local() && !number_[o.local]) return retain_word(b_.CreateLoad(i64_, slots_[o.local]));
        const std::size_t before = temps_.size();
        llvm::Value* w = word_of(o);
        // Takes the word made by word_of back off the temporaries. Left there, it would be
        // released by the caller as well as by the callee. With one temporary before and two
        // after, the size returns to one.
        temps_.resize(before);
        return w;
    }

    // Emits the releases at the current insert point, then forgets the words. It must run before a
    // block is ended: words carried into another block might not be defined on every path that
    // leads there.
    void release_temps() {
        for (llvm::Value* t : temps_) release_word(t);
        temps_.clear();
    }

    // ---- statements ----
    llvm::Value* float_op(std::uint8_t op, llvm::Value* a, llvm::Value* b) {
        switch (op) {
            case 0: return b_.CreateFAdd(a, b);
            case 1: return b_.CreateFSub(a, b);
            case 2: return b_.CreateFMul(a, b);
            case 3: return b_.CreateFDiv(a, b);
            default: return b_.CreateFRem(a, b);
        }
    }
    llvm::Value* float_compare(std::uint8_t op, llvm::Value* a, llvm::Value* b) {
        switch (op) {
            case 5:
            case 6: {
                // Codes 5 and 6 compare with a tolerance of 1e-12: 0.1 + 0.2 and 0.3 differ by
                // about 5.6e-17 and are equal, 1 and 1.000001 are not. The double path and the
                // inline path for words both come through here, so they agree.
                llvm::Function* fabs = llvm::Intrinsic::getDeclaration(&m_, llvm::Intrinsic::fabs, {f64_});
                llvm::Value* diff = b_.CreateCall(fabs, {b_.CreateFSub(a, b)});
                llvm::Value* eq = b_.CreateFCmpOLT(diff, llvm::ConstantFP::get(f64_, 1e-12));
                // Negating the equality, rather than testing for a larger difference, makes NaN
                // unequal to everything: its difference fails the ordered test.
                return op == 5 ? eq : b_.CreateNot(eq);
            }
            // These ordered comparisons are false as soon as one side is NaN.
            case 7: return b_.CreateFCmpOLT(a, b);
            case 8: return b_.CreateFCmpOLE(a, b);
            case 9: return b_.CreateFCmpOGT(a, b);
            default: return b_.CreateFCmpOGE(a, b);
        }
    }

    // Picks one of three forms: logic on truth values, plain double arithmetic when both operands
    // are proved numbers, or a run-time check with the runtime's binop as the fallback.
    void binary(const MirStatement& s) {
        const std::uint8_t op = s.op;
        const MirOperand& l = s.operands[0];
        const MirOperand& r = s.operands[1];
        if (op == 11 || op == 12) {
            // Both sides are evaluated, without a branch around the right one; only
            // fused_condition does that.
            llvm::Value* a = truth(l);
            llvm::Value* c = truth(r);
            assign_word(s.dest, bool_to_word(op == 11 ? b_.CreateAnd(a, c) : b_.CreateOr(a, c)));
            return;
        }
        if (operand_number(l) && operand_number(r)) {
            llvm::Value* a = double_of(l);
            llvm::Value* c = double_of(r);
            // Arithmetic codes give a double, comparison codes a boolean word.
            if (op < 5) assign_double(s.dest, float_op(op, a, c));
            else assign_word(s.dest, bool_to_word(float_compare(op, a, c)));
            return;
        }
        llvm::Value* wa = word_of(l);
        llvm::Value* wb = word_of(r);
        // Both words must be plain doubles. A boxed number fails this test and takes the helper
        // path.
        llvm::Value* both = b_.CreateAnd(is_number_word(wa), is_number_word(wb));
        llvm::BasicBlock* fast = llvm::BasicBlock::Create(ctx_, "num", fn_);
        llvm::BasicBlock* slow = llvm::BasicBlock::Create(ctx_, "dyn", fn_);
        llvm::BasicBlock* join = llvm::BasicBlock::Create(ctx_, "join", fn_);
        b_.CreateCondBr(both, fast, slow);
        b_.SetInsertPoint(fast);
        llvm::Value* da = b_.CreateBitCast(wa, f64_);
        llvm::Value* db = b_.CreateBitCast(wb, f64_);
        // double_to_word may add blocks, so the end of the fast path is read only after this line.
        llvm::Value* fw = op < 5 ? double_to_word(float_op(op, da, db)) : bool_to_word(float_compare(op, da, db));
        llvm::BasicBlock* fast_end = b_.GetInsertBlock();
        b_.CreateBr(join);
        b_.SetInsertPoint(slow);
        llvm::Value* sw = helper(addr(in_.runtime.binop), fty(i64_, {i64_, i64_, i64_}), {wa, wb, c64(op)});
        llvm::BasicBlock* slow_end = b_.GetInsertBlock();
        b_.CreateBr(join);
        b_.SetInsertPoint(join);
        llvm::PHINode* phi = b_.CreatePHI(i64_, 2);
        phi->addIncoming(fw, fast_end);
        phi->addIncoming(sw, slow_end);
        // The phi is an owned word on both paths. Temporaries among the operands are released
        // later, at the end of statement().
        assign_word(s.dest, phi);
    }

    // Writes the operand words into the shared array, shifted so the first argument lands at index
    // 0: with `from` 1, operand 1 goes to slot 0. The words are borrowed, and the next call
    // overwrites them.
    llvm::Value* store_args(const MirStatement& s, std::size_t from) {
        for (std::size_t i = from; i < s.operands.size(); ++i) {
            llvm::Value* w = word_of(s.operands[i]);
            b_.CreateStore(w, b_.CreateGEP(i64_, args_, c64(i - from)));
        }
        return args_;
    }

    // The statement at `k` of block `b`, and the index of the last one it
    // took. A call by name into a temporary that is only copied into the
    // local the call reads (the lowering's `_t = list_push(xs, v); xs =
    // copy _t`) assigns that local itself: through the temporary the old
    // list would still be held when the next call runs, and every push
    // would copy it.
    std::size_t statement_at(std::size_t b, std::size_t k, const std::unordered_set<std::size_t>* skipped) {
        const auto& sts = f_.blocks[b].statements;
        const MirStatement& s = sts[k];
        // A copy that a fused branch has skipped must not be merged, as the plan for that branch
        // already accounts for it.
        if (k + 1 < sts.size() && s.kind == MirStatementKind::Call && !(skipped && skipped->count(k + 1))) {
            const MirStatement& copy = sts[k + 1];
            // Merging drops the temporary's assignment, so nothing else may read it. Functions
            // compiled here are excluded because their calls don't go through the runtime helper
            // that can take an argument.
            if (copy.kind == MirStatementKind::Use && copy.operands[0].reads_local() && copy.operands[0].local == s.dest &&
                single_use(s.dest) && !number_[s.dest] && s.callee().tag == MirConstant::FnRef &&
                !functions_.count(s.callee().constant.text)) {
                // Works on a copy with the new destination; the MIR itself stays unchanged, and if
                // no argument can be taken the two statements are translated as written.
                MirStatement direct = s;
                direct.dest = copy.dest;
                if (taken_argument(direct)) {
                    statement(direct);
                    // The copy at k + 1 is now covered. The temporary's slot keeps the unit word
                    // it got on entry, which is what Return will find there.
                    return k + 1;
                }
            }
        }
        statement(s);
        return k;
    }

    // Assigned once and read once, and no parameter.
    bool single_use(LocalId t) {
        // Also rules out local 0, the result, which Return reads without an operand that would be
        // counted.
        if (t <= f_.param_count) return false;
        // Counted on the first request and kept for the rest of the function. The MIR must not
        // change while translation is running.
        if (uses_.empty()) {
            uses_.assign(f_.local_count(), {0, 0});
            for (const auto& blk : f_.blocks) {
                for (const auto& st : blk.statements) {
                    for (const auto& o : st.operands)
                        if (o.reads_local() && o.local < uses_.size()) ++uses_[o.local].second;
                    if (mir::is_assign(st.kind) && st.dest < uses_.size()) ++uses_[st.dest].first;
                }
                // A switch reads its operand too; without this a temporary that is also branched
                // on would look as if it were read once.
                if (blk.terminator && blk.terminator->discr.reads_local() && blk.terminator->discr.local < uses_.size())
                    ++uses_[blk.terminator->discr.local].second;
            }
        }
        return t < uses_.size() && uses_[t].first == 1 && uses_[t].second == 1;
    }

    // A call by name whose result overwrites the one local it reads
    // (`xs = list_push(xs, v)`): the local owns its word and releases it
    // right after the call, so the helper may hand the value itself to the
    // callee, which then holds the only reference and may change it in
    // place instead of copying it. The bit of that argument, or 0.
    std::uint64_t taken_argument(const MirStatement& s) const {
        const LocalId d = s.dest;
        // Number and boolean locals hold no counted word to hand over, and with releasing off the
        // old value is not given up at all. Parameters and the result never qualify.
        if (!release_ || number_[d] || d <= f_.param_count || in_.types.is_bool(f_.name, d)) return 0;
        return single_argument_reading(s, d);  // read twice: neither may be emptied
    }

    // Three routes: a direct call to a function in this module, a call by name through the
    // runtime, or a call of a value. Direct callees own their word arguments; the runtime helpers
    // get theirs through the borrowed array.
    void call(const MirStatement& s) {
        const MirOperand& callee = s.callee();
        const std::uint64_t n = s.arg_count();
        if (callee.tag == MirConstant::FnRef) {
            const std::string& name = callee.constant.text;
            // Each compiled function was declared before translation began, so recursion and calls
            // to later functions are found here.
            if (auto it = functions_.find(name); it != functions_.end()) {
                llvm::FunctionType* ty = it->second->getFunctionType();
                std::vector<llvm::Value*> args;
                // The callee's declared parameter type decides how the argument travels. For an
                // f64 parameter the operand must be proved a number, as double_of requires.
                for (std::size_t i = 0; i < n; ++i)
                    args.push_back(ty->getParamType(static_cast<unsigned>(i)) == f64_ ? double_of(s.arg(i))
                                                                                      : owned_argument(s.arg(i)));
                llvm::Value* r = b_.CreateCall(it->second, args);
                release_temps();
                // The return type tells whether a double or an owned word came back; the
                // destination's slot may be of the other kind, and the assign functions convert.
                if (r->getType() == f64_) assign_double(s.dest, r);
                else assign_word(s.dest, r);
                return;
            }
            llvm::Value* arr = store_args(s, 1);
            auto [p, len] = text_constant(name);
            // The bit mask is used only if the runtime offers the taking variant. Otherwise the
            // ordinary call below is made and assign_word releases the old value.
            if (const std::uint64_t taken = taken_argument(s); taken && in_.runtime.call_named_taking) {
                llvm::Value* r = helper(addr(in_.runtime.call_named_taking), fty(i64_, {i64_, i64_, ptr_, i64_, i64_}),
                                        {p, len, b_.CreateBitCast(arr, ptr_), c64(n), c64(taken)});
                // Comes after the call because the array may hold words from these temporaries.
                release_temps();
                assign_taken(s.dest, r);
                return;
            }
            llvm::Value* r = helper(addr(in_.runtime.call_named), fty(i64_, {i64_, i64_, ptr_, i64_}),
                                    {p, len, b_.CreateBitCast(arr, ptr_), c64(n)});
            release_temps();
            assign_word(s.dest, r);
            return;
        }
        // Passed to the runtime along with the callee's word; it is filled only when the callee is
        // a local that has a declared name.
        std::string local_name;
        if (callee.reads_local())
            if (const MirLocalDecl* d = f_.decl(callee.local); d && d->name) local_name = *d->name;
        llvm::Value* fnw = word_of(callee);
        llvm::Value* arr = store_args(s, 1);
        auto [p, len] = text_constant(local_name);
        llvm::Value* r = helper(addr(in_.runtime.call_value), fty(i64_, {i64_, i64_, i64_, ptr_, i64_}),
                                {fnw, p, len, b_.CreateBitCast(arr, ptr_), c64(n)});
        release_temps();
        assign_word(s.dest, r);
    }

    // Each case assigns its destination itself; temporaries that are still pending are released
    // once at the end, after the result has been stored.
    void statement(const MirStatement& s) {
        switch (s.kind) {
            case MirStatementKind::Use: {
                const MirOperand& o = s.operands[0];
                if (number_[s.dest]) {
                    b_.CreateStore(double_of(o), slots_[s.dest]);
                } else if (o.reads_local() && number_[o.local]) {
                    // Converts straight into the slot. Going through word_of would make a
                    // temporary, retain it and release it again for nothing.
                    assign_double(s.dest, b_.CreateLoad(f64_, slots_[o.local]));
                } else {
                    llvm::Value* w = word_of(o);
                    // Retain before release: a word just resolved is held only by the temporary,
                    // and releasing it first could free it before the local has its own reference.
                    llvm::Value* owned = retain_word(w);
                    release_temps();
                    assign_word(s.dest, owned);
                }
                break;
            }
            case MirStatementKind::Binary: binary(s); break;
            case MirStatementKind::Unary: {
                const MirOperand& o = s.operands[0];
                if (s.op == 1) {
                    assign_word(s.dest, bool_to_word(b_.CreateNot(truth(o))));
                } else if (operand_number(o)) {
                    // Negation is 0.0 minus the operand, so negating 0.0 gives 0.0 and not -0.0.
                    // The helper call below uses the same form: 0.0 on the left and code 1,
                    // subtraction.
                    assign_double(s.dest, b_.CreateFSub(llvm::ConstantFP::get(f64_, 0.0), double_of(o)));
                } else {
                    llvm::Value* w = word_of(o);
                    llvm::Value* r = helper(addr(in_.runtime.binop), fty(i64_, {i64_, i64_, i64_}),
                                            {c64(std::bit_cast<std::uint64_t>(0.0)), w, c64(1)});
                    assign_word(s.dest, r);
                }
                break;
            }
            case MirStatementKind::Call: call(s); break;
            case MirStatementKind::Aggregate: {
                // Starts at 0 because an aggregate has no callee operand. With no elements the
                // helper gets a length of 0 and the array is not written.
                llvm::Value* arr = store_args(s, 0);
                llvm::Value* r = helper(addr(in_.runtime.list_new), fty(i64_, {ptr_, i64_}),
                                        {b_.CreateBitCast(arr, ptr_), c64(s.operands.size())});
                assign_word(s.dest, r);
                break;
            }
            case MirStatementKind::IndexGet: {
                llvm::Value* base = word_of(s.operands[0]);
                llvm::Value* index = word_of(s.operands[1]);
                llvm::Value* r = helper(addr(in_.runtime.index_get), fty(i64_, {i64_, i64_}), {base, index});
                assign_word(s.dest, r);
                break;
            }
            case MirStatementKind::InlineAsm:
                // The interpreter gives unit for inline assembly.
                assign_word(s.dest, c64(kUnitWord));
                break;
            // Other kinds produce no code and leave their destination as it was.
            default: break;
        }
        release_temps();
    }

    void push_frame() {
        // Taken while translating: the addresses of this object's counter and name table are
        // written into the code, so the object must stay where it is as long as the code can run.
        CallFrames& fr = call_frames();
        llvm::Value* depth_addr = b_.CreateIntToPtr(c64(reinterpret_cast<std::uint64_t>(&fr.depth)), i64_->getPointerTo());
        llvm::Value* names = b_.CreateIntToPtr(c64(reinterpret_cast<std::uint64_t>(&fr.names[0])), i64_->getPointerTo());
        // Kept for Return. Both values are made in the entry block, so they can be used from every
        // block of the function.
        depth_addr_ = depth_addr;
        names_ = names;
        llvm::Value* depth = b_.CreateLoad(i64_, depth_addr);
        auto [p, len] = text_constant(f_.name);
        (void)len;
        // At depth 4 the name goes to names[4] and the counter becomes 5. The store comes before
        // the limit check, so names must have room at index kMaxCompiledDepth.
        b_.CreateStore(p, b_.CreateGEP(i64_, names, depth));
        llvm::Value* next = b_.CreateAdd(depth, c64(1));
        b_.CreateStore(next, depth_addr);
        when_do(b_.CreateICmpUGT(next, c64(kMaxCompiledDepth)), [&] {
            helper(addr(in_.runtime.depth_exceeded), fty(llvm::Type::getVoidTy(ctx_), {}), {});
        });
    }

    void terminator(const MirTerminator& t) {
        switch (t.kind) {
            case MirTerminator::Goto: b_.CreateBr(blocks_[t.target]); break;
            case MirTerminator::Switch: {
                llvm::Value* c = truth(t.discr);
                // Truth is computed first, as it may depend on these words, and the branch comes
                // last.
                release_temps();
                b_.CreateCondBr(c, blocks_[mir::switch_target(t, true)], blocks_[mir::switch_target(t, false)]);
                break;
            }
            case MirTerminator::Return: {
                llvm::Value* result = nullptr;
                // Loaded before any local is released. Slot 0 is left out of the release loop, so
                // its reference passes to the caller.
                if (!number_[0]) result = b_.CreateLoad(i64_, slots_[0]);
                else if (fn_->getReturnType() == f64_) result = b_.CreateLoad(f64_, slots_[0]);
                else result = double_to_word(b_.CreateLoad(f64_, slots_[0]));
                if (release_) {
                    // A function owns its parameters (its callers hand over
                    // copies); a closure's function, never called straight
                    // here, borrows its arguments and captured words.
                    const LocalId first = f_.closure ? f_.param_count + 1 : 1;
                    for (LocalId l = first; l < f_.local_count(); ++l) {
                        if (number_[l] || in_.types.is_bool(f_.name, l)) continue;
                        release_word(b_.CreateLoad(i64_, slots_[l]));
                    }
                }
                if (tracked_) {
                    // The frame's name goes too: the calls in progress are
                    // the names before the first null (jit/frames.h).
                    llvm::Value* depth = b_.CreateSub(b_.CreateLoad(i64_, depth_addr_), c64(1));
                    // The reverse of push_frame: a depth of 5 becomes 4, and names[4], written on
                    // entry, is cleared.
                    b_.CreateStore(depth, depth_addr_);
                    b_.CreateStore(c64(0), b_.CreateGEP(i64_, names_, depth));
                }
                b_.CreateRet(result);
                break;
            }
            case MirTerminator::Unreachable: b_.CreateUnreachable(); break;
        }
    }

    const TranslationInput& in_;
    const MirFunction& f_;
    llvm::Function* fn_;
    llvm::Module& m_;
    // Must stay declared before b_: members are initialised in declaration order and the builder
    // is constructed from this context.
    llvm::LLVMContext& ctx_;
    llvm::IRBuilder<> b_;
    const std::map<std::string, llvm::Function*>& functions_;
    LlvmCode& code_;
    const bool release_;  // this function frees the words it drops
    llvm::Type* i64_ = nullptr;
    llvm::Type* f64_ = nullptr;
    llvm::Type* i1_ = nullptr;
    llvm::Type* ptr_ = nullptr;
    llvm::Value* args_ = nullptr;
    llvm::Value* depth_addr_ = nullptr;
    llvm::Value* names_ = nullptr;
    bool tracked_ = false;
    std::vector<llvm::AllocaInst*> slots_;
    // Set from the type results at the start of translate(). It mirrors the slot types and must
    // not change afterwards.
    std::vector<bool> number_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> uses_;  // per local: assignments, reads
    std::vector<llvm::BasicBlock*> blocks_;
    // Words made for the current statement or condition that no local owns, waiting for
    // release_temps().
    std::vector<llvm::Value*> temps_;
};

// Registers the host target with LLVM, which must be done before a target machine is built.
// call_once makes concurrent first compiles wait until it is finished.
void init_llvm_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        llvm::InitializeNativeTarget();
        llvm::InitializeNativeTargetAsmPrinter();
    });
}

class LlvmBackend {
public:
    explicit LlvmBackend(int level) : level_(level) {}

    // Declares all functions, translates the bodies, verifies, optimises and then generates
    // machine code. A failure along the way returns a message in place of the code, and the
    // unique_ptrs free what was built so far.
    CompileResult compile(const TranslationInput& in) {
        init_llvm_once();
        auto code = std::make_unique<LlvmCode>();
        // Declared before the module, so on an early return the module is destroyed first, while
        // its context still exists.
        auto ctx = std::make_unique<llvm::LLVMContext>();
        auto module = std::make_unique<llvm::Module>("tovu", *ctx);
        llvm::Type* i64 = llvm::Type::getInt64Ty(*ctx);

        std::map<std::string, llvm::Function*> functions;
        std::size_t index = 0;
        for (const auto& f : in.program.functions) {
            // The first function of a name wins; later ones with that name are ignored.
            if (!in.compiled.count(f.name) || functions.count(f.name)) continue;
            // Parameters and results proved numbers travel as doubles
            // between compiled functions; "__main__" always returns a word.
            llvm::Type* f64 = llvm::Type::getDoubleTy(*ctx);
            std::vector<llvm::Type*> params;
            for (LocalId p = 1; p <= f.param_count; ++p) params.push_back(in.types.is_number(f.name, p) ? f64 : i64);
            llvm::Type* ret = f.name != "__main__" && in.types.is_number(f.name, 0) ? f64 : i64;
            auto* ty = llvm::FunctionType::get(ret, params, false);
            // Symbols are numbered (tovu_fn_0, tovu_fn_1, ...), so they can't clash whatever the
            // program's functions are called. The map in `code` leads back from the name.
            std::string sym = "tovu_fn_" + std::to_string(index++);
            auto* fn = llvm::Function::Create(ty, llvm::Function::ExternalLinkage, sym, *module);
            functions[f.name] = fn;
            code->symbols[f.name] = sym;
        }
        std::set<std::string> done;
        for (const auto& f : in.program.functions) {
            auto it = functions.find(f.name);
            // Keeps the body with the declaration: the first function of that name gave the
            // signature, so only that one may be translated into it.
            if (it == functions.end() || done.count(f.name)) continue;
            done.insert(f.name);
            FnTranslator(in, f, it->second, *module, functions, *code).translate();
        }

        std::string verify;
        llvm::raw_string_ostream vos(verify);
        // Returns true when the module is broken. It runs before the passes, which assume valid
        // IR.
        if (llvm::verifyModule(*module, &vos)) return "verifier: " + vos.str();

        optimise(*module);
        if (std::getenv("TOVU_JIT_DUMP_IR")) module->print(llvm::errs(), nullptr);

        auto jtmb = llvm::orc::JITTargetMachineBuilder::detectHost();
        if (!jtmb) return "host architecture not supported: " + error_text(jtmb.takeError());
        jtmb->setCodeGenOptLevel(level_ == 0 ? llvm::CodeGenOpt::Less : llvm::CodeGenOpt::Default);
        // Instructions are selected by the fast selector where it can (the
        // selection DAG takes the rest); the optimisation passes around it
        // still run. The compiled loops and recursions run as fast as with
        // the DAG alone, while a compile touches fewer fresh pages and takes
        // less time, which is most of what a short program pays.
        jtmb->getOptions().EnableFastISel = true;
        auto jit = llvm::orc::LLJITBuilder().setJITTargetMachineBuilder(std::move(*jtmb)).create();
        if (!jit) return "jit: " + error_text(jit.takeError());
        code->jit = std::move(*jit);
        // Library calls the code generator emits itself (fmod for the
        // remainder) come from the process.
        auto gen = llvm::orc::DynamicLibrarySearchGenerator::GetForCurrentProcess(
            code->jit->getDataLayout().getGlobalPrefix());
        if (!gen) return "process symbols: " + error_text(gen.takeError());
        code->jit->getMainJITDylib().addGenerator(std::move(*gen));
        // The module and its context are handed over here, so neither they nor the pointers in
        // `functions` may be used below.
        if (auto err = code->jit->addIRModule(llvm::orc::ThreadSafeModule(std::move(module), std::move(ctx))))
            return "module: " + error_text(std::move(err));
        // Materialise everything now, so a code generator failure is a
        // refusal before any code runs.
        for (const auto& [name, sym] : code->symbols) {
            // LLJIT generates code when a symbol is first looked up, so asking for each one forces
            // the whole module through.
            auto s = code->jit->lookup(sym);
            if (!s) return "codegen: " + error_text(s.takeError());
        }
        // Ownership moves to CompiledCode through a raw pointer, which is why it is given its own
        // lookup and delete functions.
        return std::make_unique<CompiledCode>(
            code.release(),
            [](const void* impl, std::string_view f) { return static_cast<const LlvmCode*>(impl)->address(f); },
            [](void* impl) { delete static_cast<LlvmCode*>(impl); });
    }

private:
    // A function pipeline of its own rather than LLVM's O1/O2 module
    // pipelines: the code is one module of small functions that call each
    // other directly and the runtime through fixed addresses, so
    // interprocedural passes, vectorisers and the rest find nothing to do,
    // while linking them (the pass builder references every pass LLVM has)
    // made the module a quarter larger and slower to open.
    void optimise(llvm::Module& m) {
        llvm::legacy::FunctionPassManager fpm(&m);
        if (level_ <= 0) {
            // Turns the stack slots into registers and does nothing else, for the shortest
            // compile.
            fpm.add(llvm::createPromoteMemoryToRegisterPass());
        } else {
            // Goes first because it splits up and promotes the slots; the passes after it work
            // mostly on register values.
            fpm.add(llvm::createSROAPass());
            fpm.add(llvm::createEarlyCSEPass());
            fpm.add(llvm::createInstructionCombiningPass());
            fpm.add(llvm::createCFGSimplificationPass());
            fpm.add(llvm::createReassociatePass());
            // Rotation moves the loop test to the bottom, which gives the next pass a place in
            // front of the loop to hoist invariant code to.
            fpm.add(llvm::createLoopRotatePass());
            fpm.add(llvm::createLICMPass());
            fpm.add(llvm::createIndVarSimplifyPass());
            fpm.add(llvm::createGVNPass());
            if (level_ >= 2) {
                fpm.add(llvm::createDeadStoreEliminationPass());
                // A second round, because value numbering may have uncovered more code that
                // doesn't change inside a loop.
                fpm.add(llvm::createLICMPass());
            }
            // Cleans up what the loop passes and value numbering left behind: simpler instructions
            // first, then merged or removed blocks.
            fpm.add(llvm::createInstructionCombiningPass());
            fpm.add(llvm::createCFGSimplificationPass());
        }
        fpm.doInitialization();
        // Intrinsics such as fabs appear in the module as declarations without a body, and there
        // is nothing to run on them.
        for (llvm::Function& f : m)
            if (!f.isDeclaration()) fpm.run(f);
        fpm.doFinalization();
    }

    int level_;
};

// A fresh backend for each call, so compiles share no state here beyond the one-time target setup.
CompileResult compile_llvm(const TranslationInput& in, int opt_level) { return LlvmBackend(opt_level).compile(in); }

}  // namespace

Backend llvm_code_generator() { return Backend{"llvm", compile_llvm}; }

}  // namespace tovu::jit
