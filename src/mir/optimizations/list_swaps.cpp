// Two items of a list swapped the way a program without a swap writes it:
//
//     bind a = ps[j - 1]
//     bind ps = list_set(ps, j - 1, ps[j])
//     bind ps = list_set(ps, j, a)
//
// Lowered, that copies the first item out, reads the second, stores it
// over the first and the copy over the second: a record per item made and
// dropped, and every holder count touched, on each step of an insertion
// sort. Where those statements stand together, each of their temporaries
// read by them alone, the indexes the sets give the ones the reads gave
// and list_set can mean only its built-in, they become one call of the
// runtime's, which swaps the two items where they lie when the list is
// only the name's. A helper that swaps and returns the list,
//
//     fn swap(xs, i, j) {
//         bind t = xs[i]
//         bind xs = list_set(xs, i, xs[j])
//         list_set(xs, j, t)
//     }
//
// ends in the second set's value returned instead of bound back: the swap
// is bound back to the list and the list returned, which nothing can tell
// apart, as the list's local is read no more once the function returns.
#include <optional>
#include <string>
#include <vector>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

bool sets_list_item(const MirStatement& s) {
    return s.kind == MirStatementKind::Call && s.callee().tag == MirConstant::FnRef &&
           s.callee().constant.text == "list_set" && s.arg_count() == 3;
}

bool copies_local(const MirOperand& o, LocalId l) { return o.reads_local() && o.local == l; }

bool number_constant(const MirOperand& o) { return o.tag == MirConstant::Int || o.tag == MirConstant::Float; }

// The statements k.. of a block read as the swap.
class SwapShape {
public:
    SwapShape(const std::vector<MirStatement>& st, std::size_t k, const std::vector<std::size_t>& reads,
              bool returns)
        : st_(st), k_(k), reads_(reads), returns_(returns) {}

    // The index of the last statement of the swap, or none.
    std::optional<std::size_t> match() {
        std::size_t p = k_;
        Read first, second;
        if (!item_read(p, first)) return std::nullopt;
        list_ = st_[k_].operands[0].local;
        skip_indexes(p);
        const std::size_t worked_from = recomputed_.size();
        if (!item_read(p, second) || !copies_local(st_[second.at].operands[0], list_)) return std::nullopt;
        // The second place worked out between the reads (`xs[i + 1]`):
        // the swap works it out itself, after the first read, as here.
        std::optional<std::size_t> second_made;
        const MirOperand& second_index = index_of(second);
        for (std::size_t t = 0; t < worked_from; ++t)
            if (copies_local(second_index, recomputed_[t])) {
                second_made = definition(recomputed_[t], second.at);
                made_ = recomputed_[t];
                recomputed_.erase(recomputed_.begin() + static_cast<std::ptrdiff_t>(t));
                break;
            }
        skip_indexes(p);
        Set one, two;
        if (!list_set(p, one)) return std::nullopt;
        skip_indexes(p);
        if (!list_set(p, two, returns_)) return std::nullopt;
        end_ = p - 1;
        // Each set stores the other item at the place it came from.
        const bool straight = one.value == second.holder && two.value == first.holder;
        const bool crossed = one.value == first.holder && two.value == second.holder;
        if (!straight && !crossed) return std::nullopt;
        const Set& at_first = straight ? one : two;
        const Set& at_second = straight ? two : one;
        if (!same_index(index_of(first), at_first.index, k_) ||
            !same_index(second_index, at_second.index, second_made ? second.at : k_))
            return std::nullopt;
        // Every local the swap drops is read by it alone, none is the list
        // or an index, and the indexes and the list stay as they are.
        std::vector<LocalId> dropped = {first.holder, second.holder, one.result, two.result};
        if (first.temp != first.holder) dropped.push_back(first.temp);
        if (second.temp != second.holder) dropped.push_back(second.temp);
        for (LocalId t : recomputed_) {
            if (!copies_local(one.index, t) && !copies_local(two.index, t)) return std::nullopt;
            dropped.push_back(t);
        }
        for (LocalId t : dropped) {
            if (t == 0 || t == list_ || t >= reads_.size() || reads_[t] != 1) return std::nullopt;
            if (reads_index(index_of(first), t) || reads_index(index_of(second), t)) return std::nullopt;
        }
        auto steady = [&](const MirOperand& at) {
            return number_constant(at) || (at.reads_local() && at.local != list_ && !assigned_in(at.local, k_));
        };
        if (!steady(index_of(first))) return std::nullopt;
        first_at_ = index_of(first);
        if (second_made) {
            // A sum or difference of places that stay as they are.
            const MirStatement& sum = st_[*second_made];
            if (sum.kind != MirStatementKind::Binary || sum.operands.size() != 2 ||
                (sum.bin_op() != MirBinOp::Add && sum.bin_op() != MirBinOp::Sub) || !steady(sum.operands[0]) ||
                !steady(sum.operands[1]) || made_ >= reads_.size() || reads_[made_] != 1)
                return std::nullopt;
            worked_ = {sum.operands[0], sum.operands[1], MirOperand::number(static_cast<double>(sum.op))};
        } else {
            if (!steady(second_index)) return std::nullopt;
            worked_ = {second_index};
        }
        return end_;
    }

