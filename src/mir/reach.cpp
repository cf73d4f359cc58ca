#include "mir/reach.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace tovu::mir {

using namespace tovu::lang;

namespace {

class Reach {
public:
    explicit Reach(const Program& items) : items_(items), keep_(items.size(), true) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (const auto* f = std::get_if<FnItem>(&items[i].node)) {
                keep_[i] = false;
                fns_.emplace(f->name, i);
            }
    }

    std::vector<bool> run() {
        for (const Item& it : items_)
            if (const auto* b = std::get_if<BindItem>(&it.node)) expr(b->value);
        name("main");
        name("__main__");
        while (!work_.empty()) {
            const std::size_t i = work_.back();
            work_.pop_back();
            block(std::get<FnItem>(items_[i].node).body);
        }
        return std::move(keep_);
    }

private:
    // Every function item of the name (duplicates included).
    void name(std::string_view n) {
        auto [lo, hi] = fns_.equal_range(n);
        for (auto it = lo; it != hi; ++it)
            if (!keep_[it->second]) {
                keep_[it->second] = true;
                work_.push_back(it->second);
            }
    }

    void block(const Block& b) {
        for (const Stmt& s : b) {
            switch (s.kind()) {
                case Stmt::Bind: expr(std::get<BindStmt>(s.node).value); break;
                case Stmt::Expr: expr(std::get<ExprStmt>(s.node).expr); break;
                case Stmt::Return: expr(std::get<ReturnStmt>(s.node).value); break;
            }
        }
    }

    void exprs(const std::vector<Expr>& es) {
        for (const auto& e : es) expr(e);
    }

    void expr(const Expr& e) {
        switch (e.kind()) {
            case Expr::Str: name(e.known<StrExpr>().value); break;
            case Expr::Ident: name(e.known<IdentExpr>().name); break;
            case Expr::Do: block(e.known<DoExpr>().body); break;
            case Expr::If: {
                const auto& f = e.known<IfExpr>();
                expr(*f.cond);
                block(f.then);
                for (const auto& ei : f.elseifs) {
                    expr(ei.cond);
                    block(ei.body);
                }
                if (f.else_body) block(*f.else_body);
                break;
            }
            case Expr::For: {
                const auto& f = e.known<ForExpr>();
                expr(*f.iter);
                block(f.body);
                break;
            }
            case Expr::While: {
                const auto& w = e.known<WhileExpr>();
                expr(*w.cond);
                block(w.body);
                break;
            }
            case Expr::Match: {
                const auto& m = e.known<MatchExpr>();
                expr(*m.scrutinee);
                for (const auto& arm : m.arms) expr(arm.body);
                break;
            }
            case Expr::Call: {
                const auto& c = e.known<CallExpr>();
                expr(*c.callee);
                exprs(c.args);
                break;
            }
            case Expr::MethodCall: {
                const auto& m = e.known<MethodCallExpr>();
                expr(*m.receiver);
                name(m.method);
                exprs(m.args);
                break;
            }
            case Expr::Path: {
                const auto& p = e.known<PathExpr>();
                std::string joined;
                for (std::size_t i = 0; i < p.segments.size(); ++i) {
                    name(p.segments[i]);
                    if (i) joined += "::";
                    joined += p.segments[i];
                }
                name(joined);
                break;
            }
            case Expr::Range:
                expr(*e.known<RangeExpr>().start);
                expr(*e.known<RangeExpr>().end);
                break;
            case Expr::Ref: expr(*e.known<RefExpr>().inner); break;
            case Expr::Await: expr(*e.known<AwaitExpr>().inner); break;
            case Expr::BinOp:
                expr(*e.known<BinOpExpr>().left);
                expr(*e.known<BinOpExpr>().right);
                break;
            case Expr::Array: exprs(e.known<ArrayExpr>().elems); break;
            case Expr::Index:
                expr(*e.known<IndexExpr>().target);
                expr(*e.known<IndexExpr>().index);
                break;
            case Expr::Closure: expr(*e.known<ClosureExpr>().body); break;
            case Expr::Number:
            case Expr::Bool:
            case Expr::Unit:
            case Expr::Asm: break;
        }
    }

    const Program& items_;
    std::vector<bool> keep_;
    std::unordered_multimap<std::string_view, std::size_t> fns_;
    std::vector<std::size_t> work_;
};

}  // namespace

std::vector<bool> reached_items(const Program& items) { return Reach(items).run(); }

}  // namespace tovu::mir
