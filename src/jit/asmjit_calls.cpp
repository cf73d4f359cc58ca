// FnAsm's calls: of compiled functions (straight, with the callee's base
// case tested at the call site), by name through the runtime, through
// values (closures made by compiled code called straight), and the call
// frames that name the calls in progress for the trace and the depth
// limit.
#include <cstddef>

#include "jit/asmjit_fn.h"
#include "mir/liveness.h"
#include "jit/constant_word.h"

namespace tovu::jit::asmjit_impl {

// Stores the operands from `from` on into the argument array; returns
// its address.
x86::Gp FnAsm::store_args(const MirStatement& s, std::size_t from) {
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

// The arguments of a call of a function that takes them packed, stored
// into the argument array as the callee reads them; returns its address.
x86::Gp FnAsm::store_packed(const std::vector<a::BaseReg>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        x86::Mem slot = args_;
        slot.addOffset(static_cast<std::int64_t>(8 * i));
        if (values[i].isVec()) cc_.movsd(slot, values[i].as<x86::Xmm>());
        else cc_.mov(slot, values[i].as<x86::Gp>());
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
std::uint64_t FnAsm::taken_argument(const MirStatement& s) const {
    const LocalId d = s.dest;
    if (!release_ || number_[d] || alias_[d] || d <= f_.param_count || view_keeps(d)) return 0;
    return single_argument_reading(s, d);  // read twice: neither may be emptied
}

// The arguments of a call of a compiled function that read a word
// local for the last time (no later statement reads it before it is
// assigned again), once each, other than the call's destination: their
// bits. A closure's function borrows its parameters but those it takes,
// as any function borrows those it only reads (the caller's to release); a local that
// shares its register with a parameter copy, and the result, stay.
std::uint64_t FnAsm::last_readings(const MirStatement& s) {
    if (!release_ || inlined_ || block_ >= f_.blocks.size()) return 0;
    std::uint64_t bits = 0;
    const std::vector<LocalSet>* live = nullptr;
    for (std::size_t i = 0; i < s.arg_count() && i < 64; ++i) {
        const MirOperand& o = s.arg(i);
        if (!o.reads_local()) continue;
        const LocalId l = o.local;
        // A local that shares its register with a parameter the function
        // owns (`fn bump(xs, i) { list_set(xs, i, xs[i] + 1) }`) hands the
        // parameter's word on when neither it nor any local sharing that
        // register is read again.
        const LocalId p = alias_[l];
        const bool own_alias =
            p != 0 && (!shape_.closure || takes_param(p)) && !borrowed(p) && p <= f_.param_count;
        if (l == 0 || l == s.dest || l >= f_.local_count() || number_[l] || plain_[l] ||
            in_.types.is_bool(f_.name, l) || (alias_[l] && !own_alias) || view_keeps(l) || borrowed(l) ||
            aliased_[l] || (shape_.closure && l <= f_.param_count && !takes_param(l)) ||
            single_argument_reading(s, l) != (1ull << i))
            continue;
        if (own_alias && (s.dest == p || alias_[s.dest] == p || view_keeps(p))) continue;
        if (!live) live = &statement_live(block_);
        if (statement_k_ + 1 >= live->size()) continue;
        const LocalSet& after = (*live)[statement_k_ + 1];
        if (after.contains(l)) continue;
        if (own_alias) {
            bool read_again = after.contains(p);
            for (LocalId m = f_.param_count + 1; m < f_.local_count() && !read_again; ++m)
                read_again = m != l && alias_[m] == p && after.contains(m);
            if (read_again) continue;
        }
        bits |= 1ull << i;
    }
    return bits;
}

// A copy `d = copy l` of a word local no later statement reads before it
// is assigned again: the copy takes its reference (and leaves it unit)
// instead of counting one more holder, as a call's last reading hands it
// over. Views and borrowed words stay as they are, and so do parameters
// and the locals that share their registers but for those of
// parameter_copy_is_last.
bool FnAsm::copy_is_last_reading(const MirStatement& s) {
    if (!release_ || inlined_ || block_ >= f_.blocks.size() || s.kind != MirStatementKind::Use ||
        s.operands.empty() || !s.operands[0].reads_local())
        return false;
    const LocalId l = s.operands[0].local;
    // A closure's function owns only the parameters it takes.
    if (shape_.closure)
        return l >= 1 && l < f_.local_count() && takes_param(l <= f_.param_count ? l : alias_[l]) &&
               parameter_copy_is_last(s, l);
    if (l >= 1 && l < f_.local_count() && (l <= f_.param_count || alias_[l])) return parameter_copy_is_last(s, l);
    if (l == 0 || l <= f_.param_count || l == s.dest || l >= f_.local_count() || s.dest >= f_.local_count() ||
        number_[l] || never_record(l) || alias_[l] || aliased_[l] || view_keeps(l) || borrowed(l) ||
        view_locals_.count(l) || number_[s.dest] || alias_[s.dest])
        return false;
    const std::vector<LocalSet>& live = statement_live(block_);
    return statement_k_ + 1 < live.size() && !live[statement_k_ + 1].contains(l);
}

// A copy of a parameter the function owns, or of a local sharing its
// register (`bind res = out` of the parameter `out`), read for the last
// time: neither the parameter nor any local sharing its register is read
// again, so the copy takes the parameter's reference and the list a
// caller handed over has that one holder, which the next list_push then
// changes in place rather than copies. The return finds the parameter
// unit.
bool FnAsm::parameter_copy_is_last(const MirStatement& s, LocalId l) {
    const LocalId p = l <= f_.param_count ? l : alias_[l];
    const LocalId n = f_.local_count();
    if (p < 1 || p > f_.param_count || p >= n || s.dest >= n || s.dest == l || s.dest == p || number_[s.dest] ||
        alias_[s.dest] || number_[p] || in_.types.is_bool(f_.name, p) || borrowed(p) || split_of(p) || split_of(l) ||
        split_of(s.dest) || view_keeps(p) || view_keeps(l) || view_locals_.count(l) || view_locals_.count(p))
        return false;
    const std::vector<LocalSet>& live = statement_live(block_);
    if (statement_k_ + 1 >= live.size()) return false;
    const LocalSet& after = live[statement_k_ + 1];
    if (after.contains(p)) return false;
    for (LocalId m = f_.param_count + 1; m < n; ++m)
        if (alias_[m] == p && after.contains(m)) return false;
    return true;
}

// The locals live before each statement of block `b` (worked out once).
const std::vector<LocalSet>& FnAsm::statement_live(BlockId b) {
    if (!liveness_) liveness_ = mir::mir_liveness(f_);
    auto it = live_at_.find(b);
    if (it == live_at_.end()) it = live_at_.emplace(b, mir::statement_liveness(f_, *liveness_, b)).first;
    return it->second;
}

// The parameters of a closure's function that it only reads, as
// JitClosure::borrows holds them.
std::uint64_t borrow_bits(const FnShape& shape) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < shape.borrowed_params.size() && i < 64; ++i)
        if (shape.borrowed_params[i]) bits |= std::uint64_t{1} << i;
    return bits;
}

// The parameters a closure's function takes (JitClosure::takes): the word
// parameters it changes or keeps, when it frees words at all. Of the
// first 32, which closure_bits has room for.
std::uint64_t take_bits(const FnShape& shape, bool release) {
    if (!shape.closure || !release) return 0;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < shape.borrowed_params.size() && i < shape.number_params.size() && i < 32; ++i)
        if (!shape.borrowed_params[i] && !shape.number_params[i]) bits |= std::uint64_t{1} << i;
    return bits;
}

