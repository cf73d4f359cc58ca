// `len(xs)` whose one reader is the comparison right after it with a
// number (`j < len(bucket)`): the comparison counts the list's items (or
// an all-ASCII text's bytes) itself while the name means the built-in and
// compares the count as a double, so no word is made for it, stored or
// released. Anything else (the name rebound, no list and no such text)
// calls `len` by name, then compares its answer as a number compared with
// a word is compared (number_against_word) and lets it go.
// The other side may be a word too (`len(w) != s.size`, `len(w) !=
// len(p)`, a helper's first test that mostly answers): the count is then
// compared with it as a number with a word, and the answer of a `len` by
// name as two words are. One statement may lie between the count and its
// comparison where it only reads: a member read (`s.size`) or another
// `len`, which changes no local but its own, so counting at the
// comparison counts the same value.
#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

void FnAsm::find_compared_lengths() {
    compared_lengths_.clear();
    compared_length_pairs_.clear();
    const JitRuntime& rt = in_.runtime;
    if (!rt.inline_builtin || !rt.live_epoch || !rt.list_layout.known || !rt.binop) return;
    const LocalId n = f_.local_count();
    const LocalCounts counts = local_counts();
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const MirBlock& blk = f_.blocks[b];
        const BlockStatements here = block_statements(b);
        // Adjacent pairs first, so that of `a = len(p)` `b = len(w)` `a != b`
        // the count next to its comparison is the one counted there.
        for (std::size_t gap = 1; gap <= 2; ++gap)
        for (std::size_t k = 0; k + gap < blk.statements.size(); ++k) {
            const MirStatement& call = blk.statements[k];
            const MirStatement& op = blk.statements[k + gap];
            if (call.kind != MirStatementKind::Call || call.callee().tag != MirConstant::FnRef ||
                call.arg_count() != 1 || !here.emitted(k) || !here.compares(k + gap) || number_items_.count({b, k}) ||
                compared_lengths_.count({b, k + gap}))
                continue;
            if (gap == 2 && !reads_only_between(blk.statements[k + 1], call)) continue;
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
            const MirOperand& other = left ? r : l;
            if (left == right ||
                !(operand_number(other) || (other.reads_local() && other.local < n && !split_of(other.local))))
                continue;
            compared_lengths_[{b, k + gap}] = {k, guard};
            number_items_.insert({b, k});
            // Never written, so never released (find_number_items).
            plain_[t] = true;
            // `u = len(ys)` `t = len(xs)` `u != t`: both counted here.
            if (gap != 1 || k == 0 || !other.reads_local()) continue;
            const MirStatement& first = blk.statements[k - 1];
            const LocalId u = other.local;
            if (first.kind != MirStatementKind::Call || first.dest != u || first.callee().tag != MirConstant::FnRef ||
                first.callee().constant.text != name || first.arg_count() != 1 || !here.emitted(k - 1) ||
                number_items_.count({b, k - 1}))
                continue;
            const MirOperand& ys = first.arg(0);
            if (!ys.reads_local() || ys.local >= n || number_[ys.local] || split_of(ys.local) || ys.local == t ||
                list.local == u || u <= f_.param_count || counts.defs[u] != 1 || counts.reads[u] != 1 ||
                number_[u] || alias_[u] || aliased_[u] || split_of(u))
                continue;
            compared_length_pairs_[{b, k + gap}] = k - 1;
            number_items_.insert({b, k - 1});
            plain_[u] = true;
        }
    }
}

// Whether `mid`, between the count `call` and its comparison, only reads:
// a member read by a dotted name (no function of the program's) or another
// `len`, of a local other than the counted one, whose answer is neither
// the counted local nor the count (nor an alias), and which reads no count.
bool FnAsm::reads_only_between(const MirStatement& mid, const MirStatement& call) const {
    if (mid.kind != MirStatementKind::Call || mid.callee().tag != MirConstant::FnRef || mid.arg_count() != 1 ||
        !mid.arg(0).reads_local() || mid.arg(0).tag != MirOperand::kCopy)
        return false;
    const std::string& name = mid.callee().constant.text;
    const std::size_t dot = name.find('.');
    const bool member = dot != std::string::npos && dot > 0 && dot + 1 < name.size() && !name.starts_with("__tovu_");
    if (code_.callees.index.count(name) || !(member || name == call.callee().constant.text)) return false;
    const LocalId list = call.arg(0).local, d = mid.dest;
    // (Nor the counted local itself: its last reading there may move it.)
    return d != list && d != call.dest && mid.arg(0).local != call.dest && mid.arg(0).local != list &&
           d < f_.local_count() && !alias_[d] && !aliased_[d];
}

