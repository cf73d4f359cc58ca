// `len(xs)` whose one reader is the comparison right after it with a
// number (`j < len(bucket)`): the comparison counts the list's items (or
// an all-ASCII text's bytes) itself while the name means the built-in and
// compares the count as a double, so no word is made for it, stored or
// released. Anything else (the name rebound, no list and no such text)
// calls `len` by name, then compares its answer as a number compared with
// a word is compared (number_against_word) and lets it go.
#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

void FnAsm::find_compared_lengths() {
    compared_lengths_.clear();
    const JitRuntime& rt = in_.runtime;
    if (!rt.inline_builtin || !rt.live_epoch || !rt.list_layout.known || !rt.binop) return;
    const LocalId n = f_.local_count();
    const LocalCounts counts = local_counts();
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const MirBlock& blk = f_.blocks[b];
        const BlockStatements here = block_statements(b);
        for (std::size_t k = 0; k + 1 < blk.statements.size(); ++k) {
            const MirStatement& call = blk.statements[k];
            const MirStatement& op = blk.statements[k + 1];
            if (call.kind != MirStatementKind::Call || call.callee().tag != MirConstant::FnRef ||
                call.arg_count() != 1 || !here.emitted(k) || !here.compares(k + 1) || number_items_.count({b, k}))
                continue;
            const std::string& name = call.callee().constant.text;
            if (code_.callees.index.count(name)) continue;
            const std::uint64_t* guard = nullptr;
            if (rt.inline_builtin(name, &guard) != InlineBuiltin::Len || !guard) continue;
            const MirOperand& list = call.arg(0);
            const LocalId t = call.dest;
            if (!list.reads_local() || list.local >= n || number_[list.local] || split_of(list.local) ||
                t <= f_.param_count || t >= n ||
                counts.defs[t] != 1 || counts.reads[t] != 1 || number_[t] || alias_[t] || aliased_[t] || split_of(t))
                continue;
            if (op.kind != MirStatementKind::Binary || op.op < 5 || op.op > 10 || op.operands.size() != 2) continue;
            const MirOperand& l = op.operands[0];
            const MirOperand& r = op.operands[1];
            const bool left = l.reads_local() && l.local == t;
            const bool right = r.reads_local() && r.local == t;
            if (left == right || !operand_number(left ? r : l)) continue;
            compared_lengths_[{b, k + 1}] = {k, guard};
            number_items_.insert({b, k});
            // Never written, so never released (find_number_items).
            plain_[t] = true;
        }
    }
}

bool FnAsm::compared_length_binary(const MirStatement& s) {
    auto found = compared_lengths_.find({block_, statement_k_});
    if (found == compared_lengths_.end()) return false;
    const MirStatement& call = f_.blocks[block_].statements[found->second.first];
    const LocalId t = call.dest;
    const MirOperand& l = s.operands[0];
    const MirOperand& r = s.operands[1];
    const bool count_left = l.reads_local() && l.local == t;
    x86::Xmm dn = double_of(count_left ? r : l);
    x86::Gp list = words_[call.arg(0).local];
    x86::Gp result = word_reg();
    const bool jumps = answer_jumps();
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    {
        guard_test(found->second.second, slow);
        x86::Gp count = word_reg();
        value_length(list, count, slow);
        x86::Xmm x = double_reg();
        cc_.xorpd(x, x);
        cc_.cvtsi2sd(x, count);
        answer_compare(jumps, s.op, count_left ? x : dn, count_left ? dn : x, result, done);
    }
    cc_.bind(slow);
    {
        x86::Gp got = word_reg();
        const std::size_t before = temps_.size();
        named_call_into(call, call.callee().constant.text, got);
        for (std::size_t i = before; i < temps_.size(); ++i) {
            if (temps_[i].second) release_box(temps_[i].first);
            else release_word(temps_[i].first);
        }
        temps_.resize(before);
        a::Label compared = cc_.newLabel();
        compare_number_with_word(jumps, s.op, dn, got, !count_left, result, compared);
        release_word(got);
        cc_.bind(compared);
    }
    cc_.bind(done);
    answer_word(jumps, s.dest, result);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