// The bits the runtime's make_closure and resolve_function are given:
// the borrows in the low half, the takes in the high one.
std::uint64_t closure_bits(const FnShape& shape, bool release) {
    return (borrow_bits(shape) & 0xffffffffu) | take_bits(shape, release) << 32;
}

// A closure value: its function's slot (when compiled) and the
// captured words, which the runtime copies.
void FnAsm::make_closure(const MirStatement& s) {
    const std::string& symbol = s.arg(0).constant.text;
    const Callees& callees = code_.callees;
    std::uint64_t slot = 0, params = 0, borrows = 0;
    if (auto it = callees.index.find(symbol); it != callees.index.end() && callees.shapes[it->second].closure) {
        slot = reinterpret_cast<std::uint64_t>(&callees.slots[it->second]);
        params = callees.shapes[it->second].number_params.size();
        borrows = closure_bits(callees.shapes[it->second], in_.release_in(callees.functions[it->second]->name));
    }
    x86::Gp arr = store_args(s, 2);
    std::uint64_t len = 0;
    x86::Gp p = text_address(symbol, &len);
    x86::Gp r = call_word(in_.runtime.make_closure, {w(p), w(imm_word(len)), w(imm_word(slot)), w(imm_word(params)),
                                                     w(imm_word(borrows)), w(arr), w(imm_word(s.arg_count() - 1))});
    release_temps();
    assign_word(s.dest, r);
}

// The name a call through a local was written with: a call by name whose
// local holds no function calls the function or built-in of that name, as
// the interpreter does, and a parameter or a closure's captured name is a
// name too (they have no declaration of their own). Empty for a callee
// that is worked out.
std::string FnAsm::callee_name(const MirOperand& callee) const {
    if (!callee.reads_local()) return {};
    if (const MirLocalDecl* decl = f_.decl(callee.local)) return decl->name ? *decl->name : std::string();
    const LocalId l = callee.local;
    if (l == 0 || l > f_.param_count) return {};
    const std::size_t at = l - 1;
    if (at < f_.params.size()) return f_.params[at];
    if (at - f_.params.size() < f_.captures.size()) return f_.captures[at - f_.params.size()];
    return {};
}

