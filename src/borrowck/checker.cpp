/*
 * Walks one MIR function's control flow graph forward with a work queue until the state at the
 * start of each reachable block stops changing. A block's state is copied, taken through its
 * statements, then joined into the entry state of its successors; a successor whose entry changed
 * goes back on the queue. After each statement, liveness decides which borrows end. The message
 * list and the reference map are not part of that state: they belong to the Checker and build up
 * over the whole run, so one Checker serves one run.
 */
#include "borrowck/checker.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "mir/liveness.h"

namespace tovu::borrowck {

namespace {

// The join moves a local only in the direction Uninitialized, Initialized, Moved. That one-way
// order is part of what makes the work queue run dry.
enum class Init : std::uint8_t { Initialized = 0, Moved = 1, Uninitialized = 2 };

// The count and the flag can both be set, because a conflicting borrow is reported and still
// recorded.
struct BorrowRecord {
    std::uint64_t shared = 0;
    bool mutable_ = false;
    bool borrowed() const { return shared > 0 || mutable_; }
    void clear() { *this = {}; }
    bool operator==(const BorrowRecord&) const = default;
};

// Both vectors are indexed by local id and hold one entry per local of the function.
struct FlowState {
    std::vector<Init> init;
    std::vector<BorrowRecord> records;
};

// A loop that takes a new shared borrow on every pass while an older
// reference to the same local stays live would raise the count by one each
// time round and never settle; counts stop rising here instead. Only
// "above 0" is ever read, and no real function comes near this many
// borrows of one local alive at once.
constexpr std::uint64_t kSharedCountCap = 4096;

// Types whose value leaves the source when moved. For the other types a move operand reads like a
// copy and the local stays Initialized.
bool moving_kind(mir::MirType::Code c) {
    switch (c) {
        case mir::MirType::Str:
        case mir::MirType::Option:
        case mir::MirType::Function:
        case mir::MirType::Any:
        case mir::MirType::Reserved10:
        case mir::MirType::Unknown: return true;
        default: return false;
    }
}

// Helpers take the FlowState by reference and change it in place, so operands and statements must
// be visited in execution order. Local ids from the MIR are not trusted to be below n_; most
// helpers test in_range before indexing, while mark_moved relies on its caller for that.
class Checker {
public:
    explicit Checker(const mir::MirFunction& f) : f_(f), n_(f.local_count()) {}

