// Terse constructors for hand-built syntax trees in tests.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lang/ast.h"

namespace tovu::lang::tree {

inline Expr num(double v) { return Expr{NumberExpr{v}}; }
inline Expr str(std::string s) { return Expr{StrExpr{std::move(s)}}; }
inline Expr boolean(bool b) { return Expr{BoolExpr{b}}; }
inline Expr unit() { return Expr{UnitExpr{}}; }
inline Expr id(std::string name) { return Expr{IdentExpr{std::move(name)}}; }
// The segments stay a list: path({"m", "k"}) keeps two strings, whereas id("m::k") is a single
// identifier holding that text.
inline Expr path(std::vector<std::string> segs) { return Expr{PathExpr{std::move(segs)}}; }
// do, if, for, while and asm are C++ keywords, hence the trailing underscore on their builders.
// The empty braces value-initialise DoExpr's second field.
inline Expr do_(Block body) { return Expr{DoExpr{std::move(body), {}}}; }
// The two defaults together give a plain if. A missing else is nullopt, which is not the same as
// an else block without statements.
inline Expr if_(Expr cond, Block then, std::vector<ElseIf> elseifs = {},
                std::optional<Block> else_body = std::nullopt) {
    return Expr{IfExpr{Box<Expr>(std::move(cond)), std::move(then), std::move(elseifs), std::move(else_body)}};
}
// The else block comes third here; through if_ the third argument is the else-if list, so a plain
// if/else would have to spell out an empty one.
inline Expr if_else(Expr cond, Block then, Block else_body) {
    return if_(std::move(cond), std::move(then), {}, std::move(else_body));
}
// The last two ForExpr fields get fixed values, -1 and a value-initialised one; a test cannot
// choose them through this helper.
inline Expr for_(std::string var, Expr iter, Block body) {
    return Expr{ForExpr{std::move(var), Box<Expr>(std::move(iter)), std::move(body), -1, {}}};
}
inline Expr while_(Expr cond, Block body) {
    return Expr{WhileExpr{Box<Expr>(std::move(cond)), std::move(body)}};
}
inline MatchArm arm(Pattern p, Expr body) { return MatchArm{std::move(p), std::move(body), {}, {}}; }
inline Expr match(Expr scrutinee, std::vector<MatchArm> arms) {
    return Expr{MatchExpr{Box<Expr>(std::move(scrutinee)), std::move(arms)}};
}
// The callee may be any expression, so a test can also call something that is not a name, as in
// call(num(1), {num(2)}).
inline Expr call(Expr callee, std::vector<Expr> args = {}) {
    return Expr{CallExpr{Box<Expr>(std::move(callee)), std::move(args), {}}};
}
// Wraps the name with id() and forwards to the overload above, so call("f", {num(1)}) builds the
// same tree as call(id("f"), {num(1)}).
inline Expr call(std::string callee, std::vector<Expr> args = {}) { return call(id(std::move(callee)), std::move(args)); }
inline Expr method(Expr receiver, std::string name, std::vector<Expr> args = {}) {
    return Expr{MethodCallExpr{Box<Expr>(std::move(receiver)), std::move(name), std::move(args)}};
}
inline Expr range(Expr a, Expr b) { return Expr{RangeExpr{Box<Expr>(std::move(a)), Box<Expr>(std::move(b))}}; }
inline Expr ref(Expr e) { return Expr{RefExpr{Box<Expr>(std::move(e))}}; }
inline Expr await_(Expr e) { return Expr{AwaitExpr{Box<Expr>(std::move(e))}}; }
inline Expr bin(BinaryOp op, Expr l, Expr r) {
    return Expr{BinOpExpr{op, Box<Expr>(std::move(l)), Box<Expr>(std::move(r))}};
}
// Without an argument this is the empty list literal. A braced argument copies each element into
// the vector, because initializer_list elements are const; for a large subtree, pass a vector that
// was filled by moving.
inline Expr array(std::vector<Expr> elems = {}) { return Expr{ArrayExpr{std::move(elems)}}; }
inline Expr index(Expr target, Expr i) { return Expr{IndexExpr{Box<Expr>(std::move(target)), Box<Expr>(std::move(i))}}; }
// The body is one expression, so several statements have to be wrapped in do_. ClosureExpr's last
// two fields start as null pointers.
inline Expr closure(std::vector<std::string> params, Expr body) {
    return Expr{ClosureExpr{std::move(params), Box<Expr>(std::move(body)), nullptr, nullptr}};
}
inline Expr asm_(std::string text) { return Expr{AsmExpr{std::move(text)}}; }

inline Pattern p_wild() { return Pattern{WildcardPat{}}; }
inline Pattern p_id(std::string name) { return Pattern{IdentPat{std::move(name)}}; }
inline Pattern p_num(double v) { return Pattern{NumberPat{v}}; }
inline Pattern p_str(std::string s) { return Pattern{StrPat{std::move(s)}}; }
inline Pattern p_ctor(std::string name, std::optional<Pattern> inner = std::nullopt) {
    ConstructorPat c{std::move(name), std::nullopt};
    // The argument holds the pattern by value but the node keeps it in a Box, so the content is
    // moved over. With no inner pattern the field stays empty.
    if (inner) c.inner = Box<Pattern>(std::move(*inner));
    return Pattern{std::move(c)};
}
inline Pattern p_variant(std::string name, std::vector<Pattern> subs) {
    return Pattern{VariantPat{std::move(name), std::move(subs)}};
}

// let, expr and ret make the Stmt values that fill a Block. bind further down is the Item
// counterpart of let, for programs and modules.
inline Stmt let(std::string name, Expr value) { return Stmt{BindStmt{std::move(name), std::move(value)}}; }
inline Stmt expr(Expr e) { return Stmt{ExprStmt{std::move(e)}}; }
inline Stmt ret(Expr e) { return Stmt{ReturnStmt{std::move(e)}}; }

inline Item bind(std::string name, Expr value) { return Item{BindItem{std::move(name), std::move(value)}}; }
inline Item fn(std::string name, std::vector<std::string> params, Block body) {
    return Item{FnItem{std::move(name), std::move(params), std::move(body), false}};
}
inline Item mod(std::string name, std::vector<Item> items) { return Item{ModItem{std::move(name), std::move(items)}}; }
inline Item type_item(std::string name, std::string text) { return Item{TypeItem{std::move(name), std::move(text)}}; }
inline Item form(std::string name, std::vector<std::string> fields) {
    return Item{FormItem{std::move(name), std::move(fields)}};
}
// Each variant is a name paired with an unsigned number, as in choose("C", {{"A", 1}}).
inline Item choose(std::string name, std::vector<std::pair<std::string, std::uint64_t>> variants) {
    return Item{ChooseItem{std::move(name), std::move(variants)}};
}
inline Item use(std::string p, std::optional<std::string> alias) { return Item{UseItem{std::move(p), std::move(alias)}}; }

}  // namespace tovu::lang::tree
