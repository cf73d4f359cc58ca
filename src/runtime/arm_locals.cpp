/*
 * Finds the slots that matter only within match arms, by one walk over a function body that builds
 * two 64-bit sets. One set gathers what arms bind, the other what disqualifies a slot; the answer
 * is the first minus the second. The walk carries down a mask of the slots bound by the enclosing
 * arms, and a use of a slot missing from that mask rules it out. Doubtful cases are ruled out too,
 * which only means that the arm goes on saving and restoring the slot.
 */
#include "runtime/arm_locals.h"

namespace tovu::runtime {

namespace {

// Shifting by 64 or more is undefined, so slots outside 0..63 get an empty mask, which changes
// nothing when merged.
std::uint64_t slot_bit(std::int32_t s) { return s >= 0 && s < 64 ? std::uint64_t{1} << s : 0; }

// Walks a body with the slots bound by the arms around each place
// (`inside`), noting the slots some arm binds and those read or bound
// anywhere else.
struct ArmLocalWalk {
    std::uint64_t in_arms = 0;
    // Slots disqualified by a use elsewhere, by nested arms binding the same slot, or by being a
    // parameter or capture.
    std::uint64_t outside = 0;
    // Set by a node the walk does not look into; it voids the whole answer.
    bool closure = false;

    // Reads and binds count alike. If an arm binds slot 3 and its body reads it, inside holds the
    // value 8 and nothing happens; if slot 3 is also read after the match, inside lacks that bit
    // and the slot is ruled out for the whole function body.
    void use(std::int32_t s, std::uint64_t inside) {
        if (s >= 64) return;
        if (!(inside & slot_bit(s))) outside |= slot_bit(s);
    }
    void block(const lang::Block& b, std::uint64_t inside) {
        for (const lang::Stmt& st : b) stmt(st, inside);
    }
    void stmt(const lang::Stmt& st, std::uint64_t inside) {
        switch (st.kind()) {
            case lang::Stmt::Bind: {
                const auto& bs = std::get<lang::BindStmt>(st.node);
                expr(bs.value, inside);
                use(bs.slot, inside);
                return;
            }
            case lang::Stmt::Expr: expr(std::get<lang::ExprStmt>(st.node).expr, inside); return;
            case lang::Stmt::Return: expr(std::get<lang::ReturnStmt>(st.node).value, inside); return;
        }
    }
    void exprs(const std::vector<lang::Expr>& es, std::uint64_t inside) {
        for (const lang::Expr& e : es) expr(e, inside);
    }
    void expr(const lang::Expr& e, std::uint64_t inside) {
        switch (e.kind()) {
            case lang::Expr::Str:
            case lang::Expr::Number:
            case lang::Expr::Bool:
            case lang::Expr::Unit: return;
            case lang::Expr::Ident: use(e.known<lang::IdentExpr>().slot, inside); return;
            case lang::Expr::Path: use(e.known<lang::PathExpr>().slot, inside); return;
            case lang::Expr::Do: {
                const auto& d = e.known<lang::DoExpr>();
                // Slots the block writes count as used where the block stands, so one written
                // outside the arms that bind it is ruled out.
                for (const std::int32_t w : d.writes) use(w, inside);
                block(d.body, inside);
                return;
            }
            case lang::Expr::If: {
                const auto& f = e.known<lang::IfExpr>();
                expr(*f.cond, inside);
                block(f.then, inside);
                for (const auto& ei : f.elseifs) {
                    expr(ei.cond, inside);
                    block(ei.body, inside);
                }
                if (f.else_body) block(*f.else_body, inside);
                return;
            }
            case lang::Expr::For: {
                const auto& f = e.known<lang::ForExpr>();
                expr(*f.iter, inside);
                use(f.slot, inside);
                for (const std::int32_t w : f.writes) use(w, inside);
                block(f.body, inside);
                return;
            }
            case lang::Expr::While: {
                const auto& w = e.known<lang::WhileExpr>();
                expr(*w.cond, inside);
                block(w.body, inside);
                return;
            }
            case lang::Expr::Match: {
                const auto& m = e.known<lang::MatchExpr>();
                expr(*m.scrutinee, inside);
                for (const lang::MatchArm& arm : m.arms) {
                    std::uint64_t mine = 0;
                    // A slot the mask cannot hold makes the arm wide, and then the arm's other
                    // slots are ruled out with it.
                    bool wide = false;
                    for (const auto& [name, s] : arm.pattern_slots) {
                        mine |= slot_bit(s);
                        wide = wide || s < 0 || s >= 64;
                    }
                    for (const std::int32_t w : arm.writes) {
                        mine |= slot_bit(w);
                        wide = wide || w < 0 || w >= 64;
                    }
                    // An arm inside another that binds the same slot puts
                    // the outer arm's value back when it is done.
                    if (wide) outside |= mine;
                    // With outer slots 0b1100 and this arm binding 0b1010, slot 3 is in both and
                    // is ruled out.
                    outside |= mine & inside;
                    in_arms |= mine;
                    // The body may use the slots of the enclosing arms as well as its own.
                    expr(arm.body, inside | mine);
                }
                return;
            }
            case lang::Expr::Call: {
                const auto& c = e.known<lang::CallExpr>();
                expr(*c.callee, inside);
                exprs(c.args, inside);
                return;
            }
            case lang::Expr::MethodCall: {
                const auto& m = e.known<lang::MethodCallExpr>();
                expr(*m.receiver, inside);
                exprs(m.args, inside);
                return;
            }
            case lang::Expr::Range: {
                const auto& r = e.known<lang::RangeExpr>();
                expr(*r.start, inside);
                expr(*r.end, inside);
                return;
            }
            case lang::Expr::Ref: expr(*e.known<lang::RefExpr>().inner, inside); return;
            case lang::Expr::Await: expr(*e.known<lang::AwaitExpr>().inner, inside); return;
            case lang::Expr::BinOp: {
                const auto& b = e.known<lang::BinOpExpr>();
                expr(*b.left, inside);
                expr(*b.right, inside);
                return;
            }
            case lang::Expr::Array: exprs(e.known<lang::ArrayExpr>().elems, inside); return;
            case lang::Expr::Index: {
                const auto& ix = e.known<lang::IndexExpr>();
                expr(*ix.target, inside);
                expr(*ix.index, inside);
                return;
            }
            case lang::Expr::Closure:
            // The contents need no walk, as the result is 0 in any case.
            case lang::Expr::Asm: closure = true; return;
        }
        // Kinds the switch does not return from end here, so a new expression kind gives an empty
        // answer until it is handled, not a wrong one.
        closure = true;
    }
};

}  // namespace

std::uint64_t arm_local_slots(const lang::Block& body, const lang::FrameLayout& layout) {
    ArmLocalWalk walk;
    // Parameters and captures hold values before any arm runs, so they start out disqualified.
    for (const std::int32_t p : layout.param_slots) walk.outside |= slot_bit(p);
    for (const auto& cap : layout.captures) walk.outside |= slot_bit(cap.second);
    walk.block(body, 0);
    if (walk.closure) return 0;
    return walk.in_arms & ~walk.outside;
}

}  // namespace tovu::runtime
