/*
 * Marks items by a worklist walk over the syntax tree. Function items start unmarked and are
 * indexed by name; the globals' values and the two entry names seed the list, and bodies are then
 * taken off it until it is empty. The walkers for blocks and expressions hand each name they meet
 * to one lookup, the only place that marks and queues a function. Because it queues unmarked items
 * only, a body is scanned at most once, and recursive functions end the walk like others.
 */
#include "mir/reach.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace tovu::mir {

namespace {

// Keeps a reference to the program, and its map keys are views of function names, so the program
// must outlive the object unchanged. Serves a single run, which moves the flags out.
class Reach {
public:
    explicit Reach(const lang::Program& items) : items_(items), keep_(items.size(), true) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (const auto* f = std::get_if<lang::FnItem>(&items[i].node)) {
                keep_[i] = false;
                fns_.emplace(f->name, i);
            }
    }

    std::vector<bool> run() {
        // The constructor has already indexed every function, so a global may name one that stands
        // later in the program. Bodies only queue up here.
        for (const lang::Item& it : items_)
            if (const auto* b = std::get_if<lang::BindItem>(&it.node)) expr(b->value);
        name("main");
        name("__main__");
        while (!work_.empty()) {
            // The index is copied and popped before the scan, since scanning the body may push
            // onto the same vector.
            const std::size_t i = work_.back();
            work_.pop_back();
            block(std::get<lang::FnItem>(items_[i].node).body);
        }
        return std::move(keep_);
    }

private:
    // Every function item of the name (duplicates included).
    void name(std::string_view n) {
        // A name that no function bears, such as a local's, gives an empty range and changes
        // nothing.
        auto [lo, hi] = fns_.equal_range(n);
        for (auto it = lo; it != hi; ++it)
            if (!keep_[it->second]) {
                // Set before the body is scanned: a function that calls itself finds its flag up
                // and is not queued again.
                keep_[it->second] = true;
                work_.push_back(it->second);
            }
    }

    void block(const lang::Block& b) {
        for (const lang::Stmt& s : b) {
            switch (s.kind()) {
                case lang::Stmt::Bind: expr(std::get<lang::BindStmt>(s.node).value); break;
                case lang::Stmt::Expr: expr(std::get<lang::ExprStmt>(s.node).expr); break;
                case lang::Stmt::Return: expr(std::get<lang::ReturnStmt>(s.node).value); break;
            }
        }
    }

    void exprs(const std::vector<lang::Expr>& es) {
        for (const auto& e : es) expr(e);
    }

    void expr(const lang::Expr& e) {
        switch (e.kind()) {
            // The whole text must equal a function's name: "step" marks step, "step 2" does not.
            case lang::Expr::Str: name(e.known<lang::StrExpr>().value); break;
            case lang::Expr::Ident: name(e.known<lang::IdentExpr>().name); break;
            case lang::Expr::Do: block(e.known<lang::DoExpr>().body); break;
            case lang::Expr::If: {
                const auto& f = e.known<lang::IfExpr>();
                expr(*f.cond);
                block(f.then);
                for (const auto& ei : f.elseifs) {
                    expr(ei.cond);
                    block(ei.body);
                }
                if (f.else_body) block(*f.else_body);
                break;
            }
            case lang::Expr::For: {
                const auto& f = e.known<lang::ForExpr>();
                expr(*f.iter);
                block(f.body);
                break;
            }
            case lang::Expr::While: {
                const auto& w = e.known<lang::WhileExpr>();
                expr(*w.cond);
                block(w.body);
                break;
            }
            case lang::Expr::Match: {
                const auto& m = e.known<lang::MatchExpr>();
                expr(*m.scrutinee);
                for (const auto& arm : m.arms) expr(arm.body);
                break;
            }
            case lang::Expr::Call: {
                const auto& c = e.known<lang::CallExpr>();
                expr(*c.callee);
                exprs(c.args);
                break;
            }
            case lang::Expr::MethodCall: {
                const auto& m = e.known<lang::MethodCallExpr>();
                expr(*m.receiver);
                // The receiver's type plays no part: x.size() marks every function named size.
                name(m.method);
                exprs(m.args);
                break;
            }
            case lang::Expr::Path: {
                const auto& p = e.known<lang::PathExpr>();
                std::string joined;
                // For a::b::c this looks up a, b and c singly, then the full "a::b::c"; the
                // partial "a::b" is not tried.
                for (std::size_t i = 0; i < p.segments.size(); ++i) {
                    name(p.segments[i]);
                    if (i) joined += "::";
                    joined += p.segments[i];
                }
                // The lookup stores no view of its argument, so a local string will do.
                name(joined);
                break;
            }
            case lang::Expr::Range:
                expr(*e.known<lang::RangeExpr>().start);
                expr(*e.known<lang::RangeExpr>().end);
                break;
            case lang::Expr::Ref: expr(*e.known<lang::RefExpr>().inner); break;
            case lang::Expr::Await: expr(*e.known<lang::AwaitExpr>().inner); break;
            case lang::Expr::BinOp:
                expr(*e.known<lang::BinOpExpr>().left);
                expr(*e.known<lang::BinOpExpr>().right);
                break;
            case lang::Expr::Array: exprs(e.known<lang::ArrayExpr>().elems); break;
            case lang::Expr::Index:
                expr(*e.known<lang::IndexExpr>().target);
                expr(*e.known<lang::IndexExpr>().index);
                break;
            case lang::Expr::Closure: expr(*e.known<lang::ClosureExpr>().body); break;
            case lang::Expr::Number:
            case lang::Expr::Bool:
            case lang::Expr::Unit:
            case lang::Expr::Asm: break;
        }
    }

    const lang::Program& items_;
    std::vector<bool> keep_;
    // A multimap, since several items may share a name and all of them are kept.
    std::unordered_multimap<std::string_view, std::size_t> fns_;
    // Positions in items_ of functions marked but not yet scanned.
    std::vector<std::size_t> work_;
};

}  // namespace

std::vector<bool> reached_items(const lang::Program& items) { return Reach(items).run(); }

}  // namespace tovu::mir