// A call through a value: a closure made by compiled code whose function
// takes this many arguments is called straight; anything else goes to
// the runtime.
void FnAsm::call_value(const MirStatement& s) {
    const MirOperand& callee = s.callee();
    const std::uint64_t n = s.arg_count();
    std::string local_name = callee_name(callee);
    x86::Gp fn = word_of(callee);
    std::vector<x86::Gp> words;
    for (std::size_t i = 0; i < n; ++i) words.push_back(word_of(s.arg(i)));
    // Locals read here for the last time, or the one the result overwrites
    // (`doc = f(doc)`), but for the callee's own: handed to a closure that
    // takes them, released after the call otherwise.
    std::uint64_t last = release_ ? last_readings(s) | taken_argument(s) : 0;
    for (std::size_t i = 0; i < n && i < 64; ++i)
        if (callee.reads_local() && s.arg(i).reads_local() && s.arg(i).local == callee.local) last &= ~(1ull << i);
    std::vector<LocalId> emptied;
    for (std::size_t i = 0; i < n && i < 64; ++i)
        if (last >> i & 1u) emptied.push_back(s.arg(i).local);
    x86::Gp r = word_reg();
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    {
        compare_word_tag(fn, WordTag::Closure);
        cc_.jne(slow);
        x86::Gp rec = record_address(fn);
        cc_.cmp(x86::qword_ptr(rec, static_cast<std::int32_t>(offsetof(JitClosure, params))), a::Imm(n));
        cc_.jne(slow);
        // A parameter the closure takes gets a holder of its own: the
        // word itself when the local is not read again, else a new one.
        x86::Gp takes;
        if (release_ && n > 0) {
            takes = word_reg();
            cc_.mov(takes, x86::qword_ptr(rec, static_cast<std::int32_t>(offsetof(JitClosure, takes))));
            for (std::size_t i = 0; i < n && i < 32; ++i) {
                if (last >> i & 1u) continue;
                a::Label kept = cc_.newLabel();
                cc_.bt(takes, a::Imm(i));
                cc_.jnc(kept);
                retain_word(words[i]);  // the same word, counted once more
                cc_.bind(kept);
            }
        }
        x86::Gp target = word_reg();
        cc_.mov(target, x86::qword_ptr(rec, static_cast<std::int32_t>(offsetof(JitClosure, entry))));
        cc_.mov(target, x86::qword_ptr(target));
        x86::Gp caps = word_reg();
        cc_.mov(caps, x86::qword_ptr(rec, static_cast<std::int32_t>(offsetof(JitClosure, captures))));
        // The closure's function takes as many parameters as the call
        // passes: packed exactly when they do not fit beside the captures.
        std::vector<a::BaseReg> args;
        if (n + 1 > kMaxArgs) args.push_back(store_packed(std::vector<a::BaseReg>(words.begin(), words.end())));
        else
            for (std::size_t i = 0; i < n; ++i) args.push_back(call_copy(words[i]));
        args.push_back(call_copy(caps));
        a::FuncSignatureBuilder sig(a::CallConvId::kHost);
        sig.setRet(kWordType);
        for (std::size_t i = 0; i < args.size(); ++i) sig.addArg(kWordType);
        set_callee_depth();
        if (frame_) write_copied_frames(true);
        a::InvokeNode* node = nullptr;
        cc_.invoke(&node, target, sig);
        for (std::size_t i = 0; i < args.size(); ++i) node->setArg(i, args[i]);
        if (frame_) write_copied_frames(false);
        node->setRet(0, r);
        for (std::size_t i = 0; i < n && i < 64; ++i) {
            if (!(last >> i & 1u)) continue;
            a::Label given = cc_.newLabel();
            if (i < 32) {
                cc_.bt(takes, a::Imm(i));
                cc_.jc(given);
            }
            release_word(words[i]);
            cc_.bind(given);
        }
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
    if (last && in_.runtime.call_value_given) {
        invoke(in_.runtime.call_value_given, kWordType,
               {w(fn), w(p), w(imm_word(len)), w(arr), w(imm_word(n)), w(imm_word(last))})
            ->setRet(0, r);
    } else {
        invoke(in_.runtime.call_value, kWordType, {w(fn), w(p), w(imm_word(len)), w(arr), w(imm_word(n))})
            ->setRet(0, r);
        // That call keeps nothing it is given.
        for (LocalId l : emptied) release_word(words_[l]);
    }
    cc_.bind(done);
    unit_after_call(emptied, {});
    release_temps();
    assign_word(s.dest, r);
}

// The early return of compiled function `i`, when it has one and
// every parameter and its result are numbers.
const EarlyReturn* FnAsm::early_return(std::size_t i) {
    const MirFunction* g = code_.callees.functions[i];
    // Entries are never removed, so what one points at stays put.
    const std::lock_guard<std::mutex> shared(code_.lock);
    auto [it, fresh] = code_.early.try_emplace(g);
    if (fresh) it->second = find_early_return(*g, code_.callees.shapes[i]);
    return it->second ? &*it->second : nullptr;
}

std::optional<EarlyReturn> FnAsm::find_early_return(const MirFunction& g, const FnShape& shape) const {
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
void FnAsm::inline_early_return(const EarlyReturn& e, const std::vector<a::BaseReg>& args, const x86::Xmm& result,
                                const a::Label& called) {
    const std::int64_t limit = tracked_ ? kMaxCompiledDepth - 1 : kMaxCompiledDepth;
    cc_.cmp(depth_, a::Imm(limit - depth_at_ - copied_levels()));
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

void FnAsm::call(const MirStatement& s) {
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
            if (n != target.number_params.size()) {
                refused_ = "call of " + name + " with " + std::to_string(n) + " arguments";
                return;
            }
            // With nothing to test, the call itself is never made.
            // (A call from a copied callee's body is never a tail call of
            // this function: the copy's frames stand between them.)
            if (frame_ == 0 && tail_calls_.count({block_, statement_k_}) && tail_loop(s, target)) return;
            a::FuncSignatureBuilder sig(a::CallConvId::kHost);
            sig.setRet(target.number_result ? kDoubleType : kWordType);
            if (target.packed) sig.addArg(kWordType);
            else
                for (std::size_t i = 0; i < n; ++i) sig.addArg(target.number_params[i] ? kDoubleType : kWordType);
            // `xs = f(..., xs, ...)`: the local's own reference goes to the
            // callee, which then may change the value in place as its only
            // holder (a failure ends the run, so nothing reads the local
            // before the result overwrites it).
            // So does a local the call reads for the last time, which is
            // left holding unit.
            // A parameter the callee only reads gets the caller's word,
            // which the caller keeps.
            std::uint64_t kept = 0;
            for (std::size_t i = 0; i < n && i < 64 && i < target.borrowed_params.size(); ++i)
                if (target.borrowed_params[i]) kept |= 1ull << i;
            const std::uint64_t moved = taken_argument(s) & ~kept;
            const std::uint64_t last_all = last_readings(s);
            const std::uint64_t last = last_all & ~kept;
            // A word read for the last time that the callee only reads is
            // released right after the call, when the callee would have
            // released its own: a list the result holds keeps no second
            // owner for longer.
            std::vector<LocalId> dropped;
            for (std::size_t i = 0; i < n && i < 64; ++i)
                if ((last_all & kept) >> i & 1u) dropped.push_back(s.arg(i).local);
            std::vector<a::BaseReg> values;
            std::vector<LocalId> emptied;
            bool handed = false;
            for (std::size_t i = 0; i < n; ++i) {
                const bool bit = i < 64 && (((moved | last) >> i) & 1u);
                if (target.number_params[i]) {
                    values.push_back(double_of(s.arg(i)));
                } else if (i < 64 && ((kept >> i) & 1u)) {
                    values.push_back(word_of(s.arg(i)));
                } else if (bit) {
                    values.push_back(words_[s.arg(i).local]);
                    if ((moved >> i) & 1u) handed = true;
                    else emptied.push_back(s.arg(i).local);
                } else {
                    values.push_back(owned_argument(s.arg(i)));
                }
            }
            const EarlyReturn* early = early_return(it->second);
            a::Label called = cc_.newLabel(), done = cc_.newLabel();
            x86::Xmm early_result;
            if (early) {
                early_result = double_reg();
                inline_early_return(*early, values, early_result, called);
                cc_.jmp(done);
                cc_.bind(called);
                if (name == f_.name && frame_ == 0 && may_inline_self()) {
                    FnAsm copy(in_, f_, cc_, shape_, code_);
                    const int level = inlined_ ? inlined_->level + 1 : 1;
                    const Inlined at{&values, depth_, depth_at_, early_result, done, level};
                    if (std::string why = copy.translate_inline(at); !why.empty()) refused_ = why;
                    cc_.bind(done);
                    release_temps();
                    assign_double(s.dest, early_result);
                    return;
                }
            }
            std::vector<a::BaseReg> args;
            if (target.packed) args.push_back(store_packed(values));
            else
                for (const auto& v : values) args.push_back(call_copy(v));
            set_callee_depth();
            // From a copied callee's body the copy's frames stand in the
            // trace below the callee's, as the calls would have left them.
            if (frame_) write_copied_frames(true);
            a::InvokeNode* node = nullptr;
            if (name == f_.name && !shape_.split) {
                cc_.invoke(&node, shape_.node->label(), sig);
            } else if (target.node) {
                cc_.invoke(&node, target.node->label(), sig);
            } else {
                invoke_through_slot(&node, &callees.slots[it->second], sig);
            }
            for (std::size_t i = 0; i < args.size(); ++i) node->setArg(i, args[i]);
            if (frame_) write_copied_frames(false);
            unit_after_call(emptied, dropped);
            if (early) {
                node->setRet(0, early_result);
                cc_.bind(done);
                // The early return left the locals as they were.
                for (LocalId l : emptied) unit_now_.erase(words_[l].id());
                for (LocalId l : dropped) unit_now_.erase(words_[l].id());
                release_temps();
                assign_double(s.dest, early_result);
            } else if (target.number_result) {
                x86::Xmm r = double_reg();
                node->setRet(0, r);
                release_temps();
                if (handed) cc_.mov(words_[s.dest], double_to_word(r));
                else assign_double(s.dest, r);
            } else {
                x86::Gp r = word_reg();
                node->setRet(0, r);
                release_temps();
                // A reference handed over is the callee's to release.
                if (handed) cc_.mov(words_[s.dest], r);
                else assign_word(s.dest, r);
            }
            return;
        }
        if (changes_list(name)) field_let_go(s);
        if (!iteration_call(s, name) && !inline_builtin_call(s, name) && !inline_pattern(s, name) &&
            !inline_field(s, name) && !inline_text_contains(s, name) && !global_read_call(s, name))
            named_call(s, name);
        return;
    }
    call_value(s);
}

// Whether `name` means list_set or list_push as the program is compiled
// (a `.push` method under any of its names is list_push; a choice of cost
// only: any callee may be given a last reading).
bool changes_list(const std::string& name, const Callees& callees, const JitRuntime& rt) {
    if (!rt.inline_builtin || callees.index.count(name)) return false;
    const std::uint64_t* guard = nullptr;
    const InlineBuiltin form = rt.inline_builtin(name, &guard);
    return form == InlineBuiltin::ListSet || form == InlineBuiltin::ListPush;
}

bool FnAsm::changes_list(const std::string& name) const {
    return asmjit_impl::changes_list(name, code_.callees, in_.runtime);
}

// Whether `name` means list_cat: a list it is given for the last time
// (`list_cat(quick_sort(smaller), same)`, a run a call just made) goes to
// it, to be grown in place or have its items moved, not copied. A choice
// of cost only, as changes_list's.
bool FnAsm::joins_lists(const std::string& name) const {
    return name == "list_cat" && !code_.callees.index.count(name);
}

// Whether `name` reads as a form's or variant's constructor (a plain name
// that starts with a capital letter): a record a constructor is given for
// the last time is moved into the value it makes instead of copied and
// released (`Node(make(d - 1), make(d - 1), i)`). A choice of cost only,
// as changes_list's.
bool constructor_name(const std::string& name, const Callees& callees) {
    return !name.empty() && name[0] >= 'A' && name[0] <= 'Z' && name.find('.') == std::string::npos &&
           !callees.index.count(name);
}

bool FnAsm::makes_value_of(const std::string& name) const { return constructor_name(name, code_.callees); }

// Of the argument bits `bits` of `s`, those whose local this block made
// just before from a call that most often gives a record (a compiled
// function's word result, another constructor): a number or a field read
// given for the last time is left as it is, where handing it over would
// only add the releases after the call. A list list_push, list_set or
// list_cat just made goes over too: kept in its local until that is next
// assigned, it is a second holder of the members list a record put back
// holds (`Group(g.key, list_push(g.members, id))`), and the next round's
// push onto the same group copies the whole list.
std::uint64_t FnAsm::made_records(const MirStatement& s, std::uint64_t bits) const {
    return made_by_calls(s, bits, [&](const std::string& callee) {
        auto it = code_.callees.index.find(callee);
        return (it != code_.callees.index.end() && !code_.callees.shapes[it->second].number_result) ||
               makes_value_of(callee) || changes_list(callee) || joins_lists(callee);
    });
}

// Of the argument bits `bits` of `s`, those whose local this block
// assigned last, before `s`, by a call by name `made` says yes to.
template <class Made>
std::uint64_t FnAsm::made_by_calls(const MirStatement& s, std::uint64_t bits, Made&& made) const {
    if (!bits || block_ >= f_.blocks.size()) return 0;
    const auto& sts = f_.blocks[block_].statements;
    std::uint64_t kept = 0;
    for (std::size_t i = 0; i < s.arg_count() && i < 64; ++i) {
        if (!((bits >> i) & 1u)) continue;
        const LocalId l = s.arg(i).local;
        for (std::size_t k = statement_k_; k-- > 0;) {
            if (assigned_local(block_, k) != l) continue;
            const MirStatement& def = sts[k];
            if (def.kind == MirStatementKind::Call && def.callee().tag == MirConstant::FnRef &&
                made(def.callee().constant.text))
                kept |= 1ull << i;
            break;
        }
    }
    return kept;
}

// A call by name through the runtime (a match arm's pattern helpers
// straight); a list the call's result overwrites is handed over, and so
// are the records list_set, list_push and constructors read for the last
// time.
void FnAsm::named_call(const MirStatement& s, const std::string& name) {
    const std::uint64_t n = s.arg_count();
    x86::Gp arr = store_args(s, 1);
    if (auto* pattern = name == kPatternTest ? in_.runtime.pattern_test
                        : name == kPatternPart ? in_.runtime.pattern_part
                                               : nullptr) {
        set_callee_depth();
        x86::Gp r = call_word(pattern, {w(arr), w(imm_word(n))});
        release_temps();
        assign_word(s.dest, r);
        return;
    }
    std::uint64_t len = 0;
    x86::Gp p = text_address(name, &len);
    x86::Gp r;
    set_callee_depth();
    // A local list_set or list_push reads for the last time gives its
    // value up too (`list_set(row, i, v)` changes a row nothing else holds
    // in place, `list_push(out, w)` keeps the text without a copy): its
    // record goes after the call unless the result is that record, and
    // the local is left holding unit. Other calls keep their copies, which
    // cost less than the releases after them.
    const std::uint64_t handed = taken_argument(s);
    std::uint64_t last = 0;
    if (in_.runtime.call_named_taking && (changes_list(name) || joins_lists(name)))
        last = last_readings(s) & ~handed;
    else if (in_.runtime.call_named_taking && makes_value_of(name)) last = made_records(s, last_readings(s) & ~handed);
    const std::optional<LocalId> over = makes_value_of(name) ? form_given_over(s) : std::nullopt;
    if (const std::uint64_t taken = handed | last; (taken || over) && in_.runtime.call_named_taking) {
        if (over) {
            r = call_word(in_.runtime.form_over, {w(p), w(imm_word(len)), w(arr), w(imm_word(n)), w(imm_word(taken)),
                                                  w(words_[*over])});
            // The runtime took the word: the answer, or released.
            set_unit(words_[*over]);
        } else {
            r = call_word(in_.runtime.call_named_taking,
                          {w(p), w(imm_word(len)), w(arr), w(imm_word(n)), w(imm_word(taken))});
        }
        for (std::size_t i = 0; i < n && i < 64; ++i) {
            if (!((last >> i) & 1u)) continue;
            const x86::Gp& given = words_[s.arg(i).local];
            a::Label kept = cc_.newLabel();
            cc_.cmp(given, r);
            cc_.je(kept);
            release_word(given);
            cc_.bind(kept);
            set_unit(given);
        }
        release_temps();
        assign_word(s.dest, r, /*taken=*/handed != 0);
        return;
    }
    // A closure made in this block and read here for the last time goes
    // right after the call (which copies what it keeps), not when its local
    // is next assigned: what it captured has one holder less for what
    // follows (`options = list_filter(dirs, |d| grid[d[1]][d[0]] == "#")`,
    // then `grid = carve(grid, x, y)` changes the grid in place).
    // So does an item of a list this block changes later, read for the
    // last time here (`t = list_get(rows[c], j)` before `rows =
    // list_set(rows, c, list_set(rows[c], j, T(t.a)))`): kept until its
    // local is next assigned, it is a second holder of the row, which the
    // change then copies whole.
    const std::uint64_t closures =
        in_.runtime.release ? closures_made(s, last_readings(s)) | items_of_changed_lists(s, last_readings(s)) : 0;
    r = call_word(in_.runtime.call_named, {w(p), w(imm_word(len)), w(arr), w(imm_word(n))});
    for (std::size_t i = 0; i < n && i < 64; ++i) {
        if (!((closures >> i) & 1u)) continue;
        const x86::Gp& given = words_[s.arg(i).local];
        release_word(given);
        set_unit(given);
    }
    release_temps();
    assign_word(s.dest, r);
}

// Of the argument bits `bits` of `s`, those whose local this block made
// by an item read of a list that a later statement of the block hands to
// list_set or list_push by name.
std::uint64_t FnAsm::items_of_changed_lists(const MirStatement& s, std::uint64_t bits) const {
    if (!bits || block_ >= f_.blocks.size()) return 0;
    const auto& sts = f_.blocks[block_].statements;
    std::uint64_t found = 0;
    for (std::size_t i = 0; i < s.arg_count() && i < 64; ++i) {
        if (!((bits >> i) & 1u) || !s.arg(i).reads_local()) continue;
        const LocalId l = s.arg(i).local;
        // Only a word of the local's own: no parameter's, view's or split
        // local's.
        if (l <= f_.param_count || l >= f_.local_count() || alias_[l] || number_[l] || borrowed(l) ||
            view_locals_.count(l) || split_of(l))
            continue;
        for (std::size_t k = statement_k_; k-- > 0;) {
            if (assigned_local(block_, k) != l) continue;
            const MirStatement& def = sts[k];
            if (def.kind != MirStatementKind::IndexGet || def.operands.empty() || !def.operands[0].reads_local())
                break;
            const LocalId list = root(def.operands[0].local);
            for (std::size_t j = statement_k_ + 1; j < sts.size(); ++j) {
                const MirStatement& later = sts[j];
                if (later.kind == MirStatementKind::Call && later.callee().tag == MirConstant::FnRef &&
                    later.arg_count() >= 1 && later.arg(0).reads_local() && root(later.arg(0).local) == list &&
                    changes_list(later.callee().constant.text)) {
                    found |= 1ull << i;
                    break;
                }
            }
            break;
        }
    }
    return found;
}

// Of the argument bits `bits` of `s`, those whose local this block made
// just before as a closure.
std::uint64_t FnAsm::closures_made(const MirStatement& s, std::uint64_t bits) const {
    return made_by_calls(s, bits, [](const std::string& callee) { return callee == kMakeClosure; });
}

// A top-level binding's read (`P` in `x % P`): its word is taken from the
// read's cell while the names epoch is the one the runtime left there
// (the value it stands for stays while the names do); anything else reads
// it through the runtime, which fills the cell when it may. A number so
// read stays a number word, which the operators after it work on where it
// is.
bool FnAsm::global_read_call(const MirStatement& s, const std::string& name) {
    const JitRuntime& rt = in_.runtime;
    if (name != mir::kGlobalRead || !rt.global_read || !rt.live_epoch || s.arg_count() != 1 ||
        s.arg(0).tag != MirConstant::Str)
        return false;
    std::uint64_t* cell = nullptr;
    {
        const std::lock_guard<std::mutex> shared(code_.lock);
        cell = code_.global_cells.emplace_back(std::array<std::uint64_t, 2>{~std::uint64_t{0}, 0}).data();
    }
    x86::Gp epoch = word_reg(), at = word_reg(), result = word_reg();
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    // The cell's epoch tested as guard_test tests a guard, its address
    // kept for the word beside it.
    cc_.mov(epoch, a::Imm(reinterpret_cast<std::uint64_t>(rt.live_epoch)));
    cc_.mov(epoch, x86::qword_ptr(epoch));
    cc_.mov(epoch, x86::qword_ptr(epoch));
    cc_.mov(at, a::Imm(reinterpret_cast<std::uint64_t>(cell)));
    cc_.cmp(epoch, x86::qword_ptr(at));
    cc_.jne(slow);
    cc_.mov(result, x86::qword_ptr(at, 8));
    cc_.jmp(done);
    cc_.bind(slow);
    std::uint64_t len = 0;
    x86::Gp p = text_address(name, &len);
    x86::Gp key = word_of(s.arg(0));
    set_callee_depth();
    x86::Gp cell_word = imm_word(reinterpret_cast<std::uint64_t>(cell));
    invoke(rt.global_read, kWordType, {w(cell_word), w(p), w(imm_word(len)), w(key)})->setRet(0, result);
    cc_.bind(done);
    assign_word(s.dest, result);
    return true;
}

// A call by name through the runtime whose result goes to `result`
// (nothing handed over).
void FnAsm::named_call_into(const MirStatement& s, const std::string& name, const x86::Gp& result) {
    const std::uint64_t n = s.arg_count();
    x86::Gp arr = store_args(s, 1);
    std::uint64_t len = 0;
    x86::Gp p = text_address(name, &len);
    set_callee_depth();
    invoke(in_.runtime.call_named, kWordType, {w(p), w(imm_word(len)), w(arr), w(imm_word(n))})->setRet(0, result);
}

// The call's frame: its index, read from the frames' `depth` (set by
// the caller), and its name there. The entry code has no frame of its
// own; its callees take the index it was started with.
void FnAsm::push_frame() {
    x86::Gp base = imm_word(reinterpret_cast<std::uint64_t>(&call_frames()));
    if (inlined_) {
        // A copy of the body at a call site takes the index the call would:
        // its caller's plus one, kept as that register and an offset (one
        // register less to keep across the copy's calls).
        depth_ = inlined_->caller_depth;
        depth_at_ = inlined_->caller_at + 1;
    } else {
        depth_ = cc_.newGpq();
        cc_.mov(depth_, x86::qword_ptr(base, kDepthAt));
    }
    if (!tracked_) return;
    if (!tail_calls_.empty()) {
        // Each round of a call of itself run as a jump starts here, one
        // index deeper.
        depth_base_ = cc_.newGpq();
        cc_.mov(depth_base_, depth_);
        tail_head_ = cc_.newLabel();
        cc_.bind(tail_head_);
        base = imm_word(reinterpret_cast<std::uint64_t>(&call_frames()));
    }
    // Closures are named as the interpreter names them in a trace.
    x86::Gp name = text_address(shape_.closure ? std::string("<closure>") : f_.name);
    cc_.mov(frame_name(base), name);
    a::Label ok = cc_.newLabel();
    cc_.cmp(depth_, a::Imm(static_cast<std::int64_t>(kMaxCompiledDepth) - depth_at_));
    cc_.jb(ok);
    invoke(in_.runtime.depth_exceeded, a::TypeId::kVoid, {});
    cc_.bind(ok);
}

// At a return of a function whose calls of itself ran as jumps: the
// names of the rounds past the first are cleared, deepest first, leaving
// `depth_` at the first's index.
void FnAsm::clear_loop_frames() {
    if (!tail_head_.isValid()) return;
    x86::Gp base = imm_word(reinterpret_cast<std::uint64_t>(&call_frames()));
    a::Label again = cc_.newLabel(), done = cc_.newLabel();
    cc_.bind(again);
    cc_.cmp(depth_, depth_base_);
    cc_.jbe(done);
    cc_.mov(frame_name(base), a::Imm(0));
    cc_.dec(depth_);
    cc_.jmp(again);
    cc_.bind(done);
}

// A call of the function to itself in return position (find_tail_calls),
// emitted before the call itself: when every argument can take its
// parameter's place with nothing of this round kept alive, the round's
// words are released as its return would release them, the arguments
// become the parameters and the code jumps back to the start, one frame
// deeper (the name written and the depth limit tested there, as the call
// would). A parameter only read (the caller keeps its word) takes the same
// parameter, or a view of a part or item of such a parameter, which is
// copied into a record of its own in this frame (the view's record is
// made again by the next round); a view that turned out a record of its
// own, or any other argument, makes the call.
bool FnAsm::tail_loop(const MirStatement& s, const FnShape& target) {
    if (!tail_head_.isValid() || inlined_ || int_mode_ != kNoLoop || target.packed) return false;
    const std::size_t n = s.arg_count();
    struct ViewArg {
        std::size_t param;
        x86::Gp word;
        x86::Mem from;
    };
    std::vector<ViewArg> views;
    for (std::size_t i = 0; i < n; ++i) {
        const LocalId p = i + 1;
        if (number_[p] || !borrowed(p)) continue;
        const MirOperand& o = s.arg(i);
        if (!o.reads_local() || o.local >= f_.local_count()) return false;
        if (root(o.local) == p) continue;  // the same parameter
        auto v = view_locals_.find(o.local);
        if (v == view_locals_.end()) return false;
        auto slot = view_slots_.find(v->second);
        if (slot == view_slots_.end()) return false;
        const MirStatement& def = f_.blocks[v->second.first].statements[v->second.second];
        const MirOperand& parent = def.kind == MirStatementKind::IndexGet ? def.operands[0] : def.arg(0);
        if (!parent.reads_local() || !borrowed(root(parent.local))) return false;
        views.push_back({i, words_[o.local], slot->second});
    }
    next_statement();
    a::Label call = cc_.newLabel();
    // A view argument holds its read's record, or a word that is no record.
    std::vector<x86::Gp> record(views.size());
    for (std::size_t j = 0; j < views.size(); ++j) {
        a::Label plain = cc_.newLabel(), next = cc_.newLabel();
        record[j] = cc_.newGpq();
        unless_record_tag(views[j].word, plain);
        x86::Gp at = word_reg(), rec = word_reg();
        cc_.lea(at, views[j].from);
        cc_.mov(rec, views[j].word);
        cc_.shl(rec, 16);
        cc_.shr(rec, 16);
        cc_.cmp(rec, at);
        cc_.jne(call);
        cc_.mov(record[j], a::Imm(1));
        cc_.jmp(next);
        cc_.bind(plain);
        cc_.xor_(record[j], record[j]);
        cc_.bind(next);
    }
    // The new parameters, made before anything of this round goes.
    std::vector<a::BaseReg> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        const LocalId p = i + 1;
        if (number_[p]) {
            x86::Xmm t = cc_.newXmmSd();
            cc_.movapd(t, double_of(s.arg(i)));
            values[i] = t;
        } else if (!borrowed(p)) {
            x86::Gp t = cc_.newGpq();
            cc_.mov(t, owned_argument(s.arg(i)));
            values[i] = t;
        }
    }
    release_temps();
    // Every local starts a round as unit: only those this round may have
    // assigned before the call hold anything (a view argument that got
    // here holds its frame's record or no record at all).
    const std::vector<bool> assigned = assigned_before(block_, statement_k_);
    std::vector<bool> view_arg(f_.local_count(), false);
    for (std::size_t i = 0; i < n; ++i)
        if (s.arg(i).reads_local() && view_locals_.count(s.arg(i).local)) view_arg[s.arg(i).local] = true;
    if (release_) {
        for (LocalId l = 0; l < f_.local_count(); ++l) {
            if (number_[l] || never_record(l) || borrowed(l) || view_arg[l]) continue;
            if ((l == 0 || l > f_.param_count) && !assigned[l]) continue;
            note_release(l, statement_k_);
            release_word(words_[l]);
        }
    }
    for (std::size_t j = 0; j < views.size(); ++j) {
        const std::size_t i = views[j].param;
        auto made = param_views_.find(i);
        if (made == param_views_.end()) made = param_views_.emplace(i, cc_.newStack(view_record_bytes(), 8)).first;
        a::Label plain = cc_.newLabel(), next = cc_.newLabel();
        cc_.test(record[j], record[j]);
        cc_.jz(plain);
        x86::Gp from = word_reg(), to = word_reg(), bits = word_reg();
        cc_.lea(from, views[j].from);
        cc_.lea(to, made->second);
        for (std::uint32_t at = 0; at < view_record_bytes(); at += 8) {
            cc_.mov(bits, x86::qword_ptr(from, static_cast<std::int32_t>(at)));
            cc_.mov(x86::qword_ptr(to, static_cast<std::int32_t>(at)), bits);
        }
        // The same tag, this record's address.
        cc_.mov(bits, views[j].word);
        cc_.shr(bits, 48);
        cc_.shl(bits, 48);
        cc_.or_(bits, to);
        cc_.mov(words_[i + 1], bits);
        cc_.jmp(next);
        cc_.bind(plain);
        cc_.mov(words_[i + 1], views[j].word);
        cc_.bind(next);
    }
    init_locals(&assigned);
    for (std::size_t i = 0; i < n; ++i) {
        const LocalId p = i + 1;
        if (number_[p]) cc_.movapd(nums_[p], values[i].as<x86::Xmm>());
        else if (!borrowed(p)) cc_.mov(words_[p], values[i].as<x86::Gp>());
    }
    cc_.inc(depth_);
    cc_.jmp(tail_head_);
    next_statement();
    if (views.empty()) return true;
    cc_.bind(call);
    return false;
}