    std::vector<std::string> run() {
        if (f_.blocks.empty()) return {};
        // Block ids index the entry and queued vectors below, so jump targets are checked before
        // liveness or the walk uses them.
        for (mir::BlockId b = 0; b < f_.blocks.size(); ++b)
            for (mir::BlockId s : mir::successors(f_.blocks[b]))
                if (s >= f_.blocks.size())
                    return {"internal error: block " + std::to_string(b) + " jumps to missing block " + std::to_string(s)};
        const mir::MirLiveness live = mir::mir_liveness(f_);

        FlowState start;
        start.init.assign(n_, Init::Uninitialized);
        start.records.assign(n_, BorrowRecord{});
        // Locals 0 up to and including param_count hold a value on entry. With param_count 2 and
        // five locals, 0, 1 and 2 start Initialized while 3 and 4 start Uninitialized.
        for (mir::LocalId l = 0; l <= f_.param_count && l < n_; ++l) start.init[l] = Init::Initialized;
        std::vector<std::optional<FlowState>> entry(f_.blocks.size());
        std::vector<bool> queued(f_.blocks.size(), false);
        std::deque<mir::BlockId> queue{0};
        entry[0] = start;
        queued[0] = true;
        while (!queue.empty()) {
            const mir::BlockId b = queue.front();
            queue.pop_front();
            queued[b] = false;
            if (!entry[b]) continue;
            FlowState st = *entry[b];
            const std::vector<mir::LocalSet> sets = mir::statement_liveness(f_, live, b);
            const mir::MirBlock& blk = f_.blocks[b];
            for (std::size_t j = 0; j < blk.statements.size(); ++j) {
                // The statement must run before the release: it may create a borrow or a reference
                // that the live set after it, sets[j + 1], then keeps or ends.
                statement(blk.statements[j], st);
                release_dead_borrows(st, sets[j + 1]);
            }
            // The switch value is read before the state goes to the successors, so a move made
            // here is seen on each outgoing edge.
            if (blk.terminator && blk.terminator->kind == mir::MirTerminator::Switch)
                check_operand_use(blk.terminator->discr, st);
            // One more release at the end of the block; for a block without statements it is the
            // only one.
            release_dead_borrows(st, sets.back());
            for (mir::BlockId s : mir::successors(blk)) {
                bool changed = false;
                // The first arrival counts as a change whatever the state holds, which gets each
                // reachable block processed at least once. Blocks that no edge reaches have no
                // entry state and produce no messages.
                if (!entry[s]) {
                    entry[s] = st;
                    changed = true;
                } else {
                    changed = join(*entry[s], st);
                }
                // The flag keeps a block from standing in the queue twice; further changes before
                // its turn are simply joined into its entry.
                if (changed && !queued[s]) {
                    queue.push_back(s);
                    queued[s] = true;
                }
            }
        }
        return std::move(errors_);
    }

private:
    bool in_range(mir::LocalId l) const { return l < n_; }
    std::string name(mir::LocalId l) const { return local_display_name(f_, l); }
    // Every finding is kept: a block processed again reports again.
    void push_error(std::string text) { errors_.push_back(std::move(text)); }

    bool borrowed(const FlowState& st, mir::LocalId l) const { return in_range(l) && st.records[l].borrowed(); }

    // A dead reference gives up one unit of its referent's borrow at every
    // point where it is dead, unless a live reference holds the same local.
    void release_dead_borrows(FlowState& st, const mir::LocalSet& live) const {
        // Referents of live references are gathered first, so that a dead reference cannot end a
        // borrow a live one still needs. With 5 and 6 both referring to 3 and a count of 2,
        // nothing is released while 6 is live; once both are dead, the count falls to 0 in one
        // call.
        std::unordered_set<mir::LocalId> held;
        for (const auto& [k, r] : references_)
            if (live.contains(k)) held.insert(r);
        for (const auto& [k, r] : references_) {
            if (live.contains(k) || held.contains(r) || !in_range(r)) continue;
            BorrowRecord& rec = st.records[r];
            // The count is used up before the flag: a record with count 1 and the flag set needs
            // two releases to become free.
            if (rec.shared > 0) --rec.shared;
            else rec.mutable_ = false;
        }
    }

    void mark_moved(mir::LocalId x, FlowState& st) {
        // A borrowed local is reported but stays Initialized with its borrow intact, so later
        // reads of it do not add a use-after-move message.
        if (st.records[x].borrowed()) {
            push_error("cannot move or drop variable while it is borrowed `" + name(x) + "`");
            return;
        }
        st.init[x] = Init::Moved;
        st.records[x].clear();
    }

    // A move takes effect at once, so a Str local moved by two operands of the same statement is
    // reported at the second.
    void check_operand_use(const mir::MirOperand& o, FlowState& st, bool as_copy = false) {
        if (!o.reads_local()) return;
        const mir::LocalId x = o.local;
        if (!in_range(x)) return;
        switch (st.init[x]) {
            case Init::Initialized: {
                if (as_copy || o.tag != mir::MirOperand::kMove) return;
                const mir::MirLocalDecl* d = f_.decl(x);
                if (d && moving_kind(d->ty.code)) mark_moved(x, st);
                return;
            }
            case Init::Moved: push_error("use of moved variable `" + name(x) + "`"); return;
            // Only locals with a declared name are reported; unnamed ones pass silently.
            case Init::Uninitialized: {
                const mir::MirLocalDecl* d = f_.decl(x);
                if (d && d->name) push_error("use of possibly uninitialized variable `" + name(x) + "`");
                return;
            }
        }
    }

