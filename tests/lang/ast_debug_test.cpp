#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lang/ast.h"

namespace tovu::lang {
namespace {

// ---- small builders, so the tables below read like the trees they print ----
Expr num(double v) { return Expr{NumberExpr{v}}; }
Expr id(std::string n) { return Expr{IdentExpr{std::move(n)}}; }
Expr str(std::string s) { return Expr{StrExpr{std::move(s)}}; }
Expr unit() { return Expr{UnitExpr{}}; }
Box<Expr> bx(Expr e) { return Box<Expr>(std::move(e)); }
Expr binop(BinaryOp op, Expr l, Expr r) { return Expr{BinOpExpr{op, bx(std::move(l)), bx(std::move(r))}}; }
Stmt sexpr(Expr e) { return Stmt{ExprStmt{std::move(e)}}; }
Stmt sbind(std::string n, Expr e) { return Stmt{BindStmt{std::move(n), std::move(e)}}; }
Stmt sret(Expr e) { return Stmt{ReturnStmt{std::move(e)}}; }
template <class... S>
Block block(S... s) {
    Block b;
    (b.push_back(std::move(s)), ...);
    return b;
}
template <class... E>
std::vector<Expr> list(E... e) {
    std::vector<Expr> v;
    (v.push_back(std::move(e)), ...);
    return v;
}

struct ExprCase {
    const char* name;
    Expr expr;
    const char* text;
};

std::vector<ExprCase> expr_cases() {
    std::vector<ExprCase> c;
    c.push_back({"Str", str("hi"), R"(Str("hi"))"});
    c.push_back({"StrEscapes", str("a\"b\\c\n\t\r"), R"(Str("a\"b\\c\n\t\r"))"});
    c.push_back({"Number", num(3), "Number(3.0)"});
    c.push_back({"NumberFraction", num(0.5), "Number(0.5)"});
    c.push_back({"BoolTrue", Expr{BoolExpr{true}}, "Bool(true)"});
    c.push_back({"BoolFalse", Expr{BoolExpr{false}}, "Bool(false)"});
    c.push_back({"Unit", unit(), "Unit"});
    c.push_back({"Ident", id("a"), R"(Ident("a"))"});
    c.push_back({"IdentThai", id("ค่า"), "Ident(\"\xE0\xB8\x84\\u{e48}\xE0\xB8\xB2\")"});
    c.push_back({"DoEmpty", Expr{DoExpr{}}, "Do([])"});
    c.push_back({"Do", Expr{DoExpr{block(sret(num(1))), {}}}, "Do([Return(Number(1.0))])"});
    {
        IfExpr n;
        n.cond = bx(id("a"));
        n.then = block(sexpr(num(1)));
        n.elseifs.emplace_back(id("b"), block());
        n.elseifs.emplace_back(id("c"), block(sexpr(num(2))));
        n.else_body = block();
        c.push_back({"IfFull", Expr{std::move(n)},
                     R"(If { cond: Ident("a"), then: [Expr(Number(1.0))], elseifs: [(Ident("b"), []), )"
                     R"((Ident("c"), [Expr(Number(2.0))])], else_body: Some([]) })"});
    }
    {
        IfExpr n;
        n.cond = bx(id("a"));
        c.push_back({"IfBare", Expr{std::move(n)},
                     R"(If { cond: Ident("a"), then: [], elseifs: [], else_body: None })"});
    }
    c.push_back({"For", Expr{ForExpr{"i", bx(id("xs")), block(sexpr(id("i"))), -1, {}}},
                 R"(For { var: "i", iter: Ident("xs"), body: [Expr(Ident("i"))] })"});
    c.push_back({"While", Expr{WhileExpr{bx(id("c")), block()}}, R"(While { cond: Ident("c"), body: [] })"});
    {
        MatchExpr m;
        m.scrutinee = bx(id("r"));
        m.arms.push_back(MatchArm{Pattern{WildcardPat{}}, unit(), {}, {}});
        m.arms.push_back(MatchArm{Pattern{IdentPat{"v"}}, id("v"), {}, {}});
        c.push_back({"Match", Expr{std::move(m)},
                     R"(Match(Ident("r"), [MatchArm { pattern: Wildcard, body: Unit }, )"
                     R"(MatchArm { pattern: Ident("v"), body: Ident("v") }]))"});
    }
    c.push_back({"MatchEmpty", Expr{MatchExpr{bx(id("r")), {}}}, R"(Match(Ident("r"), []))"});
    c.push_back({"Call", Expr{CallExpr{bx(id("f")), list(num(1), id("b")), {}}},
                 R"(Call(Ident("f"), [Number(1.0), Ident("b")]))"});
    c.push_back({"CallNoArgs", Expr{CallExpr{bx(id("f")), {}, {}}}, R"(Call(Ident("f"), []))"});
    c.push_back({"MethodCall", Expr{MethodCallExpr{bx(id("x")), "len", {}}},
                 R"(MethodCall { receiver: Ident("x"), method: "len", args: [] })"});
    c.push_back({"MethodCallArgs", Expr{MethodCallExpr{bx(id("x")), "push", list(num(1))}},
                 R"(MethodCall { receiver: Ident("x"), method: "push", args: [Number(1.0)] })"});
    c.push_back({"Path", Expr{PathExpr{{"a", "b", "c"}}}, R"(Path(["a", "b", "c"]))"});
    c.push_back({"Range", Expr{RangeExpr{bx(num(0)), bx(id("n"))}}, R"(Range(Number(0.0), Ident("n")))"});
    c.push_back({"Ref", Expr{RefExpr{bx(id("e"))}}, R"(Ref(Ident("e")))"});
    c.push_back({"Await", Expr{AwaitExpr{bx(id("e"))}}, R"(Await(Ident("e")))"});
    c.push_back({"BinOp", binop(BinaryOp::Add, id("a"), num(1)), R"(BinOp(Add, Ident("a"), Number(1.0)))"});
    c.push_back({"Array", Expr{ArrayExpr{list(num(1), str("x"))}}, R"(Array([Number(1.0), Str("x")]))"});
    c.push_back({"ArrayEmpty", Expr{ArrayExpr{}}, "Array([])"});
    c.push_back({"Index", Expr{IndexExpr{bx(id("a")), bx(num(2))}}, R"(Index(Ident("a"), Number(2.0)))"});
    c.push_back({"Closure", Expr{ClosureExpr{{"a", "b"}, bx(binop(BinaryOp::Add, id("a"), id("b"))), nullptr, nullptr}},
                 R"(Closure(["a", "b"], BinOp(Add, Ident("a"), Ident("b"))))"});
    c.push_back({"ClosureNoParams", Expr{ClosureExpr{{}, bx(num(1)), nullptr, nullptr}}, "Closure([], Number(1.0))"});
    c.push_back({"Asm", Expr{AsmExpr{"nop"}}, R"(Asm("nop"))"});
    return c;
}

TEST(AstDebugText, EveryExprKind) {
    auto cases = expr_cases();
    bool seen[21] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(debug_text(c.expr), c.text);
        seen[c.expr.kind()] = true;
    }
    for (int k = 0; k < 21; ++k) EXPECT_TRUE(seen[k]) << "no case for expression kind " << k;
}

TEST(AstDebugText, Statements) {
    EXPECT_EQ(debug_text(sbind("x", num(2))), R"(Bind("x", Number(2.0)))");
    EXPECT_EQ(debug_text(sexpr(id("x"))), R"(Expr(Ident("x")))");
    EXPECT_EQ(debug_text(sret(unit())), "Return(Unit)");
    EXPECT_EQ(debug_text(block()), "[]");
    EXPECT_EQ(debug_text(block(sbind("a", num(1)), sret(id("a")))), R"([Bind("a", Number(1.0)), Return(Ident("a"))])");
}

TEST(AstDebugText, EveryPatternKind) {
    struct Case {
        Pattern p;
        const char* text;
    };
    std::vector<Case> cases;
    cases.push_back({Pattern{WildcardPat{}}, "Wildcard"});
    cases.push_back({Pattern{StrPat{"a\"b"}}, R"(Str("a\"b"))"});
    cases.push_back({Pattern{NumberPat{1.5}}, "Number(1.5)"});
    cases.push_back({Pattern{NumberPat{-2}}, "Number(-2.0)"});
    cases.push_back({Pattern{BoolPat{true}}, "Bool(true)"});
    cases.push_back({Pattern{IdentPat{"v"}}, R"(Ident("v"))"});
    cases.push_back({Pattern{ConstructorPat{"ok", Box<Pattern>(Pattern{IdentPat{"v"}})}},
                     R"(Constructor("ok", Some(Ident("v"))))"});
    cases.push_back({Pattern{ConstructorPat{"bad", std::nullopt}}, R"(Constructor("bad", None))"});
    {
        VariantPat v{"Some", {}};
        v.subs.push_back(Pattern{WildcardPat{}});
        v.subs.push_back(Pattern{NumberPat{3}});
        cases.push_back({Pattern{std::move(v)}, R"(Variant("Some", [Wildcard, Number(3.0)]))"});
    }
    cases.push_back({Pattern{VariantPat{"Empty", {}}}, R"(Variant("Empty", []))"});
    bool seen[7] = {};
    for (const auto& c : cases) {
        EXPECT_EQ(debug_text(c.p), c.text);
        seen[c.p.kind()] = true;
    }
    for (int k = 0; k < 7; ++k) EXPECT_TRUE(seen[k]) << "no case for pattern kind " << k;
}

TEST(AstDebugText, MatchArm) {
    EXPECT_EQ(debug_text(MatchArm{Pattern{WildcardPat{}}, unit(), {}, {}}), "MatchArm { pattern: Wildcard, body: Unit }");
}

TEST(AstDebugText, BinaryOpNamesInCodeOrder) {
    const char* names[] = {"Add", "Sub", "Mul", "Div", "Rem", "Eq", "Ne", "Lt", "Gt", "Le", "Ge", "And", "Or"};
    for (int i = 0; i < 13; ++i) {
        auto op = static_cast<BinaryOp>(i);
        EXPECT_EQ(debug_text(op), names[i]);
        EXPECT_EQ(debug_text(binop(op, num(1), num(2))), std::string("BinOp(") + names[i] + ", Number(1.0), Number(2.0))");
    }
}

TEST(AstDebugText, NumbersAreShortestRoundTrip) {
    struct Case {
        double v;
        const char* text;
    };
    const Case cases[] = {
        {0, "0.0"},
        {-0.0, "-0.0"},
        {1, "1.0"},
        {3, "3.0"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {2.5, "2.5"},
        {123456789, "123456789.0"},
        {1e15, "1000000000000000.0"},
        {9007199254740993.0, "9007199254740992.0"},
        {1e16, "1e16"},
        {1.5e300, "1.5e300"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1.25e-7, "1.25e-7"},
        {-42.75, "-42.75"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "NaN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(debug_number(c.v), c.text) << c.v;
        EXPECT_EQ(debug_text(num(c.v)), std::string("Number(") + c.text + ")");
    }
}

TEST(AstDebugText, NumbersReadBack) {
    // Whatever form is chosen, the printed text must name the same double.
    const double values[] = {0.1, 1.0 / 3, 2.0 / 3, 1e-300, 5e-324, 1.7976931348623157e308, 123.456, 1e21, 4.35};
    for (double v : values) EXPECT_EQ(std::strtod(debug_number(v).c_str(), nullptr), v) << debug_number(v);
}

TEST(AstDeepCopy, IfWithElseifsSurvivesItsSource) {
    auto source = std::make_unique<Expr>();
    {
        IfExpr n;
        n.cond = bx(binop(BinaryOp::Lt, id("a"), num(1)));
        n.then = block(sbind("x", str("then")));
        n.elseifs.emplace_back(id("b"), block(sexpr(Expr{CallExpr{bx(id("f")), list(str("elif")), {}}})));
        n.elseifs.emplace_back(binop(BinaryOp::Eq, id("c"), Expr{BoolExpr{false}}), block(sret(unit())));
        n.else_body = block(sexpr(Expr{ArrayExpr{list(num(2), str("else"))}}));
        source->node = std::move(n);
    }
    const std::string before = debug_text(*source);
    Expr copy = *source;
    EXPECT_EQ(debug_text(copy), before);

    // Changing or freeing the source must not show through the copy.
    source->as<IfExpr>().elseifs[0].cond.as<IdentExpr>().name = "changed";
    source->as<IfExpr>().cond->as<BinOpExpr>().left->as<IdentExpr>().name = "changed";
    EXPECT_NE(debug_text(*source), before);
    source.reset();
    EXPECT_EQ(debug_text(copy), before);

    // Copy assignment is deep as well.
    Expr assigned = unit();
    assigned = copy;
    copy.as<IfExpr>().then.clear();
    EXPECT_EQ(debug_text(assigned), before);
}

TEST(AstDeepCopy, PatternsAndArmsCopyDeeply) {
    Pattern p{ConstructorPat{"ok", Box<Pattern>(Pattern{IdentPat{"v"}})}};
    Pattern copy = p;
    std::get<IdentPat>(std::get<ConstructorPat>(p.node).inner->get()->node).name = "w";
    EXPECT_EQ(debug_text(copy), R"(Constructor("ok", Some(Ident("v"))))");
}

}  // namespace
}  // namespace tovu::lang