    LocalId list() const { return list_; }
    // Whether the second set's value is returned (the block's last
    // statement copies it into a local other than the list's).
    bool returned() const { return returned_; }
    const MirOperand& first_index() const { return first_at_; }
    // The second place, or the two operands and the operator that work
    // it out.
    const std::vector<MirOperand>& second_index() const { return worked_; }

private:
    struct Read {
        std::size_t at = 0;  // the item read's statement
        LocalId temp = 0, holder = 0;
    };
    struct Set {
        LocalId result = 0, value = 0;
        MirOperand index;
    };

    const MirOperand& index_of(const Read& r) const { return st_[r.at].operands[1]; }

    static bool reads_index(const MirOperand& at, LocalId t) { return copies_local(at, t); }

    // `t = xs[i]` of a local list, maybe then `a = t`.
    bool item_read(std::size_t& p, Read& r) const {
        if (p >= st_.size()) return false;
        const MirStatement& s = st_[p];
        if (s.kind != MirStatementKind::IndexGet || s.operands.size() != 2 || !s.operands[0].reads_local() ||
            !(s.operands[1].reads_local() || number_constant(s.operands[1])))
            return false;
        r.at = p;
        r.temp = r.holder = s.dest;
        ++p;
        if (p < st_.size() && st_[p].kind == MirStatementKind::Use && st_[p].operands.size() == 1 &&
            copies_local(st_[p].operands[0], r.temp)) {
            r.holder = st_[p].dest;
            ++p;
        }
        return true;
    }

    // `r = list_set(xs, i, v)` of the list and a local, then `xs = r`; or,
    // when `may_return`, `y = r` as the last statement of a block that
    // returns.
    bool list_set(std::size_t& p, Set& set, bool may_return = false) {
        if (p + 1 >= st_.size()) return false;
        const MirStatement& s = st_[p];
        const MirStatement& back = st_[p + 1];
        if (!sets_list_item(s) || !copies_local(s.arg(0), list_) || !s.arg(2).reads_local()) return false;
        if (back.kind != MirStatementKind::Use || back.operands.size() != 1 || !copies_local(back.operands[0], s.dest))
            return false;
        if (back.dest != list_) {
            if (!may_return || p + 2 != st_.size() || back.dest == s.dest) return false;
            returned_ = true;
        }
        set.result = s.dest;
        set.value = s.arg(2).local;
        set.index = s.arg(1);
        p += 2;
        return true;
    }

    // Index arithmetic between the reads and sets (`j - 1` worked out
    // again for the set): an operator whose temporary a set alone reads.
    void skip_indexes(std::size_t& p) {
        while (p < st_.size() && st_[p].kind == MirStatementKind::Binary && st_[p].operands.size() == 2 &&
               st_[p].dest != 0) {
            recomputed_.push_back(st_[p].dest);
            ++p;
        }
    }