bool FnAsm::compared_length_binary(const MirStatement& s) {
    auto found = compared_lengths_.find({block_, statement_k_});
    if (found == compared_lengths_.end()) return false;
    const MirStatement& call = f_.blocks[block_].statements[found->second.first];
    const LocalId t = call.dest;
    const MirOperand& l = s.operands[0];
    const MirOperand& r = s.operands[1];
    const bool count_left = l.reads_local() && l.local == t;
    const MirOperand& other = count_left ? r : l;
    if (auto pair = compared_length_pairs_.find({block_, statement_k_}); pair != compared_length_pairs_.end())
        return compared_length_pair(s, call, f_.blocks[block_].statements[pair->second], count_left,
                                    found->second.second);
    const bool other_number = operand_number(other);
    x86::Xmm dn = other_number ? double_of(other) : x86::Xmm();
    x86::Gp other_word = other_number ? x86::Gp() : words_[other.local];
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
        if (other_number) {
            answer_compare(jumps, s.op, count_left ? x : dn, count_left ? dn : x, result, done);
        } else {
            compare_number_with_word(jumps, s.op, x, other_word, count_left, result, done);
            cc_.jmp(done);
        }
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
        if (other_number) {
            a::Label compared = cc_.newLabel();
            compare_number_with_word(jumps, s.op, dn, got, !count_left, result, compared);
            release_word(got);
            cc_.bind(compared);
        } else {
            // A count and the word are both words here: compared as any
            // two are, the count let go after.
            x86::Gp answer = word_reg();
            words_binary(s, count_left ? got : other_word, count_left ? other_word : got, answer, jumps);
            cc_.mov(result, answer);
            release_word(got);
        }
    }
    cc_.bind(done);
    answer_word(jumps, s.dest, result);
    return true;
}

// Both sides counts (`len(w) != len(p)`, `first` the left one's call when
// the count of `call` is on the right): both counted here and compared
// as doubles; anything else calls `len` by name for both, in their order,
// and compares the two answers as any two words are.
bool FnAsm::compared_length_pair(const MirStatement& s, const MirStatement& call, const MirStatement& first,
                                 bool count_left, const std::uint64_t* guard) {
    x86::Gp list = words_[call.arg(0).local];
    x86::Gp first_list = words_[first.arg(0).local];
    x86::Gp result = word_reg();
    const bool jumps = answer_jumps();
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    {
        guard_test(guard, slow);
        x86::Gp count = word_reg(), first_count = word_reg();
        value_length(first_list, first_count, slow);
        value_length(list, count, slow);
        x86::Xmm x = double_reg(), fx = double_reg();
        cc_.xorpd(x, x);
        cc_.cvtsi2sd(x, count);
        cc_.xorpd(fx, fx);
        cc_.cvtsi2sd(fx, first_count);
        answer_compare(jumps, s.op, count_left ? x : fx, count_left ? fx : x, result, done);
    }
    cc_.bind(slow);
    {
        x86::Gp first_got = word_reg(), got = word_reg();
        const std::size_t before = temps_.size();
        named_call_into(first, first.callee().constant.text, first_got);
        named_call_into(call, call.callee().constant.text, got);
        for (std::size_t i = before; i < temps_.size(); ++i) {
            if (temps_[i].second) release_box(temps_[i].first);
            else release_word(temps_[i].first);
        }
        temps_.resize(before);
        x86::Gp answer = word_reg();
        words_binary(s, count_left ? got : first_got, count_left ? first_got : got, answer, jumps);
        cc_.mov(result, answer);
        release_word(got);
        release_word(first_got);
    }
    cc_.bind(done);
    answer_word(jumps, s.dest, result);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
