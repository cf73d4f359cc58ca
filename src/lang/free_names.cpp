/*
 * Walks a syntax tree and hands each name that is not in the `bound` set to a callback. The two
 * walkers call each other, one for blocks and one for expressions, and `bound` grows only by
 * copying, so a name added for a closure or a match arm is gone again once that part is done.
 * free_names collects the reported names in a set, while names_one_of merely compares them with a
 * short list.
 */
#include "lang/free_names.h"

#include <set>

namespace tovu::lang {

namespace {

// `out` is called with each free name, once or more.
template <class Out>
void free_names_expr(const Expr& e, const std::set<std::string>& bound, Out& out);

// A binding's own name is not added to `bound`, so later uses of it in the block are still
// reported. For a block that binds `a` to `b` and then uses `a`, both `b` and `a` come out.
template <class Out>
void free_names_block(const Block& b, const std::set<std::string>& bound, Out& out) {
    for (const Stmt& s : b) {
        switch (s.kind()) {
            case Stmt::Bind: free_names_expr(std::get<BindStmt>(s.node).value, bound, out); break;
            case Stmt::Expr: free_names_expr(std::get<ExprStmt>(s.node).expr, bound, out); break;
            case Stmt::Return: free_names_expr(std::get<ReturnStmt>(s.node).value, bound, out); break;
        }
    }
}

template <class Out>
void free_names_expr(const Expr& e, const std::set<std::string>& bound, Out& out) {
    // The one place where names are filtered and reported. The callback may get the same name many
    // times, so it has to cope with repeats.
    auto name = [&](const std::string& n) {
        if (!bound.count(n)) out(n);
    };
    switch (e.kind()) {
        case Expr::Ident: name(e.as<IdentExpr>().name); break;
        case Expr::Path:
            // Each segment is tested and reported separately: `a::b` gives `a` and `b`, not the
            // joined name.
            for (const auto& s : e.as<PathExpr>().segments) name(s);
            break;
        case Expr::Do: free_names_block(e.as<DoExpr>().body, bound, out); break;
        case Expr::If: {
            const auto& f = e.as<IfExpr>();
            free_names_expr(*f.cond, bound, out);
            free_names_block(f.then, bound, out);
            for (const auto& [cnd, b] : f.elseifs) {
                free_names_expr(cnd, bound, out);
                free_names_block(b, bound, out);
            }
            if (f.else_body) free_names_block(*f.else_body, bound, out);
            break;
        }
        // `bound` is passed to the body unchanged, so a name the loop itself introduces counts as
        // free when the body uses it.
        case Expr::For: {
            const auto& f = e.as<ForExpr>();
            free_names_expr(*f.iter, bound, out);
            free_names_block(f.body, bound, out);
            break;
        }
        case Expr::While: {
            const auto& w = e.as<WhileExpr>();
            free_names_expr(*w.cond, bound, out);
            free_names_block(w.body, bound, out);
            break;
        }
        case Expr::Match: {
            const auto& m = e.as<MatchExpr>();
            // The scrutinee is evaluated outside the arms, so it is walked with the outer set,
            // before any arm adds a name.
            free_names_expr(*m.scrutinee, bound, out);
            for (const auto& arm : m.arms) {
                // Only an arm that binds a name needs a set of its own.
                if (const auto* ip = std::get_if<IdentPat>(&arm.pattern.node); ip && !bound.count(ip->name)) {
                    // The copy confines the name to this arm; adding it to a shared set would hide
                    // the same name in the arms that follow. Patterns other than a plain name
                    // leave the set as it is.
                    std::set<std::string> inner = bound;
                    inner.insert(ip->name);
                    free_names_expr(arm.body, inner, out);
                } else {
                    free_names_expr(arm.body, bound, out);
                }
            }
            break;
        }
        case Expr::Call: {
            const auto& cl = e.as<CallExpr>();
            free_names_expr(*cl.callee, bound, out);
            for (const auto& a : cl.args) free_names_expr(a, bound, out);
            break;
        }
        case Expr::MethodCall: {
            const auto& m = e.as<MethodCallExpr>();
            // Only the receiver and the arguments are walked, so the method's name is not
            // reported.
            free_names_expr(*m.receiver, bound, out);
            for (const auto& a : m.args) free_names_expr(a, bound, out);
            break;
        }
        case Expr::Range:
            free_names_expr(*e.as<RangeExpr>().start, bound, out);
            free_names_expr(*e.as<RangeExpr>().end, bound, out);
            break;
        case Expr::BinOp:
            free_names_expr(*e.as<BinOpExpr>().left, bound, out);
            free_names_expr(*e.as<BinOpExpr>().right, bound, out);
            break;
        case Expr::Index:
            free_names_expr(*e.as<IndexExpr>().target, bound, out);
            free_names_expr(*e.as<IndexExpr>().index, bound, out);
            break;
        case Expr::Ref: free_names_expr(*e.as<RefExpr>().inner, bound, out); break;
        case Expr::Await: free_names_expr(*e.as<AwaitExpr>().inner, bound, out); break;
        case Expr::Array:
            for (const auto& x : e.as<ArrayExpr>().elems) free_names_expr(x, bound, out);
            break;
        case Expr::Closure: {
            const auto& cl = e.as<ClosureExpr>();
            // The inner parameters join the names already bound outside. Whatever stays free in
            // the nested closure is therefore also free in the enclosing body, which has to supply
            // it: with outer parameter `x` and inner parameter `y`, a use of `x + y + z` reports
            // just `z`.
            std::set<std::string> inner = bound;
            inner.insert(cl.params.begin(), cl.params.end());
            free_names_expr(*cl.body, inner, out);
            break;
        }
        // Other kinds report nothing. A new expression kind that holds names or sub-expressions
        // needs a case of its own above, or its names will be missing from the result.
        default: break;
    }
}

}  // namespace

std::vector<std::string> free_names(const Expr& body, const std::vector<std::string>& params) {
    std::set<std::string> out;
    auto keep = [&](const std::string& n) { out.insert(n); };
    free_names_expr(body, std::set<std::string>(params.begin(), params.end()), keep);
    // The set has already sorted the names and dropped repeats, so copying it out gives the
    // promised order.
    return {out.begin(), out.end()};
}

std::vector<std::string> free_names(const Block& body, const std::vector<std::string>& params) {
    std::set<std::string> out;
    auto keep = [&](const std::string& n) { out.insert(n); };
    free_names_block(body, std::set<std::string>(params.begin(), params.end()), keep);
    return {out.begin(), out.end()};
}

bool names_one_of(const Block& body, std::span<const std::string_view> names) {
    // `found` only ever turns from false to true. The walk carries on after a match, and an empty
    // `names` gives false.
    bool found = false;
    auto look = [&](const std::string& n) {
        for (std::string_view w : names) found = found || n == w;
    };
    // Starts with nothing bound, so a name is hidden only inside a closure or match arm that
    // introduces it.
    free_names_block(body, std::set<std::string>(), look);
    return found;
}

bool names_one_of(const Expr& body, std::span<const std::string_view> names) {
    bool found = false;
    auto look = [&](const std::string& n) {
        for (std::string_view w : names) found = found || n == w;
    };
    free_names_expr(body, std::set<std::string>(), look);
    return found;
}

}  // namespace tovu::lang