    // The statement before `before` in the block that last assigns `l`.
    std::optional<std::size_t> definition(LocalId l, std::size_t before) const {
        for (std::size_t q = before; q-- > 0;)
            if (is_assign(st_[q].kind) && st_[q].dest == l) return q;
        return std::nullopt;
    }

    // Whether a statement from `from` to the swap's end assigns `l`.
    bool assigned_in(LocalId l, std::size_t from) const {
        for (std::size_t q = from; q <= end_; ++q)
            if (is_assign(st_[q].kind) && st_[q].dest == l) return true;
        return false;
    }

    // Whether the set's index `set` is the read's index `read`: the very
    // operand, or the same operator of the same operands worked out again
    // within the swap (none of them assigned from the read's working out
    // on). Working it out again cannot fail where the first did not.
    bool same_index(const MirOperand& read, const MirOperand& set, std::size_t read_at) const {
        if (read == set) return true;
        if (!read.reads_local() || !set.reads_local()) return false;
        const std::optional<std::size_t> again = definition(set.local, end_ + 1);
        const std::optional<std::size_t> once = definition(read.local, read_at);
        if (!again || !once || *again < k_ || *again == *once) return false;
        const MirStatement& a = st_[*once];
        const MirStatement& b = st_[*again];
        if (a.kind != MirStatementKind::Binary || b.kind != MirStatementKind::Binary || a.op != b.op ||
            a.operands.size() != 2 || !(a.operands == b.operands))
            return false;
        for (const MirOperand& o : a.operands)
            if (o.reads_local() && (o.local == list_ || assigned_in(o.local, *once))) return false;
        return true;
    }

    const std::vector<MirStatement>& st_;
    const std::size_t k_;
    const std::vector<std::size_t>& reads_;
    const bool returns_;
    bool returned_ = false;
    LocalId list_ = 0;
    std::size_t end_ = 0;
    std::vector<LocalId> recomputed_;
    LocalId made_ = 0;
    MirOperand first_at_;
    std::vector<MirOperand> worked_;
};

}  // namespace

std::size_t mir_swap_list_items(std::vector<MirFunction>& functions, const std::set<std::string>& taken) {
    if (taken.count("list_set")) return 0;
    for (const MirFunction& f : functions)
        if (f.name == "list_set") return 0;
    // A script loaded while the program runs may give the name another
    // meaning.
    if (names_script_load(functions)) return 0;
    std::size_t made = 0;
    for (MirFunction& f : functions) {
        std::vector<std::size_t> reads;
        for (MirBlock& b : f.blocks) {
            std::vector<MirStatement>& st = b.statements;
            const bool returns = b.terminator && b.terminator->kind == MirTerminator::Return;
            for (std::size_t k = 0; k < st.size(); ++k) {
                if (st[k].kind != MirStatementKind::IndexGet) continue;
                if (reads.empty()) reads = local_read_counts(f);
                SwapShape shape(st, k, reads, returns);
                const std::optional<std::size_t> end = shape.match();
                if (!end) continue;
                // One call whose value the list's local takes, which may
                // hand the local's list over to it (see the JIT's calls).
                MirStatement swap = st[*end - 1];
                swap.operands = {MirOperand::fn_ref(std::string(kSwapItems)), MirOperand::copy(shape.list()),
                                 shape.first_index()};
                for (const MirOperand& o : shape.second_index()) swap.operands.push_back(o);
                swap.dest = shape.list();
                std::size_t kept_from = *end;
                if (shape.returned()) {
                    // `y = xs` returns the list swapped.
                    st[*end].operands[0] = MirOperand::copy(shape.list());
                    kept_from = *end - 1;
                }
                st[kept_from] = std::move(swap);
                st.erase(st.begin() + static_cast<std::ptrdiff_t>(k),
                         st.begin() + static_cast<std::ptrdiff_t>(kept_from));
                ++made;
            }
        }
    }
    return made;
}

}  // namespace tovu::mir