    // Assigning revives a moved or uninitialised local. If the local is borrowed, the assignment
    // is reported and its state stays as it was.
    void assign(mir::LocalId d, FlowState& st) {
        if (!in_range(d)) return;
        if (st.records[d].borrowed()) {
            push_error("cannot reassign variable while it is borrowed `" + name(d) + "`");
            return;
        }
        st.init[d] = Init::Initialized;
    }

    void check_mutation(const mir::MirOperand& base, const FlowState& st) {
        if (base.reads_local() && borrowed(st, base.local))
            push_error("cannot mutate `" + name(base.local) + "` because it is borrowed");
    }

    // After a complaint the borrow is still recorded for a local in range, so later conflicts with
    // it are found too.
    void shared_borrow(mir::LocalId r, FlowState& st) {
        if (!in_range(r) || st.init[r] != Init::Initialized)
            push_error("cannot borrow uninitialized or moved variable `" + name(r) + "`");
        if (!in_range(r)) return;
        BorrowRecord& rec = st.records[r];
        if (rec.mutable_) push_error("cannot borrow `" + name(r) + "` as immutable because it is also borrowed as mutable");
        // The cap bounds the climb of the count: at 4096 another borrow gives min(4097, 4096), the
        // state stops changing and the loop can settle.
        rec.shared = std::min(rec.shared + 1, kSharedCountCap);
    }

    // The checks are independent, so one statement can yield several messages. A local without a
    // declaration gets no complaint about mutability.
    void mutable_borrow(mir::LocalId r, FlowState& st) {
        if (!in_range(r) || st.init[r] != Init::Initialized)
            push_error("cannot mutably borrow uninitialized or moved variable `" + name(r) + "`");
        if (const mir::MirLocalDecl* d = f_.decl(r); d && !d->mutable_)
            push_error("cannot mutably borrow immutable variable `" + name(r) + "`");
        if (!in_range(r)) return;
        BorrowRecord& rec = st.records[r];
        if (rec.borrowed()) push_error("cannot borrow `" + name(r) + "` as mutable because it is already borrowed");
        rec.mutable_ = true;
    }

