#include "borrowck/checker.h"

#include <deque>
#include <set>
#include <tuple>

#include "mir/liveness.h"

namespace tovu::borrowck {

using namespace tovu::mir;

namespace {

enum class Init : std::uint8_t { Initialized = 0, Moved = 1, Uninitialized = 2 };

struct Loan {
    LocalId holder = 0;
    LocalId referent = 0;
    bool mutable_ = false;
    auto operator<=>(const Loan&) const = default;
};

struct FlowState {
    std::vector<Init> init;
    std::set<Loan> loans;

    bool operator==(const FlowState&) const = default;
};

bool moving_kind(MirType::Code c) {
    switch (c) {
        case MirType::Str:
        case MirType::Option:
        case MirType::Function:
        case MirType::Any:
        case MirType::Reserved10:
        case MirType::Unknown: return true;
        default: return false;
    }
}

class Checker {
public:
    explicit Checker(const MirFunction& f) : f_(f), n_(f.local_count()) {}

    std::vector<std::string> run() {
        if (f_.blocks.empty()) return {};
        for (BlockId b = 0; b < f_.blocks.size(); ++b)
            for (BlockId s : successors(f_.blocks[b]))
                if (s >= f_.blocks.size())
                    return {"internal error: block " + std::to_string(b) + " jumps to missing block " + std::to_string(s)};
        const MirLiveness live = mir_liveness(f_);

        FlowState start;
        start.init.assign(n_, Init::Uninitialized);
        for (LocalId l = 0; l <= f_.param_count && l < n_; ++l) start.init[l] = Init::Initialized;
        std::vector<std::optional<FlowState>> entry(f_.blocks.size());
        std::vector<bool> queued(f_.blocks.size(), false);
        std::deque<BlockId> queue{0};
        entry[0] = start;
        queued[0] = true;
        while (!queue.empty()) {
            const BlockId b = queue.front();
            queue.pop_front();
            queued[b] = false;
            if (!entry[b]) continue;
            FlowState st = *entry[b];
            const std::vector<LocalSet> sets = statement_liveness(f_, live, b);
            const MirBlock& blk = f_.blocks[b];
            for (std::size_t j = 0; j < blk.statements.size(); ++j) {
                statement(blk.statements[j], st);
                release_dead(st, sets[j + 1]);
            }
            if (blk.terminator && blk.terminator->kind == MirTerminator::Switch) use(blk.terminator->discr, st);
            release_dead(st, sets.back());
            for (BlockId s : successors(blk)) {
                bool changed = false;
                if (!entry[s]) {
                    entry[s] = st;
                    changed = true;
                } else {
                    changed = join(*entry[s], st);
                }
                if (changed && !queued[s]) {
                    queue.push_back(s);
                    queued[s] = true;
                }
            }
        }
        return std::move(errors_);
    }

private:
    bool in_range(LocalId l) const { return l < n_; }
    std::string name(LocalId l) const { return local_display_name(f_, l); }

    void report(std::string text) {
        if (reported_.insert(text).second) errors_.push_back(std::move(text));
    }

    static std::size_t shared_count(const FlowState& st, LocalId r) {
        std::set<LocalId> holders;
        for (const Loan& l : st.loans)
            if (l.referent == r && !l.mutable_) holders.insert(l.holder);
        return holders.size();
    }
    static bool mutably_borrowed(const FlowState& st, LocalId r) {
        for (const Loan& l : st.loans)
            if (l.referent == r && l.mutable_) return true;
        return false;
    }
    static bool borrowed(const FlowState& st, LocalId r) { return shared_count(st, r) > 0 || mutably_borrowed(st, r); }

    static void release_held_by(FlowState& st, LocalId holder) {
        std::erase_if(st.loans, [&](const Loan& l) { return l.holder == holder; });
    }
    static void release_of(FlowState& st, LocalId referent) {
        std::erase_if(st.loans, [&](const Loan& l) { return l.referent == referent; });
    }

    // A loan ends with the last use of the reference that holds it.
    static void release_dead(FlowState& st, const LocalSet& live) {
        std::erase_if(st.loans, [&](const Loan& l) { return !live.contains(l.holder); });
    }

    void use(const MirOperand& o, FlowState& st) {
        if (!o.reads_local()) return;
        const LocalId x = o.local;
        if (!in_range(x)) return;
        switch (st.init[x]) {
            case Init::Initialized: {
                if (o.tag != MirOperand::kMove) return;
                const MirLocalDecl* d = f_.decl(x);
                if (!d || !moving_kind(d->ty.code)) return;
                if (borrowed(st, x)) {
                    report("cannot move or drop variable while it is borrowed `" + name(x) + "`");
                    return;
                }
                st.init[x] = Init::Moved;
                release_of(st, x);
                return;
            }
            case Init::Moved: report("use of moved variable `" + name(x) + "`"); return;
            case Init::Uninitialized: {
                const MirLocalDecl* d = f_.decl(x);
                if (d && d->name) report("use of possibly uninitialized variable `" + name(x) + "`");
                return;
            }
        }
    }

