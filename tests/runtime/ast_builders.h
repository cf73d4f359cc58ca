// Small builders for syntax trees, so runtime tests need no parser.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lang/ast.h"

namespace tovu::testing_ast {

using namespace tovu::lang;

inline Expr num(double v) { return Expr{NumberExpr{v}}; }
// Takes the same argument as id(), so swapping the two still compiles: str("x") is a text literal,
// id("x") a name.
inline Expr str(std::string s) { return Expr{StrExpr{std::move(s)}}; }
inline Expr boolean(bool b) { return Expr{BoolExpr{b}}; }
inline Expr unit() { return Expr{UnitExpr{}}; }
inline Expr id(std::string n) { return Expr{IdentExpr{std::move(n)}}; }
// The segments come already split, one string each; nothing here cuts a joined path apart.
inline Expr path(std::vector<std::string> segs) { return Expr{PathExpr{std::move(segs)}}; }
// Precedence is whatever the nesting says: for 1 + 2 * 3 the product must be built first and
// passed as r.
inline Expr bin(BinaryOp op, Expr l, Expr r) { return Expr{BinOpExpr{op, Box<Expr>(std::move(l)), Box<Expr>(std::move(r))}}; }
inline Expr call(Expr callee, std::vector<Expr> args) { return Expr{CallExpr{Box<Expr>(std::move(callee)), std::move(args), {}}}; }
// Wraps the name with id(), so call("f", args) builds the same tree as call(id("f"), args).
inline Expr call(std::string name, std::vector<Expr> args) { return call(id(std::move(name)), std::move(args)); }
// The receiver has its own field and is not counted among args, which stay empty by default.
inline Expr method(Expr recv, std::string m, std::vector<Expr> args = {}) {
    return Expr{MethodCallExpr{Box<Expr>(std::move(recv)), std::move(m), std::move(args)}};
}
inline Expr array(std::vector<Expr> elems) { return Expr{ArrayExpr{std::move(elems)}}; }
inline Expr index(Expr t, Expr i) { return Expr{IndexExpr{Box<Expr>(std::move(t)), Box<Expr>(std::move(i))}}; }
inline Expr range(Expr a, Expr b) { return Expr{RangeExpr{Box<Expr>(std::move(a)), Box<Expr>(std::move(b))}}; }
inline Expr closure(std::vector<std::string> params, Expr body) {
    return Expr{ClosureExpr{std::move(params), Box<Expr>(std::move(body)), nullptr, nullptr}};
}
inline Expr do_block(Block b) { return Expr{DoExpr{std::move(b), {}}}; }
// Leaving out els means no else branch, which is not the same as an empty one. Passing {} also
// gives an empty optional; an else with nothing in it needs Block{}.
inline Expr if_expr(Expr c, Block then, std::optional<Block> els = std::nullopt) {
    IfExpr e;
    e.cond = Box<Expr>(std::move(c));
    e.then = std::move(then);
    e.else_body = std::move(els);
    return Expr{std::move(e)};
}
inline Expr while_expr(Expr c, Block body) { return Expr{WhileExpr{Box<Expr>(std::move(c)), std::move(body)}}; }
inline Expr for_expr(std::string var, Expr it, Block body) {
    return Expr{ForExpr{std::move(var), Box<Expr>(std::move(it)), std::move(body), -1, {}}};
}
inline Expr match_expr(Expr s, std::vector<MatchArm> arms) { return Expr{MatchExpr{Box<Expr>(std::move(s)), std::move(arms)}}; }

inline Stmt bind(std::string n, Expr e) { return Stmt{BindStmt{std::move(n), std::move(e)}}; }
inline Stmt expr_stmt(Expr e) { return Stmt{ExprStmt{std::move(e)}}; }
inline Stmt ret(Expr e) { return Stmt{ReturnStmt{std::move(e)}}; }

inline Pattern pwild() { return Pattern{WildcardPat{}}; }
inline Pattern pid(std::string n) { return Pattern{IdentPat{std::move(n)}}; }
inline Pattern pnum(double v) { return Pattern{NumberPat{v}}; }
inline Pattern pstr(std::string s) { return Pattern{StrPat{std::move(s)}}; }
inline Pattern pctor(std::string n, std::optional<Pattern> inner = std::nullopt) {
    ConstructorPat c;
    c.name = std::move(n);
    if (inner) c.inner = Box<Pattern>(std::move(*inner));
    return Pattern{std::move(c)};
}
inline Pattern pvariant(std::string n, std::vector<Pattern> subs) { return Pattern{VariantPat{std::move(n), std::move(subs)}}; }

inline Item fn_item(std::string name, std::vector<std::string> params, Block body) {
    return Item{FnItem{std::move(name), std::move(params), std::move(body), false}};
}
// Builds an Item, where bind() builds a Stmt from the same arguments; the two are different types
// and cannot stand in for each other.
inline Item bind_item(std::string name, Expr e) { return Item{BindItem{std::move(name), std::move(e)}}; }
// The path is one whole string here, unlike the segments of path(). An alias of "" is still an
// alias that is present; only nullopt means none.
inline Item use_item(std::string p, std::optional<std::string> alias = std::nullopt) {
    return Item{UseItem{std::move(p), std::move(alias)}};
}

}  // namespace tovu::testing_ast