    void statement(const mir::MirStatement& s, FlowState& st) {
        switch (s.kind) {
            case mir::MirStatementKind::Borrow:
            case mir::MirStatementKind::BorrowMut:
                if (s.kind == mir::MirStatementKind::Borrow) shared_borrow(s.local, st);
                else mutable_borrow(s.local, st);
                // The link must exist before the release that follows this statement. After
                // borrowing 3 into 5, a live 5 keeps the borrow of 3; if 5 is never read again,
                // the borrow ends right there.
                references_[s.dest] = s.local;
                assign(s.dest, st);
                return;
            case mir::MirStatementKind::FieldSet:
            case mir::MirStatementKind::IndexSet:
            case mir::MirStatementKind::VecStore:
                // Operand 0 is the object written into. These statements have no destination to
                // assign, so they return before the common tail.
                if (!s.operands.empty()) check_mutation(s.operands[0], st);
                for (const auto& o : s.operands) check_operand_use(o, st);
                return;
            case mir::MirStatementKind::StorageLive:
                if (in_range(s.local) && !st.records[s.local].borrowed()) st.init[s.local] = Init::Initialized;
                return;
            case mir::MirStatementKind::StorageDead:
                if (in_range(s.local) && !st.records[s.local].borrowed()) {
                    // A named local read after this is reported as possibly uninitialized until it
                    // is assigned or its storage goes live again.
                    st.init[s.local] = Init::Uninitialized;
                    st.records[s.local].clear();
                }
                return;
            case mir::MirStatementKind::Drop:
                // Dropping a local that is already moved or was never initialised does nothing.
                // Otherwise a drop marks the local Moved whatever its type, unlike a move operand,
                // which depends on moving_kind.
                if (!in_range(s.local) || st.init[s.local] != Init::Initialized) return;
                if (st.records[s.local].borrowed()) {
                    push_error("cannot move or drop variable while it is borrowed `" + name(s.local) + "` (lifetime error)");
                    return;
                }
                st.init[s.local] = Init::Moved;
                st.records[s.local].clear();
                return;
            // Operands are not checked here, but the destination is still assigned below and loses
            // its reference link.
            case mir::MirStatementKind::InlineAsm: break;
            case mir::MirStatementKind::Ternary:
                // The condition is read as a copy whatever its operand says.
                for (std::size_t i = 0; i < s.operands.size(); ++i) check_operand_use(s.operands[i], st, i == 0);
                break;
            default:
                for (const auto& o : s.operands) check_operand_use(o, st);
                break;
        }
        // Only a plain one-operand Use can pass a reference on; after other statements that reach
        // this point the destination refers to nothing.
        if (s.kind == mir::MirStatementKind::Use && s.operands.size() == 1) {
            // A copy of a reference refers to what it refers to; a constant
            // refers to nothing; a copy of a plain local changes nothing.
            const mir::MirOperand& o = s.operands[0];
            if (!o.reads_local()) {
                references_.erase(s.dest);
            } else if (auto it = references_.find(o.local); it != references_.end()) {
                // The copy shares the existing borrow without raising the count; either reference,
                // while live, holds the referent.
                references_[s.dest] = it->second;
            }
        } else {
            references_.erase(s.dest);
        }
        // Assigned after the operands are read, so moving a Str local into itself goes Moved and
        // then back to Initialized.
        assign(s.dest, st);
    }

    // Joins `w` into `e`: moved on either path is moved, uninitialised on
    // both is uninitialised, anything else is initialised; borrows keep the
    // larger count and either flag. True when `e` changed.
    static bool join(FlowState& e, const FlowState& w) {
        // Nothing in a joined entry ever goes back: counts only rise, up to the cap, and flags
        // only turn on. Counts 1 and 3 join to 3, and a later arrival with 2 changes nothing, so
        // it does not queue the block again.
        bool changed = false;
        if (e.init.size() < w.init.size()) e.init.resize(w.init.size(), Init::Uninitialized);
        if (e.records.size() < w.records.size()) e.records.resize(w.records.size());
        for (std::size_t i = 0; i < w.init.size(); ++i) {
            const Init v = (e.init[i] == Init::Moved || w.init[i] == Init::Moved) ? Init::Moved
                           : (e.init[i] == Init::Uninitialized && w.init[i] == Init::Uninitialized)
                               ? Init::Uninitialized
                               : Init::Initialized;
            changed |= v != e.init[i];
            e.init[i] = v;
        }
        for (std::size_t i = 0; i < std::min(e.records.size(), w.records.size()); ++i) {
            const BorrowRecord v{std::max(e.records[i].shared, w.records[i].shared),
                                 e.records[i].mutable_ || w.records[i].mutable_};
            changed |= !(v == e.records[i]);
            e.records[i] = v;
        }
        return changed;
    }

    // Held by reference, so the function must outlive the Checker.
    const mir::MirFunction& f_;
    const std::size_t n_;
    std::vector<std::string> errors_;
    // Which local each reference local refers to, for the whole function:
    // never copied per block, merged at joins or cleared.
    std::unordered_map<mir::LocalId, mir::LocalId> references_;
};

}  // namespace

std::string local_display_name(const mir::MirFunction& f, mir::LocalId l) {
    if (const mir::MirLocalDecl* d = f.decl(l); d && d->name) return *d->name;
    return "_" + std::to_string(l);
}

std::vector<std::string> borrow_check(const mir::MirFunction& f) { return Checker(f).run(); }

}  // namespace tovu::borrowck