    void assign(LocalId d, FlowState& st) {
        if (!in_range(d)) return;
        if (borrowed(st, d)) {
            report("cannot reassign variable while it is borrowed `" + name(d) + "`");
            return;
        }
        st.init[d] = Init::Initialized;
    }

    void mutation(const MirOperand& base, FlowState& st) {
        if (base.reads_local() && in_range(base.local) && borrowed(st, base.local))
            report("cannot mutate `" + name(base.local) + "` because it is borrowed");
    }

    void borrow(const MirStatement& s, FlowState& st, bool mut) {
        const LocalId r = s.local;
        const bool ok = in_range(r) && st.init[r] == Init::Initialized;
        if (!mut) {
            if (!ok) report("cannot borrow uninitialized or moved variable `" + name(r) + "`");
            if (in_range(r) && mutably_borrowed(st, r))
                report("cannot borrow `" + name(r) + "` as immutable because it is also borrowed as mutable");
        } else {
            if (!ok) report("cannot mutably borrow uninitialized or moved variable `" + name(r) + "`");
            if (const MirLocalDecl* d = f_.decl(r); d && !d->mutable_)
                report("cannot mutably borrow immutable variable `" + name(r) + "`");
            if (in_range(r) && borrowed(st, r))
                report("cannot borrow `" + name(r) + "` as mutable because it is already borrowed");
        }
        // The destination gives up what it held before taking the new loan.
        if (in_range(s.dest) && s.dest != r) release_held_by(st, s.dest);
        assign(s.dest, st);
        if (in_range(r) && in_range(s.dest)) st.loans.insert({s.dest, r, mut});
    }

    void statement(const MirStatement& s, FlowState& st) {
        switch (s.kind) {
            case MirStatementKind::Borrow: borrow(s, st, false); return;
            case MirStatementKind::BorrowMut: borrow(s, st, true); return;
            case MirStatementKind::FieldSet:
            case MirStatementKind::IndexSet:
            case MirStatementKind::VecStore:
                if (!s.operands.empty()) mutation(s.operands[0], st);
                for (const auto& o : s.operands) use(o, st);
                return;
            case MirStatementKind::StorageLive:
                if (in_range(s.local) && !borrowed(st, s.local)) st.init[s.local] = Init::Initialized;
                return;
            case MirStatementKind::StorageDead:
                if (in_range(s.local) && !borrowed(st, s.local)) {
                    st.init[s.local] = Init::Uninitialized;
                    release_held_by(st, s.local);
                }
                return;
            case MirStatementKind::Drop:
                if (!in_range(s.local) || st.init[s.local] != Init::Initialized) return;
                if (borrowed(st, s.local)) {
                    report("cannot move or drop variable while it is borrowed `" + name(s.local) + "` (lifetime error)");
                    return;
                }
                st.init[s.local] = Init::Moved;
                release_held_by(st, s.local);
                return;
            default: break;
        }
        // The assign kinds: read the operands, then the destination takes
        // its new value (and a copy of a reference holds the same loan).
        for (const auto& o : s.operands) use(o, st);
        std::vector<Loan> aliased;
        if (s.kind == MirStatementKind::Use && s.operands.size() == 1 && s.operands[0].reads_local())
            for (const Loan& l : st.loans)
                if (l.holder == s.operands[0].local) aliased.push_back({s.dest, l.referent, l.mutable_});
        const bool reassigned_borrowed = in_range(s.dest) && borrowed(st, s.dest);
        if (!reassigned_borrowed && in_range(s.dest)) release_held_by(st, s.dest);
        assign(s.dest, st);
        if (!reassigned_borrowed)
            for (const Loan& l : aliased) st.loans.insert(l);
    }

    // Joins `w` into `e`; true when `e` changed.
    static bool join(FlowState& e, const FlowState& w) {
        FlowState before = e;
        for (std::size_t i = 0; i < e.init.size() && i < w.init.size(); ++i) {
            if (e.init[i] == Init::Moved || w.init[i] == Init::Moved) e.init[i] = Init::Moved;
            else if (e.init[i] == Init::Initialized && w.init[i] == Init::Initialized) e.init[i] = Init::Initialized;
            else e.init[i] = Init::Uninitialized;
        }
        e.loans.insert(w.loans.begin(), w.loans.end());
        return !(e == before);
    }

    const MirFunction& f_;
    const std::size_t n_;
    std::vector<std::string> errors_;
    std::set<std::string> reported_;
};

}  // namespace

std::string local_display_name(const MirFunction& f, LocalId l) {
    if (const MirLocalDecl* d = f.decl(l); d && d->name) return *d->name;
    return "_" + std::to_string(l);
}

std::vector<std::string> borrow_check(const MirFunction& f) { return Checker(f).run(); }

}  // namespace tovu::borrowck