// Per local, whether a statement that may run before statement `k` of
// block `b` within one run of the function from its start assigns it:
// those of the blocks from which `b` is reached, and `b`'s own before `k`.
std::vector<bool> FnAsm::assigned_before(BlockId b, std::size_t k) const {
    const std::size_t nb = f_.blocks.size();
    std::vector<std::vector<BlockId>> preds(nb);
    for (BlockId from = 0; from < nb; ++from)
        for (BlockId t : successors(f_.blocks[from]))
            if (t < nb) preds[t].push_back(from);
    std::vector<bool> before(nb, false);
    std::vector<BlockId> work(preds[b].begin(), preds[b].end());
    while (!work.empty()) {
        const BlockId at = work.back();
        work.pop_back();
        if (before[at]) continue;
        before[at] = true;
        for (BlockId p : preds[at]) work.push_back(p);
    }
    std::vector<bool> assigned(f_.local_count(), false);
    for (BlockId at = 0; at < nb; ++at) {
        const std::size_t end = before[at] ? f_.blocks[at].statements.size() : at == b ? k : 0;
        for (std::size_t j = 0; j < end; ++j)
            if (const std::optional<LocalId> d = assigned_local(at, j); d && *d < assigned.size()) assigned[*d] = true;
    }
    // A local the lowering's copy assigns in place of a skipped one is
    // among these through assigned_local; the skipped copy's own
    // destination stays unit.
    return assigned;
}

// Right before a call of a compiled function: the index its frame
// takes.
void FnAsm::set_callee_depth() {
    x86::Gp base = imm_word(reinterpret_cast<std::uint64_t>(&call_frames()));
    const std::int32_t step = depth_at_ + (tracked_ ? 1 : 0) + copied_levels();
    if (step == 0) {
        cc_.mov(x86::qword_ptr(base, kDepthAt), depth_);
        return;
    }
    x86::Gp next = word_reg();
    cc_.lea(next, x86::ptr(depth_, step));
    cc_.mov(x86::qword_ptr(base, kDepthAt), next);
}

// A call of a function whose code a later translation may put in its
// slot of the callee table: the address is read at the call.
void FnAsm::invoke_through_slot(a::InvokeNode** node, const void* slot, const a::FuncSignature& sig) {
    x86::Gp to = word_reg();
    cc_.mov(to, a::Imm(reinterpret_cast<std::uint64_t>(slot)));
    cc_.mov(to, x86::qword_ptr(to));
    cc_.invoke(node, to, sig);
}

// After a call: the locals whose words went to the callee are unit again;
// those it only read, here for the last time, are released first.
void FnAsm::unit_after_call(const std::vector<LocalId>& emptied, const std::vector<LocalId>& dropped) {
    for (LocalId l : emptied) set_unit(words_[l]);
    for (LocalId l : dropped) {
        release_word(words_[l]);
        set_unit(words_[l]);
    }
}

// This frame's name slot in the frames at `base`.
x86::Mem FnAsm::frame_name(const x86::Gp& base) const {
    return x86::qword_ptr(base, depth_, 3, kNamesAt + 8 * depth_at_);
}

}  // namespace tovu::jit::asmjit_impl
